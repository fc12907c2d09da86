// Every binder form and value type, reached the way object files, signals and scripts reach
// them: by member name, as text and as binary.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <clocale>
#include <set>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/enum_table.h"
#include "core/members/member_binders.h"
#include "core/members/member_value.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/members/value_types_text.h"
#include "core/objects/object.h"
#include "support/registry_fixture.h"

namespace {

// Three named values and the closing entry; Align reads these names in any case and writes the
// table's own spelling.
struct AlignEnum {
  static constexpr const char* kName = "enum_Align";
  static constexpr EnumEntry kTable[] = {{"Left", 0}, {"Centre", 1}, {"Right", 2}, {"", -1}};
};

// One member of every form and type; each accessor has a field of its own behind it.
class Sample : public JObject {
  ENGINE_CLASS(Sample)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Int", &Sample::i);
    BindIntAccessor(info, "IntA", &Sample::GetI, &Sample::SetI);
    BindBool(info, "Bool", &Sample::b);
    BindBoolAccessor(info, "BoolA", &Sample::GetB, &Sample::SetB);
    BindFloat(info, "Float", &Sample::f);
    BindFloatAccessor(info, "FloatA", &Sample::GetF, &Sample::SetF);
    BindDword(info, "Dword", &Sample::d);
    BindDwordAccessor(info, "DwordA", &Sample::GetD, &Sample::SetD);
    BindString(info, "String", &Sample::s);
    BindStringAccessor(info, "StringA", &Sample::GetS, &Sample::SetS);
    BindStdString(info, "StdString", &Sample::std_s);
    BindStringList(info, "List", &Sample::list);
    BindStringListAccessor(info, "ListA", &Sample::GetList, &Sample::SetList);
    BindVec2(info, "Vec2", &Sample::v2);
    BindVec2Accessor(info, "Vec2A", &Sample::GetV2, &Sample::SetV2);
    BindVec3(info, "Vec3", &Sample::v3);
    BindVec3Accessor(info, "Vec3A", &Sample::GetV3, &Sample::SetV3);
    BindMat3Accessor(info, "Mat3A", &Sample::GetM3, &Sample::SetM3);
    BindMat4(info, "Mat4", &Sample::m4);
    BindPolyLine2(info, "Line", &Sample::line);
    BindFrame(info, "Frame", &Sample::frame);
    BindFrameAccessor(info, "FrameA", &Sample::GetFrame, &Sample::SetFrame);
    // The table struct is the template argument, and it gives the member its type name enum_Align.
    BindEnum<AlignEnum>(info, "Align", &Sample::align);
    // ReadOnly reuses GetF, so it reads FloatA's field f_a, and :d marks it derived; WriteOnly
    // reuses SetV3, so it writes the same v3_a as Vec3A.
    BindFloatAccessor(info, "ReadOnly:d", &Sample::GetF, nullptr);
    BindVec3Accessor(info, "WriteOnly", nullptr, &Sample::SetV3);
    BindMethod(info, "Ping", &Sample::Ping);
  }

  int32_t GetI() const { return i_a; }
  void SetI(int32_t v) { i_a = v; }
  bool GetB() const { return b_a; }
  void SetB(bool v) { b_a = v; }
  float GetF() const { return f_a; }
  void SetF(float v) { f_a = v; }
  uint32_t GetD() const { return d_a; }
  void SetD(uint32_t v) { d_a = v; }
  const char* GetS() const { return s_a.c_str(); }
  void SetS(const char* v) { s_a = v; }
  const StringList& GetList() const { return list_a; }
  void SetList(StringList v) { list_a = std::move(v); }
  Vec2 GetV2() const { return v2_a; }
  void SetV2(const Vec2& v) { v2_a = v; }
  const Vec3& GetV3() const { return v3_a; }
  void SetV3(const Vec3& v) { v3_a = v; }
  Mat3 GetM3() const { return m3_a; }
  void SetM3(const Mat3& v) { m3_a = v; }
  Rect GetFrame() const { return frame_a; }
  void SetFrame(const Rect& v) { frame_a = v; }
  void Ping() {}

