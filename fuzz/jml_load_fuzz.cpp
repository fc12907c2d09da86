// Arbitrary bytes through the JML loader, with a few registered classes and a live signal
// server: no crash, no sanitizer report, and whatever loads is saved as text that parses
// whole and that loads and saves again to the very same text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "core/files/stream.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "core/objectfiles/jml_parser.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "platform/system/debug_output.h"

namespace {

// Registered as "JWidget", with "object" as its base class name: it gives the loader an int,
// float, string, vector, string list and an accessor-backed bool to read and write.
class FuzzWidget : public JObject {
  ENGINE_CLASS(FuzzWidget)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &FuzzWidget::count);
    BindFloat(info, "Scale", &FuzzWidget::scale);
    BindString(info, "Text", &FuzzWidget::text);
    BindVec2(info, "Pos", &FuzzWidget::pos);
    BindStringList(info, "Items", &FuzzWidget::items);
    // Flag is read and written through GetFlag and SetFlag, so each value loaded into it also
    // emits "Flag".
    BindBoolAccessor(info, "Flag", &FuzzWidget::GetFlag, &FuzzWidget::SetFlag);
  }

  bool GetFlag() const { return flag; }
  void SetFlag(bool value) {
    flag = value;
    Emit("Flag");
  }

  int32_t count = 0;
  float scale = 1.0f;
  InlineString text;
  Vec2 pos{0.0f, 0.0f};
  StringList items;
  bool flag = false;
};

// Registered as "JPanel", it names "widget" as its base class and binds no members of its own.
class FuzzPanel : public FuzzWidget {
  ENGINE_CLASS(FuzzPanel)

  void Describe(ClassInfo& info) override { info.SetBaseClassName("widget"); }
};

// Created once in LLVMFuzzerInitialize and kept for the whole run; every load and save goes
// through it.
JPersistServer* g_server = nullptr;

// Returns the loaded root with one added reference that the caller must Release, or null when
// nothing loads.
JObject* LoadText(std::string_view text) {
  MemInStream in(text.data(), static_cast<int32_t>(text.size()));
  JObject* root = g_server->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr);
  if (root) root->AddRef();
  return root;
}

std::string SaveText(JObject* root) {
  MemOutStream out;
  // A failed save gives an empty text.
  if (!g_server->Save(root, out, ObjectFileKind::Jml)) return {};
  out.Flush();
  return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});  // load errors are expected by the million
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<JSignalServer>("JSignalServer");
  RegisterClassOf<JPersistServer>("JPersistServer");
  RegisterClassOf<FuzzWidget>("JWidget");
  RegisterClassOf<FuzzPanel>("JPanel");
  (new JSignalServer)->AddRef();
  g_server = new JPersistServer;
  g_server->AddRef();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  JObject* first = LoadText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  // Only the first tree is initialised before saving; the second is saved straight after loading,
  // and its text must still match.
  first->InitTree();
  const std::string text = SaveText(first);
  JmlNode check;
  if (!ParseJml(check, text, "saved")) {  // a saved file always reads back
    std::fprintf(stderr, "saved:\n%s\n", text.c_str());
    __builtin_trap();
  }
  JObject* second = LoadText(text);
  const std::string again = second ? SaveText(second) : std::string("<nothing loaded>");
  if (again != text) {
    std::fprintf(stderr, "saved:\n%s\nsaved again:\n%s\n", text.c_str(), again.c_str());
    __builtin_trap();
  }
  // The two references taken by LoadText are dropped here, the second tree's first.
  second->Release();
  first->Release();
  return 0;
}
