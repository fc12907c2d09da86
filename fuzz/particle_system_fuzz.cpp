// A particle system loaded from fuzz input and an instance of it stepped with fuzzed times:
// no crash, no sanitizer report, no hang, memory bounded. The input is a header, then JML: a
// byte for the step rate, a byte for the count of updates (up to 16), one byte an update
// (0xff: not a number, 0xfe: a jump of 1e9 s, 0xfd: back in time, 0xfc: the scripts
// reloaded and a new instance, else the byte / 256 s more); the JML text is also read as
// each particle value type, which must read back what it writes. Rates, bursts and periods stay
// as the input gives them: the server's own limits bound what they make, set smaller here
// than the engine's so that an input runs quickly.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/files/stream.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/system/debug_output.h"
#include "platform/system/random.h"
#include "sim/particles/particle_module.h"
#include "sim/particles/server/particle_server.h"
#include "sim/particles/values/particle_values.h"

namespace {

// The object file "fuzz" is the input's text; there are no others (a class name the registry
// does not know is looked for as an object file).
class FuzzPersist : public JPersistServer {
 public:
  JObject* Load(const char* name, JObject* target) override {
    if (!name || std::string_view(name) != "fuzz") return nullptr;
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    return LoadFromStream(in, ObjectFileKind::Jml, target, nullptr);
  }
  std::string_view text;
};

FuzzPersist* g_persist = nullptr;

constexpr ParticleLimits kLimits{.per_step = 256, .live = 1024, .sub_instances = 64};

// The text read as a particle value type, as a script, the inspector or an XML file hands it
// over: what is taken writes a text that is taken again as the same value.
template <class T>
void ReadsBack(const std::string& text) {
  T value{}, again{};
  if (!ValueTraits<T>::FromText(text.c_str(), value)) return;
  InlineString written;
  ValueTraits<T>::ToText(value, written);
  if (!ValueTraits<T>::FromText(written.c_str(), again) || !(again == value)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterParticleModule();
  (new JSignalServer)->AddRef();
  g_persist = new FuzzPersist;
  g_persist->AddRef();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int updates = data[1] % 17;
  const size_t header = 2 + static_cast<size_t>(updates);
  if (size < header) return 0;
  g_persist->text = std::string_view(reinterpret_cast<const char*>(data) + header, size - header);
  const std::string text(g_persist->text);
  ReadsBack<Ramp>(text);
  ReadsBack<ColorRamp>(text);
  ReadsBack<JFloatList>(text);
  platform::SeedRandom(1);
  auto* server = new ParticleServer;
  server->AddRef();
  server->SetStepRate(5.0f + data[0] % 60);
  server->SetLimits(kLimits);
  int32_t instance = server->CreateInstance(server->LoadSystem("fuzz"));
  if (instance >= 0) {
    float time = 0.0f;
    const Vec3 at{1, 2, 3};
    for (int i = 0; i < updates; ++i) {
      const uint8_t code = data[2 + i];
      if (code == 0xfc) {
        server->ReloadScripts();
        instance = server->CreateInstance(0);
        time = 0.0f;
        continue;
      }
      const float t = code == 0xff ? NAN : code == 0xfe ? 1e9f : code == 0xfd ? time - 5.0f : time + code / 256.0f;
      server->UpdateInstance(instance, t, &at, 1.0f, 1.0f, 0);
      if (std::isfinite(t) && t < 1e8f) time = t;
    }
  }
  server->Release();
  return 0;
}