  int32_t i = 0, i_a = 0;
  bool b = false, b_a = false;
  float f = 0, f_a = 0;
  uint32_t d = 0, d_a = 0;
  InlineString s, s_a;
  std::string std_s;
  StringList list, list_a;
  Vec2 v2, v2_a;
  Vec3 v3, v3_a;
  Mat3 m3_a;
  Mat4 m4;
  PolyLine2 line;
  Rect frame, frame_a;
  int32_t align = 0;
};

struct TextCase {
  const char* member;
  const char* text;
  bool accepted;
  const char* reads_back;  // the member's text afterwards
};

// The text forms of every value type; each case sees the state the ones before it left.
const std::vector<TextCase>& TextCases() {
  // Because state carries over, a refused text reads back the previous result: "42 " reads 42 from
  // " 42", and "nan" reads 1e-07. Dword texts are read as hex with or without 0x, so "255" reads
  // back 0x255, zero is written as a bare 0, and "FF and more" is taken by its leading hex digits.
  // Vec3 accepts two numbers and sets z to 0, while Vec2 refuses one; Align accepts names in any
  // case or decimal numbers, and the empty text gives 0, Left.
  static const std::vector<TextCase> cases = {
      {"Int", " 42", true, "42"},            {"Int", "42 ", false, "42"},        {"IntA", "-7", true, "-7"},
      {"Int", "", true, "0"},                {"IntA", "4x", false, "-7"},
      {"Bool", "TRUE", true, "true"},        {"BoolA", "False", true, "false"},  {"Bool", "yes", false, "true"},
      {"Bool", "01", false, "true"},
      {"Float", "3.0", true, "3"},           {"Float", "0.1", true, "0.1"},      {"FloatA", "2.5f", true, "2.5"},
      {"FloatA", "2.5 ", false, "2.5"},      {"Float", "1e-7", true, "1e-07"},   // kept, not written as 0
      {"Float", "nan", false, "1e-07"},      {"FloatA", "1234567.875", true, "1234567.875"},
      {"Dword", "255", true, "0x255"},       {"Dword", "ff", true, "0xff"},      {"DwordA", "0xFF", true, "0xff"},
      {"DwordA", "FF and more", true, "0xff"}, {"Dword", "zz", false, "0xff"},  {"Dword", "0", true, "0"},
      {"String", "any text", true, "any text"}, {"StringA", "", true, ""},      {"StdString", "x y", true, "x y"},
      {"List", "{ \"a\", \"b\" }", true, "{ \"a\", \"b\" }"},                    {"ListA", "{  }", true, "{  }"},
      {"Vec2", "{ 1 }", false, "{ 0, 0 }"},  {"Vec2A", "{ 1, -2.5 }", true, "{ 1, -2.5 }"},
      {"Vec3", "{ 1, 2 }", true, "{ 1, 2, 0 }"}, {"Vec3A", "{ 3e-8, 0.1, 1 }", true, "{ 3e-08, 0.1, 1 }"},
      {"Vec3", "{}", false, "{ 1, 2, 0 }"},
      {"Mat3A", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }", true,
       "{ 1.000000, 2.000000, 3.000000,   4.000000, 5.000000, 6.000000,   7.000000, 8.000000, 9.000000 }"},
      {"Mat3A", "{ 1, 2, 3 }", false,
       "{ 1.000000, 2.000000, 3.000000,   4.000000, 5.000000, 6.000000,   7.000000, 8.000000, 9.000000 }"},
      {"Mat4", "{ 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1e-7, 0, 0, 1 }", true,
       "{ 1.000000, 0.000000, 0.000000, 0.000000,   0.000000, 1.000000, 0.000000, 0.000000,   "
       "0.000000, 0.000000, 1.000000, 0.000000,   1e-07, 0.000000, 0.000000, 1.000000 }"},
      {"Line", "{{0, 0}, {2, 2}, {2, 0}, {0, 2}}", true, "{{0, 0}, {2, 2}, {2, 0}}"},  // the last edge crossed
      {"Line", "{", false, "{{0, 0}, {2, 2}, {2, 0}}"},                                {"Line", "{}", true, "{}"},
      {"Frame", "{ 10, 20, 640, 480 }", true, "{ 10, 20, 640, 480 }"},
      {"FrameA", "{ 10, 20, 640 }", false, "{ 0, 0, 0, 0 }"},
      {"Align", "centre", true, "Centre"},   {"Align", "RIGHT", true, "Right"},  {"Align", "7", true, "7"},
      {"Align", "-3", true, "-3"},           {"Align", "7x", false, "-3"},       {"Align", "", true, "Left"},
      {"ReadOnly", "1", false, "1234567.875"},  // getter only: FloatA's value
      {"WriteOnly", "{ 5, 6, 7 }", true, "(fails)"},
  };
  // The vector is built once, on the first call, and shared by both tests that run the cases.
  return cases;
}

