#pragma once
// Test classes and the fixture of the XML and binary object-file tests: a class with members
// of the common forms, a subclass, a class with custom data, and two classes whose member
// chains are exactly 254 and 255 long, on the persist server's fixture; a byte builder for
// expected record layouts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "core/objectfiles/binary_object.h"
#include "core/signals/signal_server.h"
#include "persist_test_classes.h"

namespace format_test {

struct SideEnum {
  static constexpr const char* kName = "enum_Side";
  static constexpr EnumEntry kTable[] = {{"Left", 0}, {"Right", 1}, {"", -1}};
};

// Own members: Count (0), Scale (1), Label (2), Side (3), Lit (4, accessor), Serial (5, derived).
class Item : public JObject {
  ENGINE_CLASS(Item)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &Item::count);
    BindFloat(info, "Scale", &Item::scale);
    BindString(info, "Label", &Item::label);
    BindEnum<SideEnum>(info, "Side", &Item::side);
    BindBoolAccessor(info, "Lit", &Item::GetLit, &Item::SetLit);
    BindInt(info, "Serial:d", &Item::serial);
  }

  bool GetLit() const { return lit; }
  void SetLit(bool value) { lit = value; }

  int32_t count = 0;
  float scale = 1.0f;
  InlineString label;
  int32_t side = 0;
  bool lit = false;
  int32_t serial = 0;
};

// Own member: Title (0); then Item's six, then JObject's.
class Box : public Item {
  ENGINE_CLASS(Box)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("item");
    BindString(info, "Title", &Box::title);
  }

  InlineString title;
};

// Custom data: int32 count and that many int32 values. read_limit caps what ReadBinaryData
// takes (-1: all), to play a reader that reads less than was written.
class Blob : public JObject {
  ENGINE_CLASS(Blob)

  void Describe(ClassInfo& info) override { DescribeAsObject(info); }

  void WriteBinaryData(OutStream& out) override {
    if (values.empty()) return;
    out.WriteI32(static_cast<int32_t>(values.size()));
    for (int32_t value : values) out.WriteI32(value);
  }
  bool ReadBinaryData(InStream& in) override {
    ++reads;
    int32_t count = 0;
    if (!ReadI32(in, count) || count < 0 || count > 1000) return false;
    values.assign(static_cast<size_t>(count), 0);
    const int32_t wanted = read_limit < 0 ? count : std::min(count, read_limit);
    for (int32_t i = 0; i < wanted; ++i) {
      if (!ReadI32(in, values[static_cast<size_t>(i)])) return false;
    }
    return true;
  }

  std::vector<int32_t> values;
  int32_t read_limit = -1;
  int32_t reads = 0;
};

// An int member over one slot of an array, so a class can have hundreds of them.
template <class C>
class SlotMember final : public ValueMember<ValueTraits<int32_t>> {
 public:
  SlotMember(const char* name, int32_t slot) : ValueMember(name, "int"), slot_(slot) {}

 protected:
  bool Load(JObject* object, int32_t& value, int32_t) const override {
    value = static_cast<C*>(object)->slots[static_cast<size_t>(slot_)];
    return true;
  }
  bool Store(JObject* object, const int32_t& value, int32_t) const override {
    static_cast<C*>(object)->slots[static_cast<size_t>(slot_)] = value;
    return true;
  }

 private:
  int32_t slot_;
};

// A class with Own int members "S0".. of its own, on top of JObject's.
template <int32_t Own>
class Slotted : public JObject {
  ENGINE_CLASS(Slotted)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    for (int32_t i = 0; i < Own; ++i) {
      const std::string name = "S" + std::to_string(i);
      info.AddMember(std::make_unique<SlotMember<Slotted>>(name.c_str(), i));
    }
  }

  int32_t slots[Own] = {};
};

