// Arbitrary lookup texts through FindObject and the dotted-path match on a small tree, and
// the same text through the text forms of every member of JObject.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/members/member.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "core/objects/object_lookup.h"

namespace {

struct Tree {
  Tree() {
    RegisterClassOf<JObject>("JObject");
    root = Named(new JObject, "core");
    JObject* ui = Named(new JObject, "ui");
    root->AddChild(ui);
    for (const char* name : {"menu", "door", "a"}) ui->AddChild(Named(new JObject, name));
    JObject* game = Named(new JObject, "game");
    root->AddChild(game);
    game->AddChild(Named(new JObject, "door"));
    probe = Named(new JObject, "probe");
    game->AddChild(probe);
  }
  static JObject* Named(JObject* object, const char* name) {
    object->SetName(name);
    return object;
  }
  JObject* root;
  JObject* probe;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  const std::string text(reinterpret_cast<const char*>(data), size);
  ClassRegistry& registry = ClassRegistry::Instance();
  for (JObject* reference : {static_cast<JObject*>(nullptr), tree.root, tree.probe}) {
    registry.FindObject(text.c_str(), nullptr, reference);
    registry.FindObject(text.c_str(), tree.root->GetChild(1), reference);
  }
  MatchesDottedPath(tree.probe, text.c_str());
  const ClassInfo* info = JObject::class_info_;
  for (int32_t i = 0; i < info->NumMembersDeep(); ++i) {
    const Member* member = info->MemberAt(i);
    if (member->IsMethod()) continue;  // methods walk or save the tree; not text input
    InlineString before;
    member->ToString(tree.probe, before, -1);
    member->FromString(tree.probe, text.c_str(), -1);
    member->FromString(tree.probe, before.c_str(), -1);
  }
  return 0;
}