// As in the member tests, SetUp runs Describe on a throwaway Sample to fill info, and each test
// then makes its own Samples.
class MemberValues : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    Sample describer;
    describer.Describe(info);
  }
  const Member& M(const char* name) const {
    const Member* member = info.FindMember(name);
    EXPECT_NE(member, nullptr) << name;
    return *member;
  }
  std::string Text(const Sample& object, const char* name) const {
    InlineString text;
    // ToString takes a non-const object pointer, so the const Sample is cast for the call.
    return M(name).ToString(const_cast<Sample*>(&object), text, -1) ? std::string(text.View()) : "(fails)";
  }
  // Methods are left out so the loops below visit only members that hold values, in the order
  // info.Members() gives.
  std::vector<const Member*> ValueMembers() const {
    std::vector<const Member*> members;
    for (const auto& member : info.Members()) {
      if (!member->IsMethod()) members.push_back(member.get());
    }
    return members;
  }
  // Every value member's text, in member order.
  std::vector<std::string> AllTexts(const Sample& object) const {
    std::vector<std::string> texts;
    for (const Member* member : ValueMembers()) {
      // Putting the name before each text makes a mismatch between two compared vectors point at
      // its member.
      texts.push_back(std::string(member->Name().View()) + " = " + Text(object, member->Name().c_str()));
    }
    return texts;
  }
  // Sets a value different from the default in every member that can be set.
  void Fill(Sample& object) const {
    // ReadOnly has no setter and WriteOnly no getter to show the result, so neither is filled; the
    // Float and Mat4 texts include very small values that a six-decimal fixed form would turn into
    // zeros.
    const char* texts[][2] = {
        {"Int", "-12"},        {"IntA", "34"},          {"Bool", "true"},         {"BoolA", "1"},
        {"Float", "1e-7"},     {"FloatA", "-0.25"},     {"Dword", "ff00ff"},      {"DwordA", "0x80000000"},
        {"String", "door"},    {"StringA", "a title"},  {"StdString", "std"},     {"List", "{ \"a\", \"b c\" }"},
        {"ListA", "x"},        {"Vec2", "{ 1.5, 2 }"},  {"Vec2A", "{ 3, 4 }"},    {"Vec3", "{ 0.1, 3e-8, 1 }"},
        {"Vec3A", "{ 7, 8, 9 }"}, {"Mat3A", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }"},
        {"Mat4", "{ 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 1234567.875, -0.000123456, 1.17549435e-38, 1 }"},
        {"Line", "{{0, 0}, {4, 0}, {4, 4}}"}, {"Frame", "{ 10, 20, 640, 480 }"}, {"FrameA", "{ 1, 2, 3, 4 }"},
        {"Align", "Right"},
    };
    // A fatal assertion in this void helper returns from Fill at the first refused text, leaving
    // the later members unset.
    for (const auto& [name, text] : texts) ASSERT_TRUE(M(name).FromString(&object, text, -1)) << name;
  }
  void ExpectTextCases() const {
    Sample sample;
    for (const TextCase& c : TextCases()) {
      EXPECT_EQ(M(c.member).FromString(&sample, c.text, -1), c.accepted) << c.member << " = '" << c.text << "'";
      EXPECT_EQ(Text(sample, c.member), c.reads_back) << c.member << " after '" << c.text << "'";
    }
    // Vec3A writes the same field in an earlier case, so this holds only because WriteOnly's case
    // comes last.
    EXPECT_EQ(sample.v3_a, (Vec3{5, 6, 7}));  // the write-only member reached its setter
  }

  ClassInfo info;
};

