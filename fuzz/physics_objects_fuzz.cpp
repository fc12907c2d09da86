// Arbitrary model files holding physics templates (bodies, geometries, materials, masses and
// meshes with their binary tail) instanced into a fresh physics world and stepped for a
// second: no crash, no abort inside ODE, nothing left alive afterwards.
#include <cstddef>
#include <cstdint>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "fuzz/object_fuzz_setup.h"
#include "render/models/model.h"
#include "render/modelserver/model_server.h"
#include "render/render_module.h"
#include "scene/clock/traversal_context.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static PhysicsFuzzSetup setup;
  if (size > (1u << 16)) return 0;
  MemInStream in(data, static_cast<int32_t>(size));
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
  physics->Instantiate(pose);
  physics->Instantiate(pose);  // the same object again
  TraversalStack::Instance().Base().DeltaTime = 0.02;
  for (int32_t frame = 0; frame < 50; ++frame) physics->Update();
  physics->Release();
  models->Release();
  model->Release();
  return 0;
}
