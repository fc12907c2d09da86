// The particle value types: ramps evaluated between and beyond their keys, their text and
// binary forms with the texts they refuse, round trips through the three object-file forms,
// and the particle enumerations read from names and numbers.
#include <cmath>

#include "core/members/enum_table.h"
#include "sim/particles/particle_fixture.h"
#include "sim/particles/values/particle_values.h"

namespace {

// Holds one of each particle value type, as operators and selectors do.
class RampHolder : public PSOperator {
  // The ramp, colour ramp and float list are bound under the member names "Ramp", "Colors" and
  // "List", which the object-file text in the round-trip test uses.
  ENGINE_CLASS(RampHolder)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("PSOperator");
    BindRamp(info, "Ramp", &RampHolder::ramp);
    BindColorRamp(info, "Colors", &RampHolder::colors);
    BindFloatList(info, "List", &RampHolder::list);
  }
  Ramp ramp;
  ColorRamp colors;
  JFloatList list;
};

// Adds the keys in the order given, so a test can build a ramp whose keys are out of order.
Ramp RampOf(std::initializer_list<std::pair<float, float>> keys) {
  Ramp ramp;
  for (const auto& [k, v] : keys) ramp.Add(k, v);
  return ramp;
}

template <class T>
std::string TextOf(const T& value) {
  // ToText appends to this buffer, and the buffer is then copied into a std::string so the result
  // can be compared directly.
  InlineString text;
  ValueTraits<T>::ToText(value, text);
  return text.c_str();
}

TEST(RampTest, EvaluatesBetweenAndBeyondItsKeys) {
  // For the two keys (0, 1) and (1, 3), the value at 0.5 is 1 + 0.5 * (3 - 1) = 2. Inputs below
  // the first key hold 1, inputs above the last key hold 3, a NaN input gives the first key's
  // value, and the infinities clamp to the ends.
  const Ramp two = RampOf({{0, 1}, {1, 3}});
  const struct {
    float x, expected;
  } cases[] = {{-5, 1}, {0, 1}, {0.5f, 2}, {1, 3}, {7, 3}, {NAN, 1}, {-INFINITY, 1}, {INFINITY, 3}};
  for (const auto& c : cases) EXPECT_EQ(two.Evaluate(c.x), c.expected) << c.x;
  // A ramp with a single key returns that key's value on both sides of it.
  EXPECT_EQ(RampOf({{0.3f, 4}}).Evaluate(-1), 4.0f);
  EXPECT_EQ(RampOf({{0.3f, 4}}).Evaluate(9), 4.0f);
  // An empty ramp evaluates to 0.
  EXPECT_EQ(Ramp{}.Evaluate(0.5f), 0.0f);
  // The keys are added out of order here, with two sharing the input 0, so only a finite result is
  // required.
  EXPECT_TRUE(std::isfinite(RampOf({{1, 1}, {0, 5}, {0, 7}}).Evaluate(0.5f))) << "keys out of order";
}

TEST(RampTest, AColorRampIsOpaqueAndClampsItsChannels) {
  ColorRamp colors;
  // A colour without the 0x prefix is still read as hex.
  ASSERT_TRUE(ValueTraits<ColorRamp>::FromText("{{0, FF00FF00}}", colors));
  EXPECT_EQ(colors.Evaluate(-3), 0xff00ff00u);
  EXPECT_EQ(colors.Evaluate(3), 0xff00ff00u);
  ASSERT_TRUE(ValueTraits<ColorRamp>::FromText("{{0, 0x00ff0000}, {1, 0x000000ff}}", colors));
  // The alpha byte comes out as ff even though both keys hold 00. Halfway from a red of ff to 00
  // gives 7f, and the same for blue from 00 to ff, so 127.5 ends up as 0x7f.
  EXPECT_EQ(colors.Evaluate(0.5f), 0xff7f007fu);
  EXPECT_EQ(TextOf(colors), "{{0, 0xffff0000}, {1, 0xff0000ff}}") << "the alpha byte is written as ff";
  // The channel values are set past their range by hand: a red of 3 clamps to ff, a green of -1
  // clamps to 00, and a NaN blue comes out as 00.
  colors.red.values[0] = 3.0f;
  colors.green.values[0] = -1.0f;
  colors.blue.values[0] = NAN;
  EXPECT_EQ(colors.Evaluate(0), 0xffff0000u);
}