TEST_F(MemberValues, TypeNamesSizesAndNumbers) {
  struct Case {
    const char* member;
    const char* type;
    int32_t size;  // what GetValue and SetValue exchange
  };
  // StdString reports the type name unknown, and the sizes of text, list and polyline members are
  // their C++ object sizes, not any encoded length.
  const std::vector<Case> cases = {
      {"Int", "int", 4},         {"Bool", "bool", 1},      {"Float", "float", 4},      {"Dword", "dword", 4},
      {"Vec2", "Vec2", 8},       {"Vec3", "Vec3", 12},     {"Mat3A", "Mat3", 36},      {"Mat4", "Mat4", 64},
      {"Frame", "Frame", 16},    {"Align", "enum_Align", 4}, {"Ping", "method", 0},
      {"String", "string", static_cast<int32_t>(sizeof(InlineString))},
      {"StringA", "string", static_cast<int32_t>(sizeof(InlineString))},
      {"StdString", "unknown", static_cast<int32_t>(sizeof(std::string))},
      {"List", "stringlist", static_cast<int32_t>(sizeof(StringList))},
      {"Line", "PolyLine2", static_cast<int32_t>(sizeof(PolyLine2))},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(M(c.member).TypeName().View(), c.type) << c.member;
    EXPECT_EQ(M(c.member).ValueSize(), c.size) << c.member;
  }
  // Field and accessor of a type share its number, except the two "string" forms.
  for (const char* name : {"Int", "Bool", "Float", "Dword", "List", "Vec2", "Vec3", "Frame"}) {
    EXPECT_EQ(M(name).TypeId(), M((std::string(name) + "A").c_str()).TypeId()) << name;
  }
  // The two forms differ in number even though both report the type name string.
  EXPECT_NE(M("String").TypeId(), M("StringA").TypeId());
  std::set<int32_t> numbers;
  for (const char* name : {"Int", "Bool", "Float", "Dword", "String", "StringA", "StdString", "List", "Vec2", "Vec3",
                           "Mat3A", "Mat4", "Line", "Frame", "Align"}) {
    EXPECT_GT(M(name).TypeId(), 0) << name;
    numbers.insert(M(name).TypeId());
  }
  // Fifteen positive, distinct numbers for these fifteen members show that the two string forms
  // count as separate types.
  EXPECT_EQ(numbers.size(), 15u);  // one number a value type
  EXPECT_TRUE(M("ReadOnly").IsDerived());
  EXPECT_FALSE(M("WriteOnly").IsDerived());
  EXPECT_EQ(M("ReadOnly").Name().View(), "ReadOnly");
}

TEST_F(MemberValues, TextFormsOfEveryType) { ExpectTextCases(); }

// Texts are the same whatever the user's locale; checked where a locale with a decimal comma
// is installed.
TEST_F(MemberValues, TextFormsIgnoreTheLocale) {
  // The setting is copied into a std::string because a later setlocale call may overwrite the
  // string the first call returned.
  const std::string before = std::setlocale(LC_NUMERIC, nullptr);
  const char* comma_locale = nullptr;
  // Locale names differ between systems, so several spellings are tried, and one counts only if
  // its decimal point really is a comma.
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "fr_FR"}) {
    if (std::setlocale(LC_NUMERIC, name) && *std::localeconv()->decimal_point == ',') {
      comma_locale = name;
      break;
    }
  }
  if (!comma_locale) {
    // The locale is restored before skipping because GTEST_SKIP returns from the test body.
    std::setlocale(LC_NUMERIC, before.c_str());
    GTEST_SKIP() << "no locale with a decimal comma is installed";
  }
  ExpectTextCases();
  Sample sample;
  // Even under a comma locale a comma-decimal text is refused, so the parser keeps the point as
  // its decimal separator.
  EXPECT_FALSE(M("Float").FromString(&sample, "1,5", -1)) << comma_locale;
  std::setlocale(LC_NUMERIC, before.c_str());
}