// Little-endian bytes of an expected layout.
class Bytes {
 public:
  Bytes& U8(uint8_t value) {
    bytes_.push_back(value);
    return *this;
  }
  Bytes& U16(uint16_t value) { return U8(static_cast<uint8_t>(value)).U8(static_cast<uint8_t>(value >> 8)); }
  Bytes& I32(int32_t value) {
    const auto bits = static_cast<uint32_t>(value);
    return U16(static_cast<uint16_t>(bits)).U16(static_cast<uint16_t>(bits >> 16));
  }
  Bytes& F32(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return I32(static_cast<int32_t>(bits));
  }
  Bytes& Raw(const std::string& text) {
    bytes_.insert(bytes_.end(), text.begin(), text.end());
    return *this;
  }
  Bytes& Str(const std::string& text) { return I32(static_cast<int32_t>(text.size())).Raw(text); }
  Bytes& Append(const std::vector<uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
  }
  const std::vector<uint8_t>& Get() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Every byte a stream was given.
inline std::vector<uint8_t> Contents(MemOutStream& out) {
  out.Flush();
  return std::vector<uint8_t>(out.Block(), out.Block() + out.Used());
}

// The persist server's fixture (servers, and Keep to hold trees) with the classes above.
class FormatTest : public PersistTest {
 protected:
  void SetUp() override {
    PersistTest::SetUp();
    RegisterClassOf<Item>("JItem");
    RegisterClassOf<Box>("JBox");
    RegisterClassOf<Blob>("JBlob");
  }

  template <class T>
  T* Make(const char* name, JObject* parent = nullptr) {
    T* object = new T;
    object->SetName(name);
    if (parent) {
      parent->AddChild(object);
    } else {
      Keep(object);
    }
    return object;
  }

  static std::vector<uint8_t> Record(JObject* object) {
    MemOutStream out;
    EXPECT_TRUE(WriteObjectRecord(out, object, true, true));
    return Contents(out);
  }

  JObject* ReadRecord(const std::vector<uint8_t>& bytes, JObject* target = nullptr) {
    MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    JObject* object = ReadObjectRecord(in, target);
    return target ? object : Keep(object);
  }

};

// A compact text of a tree: class "name"(count,scale,label,side,lit) for items, title for
// boxes, values for blobs, then the children in brackets.
inline std::string Dump(JObject* object) {
  if (!object) return "null";
  std::string out = std::string(object->GetClassName()) + " \"" + object->GetName() + "\"";
  if (auto* item = ObjectCast<Item>(object)) {
    InlineString scale;
    FloatToText(item->scale, scale);
    InlineString side;
    item->GetMemberText("Side", side);
    out += "(" + std::to_string(item->count) + "," + scale.c_str() + "," + item->label.c_str() + "," +
           side.c_str() + "," + (item->lit ? "lit" : "dark") + ")";
  }
  if (auto* box = ObjectCast<Box>(object)) out += std::string("title=") + box->title.c_str();
  if (auto* blob = ObjectCast<Blob>(object)) {
    out += "{";
    for (int32_t value : blob->values) out += std::to_string(value) + ";";
    out += "}";
  }
  if (!object->IsVisible()) out += "hidden";
  if (object->NumChildren() > 0) {
    out += "[";
    for (int32_t i = 0; i < object->NumChildren(); ++i) {
      if (i > 0) out += " ";
      out += Dump(object->GetChild(i));
    }
    out += "]";
  }
  return out;
}

// The signal server's connections as lines "source.member -> target.member (kind, declared at)".
inline std::vector<std::string> ConnectionLines(JObject* object) {
  std::vector<const Connection*> connections;
  g_signal_server->ConnectionsOf(object, connections);
  std::vector<std::string> lines;
  for (const Connection* c : connections) {
    lines.push_back(std::string(c->source_path.View()) + " -> " + std::string(c->target_path.View()) + " (" +
                    std::to_string(static_cast<int32_t>(c->kind)) + ")");
  }
  return lines;
}

}  // namespace format_test
