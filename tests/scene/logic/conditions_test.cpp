// Comparisons, the conditional tracks and a chain of them driving a switch, built from
// object files.
#include "scene/logic/conditions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/logic/logic_fixture.h"
#include "scene/logic/variables.h"
#include "support/log_capture.h"

namespace {

using Texts = std::vector<std::string>;

TEST(CompareValues, NumbersCompareAsNumbersAndTextsOnlyAsEqualOrNot) {
  struct Case {
    const char* left;
    const char* right;
    int32_t cmp;
    bool expected;
  };
  const Case cases[] = {
      // Numbers, every operator.
      {"10", "9", kCmpGreater, true},
      {"9", "10", kCmpLess, true},  // as texts "9" would not be less
      {"1.0", "1", kCmpEqual, true},
      {"1.0", "1", kCmpNotEqual, false},
      {"2", "2", kCmpLEqual, true},
      {"2", "2", kCmpGEqual, true},
      {"3", "2", kCmpLEqual, false},
      {"1", "2", kCmpGEqual, false},
      {"-2", "1", kCmpLess, true},
      {"1e3", "1000", kCmpEqual, true},
      {" 5", "5", kCmpEqual, true},
      {"10abc", "9", kCmpGreater, true},  // the text starts with a number
      {"1", "1", 6, false},               // no such operator
      // Texts: Equal and NotEqual without regard to case, every other operator false.
      {"abc", "ABC", kCmpEqual, true},
      {"abc", "abd", kCmpNotEqual, true},
      {"abc", "abc", kCmpNotEqual, false},
      {"abc", "abd", kCmpLess, false},
      {"abd", "abc", kCmpGreater, false},
      {"abc", "abc", kCmpLEqual, false},
      {"abc", "abc", kCmpGEqual, false},
      {"5", "abc", kCmpLess, false},  // one side alone a number: texts
      {"", "0", kCmpEqual, false},
      {"", "", kCmpEqual, true},
      {"a", "a", 6, false},
      // Forms that the C library would read as numbers are texts here.
      {"information", "inf", kCmpEqual, false},
      {"inf", "INF", kCmpEqual, true},
      {"inf", "1", kCmpGreater, false},
      {"nan", "NaN", kCmpEqual, true},
      {"0x1A", "26", kCmpEqual, false},
      {"0x1A", "0X1a", kCmpEqual, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareValues(c.left, c.right, c.cmp), c.expected) << c.left << " " << c.cmp << " " << c.right;
  }
}

TEST_F(LogicTest, IfVarShowsItsChildrenThatAreNotTracksWhileItsComparisonHolds) {
  Load(R"(
    object "root" {
      var "v" { Value = "4" }
      ifvar "if" { Var = "v"; Cmp = Less; Value = "5"
        gauge "shown" { Visible = false }
        animation "track" {}
      }
    }
  )");
  JObject* condition = Find("if");
  ASSERT_NE(condition, nullptr);
  EXPECT_TRUE(condition->IsVisible());  // visible unplayed, so the frame walk visits it
  Texts seen;
  for (const char* value : {"4", "5", "-1", "x", "4.99"}) {
    Find("v")->SetMemberText("Value", value);
    Frame(condition->GetParent(), 0.1);
    seen.push_back(Text("shown", "Visible") + "/" + Text("track", "Visible"));
  }
  EXPECT_EQ(seen, (Texts{"true/false", "false/false", "true/false", "false/false", "true/false"}));

  condition->SetMemberText("AlwaysTrue", "true");
  Find("v")->SetMemberText("Value", "9");
  Frame(condition->GetParent(), 0.1);
  EXPECT_EQ(Text("shown", "Visible"), "true");
}

TEST_F(LogicTest, AnIfVarWithoutItsVariableSaysSoAndLeavesItsChildren) {
  LogCapture log;
  JObject* root = Load(R"(object "root" { ifvar "if" { Var = "missing"; gauge "g" { Visible = false } } })");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(log.Messages(), (Texts{"JIfVar at path <root.if>: Could not find variable <missing>"}));
  Frame(root, 0.1);
  EXPECT_EQ(Text("g", "Visible"), "false");
  // A variable that turns up later is found at the next visit.
  auto* var = new JVar;
  var->SetName("missing");
  root->AddChild(var);
  Frame(root, 0.1);
  EXPECT_EQ(Text("g", "Visible"), "true");  // both texts are empty: Equal holds
}

TEST_F(LogicTest, PlayedConditionsRunTheirTracksOnlyWhenTheyHold) {
  // Each condition sets its own variable r1 ... r7 when its track runs; r8 comes last.
  std::string text = R"(object "root" { var "v" { Value = "on" } gauge "g" { Level = 2 })";
  for (int i = 1; i <= 8; ++i) text += " var \"r" + std::to_string(i) + "\" { Value = \"-\" }";
  text += R"(
    animation "chain" {
      ifvar { Var = "v"; Value = "ON"; setvar { Var = "r1"; Value = "ran" } }
      ifvar { Var = "v"; Value = "off"; setvar { Var = "r2"; Value = "ran" } }
      ifvar { Var = "nowhere"; AlwaysTrue = true; setvar { Var = "r3"; Value = "ran" } }
      ifprop { Object = "g"; Prop = "Level"; Cmp = Greater; Value = "1"; setvar { Var = "r4"; Value = "ran" } }
      ifprop { Object = "g"; Prop = "Level"; Cmp = Less; Value = "1"; setvar { Var = "r5"; Value = "ran" } }
      ifprop { Object = "g"; Prop = "Nothing"; AlwaysTrue = true; setvar { Var = "r6"; Value = "ran" } }
      ifprop { Object = "g"; Prop = "Nothing"; setvar { Var = "r7"; Value = "ran" } }
      setvar { Var = "r8"; Value = "ran" }
    }
  })";
  LogCapture log;  // the missing variable and property are reported
  Load(text);
  Play("chain");
  std::string ran;
  for (int i = 1; i <= 8; ++i) ran += Text(("r" + std::to_string(i)).c_str(), "Value") == "ran" ? "1" : "0";
  // A failing condition ended at once, so the chain went on with the next one to its end.
  EXPECT_EQ(ran, "10010101");
  EXPECT_FALSE(Find<JAnimation>("chain")->IsPlaying());
}