TEST_F(MemberValues, EveryTypeRoundTripsThroughText) {
  Sample a;
  Fill(a);
  Sample b;
  for (const Member* member : ValueMembers()) {
    InlineString text;
    if (!member->ToString(&a, text, -1)) continue;  // the write-only member
    // ReadOnly's text is produced but cannot be set; the texts still match afterwards because
    // ReadOnly reads FloatA, which is copied.
    const bool settable = !(member->Name() == "ReadOnly");
    EXPECT_EQ(member->FromString(&b, text.c_str(), -1), settable) << member->Name().c_str() << " = " << text.c_str();
  }
  EXPECT_EQ(AllTexts(b), AllTexts(a));
  // Comparing bits checks that 1e-7 came back as exactly the same float, not only as the same
  // text.
  EXPECT_EQ(std::bit_cast<uint32_t>(b.f), std::bit_cast<uint32_t>(1e-7f));
  EXPECT_EQ(b.m4, a.m4);
  EXPECT_EQ(b.v3, a.v3);
}

TEST_F(MemberValues, EveryTypeRoundTripsThroughBinary) {
  Sample a;
  Fill(a);
  MemOutStream out;
  int32_t written = 0;
  // ReadOnly and WriteOnly add 0, so the sum equals the stream's length only if every other member
  // reports its true byte count.
  for (const Member* member : ValueMembers()) written += member->WriteBinary(&a, out);
  out.Flush();
  EXPECT_EQ(written, out.Used());

  Sample b;
  MemInStream in(out.Block(), out.Used());
  int32_t read = 0;
  for (const Member* member : ValueMembers()) read += member->ReadBinary(&b, in);
  EXPECT_EQ(read, written);
  // Reading in the same member order must end exactly at the end of the stream.
  EXPECT_EQ(in.Position(), out.Used());
  EXPECT_EQ(AllTexts(b), AllTexts(a));
}

TEST_F(MemberValues, AccessorsWithoutGetterOrSetterCarryNoBytes) {
  Sample a;
  Fill(a);
  for (const char* name : {"ReadOnly", "WriteOnly", "Ping"}) {
    MemOutStream out;
    EXPECT_EQ(M(name).WriteBinary(&a, out), 0) << name;
    out.Flush();
    EXPECT_EQ(out.Used(), 0) << name;
    // The stream holds bytes that could be read, so a position still at 0 shows that nothing was
    // consumed.
    const uint8_t bytes[16] = {1, 2, 3, 4};
    MemInStream in(bytes, sizeof bytes);
    EXPECT_EQ(M(name).ReadBinary(&a, in), 0) << name;
    EXPECT_EQ(in.Position(), 0) << name;
  }
}

// A stream cut anywhere inside a value leaves the member's value as it was.
TEST_F(MemberValues, TruncatedBinaryInputLeavesEveryValue) {
  Sample a;
  Fill(a);
  Sample b;
  // The texts of a default Sample are taken before any read, and every failed read must leave them
  // unchanged.
  const std::vector<std::string> untouched = AllTexts(b);
  for (const Member* member : ValueMembers()) {
    MemOutStream out;
    const int32_t size = member->WriteBinary(&a, out);
    out.Flush();
    // cut runs from no bytes to one short of the full value, so every prefix, including one that
    // ends inside a length or a count, must be refused.
    for (int32_t cut = 0; cut < size; ++cut) {
      MemInStream in(out.Block(), cut);
      EXPECT_EQ(member->ReadBinary(&b, in), 0) << member->Name().c_str() << " cut at " << cut;
    }
  }
  EXPECT_EQ(AllTexts(b), untouched);
}

TEST_F(MemberValues, LyingCountsAndLengthsFailTheRead) {
  Sample b;
  Fill(b);
  const std::vector<std::string> before = AllTexts(b);
  // The all-ones bytes are a negative length or count; too_many claims more than the four bytes
  // after it can hold.
  const uint8_t negative[] = {0xff, 0xff, 0xff, 0xff, 'a', 'b', 'c', 'd'};
  const uint8_t too_many[] = {0x00, 0x00, 0x00, 0x7f, 'a', 'b', 'c', 'd'};
  // Each member reads from the start of the same eight bytes, and the values Fill set must survive
  // both inputs.
  for (const char* name : {"String", "StringA", "StdString", "List", "ListA", "Line"}) {
    for (const uint8_t* bytes : {negative, too_many}) {
      MemInStream in(bytes, 8);
      EXPECT_EQ(M(name).ReadBinary(&b, in), 0) << name;
    }
  }
  EXPECT_EQ(AllTexts(b), before);
}

