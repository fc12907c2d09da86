/*
 * Tests the Member objects that a class's Describe call registers in a ClassInfo, using Thing,
 * which binds fields, getter and setter pairs, index-taking accessors, methods, and members of a
 * second base class. The fixture fills info from a throwaway Thing, and each test looks members up
 * by name and applies them to its own fresh thing. The tests cover name parsing, type names and
 * numbers, text conversion, invocation, typed value boxes and the binary form, including input
 * that is short or whose length is wrong.
 */
#include "core/members/member.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/member_binders.h"
#include "core/members/member_value.h"
#include "core/objects/object.h"
#include "support/registry_fixture.h"

namespace {

// A second base, reached through member pointers of its own.
class Extra {
 public:
  virtual ~Extra() = default;
  int32_t GetDepth() const { return depth_; }
  void SetDepth(int32_t depth) { depth_ = depth; }
  void Bump() { ++depth_; }

 private:
  int32_t depth_ = 5;
};

// With Extra as a second base, the Depth and Bump bindings must reach Thing's Extra part rather
// than the part JObject starts.
class Thing : public JObject, public Extra {
  ENGINE_CLASS(Thing)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindInt(info, "Count", &Thing::count);
    BindBool(info, "Flag", &Thing::flag);
    BindString(info, "Label", &Thing::label);
    BindStringAccessor(info, "Title", &Thing::GetTitle, &Thing::SetTitle);
    // The :d suffix marks Level as derived, and with no setter it is read-only: text and value
    // writes fail and its binary form is empty.
    BindIntAccessor(info, "Level:d", &Thing::GetLevel, nullptr);
    BindBoolAccessor(info, "Lit", &Thing::IsLit, &Thing::SetLit);
    BindArgBoolAccessor(info, "Bit", &Thing::GetBit, &Thing::SetBit);
    BindArgStringAccessor(info, "Slot", &Thing::GetSlot, &Thing::SetSlot);
    BindMethod(info, "Ping", &Thing::Ping);
    BindArgMethod(info, "Take", &Thing::Take);
    // The explicit Thing argument lets pointers to Extra's methods be bound as members of Thing.
    BindIntAccessor<Thing>(info, "Depth", &Extra::GetDepth, &Extra::SetDepth);
    BindMethod<Thing>(info, "Bump", &Extra::Bump);
  }

  const char* GetTitle() const { return title.c_str(); }
  void SetTitle(const char* text) { title = text; }
  int32_t GetLevel() const { return 3; }
  bool IsLit() const { return lit; }
  bool SetLit(bool value) { return lit = value; }  // a setter's result is ignored
  // Indices outside 0 to 7 read as false and are ignored on write, yet SetBit still records the
  // index so tests can see what the member passed.
  bool GetBit(int32_t index) const { return index >= 0 && index < 8 && ((bits >> index) & 1); }
  void SetBit(bool value, int32_t index) {
    last_index = index;
    if (index >= 0 && index < 8) bits = value ? (bits | (1 << index)) : (bits & ~(1 << index));
  }
  // Any index but 1 reads "other", which is what a binary write sees because binary forms pass
  // index -1.
  const char* GetSlot(int32_t index) const { return index == 1 ? slot.c_str() : "other"; }
  void SetSlot(const char* text, int32_t index) {
    slot = text;
    last_index = index;
  }
  void Ping() { ++pings; }
  void Take(int32_t argument) { taken.push_back(argument); }

  int32_t count = 0;
  bool flag = false;
  InlineString label;
  InlineString title;
  bool lit = false;
  int32_t bits = 0;
  InlineString slot;
  // 99 is a value no member passes, so a change proves an index reached the accessor.
  int32_t last_index = 99;
  int32_t pings = 0;
  std::vector<int32_t> taken;
};

class MemberTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    // Describe needs an instance only to be called on; the descriptions it adds to info serve the
    // whole test, while thing stays separate.
    Thing describer;
    describer.Describe(info);
  }
  const Member& M(const char* name) {
    const Member* member = info.FindMember(name);
    EXPECT_NE(member, nullptr) << name;
    return *member;
  }
  std::string Text(const char* name, int32_t index = -1) {
    InlineString text;
    // A failed conversion becomes the text "(fails)", so a test can check a read-back text or a
    // failure with one string comparison.
    return M(name).ToString(&thing, text, index) ? std::string(text.View()) : std::string("(fails)");
  }

  ClassInfo info;
  Thing thing;
};