TEST_F(LogicTest, AStaticIfPropShowsAndHidesItself) {
  Load(R"(
    object "root" {
      gauge "lamp" { Lit = false }
      ifprop "when" { Static = true; Object = "lamp"; Prop = "Lit"; Value = "TRUE"; gauge "light" {} }
      ifprop "plain" { Object = "lamp"; Prop = "Lit"; Value = "true"; gauge "other" {} }
    }
  )");
  JObject* root = Find("root");
  auto* lamp = Find<Gauge>("lamp");
  ASSERT_NE(lamp, nullptr);
  Frame(root, 0.1);
  EXPECT_EQ(Text("when", "Visible"), "false");
  EXPECT_EQ(Text("plain", "Visible"), "false");  // a track, hidden until played; not static: no say
  lamp->SetLit(true);
  Frame(root, 0.1);
  EXPECT_EQ(Text("when", "Visible"), "false");  // hidden, it is no longer visited
  EXPECT_TRUE(Play("when"));
  Frame(root, 0.1);
  EXPECT_EQ(Text("when", "Visible"), "true");
  lamp->SetLit(false);
  Frame(root, 0.1);
  EXPECT_EQ(Text("when", "Visible"), "false");
}

TEST_F(LogicTest, AnIfPropSaysWhatItCannotFind) {
  LogCapture log;
  Load(R"(
    object "root" {
      gauge "g" {}
      ifprop "a" { Object = "nobody"; Prop = "Lit" }
      ifprop "b" { Object = "g"; Prop = "Weight" }
      ifprop "c" { Object = "g"; Prop = "Lit" }
    }
  )");
  EXPECT_EQ(log.Messages(), (Texts{"JIfProp at path <root.a>: Could not find object <nobody>",
                                   "JIfProp at path <root.b>: Could not find property <Weight> for object <g>."}));
}

TEST_F(LogicTest, AChainOfConditionsDrivesASwitch) {
  // Each press moves the switch to its next position, wrapping after the third; one panel
  // shows for each position, and the lamp follows the middle one.
  Load(R"(
    object "switch" {
      var "position" { Default = "0" }
      animation "press" {
        setvar { Var = "position"; Operation = Add; Value = "1" }
        ifvar { Var = "position"; Cmp = GEqual; Value = "3"; setvar { Var = "position"; Value = "0" } }
        ifvar { Var = "position"; Value = "1"; setprop { Object = "lamp"; Prop = "Lit"; Value = "true" } }
        ifvar { Var = "position"; Cmp = NotEqual; Value = "1"; setprop { Object = "lamp"; Prop = "Lit"; Value = "false" } }
      }
      ifvar { Var = "position"; Value = "0"; gauge "panel0" {} }
      ifvar { Var = "position"; Value = "1"; gauge "panel1" {} }
      ifvar { Var = "position"; Value = "2"; gauge "panel2" {} }
      gauge "lamp" {}
    }
  )");
  JObject* root = Find("switch");
  auto shown = [&] {
    std::string text;
    for (const char* panel : {"panel0", "panel1", "panel2"}) text += Text(panel, "Visible") == "true" ? "1" : "0";
    return text + (Text("lamp", "Lit") == "true" ? "*" : "");
  };
  Texts seen;
  Frame(root, 0.1);
  seen.push_back(shown());
  for (int i = 0; i < 4; ++i) {
    Play("press");
    Frame(root, 0.1);
    seen.push_back(shown());
  }
  EXPECT_EQ(seen, (Texts{"100", "010*", "001", "100", "010*"}));
}

TEST_F(LogicTest, ElseIsAPlainContainerTrack) {
  Load(R"(object "root" { var "v" {} else "e" { setvar { Var = "v"; Value = "ran" } } })");
  EXPECT_EQ(Text("e", "Visible"), "false");
  Play("e");
  EXPECT_EQ(Text("v", "Value"), "ran");
  EXPECT_EQ(Text("e", "Visible"), "false");
}

}  // namespace