TEST(RampTest, TextFormsReadBackAndRefuseWhatIsNotAList) {
  EXPECT_EQ(TextOf(RampOf({{0, 1}, {0.5f, 0.25f}})), "{{0, 1}, {0.5, 0.25}}");
  EXPECT_EQ(TextOf(Ramp{}), "{}");
  EXPECT_EQ(TextOf(JFloatList{{0.5f, 0.25f}}), "{0.5, 0.25}");
  EXPECT_EQ(TextOf(JFloatList{}), "{}");
  // Each row gives a text, whether FromText accepts it, and how many keys the ramp holds
  // afterwards.
  const struct {
    const char* text;
    bool accepted;
    int keys;
  } ramps[] = {
      {"{{0, 1}, {0.5, 0.25}}", true, 2}, {"", true, 0},        {"{}", true, 0},
      {"{ {0,1},\n{2, 3}}", true, 2},     {"{{0, 1}, {2}}", false, 0}, {"{{0, x}}", false, 0},
      {"{{nan, 1}}", false, 0},           {"0 1 2 3", true, 2},   {"{{0, 1}}}}", true, 1},
      // Read whole or refused: a closing brace after a blank ends nothing early.
      {"{{0, 1 }, {1, 0}}", true, 2},     {"{ {0, 1} , {1, 0} }", true, 2}, {"{0.5, } 7", false, 0},
      {"{{0, 1}} {2, 3}", true, 2},       {"{{0}, {1, 2}}", false, 0},  {"{{0, 1}, {1, 0}", false, 0},
      {"}", false, 0},                    {"{{0, 1x}}", false, 0},      {"{{0, 1.5f}}", true, 1},
      // Every number it holds, however its braces group it.
      {"{0, 1}, {1, 0}", true, 2},        {"{0, 1} {1, 0}", true, 2},   {"{{0, 1}} {1, 0}", true, 2},
      {"{{0, 1}, {1, 0}}}", true, 2},     {"{0, 1}, {1", false, 0},     {"} {0, 1}", false, 0},
      // A closing brace where a number is due is refused; a list may end in a comma.
      {"{{0, 1}} }", false, 0},           {"0 1 }", false, 0},          {"{} {0, 1}", false, 0},
      {"{{0, 1},} {2, 3}", false, 0},     {"{{0, 1}, {1, 0},}", true, 2}, {"{{}}", true, 0},
  };
  // The ramp starts with one key, (9, 9), so a refused text must leave it with exactly that one
  // key, while an accepted text replaces it entirely.
  for (const auto& c : ramps) {
    Ramp ramp = RampOf({{9, 9}});
    EXPECT_EQ(ValueTraits<Ramp>::FromText(c.text, ramp), c.accepted) << c.text;
    EXPECT_EQ(ramp.Count(), c.accepted ? c.keys : 1) << c.text;
  }
  // Reading "{}" clears a list that already holds values.
  JFloatList list;
  EXPECT_TRUE(ValueTraits<JFloatList>::FromText("{0.5, 0.25}", list));
  EXPECT_EQ(list.values, (std::vector<float>{0.5f, 0.25f}));
  EXPECT_TRUE(ValueTraits<JFloatList>::FromText("{}", list));
  EXPECT_TRUE(list.values.empty());
  // Here the third column counts single floats, so "{0, 1}, {1, 0}" gives four values, where the
  // ramp read it as two keys.
  const struct {
    const char* text;
    bool accepted;
    size_t values;
  } lists[] = {{"{0.5, zz}", false, 0},       {"{0.5, } 7", false, 0},      {"{0.5, 0.25 }", true, 2},
               {"{} {4}", false, 0},           {"{0.5}, 7", true, 2},         {"0.5, 0.25, 3", true, 3},
               {"{0.5} }", false, 0},          {"0 1 }", false, 0},           {"0 1}", true, 2},
               {"{0.5, }", true, 1},           {"{0.5 } 7", true, 2},         {"{4} {}", false, 0},
               {"{0, 1}, {1, 0}", true, 4},    {"{0, 1} {1, 0}", true, 4},    {"{{0, 1}} {1, 0}", true, 4},
               {"{{0, 1}, {1, 0}}}", true, 4}, {"{{0, 1}, {1, 0}", false, 0}, {"{0.5}} x", false, 0}};
  for (const auto& c : lists) {
    // As with the ramp, the single value 9 must survive every refused text.
    list.values = {9};
    EXPECT_EQ(ValueTraits<JFloatList>::FromText(c.text, list), c.accepted) << c.text;
    EXPECT_EQ(list.values.size(), c.accepted ? c.values : 1) << c.text;
  }
  const struct {
    const char* text;
    bool accepted;
    int keys;
  } colour_ramps[] = {{"{{0}}", false, 0},  // a key without its colour
                      {"{{0, 0xff00ff00 }, {1, 0xff0000ff}}", true, 2},
                      {"{{0, FF00FF00}} x", false, 0},
                      {"{0, 0xffff0000}, {1, 0xff0000ff}", true, 2},
                      {"{0, 0xffff0000}, {1", false, 0},
                      {"{{0, 0xffzz}}", false, 0}};
  // A colour ramp is refused if a key lacks its colour, if a hex value is bad, if a closing brace
  // is missing, or if text trails after the outer braces.
  for (const auto& c : colour_ramps) {
    ColorRamp colors;
    // The colour ramp is seeded with one key, so a refusal is visible as a count of 1.
    colors.Add(9, 0);
    EXPECT_EQ(ValueTraits<ColorRamp>::FromText(c.text, colors), c.accepted) << c.text;
    EXPECT_EQ(colors.Count(), c.accepted ? c.keys : 1) << c.text;
  }
}

