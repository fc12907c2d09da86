// Arbitrary model files holding physics templates (bodies, geometries, materials, masses and
// meshes with their binary tail) instanced into a fresh physics world and stepped for a
// second, with members of its parts set between the frames as a script sets them: no crash,
// no abort inside ODE, nothing left alive afterwards.
//
// The input is the model file, then optionally a line "#sets" and lines of
// "<object> <member> <value text>", one given to the instanced object's parts after each frame
// (the object "physics" is the server itself, its solver's values among its members).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/files/stream.h"
#include "core/objects/class_registry.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "render/render_module.h"
#include "scene/clock/traversal_context.h"
#include "sim/physics/bodies/phys_object.h"
#include "sim/physics/physics_module.h"
#include "sim/physics/server/physics_server.h"

namespace {

struct PhysicsFuzzSetup : ObjectFuzzSetup {
  PhysicsFuzzSetup() {
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterModelClasses();
    RegisterPhysicsModule();
    persist = new JPersistServer;
    persist->AddRef();
  }
  JPersistServer* persist;
};

struct MemberSet {
  std::string object, member, value;
};

// The lines after "#sets": object, member and the rest of the line as the value.
std::vector<MemberSet> ReadSets(std::string_view text) {
  std::vector<MemberSet> sets;
  while (!text.empty() && sets.size() < 64) {
    const size_t end = std::min(text.find('\n'), text.size());
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(std::min(end + 1, text.size()));
    const size_t first = line.find(' ');
    const size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos) continue;
    sets.push_back({std::string(line.substr(0, first)), std::string(line.substr(first + 1, second - first - 1)),
                    std::string(line.substr(second + 1))});
  }
  return sets;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PhysicsFuzzSetup setup;
  if (size > (1u << 16)) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  constexpr std::string_view kSets = "\n#sets\n";
  const size_t split = std::min(input.find(kSets), input.size());
  const std::vector<MemberSet> sets = split < input.size() ? ReadSets(input.substr(split + kSets.size())) : std::vector<MemberSet>{};
  MemInStream in(data, static_cast<int32_t>(split));
  JObject* tree = setup.persist->LoadFromStream(in, ObjectFileKind::Model, nullptr, nullptr);
  auto* model = ObjectCast<JModel>(tree);
  if (!model) {
    if (tree) DestroyTree(tree);
    return 0;
  }
  model->AddRef();
  model->InitTree();
  auto* models = new JModelServer;
  models->AddRef();
  auto* physics = new PhysicsServer;
  physics->AddRef();
  physics->Open();
  const int32_t pose = models->CreatePose(models->LoadModel("fuzz", model));
  const int32_t object = physics->Instantiate(pose);
  physics->Instantiate(pose);  // the same object again
  TraversalStack::Instance().Base().DeltaTime = 0.02;
  for (int32_t frame = 0; frame < 50; ++frame) {
    physics->Update();
    JObject* parts = physics->ObjectAt(object);
    if (!parts || static_cast<size_t>(frame) >= sets.size()) continue;
    const MemberSet& set = sets[static_cast<size_t>(frame)];
    JObject* part = set.object == "physics" ? physics : ClassRegistry::Instance().FindObject(set.object.c_str(), parts, parts);
    if (part) {
      part->SetMemberText(set.member.c_str(), set.value.c_str(), -1);
    }
  }
  physics->Release();
  models->Release();
  model->Release();
  return 0;
}
