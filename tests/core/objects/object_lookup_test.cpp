#include "core/objects/object_lookup.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/objects/class_registry.h"
#include "core/objects/object.h"
#include "support/registry_fixture.h"

namespace {

// Widgets of three kinds; only the class chain matters here.
class Widget : public JObject {
  ENGINE_CLASS(Widget)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
};
class Button : public Widget {
  ENGINE_CLASS(Button)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("widget"); }
};
class Label : public Widget {
  ENGINE_CLASS(Label)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("widget"); }
};

// core
//   srv { render }
//   ui { menu:widget { ok:button, door:label, panel:widget { ok:label, deep } }, a { door:button } }
//   game { a { door }, room { door } }
class ObjectLookupTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<Widget>("JWidget");
    RegisterClassOf<Button>("JButton");
    RegisterClassOf<Label>("JLabel");
    core = Make("object", "core", nullptr);
    JObject* srv = Make("object", "srv", "core");
    Make("object", "render", "srv");
    Make("object", "ui", "core");
    Make("widget", "menu", "ui");
    Make("button", "menu.ok", "menu");
    Make("label", "menu.door", "menu");
    Make("widget", "panel", "menu");
    Make("label", "panel.ok", "panel");
    Make("object", "deep", "panel");
    Make("object", "ui.a", "ui");
    Make("button", "ui.a.door", "ui.a");
    Make("object", "game", "core");
    Make("object", "game.a", "game");
    Make("object", "game.a.door", "game.a");
    Make("object", "room", "game");
    Make("object", "room.door", "room");
    (void)srv;
  }
  void TearDown() override {
    core->Release();
    RegistryTest::TearDown();
  }

  // Creates an object of the class named after the last part of the key and files it under
  // the key, below the object filed under parent_key.
  JObject* Make(const char* class_name, const std::string& key, const char* parent_key) {
    JObject* object = Registry().CreateObject(class_name);
    const size_t dot = key.rfind('.');
    object->SetName(dot == std::string::npos ? key.c_str() : key.c_str() + dot + 1);
    if (parent_key) at[parent_key]->AddChild(object);
    at[key] = object;
    return object;
  }
  JObject* At(const char* key) { return key ? at.at(key) : nullptr; }
  std::string KeyOf(const JObject* object) {
    if (!object) return "(null)";
    for (const auto& [key, value] : at) {
      if (value == object) return key;
    }
    return std::string("outside:") + object->GetName();
  }

  JObject* core = nullptr;
  std::map<std::string, JObject*> at;
};