TEST(MemberName, FlagsFollowAColon) {
  struct Case { const char* bound; const char* name; bool derived; };
  // The name is the text before the first colon, and a d or D among the flags after it marks the
  // member derived: in "a:b:d" the later d still counts, while "A:" has no flags at all.
  for (const Case& c : {Case{"Foo:xd", "Foo", true}, Case{"Foo:x", "Foo", false}, Case{"Index:d", "Index", true},
                        Case{"PosZ:D", "PosZ", true}, Case{"Plain", "Plain", false}, Case{"A:", "A", false},
                        Case{":d", "", true}, Case{"a:b:d", "a", true}}) {
    Member member(c.bound, "int");
    EXPECT_EQ(member.Name().View(), c.name) << c.bound;
    EXPECT_EQ(member.IsDerived(), c.derived) << c.bound;
  }
}

TEST_F(MemberTest, TypeNamesAndNumbers) {
  struct Case { const char* member; const char* type; };
  // Bit and Slot, the indexed accessors, are expected to report an empty type name.
  for (const Case& c : {Case{"Count", "int"}, Case{"Flag", "bool"}, Case{"Label", "string"}, Case{"Title", "string"},
                        Case{"Bit", ""}, Case{"Slot", ""}, Case{"Ping", "method"}, Case{"Take", "method"}}) {
    EXPECT_EQ(M(c.member).TypeName().View(), c.type) << c.member;
  }
  EXPECT_EQ(M("Count").TypeId(), M("Level").TypeId());    // field and accessor of "int"
  EXPECT_EQ(M("Flag").TypeId(), M("Lit").TypeId());
  EXPECT_EQ(M("Flag").TypeId(), M("Bit").TypeId());       // the indexed bool is a "bool"
  EXPECT_EQ(M("Label").TypeId(), M("Slot").TypeId());     // the indexed text is a "string" field
  EXPECT_NE(M("Label").TypeId(), M("Title").TypeId());    // field and accessor "string" differ
  EXPECT_NE(M("Count").TypeId(), M("Flag").TypeId());
  // Methods carry no value type, so their number is -1.
  EXPECT_EQ(M("Ping").TypeId(), -1);
  EXPECT_EQ(M("Take").TypeId(), -1);
  EXPECT_EQ(M("Count").ValueSize(), 4);
  EXPECT_EQ(M("Ping").ValueSize(), 0);
  EXPECT_TRUE(M("Level").IsDerived());
  EXPECT_TRUE(M("Ping").IsMethod());
  EXPECT_FALSE(M("Count").IsMethod());
}

TEST(MemberTypeNumbers, EachNewTypeTakesTheNextNumberOnce) {
  struct FreshA : ValueTraits<int32_t> {};
  struct FreshB : ValueTraits<int32_t> {};
  // NextMemberTypeId is read before either fresh type is looked up, so the first lookup is
  // expected to get one more than it and the second two more; asking for FreshA again returns its
  // first number rather than taking a third.
  const int32_t before = NextMemberTypeId();
  const int32_t a = MemberTypeId<FreshA>();
  EXPECT_EQ(a, before + 1);
  EXPECT_EQ(MemberTypeId<FreshB>(), before + 2);
  EXPECT_EQ(MemberTypeId<FreshA>(), a);
}

TEST_F(MemberTest, TextForms) {
  struct Case {
    const char* member;
    const char* text;
    bool accepted;
    const char* reads_back;
  };
  // The cases run in order on one thing, so a refused text leaves the value the previous case set:
  // "42 " after "-7" reads back -7, and "2147483648" after the minimum reads back -2147483648.
  // Bool takes true or false in any case, or the single digits 1 and 0.
  const std::vector<Case> cases = {
      {"Count", "42", true, "42"},          {"Count", " 42", true, "42"},
      {"Count", "-7", true, "-7"},          {"Count", "42 ", false, "-7"},
      {"Count", "4x", false, "-7"},         {"Count", "+8", true, "8"},
      {"Count", "", true, "0"},             {"Count", "-", false, "0"},
      {"Count", "2147483647", true, "2147483647"},
      {"Count", "-2147483648", true, "-2147483648"},
      {"Count", "2147483648", false, "-2147483648"},   // beyond 32 bits: refused, not wrapped
      {"Count", "99999999999999999999", false, "-2147483648"},
      {"Flag", "TRUE", true, "true"},       {"Flag", "False", true, "false"},
      {"Flag", "1", true, "true"},          {"Flag", "0", true, "false"},
      {"Flag", "yes", false, "false"},      {"Flag", "01", false, "false"},
      {"Flag", "", false, "false"},
      {"Label", "hello world", true, "hello world"},
      {"Label", "", true, ""},
      {"Title", "a title", true, "a title"},
      {"Level", "9", false, "3"},           // getter only
      {"Lit", "true", true, "true"},
      {"Ping", "1", false, "-1"},           // a method has no value; its text is the index
  };
  for (const Case& c : cases) {
    EXPECT_EQ(M(c.member).FromString(&thing, c.text, -1), c.accepted) << c.member << " = '" << c.text << "'";
    EXPECT_EQ(Text(c.member), c.reads_back) << c.member << " after '" << c.text << "'";
  }
  EXPECT_TRUE(M("Label").FromString(&thing, nullptr, -1));  // a null text is the empty text
  EXPECT_EQ(Text("Label"), "");
  // A null object is refused rather than written through.
  EXPECT_FALSE(M("Count").FromString(nullptr, "1", -1));
  // Ping's text is the index passed in, while Take, which takes an argument, has no text at all.
  EXPECT_EQ(Text("Ping", 7), "7");
  EXPECT_EQ(Text("Take", 7), "(fails)");
}