TEST(RampTest, BinaryCountsAreCheckedAgainstTheBytes) {
  MemOutStream out;
  ValueTraits<Ramp>::Write(out, RampOf({{0, 1}, {1, 2}}));
  out.Flush();
  // The bytes are copied out of the stream so they can be read back and compared.
  const std::vector<uint8_t> bytes(out.Block(), out.Block() + out.Used());
  // Twenty bytes for the two keys. Read returns the same count when it accepts them.
  ASSERT_EQ(bytes.size(), 20u);
  Ramp back;
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(ValueTraits<Ramp>::Read(in, back), 20);
  EXPECT_EQ(back, RampOf({{0, 1}, {1, 2}}));
  // Each of these byte runs makes every reader below return 0: the ramp, the colour ramp and the
  // float list.
  for (const std::vector<uint8_t>& lying : {std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                                            std::vector<uint8_t>{0xff, 0xff, 0xff, 0x7f},
                                            std::vector<uint8_t>{0xff, 0xff, 0xff, 0xff}}) {
    // Each reader gets its own stream over the same bytes, since a read advances its stream.
    MemInStream short_in(lying.data(), static_cast<int32_t>(lying.size()));
    EXPECT_EQ(ValueTraits<Ramp>::Read(short_in, back), 0);
    MemInStream short_colors(lying.data(), static_cast<int32_t>(lying.size()));
    ColorRamp colors;
    EXPECT_EQ(ValueTraits<ColorRamp>::Read(short_colors, colors), 0);
    MemInStream short_list(lying.data(), static_cast<int32_t>(lying.size()));
    JFloatList list;
    EXPECT_EQ(ValueTraits<JFloatList>::Read(short_list, list), 0);
  }
}