TEST_F(MemberValues, ValuesTravelBetweenMembersOfTheSameType) {
  Sample a;
  Fill(a);
  Sample b;
  for (const auto& [from, to] : {std::pair{"List", "ListA"}, std::pair{"Vec3", "Vec3A"}, std::pair{"Frame", "FrameA"},
                                 std::pair{"Float", "FloatA"}, std::pair{"Line", "Line"}, std::pair{"Mat4", "Mat4"}}) {
    // Values move only between members with one type number; List to ListA and Frame to FrameA
    // cross from field to accessor form.
    ASSERT_EQ(M(from).TypeId(), M(to).TypeId());
    MemberValue value;
    ASSERT_TRUE(M(from).GetValue(&a, value, -1)) << from;
    ASSERT_TRUE(M(to).SetValue(&b, value, -1)) << to;
    EXPECT_EQ(Text(b, to), Text(a, from)) << from << " -> " << to;
  }
  MemberValue value;
  ASSERT_TRUE(M("Vec3").GetValue(&a, value, -1));
  EXPECT_FALSE(M("Vec2").SetValue(&b, value, -1));  // a Vec3 box does not fit a Vec2
}

TEST_F(MemberValues, OnlyEnumerationsNameTheirValues) {
  StringList names;
  ASSERT_TRUE(M("Align").GetValueNames(names));
  // Only the three named entries are listed.
  EXPECT_EQ(names, (StringList{"Left", "Centre", "Right"}));
  for (const Member* member : ValueMembers()) {
    // Every other value member, text, list and vector ones included, must refuse to list names.
    if (member != &M("Align")) {
      EXPECT_FALSE(member->GetValueNames(names)) << member->Name().c_str();
    }
  }
}

// A text is whole when its member's text form takes all of it: refused texts are not, nor are
// those a form takes in part (the digits before other characters, the first numbers of more);
// what each member writes is, and a member without a setter still tells of its form.
TEST_F(MemberValues, TextsThatDoNotReadWholeAreTold) {
  // Dword allows blanks and a tab around the number but not a bad digit inside it; Vec3 takes two
  // numbers but not four; Frame needs exactly four numbers, in braces.
  const struct {
    const char* member;
    const char* text;
    bool whole;
  } cases[] = {
      {"Dword", "0xff60ff18", true},  {"Dword", "0xff60zz18", false}, {"Dword", " 0xff \t", true},
      {"Dword", "zz", false},         {"Int", "12", true},            {"Int", "12x", false},
      {"Float", "1.5f", true},        {"Float", "many", false},       {"Vec2", "{ 1.5, 2 }", true},
      {"Vec2", "{1x, 2}", false},     {"Vec2", "1", false},           {"Vec3", "{1, 2}", true},
      {"Vec3", "{1, 2, 3, 4}", false}, {"Frame", "{300, 280, 200, 32}", true},
      {"Frame", "{300, 280, 200}", false}, {"Frame", "300, 280, 200, 32, 5", false},
      {"Mat3A", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9 }", true}, {"Mat3A", "{ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }", false},
      {"Align", "Right", true},       {"Align", "Rigth", false},      {"String", "any text", true},
      {"ReadOnly", "1.5", true},      {"ReadOnly", "x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(M(c.member).ReadsWhole(c.text), c.whole) << c.member << " " << c.text;
  Sample filled;
  Fill(filled);
  // Whatever ToString writes must read back whole; WriteOnly is passed over because its ToString
  // fails.
  for (const Member* member : ValueMembers()) {
    InlineString written;
    if (member->ToString(&filled, written, -1)) {
      EXPECT_TRUE(member->ReadsWhole(written.c_str())) << member->Name().c_str() << " " << written.c_str();
    }
  }
}

}  // namespace
