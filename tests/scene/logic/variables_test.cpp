// Variables and the arithmetic track, built from object files.
#include "scene/logic/variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene/logic/logic_fixture.h"

namespace {

using Texts = std::vector<std::string>;

TEST_F(LogicTest, AVariableTakesItsDefaultWhenEmptyAndTellsEveryChange) {
  Load(R"(
    object "root" {
      var "empty" { Default = "3"; Value = >>shown.Label }
      var "set" { Value = "7"; Default = "3" }
      gauge "shown" {}
    }
  )");
  EXPECT_EQ(Text("empty", "Value"), "3");
  EXPECT_EQ(Text("set", "Value"), "7");
  EXPECT_EQ(Text("shown", "Label"), "");  // taking the default is not a change
  Find("empty")->SetMemberText("Value", "hello");
  EXPECT_EQ(Text("shown", "Label"), "hello");

  float number = 0.0f;
  JVar* var = Find<JVar>("set");
  ASSERT_NE(var, nullptr);
  EXPECT_TRUE(var->GetFloat(number));
  EXPECT_FLOAT_EQ(number, 7.0f);
  for (const char* text : {"ten", "inf", "0x10", "1,5"}) {
    var->SetValue(text);
    EXPECT_FALSE(var->GetFloat(number)) << text;
  }
}

TEST_F(LogicTest, SetVarDoesItsArithmeticOnNumbersAndAssignsTexts) {
  struct Case {
    const char* before;
    const char* operation;
    const char* value;
    const char* after;
  };
  const Case cases[] = {
      {"9", "Set", "4.25", "4.25"},
      {"2", "Add", "0.5", "2.5"},
      {"1.5", "Add", "1.5", "3"},
      {"2", "Subtract", "0.5", "1.5"},
      {"3", "Multiply", "4", "12"},
      {"7", "SetIfGreater", "5", "5"},  // the variable is greater: it takes the value
      {"3", "SetIfGreater", "5", "3"},
      {"3", "SetIfLess", "5", "5"},
      {"7", "SetIfLess", "5", "7"},
      {"", "Add", "1", "1"},     // the empty text reads as 0
      {" 4", "Add", "1", "5"},   // leading blanks are allowed
      {"2f", "Add", "1", "3"},   // and a trailing f
      {"5", "9", "1", "5"},      // an operation that is none leaves the number
      // Either side not a number: the track's text is assigned as it is.
      {"abc", "Multiply", "0.5", "0.5"},
      {"9", "Add", "ten", "ten"},
      {"0x10", "Add", "1", "1"},
      {"inf", "Add", "1", "1"},
      {"4", "Subtract", "1.5.2", "1.5.2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + " " + c.operation + " " + c.value);
    JObject* root = Load(std::string(R"(object "root" { var "v" { Value = ")") + c.before +
                         R"(" } setvar "s" { Var = "v"; Operation = )" + c.operation + R"(; Value = ")" + c.value +
                         R"(" } })");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(Play("s"));
    EXPECT_EQ(Text("v", "Value"), c.after);
    EXPECT_FALSE(Find<JAnimation>("s")->IsPlaying());  // a one-shot track is done within its Play
    root->RemoveAllChildren();
  }
}

TEST_F(LogicTest, SetVarFindsItsVariableWhenItComesLater) {
  JObject* root = Load(R"(object "root" { setvar "s" { Var = "late"; Operation = Add; Value = "2" } })");
  ASSERT_NE(root, nullptr);
  EXPECT_TRUE(Play("s"));  // no variable yet: nothing happens
  auto* late = new JVar;
  late->SetName("late");
  late->SetValue("1");
  root->AddChild(late);
  EXPECT_TRUE(Play("s"));
  EXPECT_EQ(Text("late", "Value"), "3");
  root->RemoveChild(late);  // the handle reads empty again; a Play finds nothing
  EXPECT_TRUE(Play("s"));
  // Only a JVar is a variable.
  Load(R"(object "other" { gauge "late" { Label = "x" } setvar "t" { Var = "late"; Value = "y" } })");
  EXPECT_TRUE(Play("t"));
  EXPECT_EQ(Text("late", "Label"), "x");
}

TEST_F(LogicTest, SequencesOfSetVarClampAndWrapACounter) {
  Load(R"(
    object "root" {
      var "clamped" { Default = "0" }
      animation "up" {
        setvar { Var = "clamped"; Operation = Add; Value = "1" }
        setvar { Var = "clamped"; Operation = SetIfGreater; Value = "3" }
      }
      animation "down" {
        setvar { Var = "clamped"; Operation = Subtract; Value = "1" }
        setvar { Var = "clamped"; Operation = SetIfLess; Value = "0" }
      }
      var "wrapped" { Default = "0" }
      animation "next" {
        setvar { Var = "wrapped"; Operation = Add; Value = "1" }
        ifvar { Var = "wrapped"; Cmp = GEqual; Value = "3"
          setvar { Var = "wrapped"; Value = "0" }
        }
      }
    }
  )");
  Texts clamped;
  Texts wrapped;
  for (const char* track : {"up", "up", "up", "up", "down", "down", "down", "down", "down", "up"}) {
    Play(track);
    clamped.push_back(Text("clamped", "Value"));
  }
  for (int i = 0; i < 7; ++i) {
    Play("next");
    wrapped.push_back(Text("wrapped", "Value"));
    EXPECT_FALSE(Find<JAnimation>("next")->IsPlaying());
  }
  EXPECT_EQ(clamped, (Texts{"1", "2", "3", "3", "2", "1", "0", "0", "0", "1"}));
  EXPECT_EQ(wrapped, (Texts{"1", "2", "0", "1", "2", "0", "1"}));
}

TEST_F(LogicTest, PressesCountedByAVariableReachALabel) {
  // A button's click plays a counting track; the variable's changes reach a label.
  Load(R"(
    object "screen" {
      var "presses" { Default = "0"; Value = >>label.Label }
      setvar "count" { Var = "presses"; Operation = Add; Value = "1" }
      gauge "button" { Lit = >>count.Play }
      gauge "label" {}
    }
  )");
  auto* button = Find<Gauge>("button");
  ASSERT_NE(button, nullptr);
  for (int i = 0; i < 3; ++i) button->SetLit(true);
  EXPECT_EQ(Text("presses", "Value"), "3");
  EXPECT_EQ(Text("label", "Label"), "3");
}

}  // namespace