TEST_F(ObjectLookupTest, FindObjectTable) {
  struct Case {
    const char* text;
    const char* scope;
    const char* reference;
    const char* expected;
  };
  const std::vector<Case> cases = {
      // "*" is the asking object; with a class, the nearest of the class, subtree first.
      {"*", nullptr, "menu", "menu"},
      {"*:*", nullptr, "panel", "panel"},
      {"label:*", nullptr, "menu", "menu.door"},        // pre-order inside the subtree
      {"widget:*", nullptr, "menu", "menu"},            // the asking object comes first
      {"button:*", nullptr, "deep", "menu.ok"},         // outward: panel's branch, then menu's
      {"button:*", nullptr, "room", "menu.ok"},         // outward up to the root, in tree order
      {"label:*", nullptr, "srv", "menu.door"},
      {"gadget:*", nullptr, "menu", nullptr},
      {"button:*", nullptr, nullptr, nullptr},
      // Plain names rank by distance: steps up from the candidate, then from the asker.
      {"door", nullptr, "menu.ok", "menu.door"},        // a sibling
      {"door", nullptr, "ui.a", "ui.a.door"},           // a child
      {"door", nullptr, "room", "room.door"},
      {"door", nullptr, "game.a", "game.a.door"},
      {"door", nullptr, "game", "game.a.door"},         // equal distances: the earlier name
      {"DOOR", nullptr, nullptr, "room.door"},          // no reference: the last registered
      // Dotted parents, a tail of the full path or all of it.
      {"a.door", nullptr, "menu.ok", "ui.a.door"},
      {"a.door", nullptr, "room", "game.a.door"},
      {"game.a.door", nullptr, "menu.ok", "game.a.door"},
      {"core.ui.a.door", nullptr, "room", "ui.a.door"},
      {"core.a.door", nullptr, "menu", nullptr},
      {"x.core.ui.a.door", nullptr, "menu", nullptr},   // more segments than ancestors
      // Class parts: one J dropped, case ignored, bases count, unknown classes fit nothing.
      {"JButton:ok", nullptr, "deep", "menu.ok"},
      {"button:ok", nullptr, "deep", "menu.ok"},
      {"label:ok", nullptr, "menu", "panel.ok"},
      {"Widget:ok", nullptr, "deep", "panel.ok"},       // both are widgets: the nearer one
      {"object:ok", nullptr, "menu.door", "menu.ok"},
      {"label:door", nullptr, "ui.a", "menu.door"},     // the nearer door is a button
      {"gadget:door", nullptr, "menu", nullptr},
      {":door", nullptr, "menu.ok", "menu.door"},       // an empty class part is any class
      {"*:door", nullptr, "ui.a", "ui.a.door"},
      // A scope bounds the candidates; its object is the default reference.
      {"door", "game", nullptr, "game.a.door"},
      {"door", "room", nullptr, "room.door"},
      {"a.door", "room", nullptr, nullptr},
      {"render", "ui", nullptr, nullptr},               // outside the scope, though the only one
      {"door", "room", "menu.ok", "room.door"},
      {"room", "room", nullptr, "room"},                // the scope object itself
      // Texts that name nothing.
      {"nosuch", nullptr, "menu", nullptr},
      {"", nullptr, "menu", nullptr},
      {nullptr, nullptr, "menu", nullptr},
  };
  for (const Case& c : cases) {
    JObject* found = Registry().FindObject(c.text, At(c.scope), At(c.reference));
    EXPECT_EQ(KeyOf(found), c.expected ? c.expected : "(null)")
        << "text " << (c.text ? c.text : "(null)") << " scope " << (c.scope ? c.scope : "-") << " from "
        << (c.reference ? c.reference : "-");
  }
}

TEST_F(ObjectLookupTest, ObjectsOutsideTheTreeCountOnlyTheirOwnChain) {
  // A lone object (a prototype that names itself, say) is one step from nothing; a candidate
  // in the tree two steps up from the common ancestor loses to it.
  JObject* lone = new JObject;
  lone->SetName("render");
  EXPECT_EQ(Registry().FindObject("render", nullptr, At("menu.ok")), lone);
  EXPECT_EQ(Registry().FindObject("render", nullptr, At("core")), lone);
  EXPECT_EQ(Registry().FindObject("render", nullptr, At("srv")), At("render"));  // one step each, none from srv
  lone->Release();
}

TEST_F(ObjectLookupTest, PreOrderWalkStaysInsideItsStart) {
  std::vector<std::string> seen;
  ObjectTreeIterator walk(At("menu"));
  for (JObject* object = walk.Current(); object; object = walk.Next()) seen.push_back(KeyOf(object));
  EXPECT_EQ(seen, (std::vector<std::string>{"menu", "menu.ok", "menu.door", "panel", "panel.ok", "deep"}));

  ObjectTreeIterator siblings(At("menu"));
  EXPECT_EQ(KeyOf(siblings.Next()), "menu.ok");
  EXPECT_EQ(KeyOf(siblings.NextSibling()), "menu.door");
  EXPECT_EQ(KeyOf(siblings.NextSibling()), "panel");
  EXPECT_EQ(siblings.NextSibling(), nullptr);  // would leave menu's subtree
  EXPECT_EQ(siblings.Next(), nullptr);

  ObjectTreeIterator leaf(At("deep"));
  EXPECT_EQ(leaf.Next(), nullptr);
  ObjectTreeIterator none(nullptr);
  EXPECT_EQ(none.Next(), nullptr);
  EXPECT_EQ(none.NextOutward(), nullptr);
}