TEST_F(MemberTest, IndexedAccessorsHandTheIndexOn) {
  // Index 3 sets bit 3, so bits becomes 8, and the setter receives the index unchanged.
  EXPECT_TRUE(M("Bit").FromString(&thing, "true", 3));
  EXPECT_EQ(thing.bits, 8);
  EXPECT_EQ(thing.last_index, 3);
  EXPECT_EQ(Text("Bit", 3), "true");
  EXPECT_EQ(Text("Bit", 2), "false");
  EXPECT_TRUE(M("Slot").FromString(&thing, "kept", 1));
  EXPECT_EQ(Text("Slot", 1), "kept");
  EXPECT_EQ(Text("Slot", 4), "other");
}

TEST_F(MemberTest, MethodsAndValuesDoNotMix) {
  // Ping ignores its argument 9; Take stores whatever it gets, including -1, so taken holds both
  // calls in order.
  EXPECT_TRUE(M("Ping").Invoke(&thing, 9));
  EXPECT_TRUE(M("Take").Invoke(&thing, 9));
  EXPECT_TRUE(M("Take").Invoke(&thing, -1));
  EXPECT_EQ(thing.pings, 1);
  EXPECT_EQ(thing.taken, (std::vector<int32_t>{9, -1}));
  EXPECT_FALSE(M("Ping").Invoke(nullptr, 0));
  thing.count = 4;
  EXPECT_FALSE(M("Count").Invoke(&thing, 5));  // a value member: nothing happens
  EXPECT_EQ(thing.count, 4);
  MemberValue value;
  EXPECT_FALSE(M("Ping").GetValue(&thing, value, -1));
  EXPECT_FALSE(M("Ping").SetValue(&thing, value, -1));
  MemOutStream out;
  // Methods write no bytes, and Count, a plain int, has no value names to list.
  EXPECT_EQ(M("Ping").WriteBinary(&thing, out), 0);
  StringList names;
  EXPECT_FALSE(M("Count").GetValueNames(names));
}

TEST_F(MemberTest, SecondBaseMembersReachTheirPartOfTheObject) {
  // Depth starts at Extra's initial 5; setting 8 and then Bump gives 9.
  EXPECT_EQ(Text("Depth"), "5");
  EXPECT_TRUE(M("Depth").FromString(&thing, "8", -1));
  EXPECT_TRUE(M("Bump").Invoke(&thing, 0));
  EXPECT_EQ(thing.GetDepth(), 9);
  EXPECT_EQ(thing.count, 0);  // nothing else of the object was touched
}

TEST_F(MemberTest, ValuesTravelInTypedBoxes) {
  Thing other;
  const std::string long_text(100, 'x');  // long enough for a heap block of its own
  thing.label = long_text.c_str();
  thing.count = 12;
  MemberValue value;
  // GetValue copies the label into the box, and SetValue copies it from the box into other.
  ASSERT_TRUE(M("Label").GetValue(&thing, value, -1));
  ASSERT_TRUE(M("Label").SetValue(&other, value, -1));
  thing.label = "changed";  // the copy owns its characters
  EXPECT_EQ(other.label.View(), long_text);
  EXPECT_FALSE(M("Count").SetValue(&other, value, -1));  // the box holds a text, not an int
  ASSERT_TRUE(M("Count").GetValue(&thing, value, -1));
  // After GetValue on Count the box holds an int32_t, which Get<int32_t> reports through a
  // non-null pointer.
  ASSERT_NE(value.Get<int32_t>(), nullptr);
  EXPECT_TRUE(M("Count").SetValue(&other, value, -1));
  EXPECT_EQ(other.count, 12);
  EXPECT_FALSE(M("Level").SetValue(&other, value, -1));  // getter only
  // An empty box and a null object are both refused.
  EXPECT_FALSE(M("Count").SetValue(&other, MemberValue(), -1));
  EXPECT_FALSE(M("Count").GetValue(nullptr, value, -1));
}