class ParticleValuesTest : public ParticleTest {
 protected:
  void SetUp() override {
    ParticleTest::SetUp();
    // Registering the class here lets Load build the "rampholder" object named in the test text.
    RegisterClassOf<RampHolder>("RampHolder");
  }
};

TEST_F(ParticleValuesTest, RampsAndListsRoundTripThroughEveryObjectFileForm) {
  // One object in the text form sets all three members, with keys spaced from 0 to 1.
  persist_->files["held"] = R"(rampholder "h" { Ramp = {{0, 1}, {0.5, 0.25}, {1, 0.125}}; Colors = {{0, 0xff102030}, {1, 0xfff0e0d0}}; List = {0.25, 0.5, 3} })";
  JObject* loaded = Keep(persist_->Load("held", nullptr));
  RampHolder* original = ObjectCast<RampHolder>(loaded);
  ASSERT_NE(original, nullptr);
  EXPECT_EQ(original->ramp.Count(), 3);
  // The added key's value of 1e-07 checks that all three file forms carry the exponent form of a
  // number.
  original->ramp.Add(2, 1e-07f);  // written in its exponent form
  // Ensures the colour that was read back is the full ARGB value, including its alpha byte.
  EXPECT_EQ(original->colors.KeyColor(1), 0xfff0e0d0u);
  // Each pass saves the loaded object in one file form and loads it back from memory. The round
  // trip passes only if all three members compare equal.
  for (ObjectFileKind kind : {ObjectFileKind::Jml, ObjectFileKind::Xml, ObjectFileKind::Binary}) {
    MemOutStream out;
    ASSERT_TRUE(persist_->Save(original, out, kind));
    out.Flush();
    MemInStream in(out.Block(), out.Used());
    // The original is called "saved" only while the copy loads, and gets "h" back before the next
    // form is saved.
    original->SetName("saved");
    RampHolder* back = ObjectCast<RampHolder>(Keep(persist_->LoadFromStream(in, kind, nullptr, nullptr)));
    original->SetName("h");
    ASSERT_NE(back, nullptr) << static_cast<int>(kind);
    EXPECT_EQ(back->ramp, original->ramp) << static_cast<int>(kind);
    EXPECT_EQ(back->colors, original->colors) << static_cast<int>(kind);
    EXPECT_EQ(back->list, original->list) << static_cast<int>(kind);
  }
}

TEST(ParticleEnumsTest, NamesReadWithoutRegardToCaseAndNumbersAsThemselves) {
  int32_t value = 0;
  // "xz" reads as 5, and a numeric text such as "6" is taken as that number.
  EXPECT_TRUE(EnumFromText(value, "xz", PSAxisEnum::kTable));
  EXPECT_EQ(value, 5);
  EXPECT_TRUE(EnumFromText(value, "6", PSAxisEnum::kTable));
  EXPECT_EQ(value, 6);
  // Names match regardless of case: "burst", "ONDEATH" and "Init" each find their entry.
  EXPECT_TRUE(EnumFromText(value, "burst", PSEmitModeEnum::kTable));
  EXPECT_EQ(value, kEmitBurst);
  EXPECT_TRUE(EnumFromText(value, "ONDEATH", PSCreateModeEnum::kTable));
  EXPECT_EQ(value, kCreateOnDeath);
  EXPECT_TRUE(EnumFromText(value, "Init", PSRampUsageEnum::kTable));
  EXPECT_EQ(value, kUsageInit);
  EXPECT_TRUE(EnumFromText(value, "character", PSTextModeEnum::kTable));
  EXPECT_EQ(value, kTextCharacter);
  // A name that is not in the table is refused.
  EXPECT_FALSE(EnumFromText(value, "XX", PSAxisEnum::kTable));
}

}  // namespace