TEST_F(ObjectLookupTest, OutwardWalkReachesEveryObjectNearestBranchesFirst) {
  std::vector<std::string> seen;
  ObjectTreeIterator walk(At("panel"));
  for (JObject* object = walk.NextOutward(); object; object = walk.NextOutward()) seen.push_back(KeyOf(object));
  EXPECT_EQ(seen, (std::vector<std::string>{"panel", "panel.ok", "deep",                    // the start's subtree
                                            "menu", "menu.ok", "menu.door",                 // menu without panel
                                            "ui", "ui.a", "ui.a.door",                      // ui without menu
                                            "core", "srv", "render", "game", "game.a", "game.a.door", "room",
                                            "room.door"}));
  EXPECT_EQ(seen.size(), at.size());
  EXPECT_EQ(walk.NextOutward(), nullptr);
}

TEST_F(ObjectLookupTest, WalksAndLookupsHaveNoDepthLimit) {
  JObject* parent = At("deep");
  for (int i = 0; i < 300; ++i) {
    JObject* next = new JObject;
    next->SetName(i == 299 ? "bottom" : "step");
    parent->AddChild(next);
    parent = next;
  }
  JObject* label = Registry().CreateObject("label");
  label->SetName("far");
  parent->AddChild(label);
  int count = 0;
  ObjectTreeIterator walk(At("deep"));
  for (JObject* object = walk.Current(); object; object = walk.Next()) ++count;
  EXPECT_EQ(count, 302);
  EXPECT_EQ(Registry().FindObject("label:*", nullptr, At("panel")), At("panel.ok"));
  EXPECT_EQ(Registry().FindObject("label:*", nullptr, At("deep")), label);  // 301 levels down
  EXPECT_EQ(Registry().FindObject("button:*", nullptr, label), At("menu.ok"));  // and all the way out
  EXPECT_EQ(Registry().FindObject("step.bottom.far", nullptr, At("core")), label);
}

TEST_F(ObjectLookupTest, TreeDistance) {
  JObject* lone = new JObject;
  struct Case {
    JObject* a;
    JObject* b;
    const char* common;
    int32_t from_a;
    int32_t from_b;
  };
  const std::vector<Case> cases = {
      {At("menu.ok"), At("menu.door"), "menu", 1, 1},
      {At("deep"), At("menu"), "menu", 2, 0},
      {At("menu"), At("menu"), "menu", 0, 0},
      {At("room.door"), At("panel.ok"), "core", 3, 4},
      {lone, At("deep"), nullptr, 1, 5},  // different trees: the two chain lengths
  };
  for (const Case& c : cases) {
    int32_t from_a = -1;
    int32_t from_b = -1;
    EXPECT_EQ(KeyOf(TreeDistance(c.a, c.b, from_a, from_b)), c.common ? c.common : "(null)");
    EXPECT_EQ(from_a, c.from_a) << KeyOf(c.a) << " / " << KeyOf(c.b);
    EXPECT_EQ(from_b, c.from_b) << KeyOf(c.a) << " / " << KeyOf(c.b);
  }
  lone->Release();
}

TEST_F(ObjectLookupTest, MatchesDottedPath) {
  struct Case {
    const char* key;
    const char* path;
    bool matches;
  };
  const std::vector<Case> cases = {
      {"game.a.door", "door", true},        {"game.a.door", "A.Door", true},
      {"game.a.door", "game.a.door", true}, {"game.a.door", "core.game.a.door", true},
      {"game.a.door", ".core.game.a.door", true},  // an empty remainder past the root matches
      {"game.a.door", "x.core.game.a.door", false}, {"game.a.door", "room.door", false},
      {"game.a.door", "a", false},          {"game.a.door", nullptr, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesDottedPath(At(c.key), c.path), c.matches) << c.key << " ~ " << (c.path ? c.path : "(null)");
  }
}

}  // namespace
