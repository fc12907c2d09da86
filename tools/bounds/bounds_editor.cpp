/*
 * JBoundsEditor clones the gizmo templates that match each object's class onto the objects of a
 * subtree and keeps both ends linked. SetRootPath resolves the root, clears "editors" and the
 * links, and calls CreateEditorsFor on each collected object. CreateEditorsFor clones templates,
 * records an EditorLink (weak handles plus the object's path), and hands the template text to
 * Bind, which connects the members both ways through the signal interface. Every frame PreRender
 * copies visibility onto the gizmos and drops stale links. For objects that are gone, it removes
 * their gizmos by path and rebuilds them when an object answers to that path again.
 */
#include "tools/bounds/bounds_editor.h"

#include <algorithm>
#include <string>

#include "core/interfaces/signal_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "core/objects/core_object.h"
#include "core/objects/object_lookup.h"

namespace {

// Names are matched without case and the first matching child wins; a null parent yields null.
JObject* ChildNamed(JObject* parent, const char* name) {
  for (int32_t i = 0; parent && i < parent->NumChildren(); ++i) {
    if (parent->GetChild(i)->Name().EqualsNoCase(name)) return parent->GetChild(i);
  }
  return nullptr;
}

// The subtree in walk order, root first, then depth first, as handles: what the walk makes
// (the gizmos) is not visited, and what goes meanwhile reads as null.
void Collect(JObject* object, const JObject* skip, std::vector<WeakHandle>& out) {
  // Passing this as skip keeps the walk out of the bounds editor's own subtree, so it never visits
  // the gizmos.
  if (!object || object == skip) return;
  out.emplace_back(object);
  for (int32_t i = 0; i < object->NumChildren(); ++i) Collect(object->GetChild(i), skip, out);
}

void Connect(JObject* source, const std::string& source_member, JObject* target, const std::string& target_member) {
  if (g_signal_interface) g_signal_interface->Connect(source, source_member.c_str(), target, target_member.c_str());
}

}  // namespace

void JBoundsEditor::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "RootPath", &JBoundsEditor::GetRootPath, &JBoundsEditor::SetRootPath);
  BindBool(info, "RootOnly", &JBoundsEditor::root_only_);
  BindMethod(info, "Refresh", &JBoundsEditor::Refresh);
}

void JBoundsEditor::Init() { Refresh(); }

JObject* JBoundsEditor::Templates() { return ChildNamed(this, "templates"); }

JObject* JBoundsEditor::Editors() {
  if (JObject* found = ChildNamed(this, "editors")) return found;
  auto* made = new JGroup;
  made->SetName("editors");
  AddChild(made);
  return made;
}

void JBoundsEditor::Refresh() {
  const InlineString path = root_path_;
  // SetRootPath returns early when the path is unchanged, so clearing it first forces the second
  // call to rebuild.
  SetRootPath("");
  SetRootPath(path.c_str());
}

void JBoundsEditor::SetRootPath(const char* text) {
  if (!text) text = "";
  if (root_path_.EqualsNoCase(text)) return;
  root_path_ = text;
  JObject* root = *text ? ClassRegistry::Instance().FindObject(text, nullptr, this) : nullptr;
  // root_path_ is already stored here, so a missing root or a hidden editor keeps the old gizmos
  // and links.
  if (!root || !IsVisible()) return;
  Editors()->RemoveAllChildren();
  links_.clear();
  if (root_only_) {
    CreateEditorsFor(root);
    return;
  }
  std::vector<WeakHandle> objects;
  // Handles are collected first because cloning initialises gizmos, which may create or destroy
  // objects; a destroyed object reads as null and CreateEditorsFor ignores it.
  Collect(root, this, objects);
  for (const WeakHandle& object : objects) CreateEditorsFor(object.Get());
}

void JBoundsEditor::CreateEditorsFor(JObject* object) {
  JObject* templates = Templates();
  if (!object || !templates || object == this || object->IsDescendantOf(this)) return;
  JObject* editors = Editors();
  for (int32_t i = 0; i < templates->NumChildren(); ++i) {
    JWidget* model = AsWidget(templates->GetChild(i));
    // Each template whose name is a class of the object yields its own gizmo, so one object may
    // get several.
    if (!model || !IsOfClassNamed(object, model->GetName())) continue;
    // An object "door" with the template "box" gives the gizmo "door_box_editor".
    const std::string name = std::string(object->GetName()) + "_" + model->GetName() + "_editor";
    JObject* gizmo = model->Clone(editors, name.c_str(), true);  // initialised, as a loaded gizmo is
    if (!gizmo) continue;
    editors->AddChild(gizmo);
    EditorLink link;
    link.object.Set(object);
    link.editor.Set(gizmo);
    // The path outlives the object, so RemoveEditorsFor and PreRender can still find this link
    // afterwards.
    object->GetFullPath(link.path);
    links_.push_back(link);
    Bind(object, gizmo, model->GetText());
  }
}

void JBoundsEditor::Bind(JObject* object, JObject* gizmo, const char* bindings) {
  const std::string text = bindings ? bindings : "";
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    // For "Pos<Center|Size", the first token binds Pos to the gizmo's Center and the second binds
    // Size to the gizmo's value.
    const std::string token = text.substr(start, end - start);
    const size_t arrow = token.find('<');
    const std::string own = token.substr(0, arrow);
    const std::string its = arrow == std::string::npos ? "value" : token.substr(arrow + 1);
    Connect(gizmo, its, object, own);
    Connect(object, own, gizmo, its);
    // Emitting right after connecting pushes the object's current value into the gizmo.
    object->Emit(own.c_str());
    start = end + 1;
  }
  Connect(object, "visible", gizmo, "visible");
  object->Emit("visible");
}

void JBoundsEditor::RemoveEditorsFor(const char* path) {
  JObject* editors = Editors();
  // i advances only when nothing was erased, because erasing shifts the next link into slot i.
  for (size_t i = 0; i < links_.size();) {
    if (!links_[i].path.EqualsNoCase(path ? path : "")) {
      ++i;
      continue;
    }
    JObject* gizmo = links_[i].editor.Get();
    links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
    // The gizmo is removed only while it is still a child of "editors".
    if (gizmo && gizmo->GetParent() == editors) editors->RemoveChild(gizmo);
  }
}

void JBoundsEditor::PreRender() {
  // The walk goes over a copy: a gizmo's "Visible" may reach code that changes the links.
  const std::vector<EditorLink> walk = links_;
  std::vector<InlineString> gone;
  for (const EditorLink& link : walk) {
    JObject* object = link.object.Get();
    JObject* gizmo = link.editor.Get();
    if (object && gizmo) {
      gizmo->SetVisible(VisibleWithAncestors(object));  // emits "Visible"
    } else if (!object) {
      const bool listed = std::any_of(gone.begin(), gone.end(), [&](const InlineString& p) {
        return p.EqualsNoCase(link.path.c_str());
      });
      if (!listed) gone.push_back(link.path);  // once per object, however many gizmos it had
    }
  }
  // Links whose gizmo went while the object stayed are dropped.
  std::erase_if(links_, [](const EditorLink& link) { return link.object.Get() && !link.editor.Get(); });
  for (const InlineString& path : gone) {
    RemoveEditorsFor(path.c_str());
    // Removal goes by path, and recreation happens only when FindObject resolves that path to a
    // live object.
    if (JObject* again = ClassRegistry::Instance().FindObject(path.c_str(), nullptr, this)) CreateEditorsFor(again);
  }
}
