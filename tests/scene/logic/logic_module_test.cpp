// The logic module's classes: their order, bases, members and defaults as object files see them.
#include "scene/logic/logic_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/members/member.h"
#include "scene/logic/logic_fixture.h"
#include "support/log_capture.h"

namespace {

using Texts = std::vector<std::string>;

// The test finds JIfVar's index in the registry and expects the other nine classes at the indices
// right after it, in the table's order, so a class registered between them or moved fails the test
// even when its members are right.
TEST_F(LogicTest, ClassesRegisterInOrderWithTheirMembersInBindingOrder) {
  struct Case {
    const char* name;
    const char* base;
    Texts members;
  };
  const Case cases[] = {
      {"JIfVar", "animation", {"AlwaysTrue", "Cmp", "Var", "Value"}},
      {"JElse", "animation", {}},
      {"JSetVar", "animation", {"Var", "Operation", "Value"}},
      {"JIfProp", "animation", {"AlwaysTrue", "Static", "Cmp", "Prop", "Value", "Object"}},
      {"JSetProp", "animation", {"Object", "Prop", "Value", "MinVal", "MaxVal", "SrcObject", "SrcProp"}},
      {"JToggleProp", "animation", {"Object", "Prop"}},
      {"JSwapProp", "animation", {"Object1", "Prop1", "Object2", "Prop2"}},
      {"JVar", "object", {"Value", "Default"}},
      {"JMove", "animation", {"Path", "Speed", "Closed", "Smooth"}},
      {"JCall", "animation", {"Object", "Method"}},
  };
  // Scans the whole registry and keeps the last index named JIfVar; if none is found, first stays
  // -1 and the ASSERT stops the test before ClassAt is ever given a negative index.
  int32_t first = -1;
  for (int32_t i = 0; i < Registry().NumClasses(); ++i) {
    if (Registry().ClassAt(i)->RegisteredName() == "JIfVar") first = i;
  }
  ASSERT_GE(first, 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    const Case& c = cases[k];
    // Row k is expected k slots after JIfVar: for example, k = 2 must be JSetVar and k = 7 JVar,
    // the only class here whose base is object.
    const ClassInfo* info = Registry().ClassAt(first + static_cast<int32_t>(k));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->RegisteredName(), c.name);
    EXPECT_EQ(info->BaseClassName(), c.base) << c.name;
    Texts members;
    // Names are collected in the order Members() yields them, so the vector comparison checks
    // binding order as well as the set of names: JVar must list Value before Default.
    for (const auto& member : info->Members()) members.push_back(std::string(member->Name().View()));
    EXPECT_EQ(members, c.members) << c.name;
  }
}

TEST_F(LogicTest, DefaultsAndEnumerationsReadAsObjectFilesWriteThem) {
  LogCapture log;  // the tracks name nothing to find
  // Every track is loaded with empty braces, so each member keeps its default; only "named" and
  // "op" write an enumeration, to show that the name in the file reads back as the same text.
  JObject* root = Load(R"(
    object "root" {
      ifvar "iv" {} setvar "sv" {} ifprop "ip" {} setprop "sp" {} move "mv" {} var "v" {} call "c" {}
      ifprop "named" { Cmp = LEqual } setvar "op" { Operation = SetIfLess }
    }
  )");
  ASSERT_NE(root, nullptr);
  struct Case {
    const char* object;
    const char* member;
    const char* text;
  };
  const Case cases[] = {
      {"iv", "Visible", "true"},  // unlike other tracks
      {"iv", "Cmp", "Equal"},     {"iv", "AlwaysTrue", "false"}, {"sv", "Visible", "false"},
      {"sv", "Operation", "Set"}, {"ip", "Static", "false"},     {"sp", "MinVal", "-1"},
      {"sp", "MaxVal", "-1"},     {"mv", "Path", "{}"},          {"mv", "Speed", "0"},
      {"mv", "Closed", "false"},  {"v", "Value", ""},            {"v", "Default", ""},
      {"c", "Method", ""},        {"named", "Cmp", "LEqual"},    {"op", "Operation", "SetIfLess"},
  };
  // Text reads a member back as the text an object file would hold, so an empty string is the
  // expected text of an unset Value, Default or Method, and {} is the text of an empty Path.
  for (const Case& c : cases) EXPECT_EQ(Text(c.object, c.member), c.text) << c.object << "." << c.member;
}

// Loads a tree that uses every logic class, saves it as Jml, checks that the enumeration names,
// the point list and maxval appear in the saved text, then loads that text and saves it again.
TEST_F(LogicTest, TreesOfLogicObjectsSaveAndLoadBackUnchanged) {
  JObject* first = Load(R"(
    object "logic" {
      var "v" { Default = "0"; Value = >>g.Label }
      gauge "g" {}
      animation "press" {
        setvar { Var = "v"; Operation = SetIfGreater; Value = "2.5" }
        ifvar { Var = "v"; Cmp = GEqual; Value = "1"; AlwaysTrue = true; setprop { Object = "g"; Prop = "Level"; MinVal = 1; MaxVal = 4 } }
        ifprop { Static = true; Object = "g"; Prop = "Lit"; Cmp = NotEqual; Value = "true" }
        else { toggleprop { Object = "g"; Prop = "Lit" } swapprop { Object1 = "g"; Prop1 = "Label"; Object2 = "v"; Prop2 = "Value" } }
        call { Tag = 3; Object = "g"; Method = "Bump" }
        move { Path = {{0, 0}, {10.5, 0}, {10.5, -4}}; Speed = 12; Closed = true; Smooth = true }
      }
    }
  )");
  ASSERT_NE(first, nullptr);
  // Copies exactly Used() bytes from Block() after Flush, so the saved text is not read as a
  // zero-terminated string.
  auto save = [&](JObject* root) {
    MemOutStream out;
    EXPECT_TRUE(persist_->Save(root, out, ObjectFileKind::Jml));
    out.Flush();
    return std::string(reinterpret_cast<const char*>(out.Block()), static_cast<size_t>(out.Used()));
  };
  const std::string text = save(first);
  // MaxVal is bound with a capital M, yet the saved text is searched for the lowercase spelling
  // maxval.
  for (const char* written : {"SetIfGreater", "GEqual", "NotEqual", "{{0, 0}, {10.5, 0}, {10.5, -4}}", "maxval"}) {
    EXPECT_NE(text.find(written), std::string::npos) << written << " in\n" << text;
  }
  // The second save is compared with the first save, not with the hand-written source, whose
  // spacing the writer need not keep; any member lost, renamed or changed by a load makes the two
  // texts differ.
  EXPECT_EQ(save(Load(text)), text);
}

}  // namespace