TEST_F(MemberTest, BinaryFormsRoundTrip) {
  thing.count = -2;
  thing.flag = true;
  thing.label = "door";
  thing.title = std::string(3000, 't').c_str();
  thing.lit = true;
  MemOutStream out;
  // Each WriteBinary returns the bytes it wrote: 4 for an int, 1 for a bool, and for a text a
  // 4-byte length plus its characters, so "door" takes 8 and the 3000-character title 3004.
  EXPECT_EQ(M("Count").WriteBinary(&thing, out), 4);
  EXPECT_EQ(M("Flag").WriteBinary(&thing, out), 1);
  EXPECT_EQ(M("Label").WriteBinary(&thing, out), 8);
  EXPECT_EQ(M("Title").WriteBinary(&thing, out), 3004);
  EXPECT_EQ(M("Level").WriteBinary(&thing, out), 0);  // read-only: no binary form
  EXPECT_EQ(M("Lit").WriteBinary(&thing, out), 1);
  out.Flush();
  ASSERT_EQ(out.Used(), 4 + 1 + 8 + 3004 + 1);
  const uint8_t* bytes = out.Block();
  // The first 13 bytes are Count's four, Flag's one and Label's eight; -2 is stored low byte
  // first, and the label's length 4 comes before its letters.
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 13),
            (std::vector<uint8_t>{0xfe, 0xff, 0xff, 0xff, 1, 4, 0, 0, 0, 'd', 'o', 'o', 'r'}));

  Thing copy;
  MemInStream in(out.Block(), out.Used());
  EXPECT_EQ(M("Count").ReadBinary(&copy, in), 4);
  EXPECT_EQ(M("Flag").ReadBinary(&copy, in), 1);
  EXPECT_EQ(M("Label").ReadBinary(&copy, in), 8);
  EXPECT_EQ(M("Title").ReadBinary(&copy, in), 3004);  // keeps 2047 characters, skips the rest
  EXPECT_EQ(M("Level").ReadBinary(&copy, in), 0);
  EXPECT_EQ(M("Lit").ReadBinary(&copy, in), 1);       // the next value is where it was written
  // Reading consumes exactly what was written, so the position ends at the stream's total.
  EXPECT_EQ(in.Position(), out.Used());
  EXPECT_EQ(copy.count, -2);
  EXPECT_TRUE(copy.flag);
  EXPECT_EQ(copy.label.View(), "door");
  EXPECT_EQ(copy.title.View(), std::string(2047, 't'));
  EXPECT_TRUE(copy.lit);
}

TEST_F(MemberTest, ShortOrLyingBinaryInputLeavesTheValue) {
  Thing source;
  source.count = 77;
  source.flag = true;
  source.label = "a label";
  source.title = "a title";
  for (const char* name : {"Count", "Flag", "Label", "Title"}) {
    MemOutStream out;
    const int32_t size = M(name).WriteBinary(&source, out);
    out.Flush();
    ASSERT_GT(size, 0) << name;
    // Every cut from 0 bytes to one short of the full value must read 0 bytes; thing keeps its
    // defaults throughout, as the checks after the loop show.
    for (int32_t cut = 0; cut < size; ++cut) {
      MemInStream in(out.Block(), cut);
      EXPECT_EQ(M(name).ReadBinary(&thing, in), 0) << name << " cut at " << cut;
    }
  }
  EXPECT_EQ(thing.count, 0);
  EXPECT_FALSE(thing.flag);
  EXPECT_EQ(thing.label.View(), "");
  EXPECT_EQ(thing.title.View(), "");

  thing.label = "kept";
  thing.title = "kept";
  // A negative length, and a length of 9 with only two characters after it, must both be refused
  // without touching the "kept" texts.
  const uint8_t negative[] = {0xfe, 0xff, 0xff, 0xff, 'x'};
  const uint8_t too_long[] = {9, 0, 0, 0, 'a', 'b'};
  for (const char* name : {"Label", "Title"}) {
    for (const auto& [bytes, size] : {std::pair{negative, 5}, std::pair{too_long, 6}}) {
      MemInStream in(bytes, size);
      EXPECT_EQ(M(name).ReadBinary(&thing, in), 0) << name;
    }
  }
  EXPECT_EQ(thing.label.View(), "kept");
  EXPECT_EQ(thing.title.View(), "kept");
}

TEST_F(MemberTest, IndexedAccessorsUseMinusOneInBinaryForms) {
  thing.slot = "s";
  MemOutStream out;
  // 9 is the 4-byte length plus the five characters of "other".
  EXPECT_EQ(M("Slot").WriteBinary(&thing, out), 9);  // GetSlot(-1) gives "other"
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  Thing copy;
  // Reading back also passes -1, which SetSlot records in last_index.
  EXPECT_EQ(M("Slot").ReadBinary(&copy, in), 9);
  EXPECT_EQ(copy.slot.View(), "other");
  EXPECT_EQ(copy.last_index, -1);
}

}  // namespace
