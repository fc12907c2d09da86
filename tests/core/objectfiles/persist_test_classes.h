#pragma once
// Test classes and the fixture of the persist server's tests: a registry with the object
// class, the signal, persist, file and string servers and two small classes with members of
// the common value types; a live signal server and persist server for each test; a holder
// that keeps built trees alive until the test ends (released before the servers go).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/files/string_server.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "support/registry_fixture.h"

struct AlignEnum {
  static constexpr const char* kName = "enum_Align";
  static constexpr EnumEntry kTable[] = {{"Left", 0}, {"Right", 1}, {"", -1}};
};

// Members of the common forms; "Flag" is an accessor that emits "Flag" when set.
class Widget : public JObject {
  ENGINE_CLASS(Widget)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &Widget::count);
    BindFloat(info, "Scale", &Widget::scale);
    BindString(info, "Text", &Widget::text);
    BindEnum<AlignEnum>(info, "Align", &Widget::align);
    BindStringList(info, "Items", &Widget::items);
    BindBoolAccessor(info, "Flag", &Widget::GetFlag, &Widget::SetFlag);
    BindInt(info, "Serial:d", &Widget::serial);
    BindVec2(info, "Pos", &Widget::pos);
  }

  bool GetFlag() const { return flag; }
  void SetFlag(bool value) {
    flag = value;
    Emit("Flag");
  }

  int32_t count = 0;
  float scale = 1.0f;
  InlineString text;
  int32_t align = 0;
  StringList items;
  bool flag = false;
  int32_t serial = 0;
  Vec2 pos{0.0f, 0.0f};
};

// A subclass with a string accessor of its own.
class Panel : public Widget {
  ENGINE_CLASS(Panel)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("widget");
    BindStringAccessor(info, "Title", &Panel::GetTitle, &Panel::SetTitle);
  }

  const char* GetTitle() const { return title.c_str(); }
  void SetTitle(const char* value) { title = value; }

  InlineString title;
};

class PersistTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JSignalServer>("JSignalServer");
    RegisterClassOf<JPersistServer>("JPersistServer");
    RegisterClassOf<JFileServer>("JFileServer");
    RegisterClassOf<JStringServer>("JStringServer");
    RegisterClassOf<Widget>("JWidget");
    RegisterClassOf<Panel>("JPanel");
    signal_ = Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
  }

  // Loads JML text without a target and keeps the result.
  JObject* LoadText(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    return Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
  }

  // The object's tree as JML text.
  std::string SaveText(JObject* object) {
    MemOutStream out;
    if (!persist_->Save(object, out, ObjectFileKind::Jml)) return "<failed>";
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  }

  JSignalServer* signal_ = nullptr;
  JPersistServer* persist_ = nullptr;
};

// A compact text of a tree: class "name"(count,scale,text,align) for widgets, then the
// children in brackets.
inline std::string DumpTree(JObject* object) {
  if (!object) return "null";
  std::string out = object->GetClassName();
  out += " \"";
  out += object->GetName();
  out += "\"";
  if (auto* widget = ObjectCast<Widget>(object)) {
    InlineString scale;
    FloatToText(widget->scale, scale);
    InlineString align;
    widget->GetMemberText("Align", align);
    out += "(" + std::to_string(widget->count) + "," + scale.c_str() + "," + widget->text.c_str() + "," +
           align.c_str() + ")";
  }
  if (auto* panel = ObjectCast<Panel>(object)) out += std::string("title=") + panel->title.c_str();
  if (object->NumChildren() > 0) {
    out += "[";
    for (int32_t i = 0; i < object->NumChildren(); ++i) {
      if (i > 0) out += " ";
      out += DumpTree(object->GetChild(i));
    }
    out += "]";
  }
  return out;
}
