// Arbitrary text set on a member of each value type: whatever a member takes, the text it
// gives back is taken again and given back unchanged (writing and reading agree), it never
// fails to be read, and the binary form carries the same value. A text a member refuses does
// not read whole; the text it writes does.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/files/stream.h"
#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/members/value_types_text.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "platform/system/debug_output.h"

namespace {

class FuzzValues : public JObject {
  ENGINE_CLASS(FuzzValues)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Int", &FuzzValues::int_value);
    BindBool(info, "Bool", &FuzzValues::bool_value);
    BindDword(info, "Dword", &FuzzValues::dword_value);
    BindFloat(info, "Float", &FuzzValues::float_value);
    BindVec2(info, "Vec2", &FuzzValues::vec2_value);
    BindVec3(info, "Vec3", &FuzzValues::vec3_value);
    BindFrame(info, "Frame", &FuzzValues::frame_value);
    BindMat4(info, "Mat4", &FuzzValues::mat4_value);
    BindPolyLine2(info, "PolyLine", &FuzzValues::line_value);
    BindString(info, "String", &FuzzValues::string_value);
    BindStdString(info, "StdString", &FuzzValues::std_string_value);
    BindStringList(info, "List", &FuzzValues::list_value);
  }

  int32_t int_value = 0;
  bool bool_value = false;
  uint32_t dword_value = 0;
  float float_value = 0.0f;
  Vec2 vec2_value{0.0f, 0.0f};
  Vec3 vec3_value{0.0f, 0.0f, 0.0f};
  Rect frame_value{0.0f, 0.0f, 0.0f, 0.0f};
  Mat4 mat4_value;
  PolyLine2 line_value;
  InlineString string_value;
  std::string std_string_value;
  StringList list_value;
};

constexpr const char* kMembers[] = {"Int",   "Bool",     "Dword",  "Float",     "Vec2", "Vec3",
                                    "Frame", "Mat4",     "PolyLine", "String", "StdString", "List"};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::SetDebugSink([](std::string_view) {});
  RegisterClassOf<JObject>("JObject");
  RegisterClassOf<FuzzValues>("JFuzzValues");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const char* member = kMembers[data[0] % (sizeof(kMembers) / sizeof(kMembers[0]))];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  FuzzValues first, second;
  const Member* found = first.GetClassInfo()->FindMember(member);
  const bool whole = found->ReadsWhole(text.c_str());
  if (!first.SetMemberText(member, text.c_str())) {
    if (whole) __builtin_trap();  // a text the member refuses never reads whole
    return 0;
  }
  InlineString written, again;
  if (!first.GetMemberText(member, written)) __builtin_trap();
  if (!found->ReadsWhole(written.c_str())) {  // what a member writes it reads whole
    std::fprintf(stderr, "%s: written \"%s\" does not read whole\n", member, written.c_str());
    __builtin_trap();
  }
  if (!second.SetMemberText(member, written.c_str()) || !second.GetMemberText(member, again) ||
      !(written == again)) {
    std::fprintf(stderr, "%s: set \"%s\"\nwritten \"%s\"\nagain   \"%s\"\n", member, text.c_str(), written.c_str(),
                 again.c_str());
    __builtin_trap();
  }
  const Member* binary = first.GetClassInfo()->FindMember(member);
  MemOutStream out;
  const int32_t bytes = binary->WriteBinary(&first, out);
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  FuzzValues third;
  InlineString read_back;
  if (bytes != out.Used() || binary->ReadBinary(&third, in) != bytes || !third.GetMemberText(member, read_back) ||
      !(read_back == written)) {
    std::fprintf(stderr, "%s: written \"%s\"\nbinary read back \"%s\"\n", member, written.c_str(), read_back.c_str());
    __builtin_trap();
  }
  return 0;
}
