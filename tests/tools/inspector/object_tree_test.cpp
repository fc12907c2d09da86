// The object tree over a page: the columns along the path to the selection, selecting with
// the mouse, deleting (and refusing to delete itself or what holds it), moving and copying by
// right-button drags through the window server, panning, saving a subtree with its backup and
// loading it back as a child.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/window/virtual_keys.h"
#include "support/fake_render.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/sdl_events.h"
#include "support/temp_folder.h"
#include "tools/inspector/inspector.h"
#include "tools/inspector/inspector_fixture.h"
#include "tools/tree/object_tree.h"

namespace {

// The page under test: its four children (tree, a, b, viewer) form the tree's first column once
// anything below the page is selected. The tree's "Selected" is bound to the viewer's "Object",
// which is how a selection reaches the inspector.
const char* const kPage = R"(widget "page"
{
    Extents = {0, 0, 800, 600};
    objecttree "tree" { Selected = >>viewer.Object; }
    widget "a"
    {
        widget "a1" { widget "a11" { } widget "a12" { } }
        widget "a2" { }
    }
    widget "b" { }
    objectinspector "viewer"
    {
        widget "block_template" { widget "controls" { } }
        widget "editors" { propertyeditor "string" { } }
    }
}
)";

// One laid-out node as the tree reports it: its name, its screen box and whether it lies on the
// path from the root to the selection. The defaulted == lets EXPECT_EQ compare whole lists, and
// operator<< makes gtest print a mismatch as a name and a box.
struct Node {
  std::string name;
  Rect box;
  bool on_path;
  bool operator==(const Node&) const = default;
};
[[maybe_unused]] std::ostream& operator<<(std::ostream& out, const Node& n) {
  return out << n.name << " (" << n.box.Left << "," << n.box.Top << "," << n.box.Width << "," << n.box.Height << ")"
             << (n.on_path ? " on path" : "");
}

class ObjectTreeTest : public LiveEditorTest {
 protected:
  // Every test starts from kPage loaded and the tree rooted at the page object. With nothing
  // selected, the page is then the only node shown.
  void SetUp() override {
    LiveEditorTest::SetUp();
    page_ = Load(kPage, true);
    ASSERT_NE(page_, nullptr);
    tree_ = Find<JObjectTree>("tree");
    ASSERT_NE(tree_, nullptr);
    tree_->SetRootPath("page");
  }
  void TearDown() override {
    // Releases Ctrl whatever the test did, so a modifier left held cannot turn the next test's
    // drags into copies.
    HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
    LiveEditorTest::TearDown();
  }
  // Collects the nodes in the tree's visiting order. Returning false from the visitor keeps the
  // visit going, as the full lists the tests expect show.
  std::vector<Node> Nodes() {
    std::vector<Node> nodes;
    tree_->VisitNodes([&](JObject* node, const Rect& box, bool on_path) {
      nodes.push_back({node->GetName(), box, on_path});
      return false;
    });
    return nodes;
  }
  // Takes the first node with that name from a fresh layout. A missing node records a non-fatal
  // failure and yields an empty Rect, so the test goes on with a zero box.
  Rect BoxOf(const char* name) {
    for (const Node& node : Nodes()) {
      if (node.name == name) return node.box;
    }
    ADD_FAILURE() << name << " is not shown";
    return {};
  }
  // A right-button drag from the middle of one node's box to a point of another's: its right
  // half (child) or its left half (sibling).
  void DragOnto(const char* from, const char* onto, bool right_half) {
    const Rect a = BoxOf(from), b = BoxOf(onto);
    const float x = right_half ? b.Right() - 5 : b.Left + 5, y = b.Top + b.Height / 2;
    Mouse(kMouseDown, a.Left + 20, a.Top + 7, kMouseRight);
    Mouse(kMouseMove, a.Left + 24, a.Top + 7, kMouseRight);
    Mouse(kMouseMove, x, y, kMouseRight);
    Mouse(kMouseUp, x, y, kMouseRight);
  }
  std::string Parent(const char* name) {
    JObject* object = Find(name, page_);
    return object && object->GetParent() ? object->GetParent()->GetName() : "<none>";
  }

  JObject* page_ = nullptr;
  JObjectTree* tree_ = nullptr;
};

// Child names in order, one level deep. A null object gives an empty list.
std::vector<std::string> Names(JObject* object) {
  std::vector<std::string> names;
  for (int32_t i = 0; object && i < object->NumChildren(); ++i) names.emplace_back(object->GetChild(i)->GetName());
  return names;
}

}  // namespace

TEST_F(ObjectTreeTest, ColumnsFollowThePathToTheSelection) {
  EXPECT_EQ(Nodes(), (std::vector<Node>{{"page", {10, 400, 90, 15}, false}})) << "no selection: the root alone";
  // Worked numbers: the root's middle is 400 + 15/2 = 407.5. The page's four children are 60 tall,
  // so they start at 407.5 - 30 = 377.5. Under a (middle 400), a1 and a2 start at 385, and under
  // a1 (middle 392.5) a11 starts at 377.5. Each column lies 90 px right of the last: 10, 100, 190,
  // 280.
  tree_->Select(Find("a11"));
  // Each column is centred on the node it opens: four of the page's children around y 400.
  EXPECT_EQ(Nodes(), (std::vector<Node>{{"page", {10, 400, 90, 15}, true},
                                        {"tree", {100, 377.5f, 90, 15}, false},
                                        {"a", {100, 392.5f, 90, 15}, true},
                                        {"b", {100, 407.5f, 90, 15}, false},
                                        {"viewer", {100, 422.5f, 90, 15}, false},
                                        {"a1", {190, 385, 90, 15}, true},
                                        {"a2", {190, 400, 90, 15}, false},
                                        {"a11", {280, 377.5f, 90, 15}, true},
                                        {"a12", {280, 392.5f, 90, 15}, false}}));
  tree_->Select(Find("a1"));  // a column of its children, none on the path
  const std::vector<Node> nodes = Nodes();
  // Selecting a1 keeps the same nine boxes. Only the path flags change: a1 itself is still on the
  // path, while its children no longer are.
  ASSERT_EQ(nodes.size(), 9u);
  EXPECT_EQ(nodes[7], (Node{"a11", {280, 377.5f, 90, 15}, false}));
  EXPECT_EQ(nodes[5], (Node{"a1", {190, 385, 90, 15}, true}));
  // Only the root's box is checked after the move; the string member RootPath still reads back as
  // set in SetUp.
  tree_->SetDefaultRootPos({20, 100});
  EXPECT_EQ(Nodes()[0].box, (Rect{20, 100, 90, 15}));
  InlineString root;
  ASSERT_TRUE(tree_->GetMemberText("RootPath", root));
  EXPECT_STREQ(root.c_str(), "page");
}

TEST_F(ObjectTreeTest, APressSelectsANodeAndTellsTheInspector) {
  // Selecting a opens the page's column, so b has a box to click.
  tree_->Select(Find("a"));
  const Rect box = BoxOf("b");
  Mouse(kMouseDown, box.Left + 3, box.Top + 3);
  Mouse(kMouseUp, box.Left + 3, box.Top + 3);
  EXPECT_EQ(tree_->GetSelected(), Find("b"));
  EXPECT_EQ(Find<JObjectInspector>("viewer")->GetObject(), Find("b")) << "through \"Selected\"";
  EXPECT_EQ(Text(tree_, "Selected"), "wnd.page.b");
  // A press where no box lies leaves the selection as it was.
  Mouse(kMouseDown, 700, 50);  // no node there
  EXPECT_EQ(tree_->GetSelected(), Find("b"));
}

TEST_F(ObjectTreeTest, DeleteMovesTheSelectionAndNeverRemovesTheTreeOrItsHolders) {
  tree_->Select(Find("a12"));
  tree_->SetFocus(true);  // as a click on a node gives it
  KeyEvent key;
  // The key goes straight to OnKey here, not through the window server's routing. That routing is
  // checked in DeleteIsTheTreesOnlyAfterAClickOnANode.
  key.type = kKeyDown, key.virtual_key = platform::kVkDelete;
  tree_->OnKey(&key);
  EXPECT_TRUE(key.handled);
  EXPECT_EQ(Find("a12"), nullptr);
  EXPECT_EQ(tree_->GetSelected(), Find("a11")) << "the new last child";
  EXPECT_TRUE(tree_->DeleteSelected());
  EXPECT_EQ(tree_->GetSelected(), Find("a1")) << "no child left: the parent";
  tree_->Select(Find("a"));
  // Deleting a takes its subtree with it, and b moves into a's place among the page's children.
  EXPECT_TRUE(tree_->DeleteSelected());
  EXPECT_EQ(tree_->GetSelected(), Find("b")) << "the sibling now in its place";
  // Neither the tree itself nor the page that holds it can be deleted: DeleteSelected returns
  // false and both stay.
  for (const char* holder : {"tree", "page"}) {
    tree_->Select(Find(holder));
    EXPECT_FALSE(tree_->DeleteSelected()) << holder;
    EXPECT_NE(Find(holder), nullptr);
  }
}

TEST_F(ObjectTreeTest, RightDragsMoveOrCopyWhereTheTreeStaysATree) {
  // With a1 selected, the page's and a1's columns are shown, so a2, b, a and a1 all have boxes to
  // drag between.
  tree_->Select(Find("a1"));
  DragOnto("a2", "b", true);
  EXPECT_EQ(Parent("a2"), "b") << "the right half: the last child";
  tree_->Select(Find("a1"));
  // a1 lies inside a, so this drop is refused.
  DragOnto("a", "a1", true);
  EXPECT_EQ(Parent("a"), "page") << "not into its own descendant";
  // The left half of the root would make a sibling of the page, so the order stays tree, a, b,
  // viewer.
  DragOnto("a", "page", false);
  EXPECT_EQ(Names(page_), (std::vector<std::string>{"tree", "a", "b", "viewer"})) << "not beside the root";
  // Dropped on the tree's left half, b goes right after the tree: tree, a, b, viewer becomes tree,
  // b, a, viewer.
  DragOnto("b", "tree", false);
  EXPECT_EQ(Names(page_), (std::vector<std::string>{"tree", "b", "a", "viewer"})) << "the left half: right after it";
  // Pointers kept from before the copy, to tell the copy from the original.
  JObject* a = Find("a");
  JObject* a1 = Find("a1");
  HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
  DragOnto("a", "a1", true);
  HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
  // The copy is appended after a1's own children, while a itself stays under the page. Its
  // children hold only a copy of a1, with a1's contents as they were before the drop.
  EXPECT_EQ(Names(a1), (std::vector<std::string>{"a11", "a12", "a"})) << "with Ctrl a copy goes in";
  EXPECT_EQ(a->GetParent(), page_);
  ASSERT_EQ(a1->NumChildren(), 3);
  EXPECT_NE(a1->GetChild(2), a);
  EXPECT_EQ(Names(a1->GetChild(2)), std::vector<std::string>{"a1"}) << "a copy of the subtree (a2 went to b)";
}

TEST_F(ObjectTreeTest, DeleteIsTheTreesOnlyAfterAClickOnANode) {
  tree_->Select(Find("a"));
  const Rect box = BoxOf("b");
  // The click selects b and gives the tree the focus, which the routed Delete below depends on.
  Mouse(kMouseDown, box.Left + 3, box.Top + 3);
  Mouse(kMouseUp, box.Left + 3, box.Top + 3);
  ASSERT_TRUE(tree_->HasFocus());
  KeyEvent key;
  key.type = kKeyDown, key.virtual_key = platform::kVkDelete;
  // Routed through the window server: Delete reaches the tree because it holds the focus.
  server_->RouteKey(&key);
  EXPECT_TRUE(key.handled);
  EXPECT_EQ(Find("b"), nullptr);
  // Another widget took the focus since: Delete is not the tree's.
  auto* other = Find<JWidget>("a");
  // a is made focusable so it can take the focus away from the tree.
  other->SetFocusable(true);
  other->SetFocus(true);
  EXPECT_FALSE(tree_->HasFocus());
  JObject* selected = tree_->GetSelected();
  ASSERT_NE(selected, nullptr);
  KeyEvent again;
  again.type = kKeyDown, again.virtual_key = platform::kVkDelete;
  server_->RouteKey(&again);
  // With the focus elsewhere, the key goes unhandled and the selection and its place in the page
  // are untouched.
  EXPECT_FALSE(again.handled);
  EXPECT_EQ(tree_->GetSelected(), selected);
  EXPECT_NE(selected->GetParent(), nullptr) << "still in the tree";
}

TEST_F(ObjectTreeTest, ACtrlDragCopyIsInitialised) {
  tree_->Select(Find("b"));  // the page's inspector "viewer" inspects b
  auto* viewer = Find<JObjectInspector>("viewer");
  ASSERT_EQ(viewer->GetObject(), Find("b"));
  HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, true);
  // Ctrl held: a copy of the viewer becomes a's third child, after a1 and a2.
  DragOnto("viewer", "a", true);
  HoldKey(SDLK_LCTRL, SDL_SCANCODE_LCTRL, false);
  JObject* a = Find("a");
  ASSERT_EQ(a->NumChildren(), 3);
  auto* copy = ObjectCast<JObjectInspector>(a->GetChild(2));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, viewer);
  EXPECT_EQ(copy->GetObject(), Find("b")) << "the copy inspects what its original did";
  // The copy's rows are found under the copy itself, as its direct child, not taken over from the
  // original.
  JObject* rows = Find("dynamicwidgets", copy);
  ASSERT_NE(rows, nullptr);
  EXPECT_EQ(rows->GetParent(), copy);
  EXPECT_EQ(Names(rows), (std::vector<std::string>{"object", "widget"})) << "its own rows";
}

TEST_F(ObjectTreeTest, AMiddleDragPansADraggableTree) {
  // Panning with the middle button is only tested with Draggable set.
  tree_->SetMemberText("Draggable", "true");
  Mouse(kMouseDown, 20, 405, kMouseMiddle);
  Mouse(kMouseMove, 24, 405, kMouseMiddle);
  Mouse(kMouseMove, 54, 385, kMouseMiddle);
  Mouse(kMouseUp, 54, 385, kMouseMiddle);
  // The press at (20, 405) lies in the root's box {10, 400, 90, 15}. The pan counts from the first
  // move at (24, 405): 54 - 24 = 30 and 385 - 405 = -20 take the root from (10, 400) to (40, 380).
  EXPECT_EQ(Nodes()[0].box, (Rect{40, 380, 90, 15}));
}

TEST_F(ObjectTreeTest, ASavedSubtreeLoadsBackAsAChild) {
  TempFolder folder;
  const std::string path = folder.Native("a.tjml");
  tree_->Select(Find("a"));
  ASSERT_TRUE(tree_->SaveSelectedTo(path.c_str()));
  const std::string first = folder.ReadFile("a.tjml");
  EXPECT_NE(first.find("\"a11\""), std::string::npos) << first;
  // Saving over it keeps the old content in the backup.
  Find("a2")->SetName("renamed");
  ASSERT_TRUE(tree_->SaveSelectedTo(path.c_str()));
  EXPECT_EQ(folder.ReadFile("a.tjml.bak"), first);
  EXPECT_NE(folder.ReadFile("a.tjml"), first);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  // Loaded through the open dialog as a child of the selection, it saves the same again.
  ScriptedDialogs dialogs;
  // The scripted dialogs accept and answer with the saved file, so LoadAsChild reads it without
  // user input.
  dialogs.answer = platform::DialogAnswer::kAccepted;
  dialogs.path_answer = path;
  tree_->Select(Find("b"));
  // Loads into b, the selection. Exactly one file dialog is asked for, with the single filter
  // *.tjml.
  tree_->LoadAsChild();
  ASSERT_EQ(dialogs.files.size(), 1u);
  ASSERT_EQ(dialogs.files[0].filters.size(), 1u);
  EXPECT_EQ(dialogs.files[0].filters[0].patterns, "*.tjml");
  ASSERT_EQ(Find("b")->NumChildren(), 1);
  tree_->Select(Find("b")->GetChild(0));
  const std::string copy = folder.Native("copy.tjml");
  ASSERT_TRUE(tree_->SaveSelectedTo(copy.c_str()));
  // Saving the loaded child gives the same bytes as the file it came from.
  EXPECT_EQ(folder.ReadFile("copy.tjml"), folder.ReadFile("a.tjml"));
  // Through the save dialog, which adds the extension. A subtree read from a file opens it at
  // that file, its name offered; one built otherwise in the current folder with no name.
  dialogs.path_answer = folder.Native("dialog");
  EXPECT_TRUE(tree_->SaveSelected());
  EXPECT_EQ(folder.ReadFile("dialog.tjml"), folder.ReadFile("a.tjml"));
  ASSERT_EQ(dialogs.files.size(), 2u);
  EXPECT_TRUE(dialogs.files[1].save);
  EXPECT_EQ(std::filesystem::weakly_canonical(dialogs.files[1].folder), std::filesystem::weakly_canonical(folder.Path()));
  EXPECT_EQ(dialogs.files[1].name, "a.tjml");
  tree_->Select(page_);  // read from a stream
  EXPECT_TRUE(tree_->SaveSelected());
  ASSERT_EQ(dialogs.files.size(), 3u);
  // The page was read from a stream, not a file: its save dialog opens in the process's current
  // folder with no name offered.
  EXPECT_EQ(dialogs.files[2].folder, std::filesystem::current_path().string());
  EXPECT_EQ(dialogs.files[2].name, "");
}

TEST_F(ObjectTreeTest, ABackupThatCannotBeWrittenSaysSoAndTheSaveGoesOn) {
  TempFolder folder;
  const std::string path = folder.WriteFile("a.tjml", "old");
  // A directory standing at the backup's path makes the backup impossible while the save itself
  // can still go ahead.
  std::filesystem::create_directory(path + ".bak");  // the backup cannot be written
  tree_->Select(Find("a"));
  LogCapture log;
  EXPECT_TRUE(tree_->SaveSelectedTo(path.c_str()));
  EXPECT_NE(folder.ReadFile("a.tjml").find("\"a11\""), std::string::npos) << "saved all the same";
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
  const std::vector<std::string> messages = log.Messages();
  // Exactly one message: the failed backup is logged, and the save succeeds without more.
  ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
  EXPECT_NE(messages[0].find("Could not back up <" + path + ">"), std::string::npos) << messages[0];
}

TEST_F(ObjectTreeTest, FailedSavesAndLoadsAreLoggedAndChangeNothing) {
  TempFolder folder;
  tree_->Select(Find("a"));
  LogCapture log;
  // The folder does not exist, so the save fails and returns false.
  EXPECT_FALSE(tree_->SaveSelectedTo(folder.Native("missing/folder/a.tjml").c_str()));
  ScriptedDialogs dialogs;
  dialogs.answer = platform::DialogAnswer::kAccepted;
  dialogs.path_answer = folder.Native("nothing.tjml");
  // The selection is still a, so a failed load would have added to a. a keeps its two children.
  tree_->LoadAsChild();
  EXPECT_EQ(Find("a")->NumChildren(), 2);
  const std::vector<std::string> messages = log.Messages();
  // At least two messages: the save's failure comes first and the load's last, with any others
  // between them left unchecked.
  ASSERT_GE(messages.size(), 2u);
  EXPECT_NE(messages[0].find("Could not save <a>"), std::string::npos) << messages[0];
  EXPECT_NE(messages.back().find("Could not load script from file: " + dialogs.path_answer), std::string::npos);
}

TEST_F(ObjectTreeTest, NodesDrawTheirFramesMarkersAndCaptions) {
  FakeRender render;
  // The "button" sprite pack gets handle 4, the number the DrawSpriteAt lines below carry.
  draw_.packs["button"] = 4;
  draw_.text_widths[-1] = 200;  // every caption too wide: clipped to its box less 10 pixels
  tree_->Select(Find("a1"));
  draw_.calls.clear();
  tree_->PreRender();
  // The expected draw lines are matched as whole strings, so both the coordinates and the colours
  // must agree.
  EXPECT_EQ(draw_.Count("DrawSpriteAt 10 400 4 14 ff000000 0 0"), 1) << "the root: children, on the path";
  EXPECT_EQ(draw_.Count("DrawSpriteAt 100 407.5 4 11 ff000000 0 0"), 1) << "b: no children";
  EXPECT_EQ(draw_.Count("DrawSpriteAt 190 385 4 13 ffffffff 0 0"), 1) << "the selection's mark";
  EXPECT_EQ(draw_.Count("DrawSpriteAt 190 400 4 11 ff000000 0 0"), 1) << "a2";
  EXPECT_EQ(draw_.Count("FillRect 90 403 10 8 bb2222ff"), 1) << "the root's marker";
  // The connector runs from the middle of the first child (377.5 + 7.5 = 385) to that of the last
  // (422.5 + 7.5 = 430), 45 px tall.
  EXPECT_EQ(draw_.Count("FillRect 98 385 2 45 bb2222ff"), 1) << "its connector over its four children";
  EXPECT_EQ(draw_.Count("LoadSpritePack button 0"), 1) << "without a skin of its own";
  // A caption 200 px wide is clipped to 90 - 10 = 80 px, by a viewport over the root's box.
  EXPECT_EQ(render.Count("SetViewport 10 400 80 15"), 1) << "the root's caption";
  draw_.text_widths[-1] = 80;  // fits: no clipping
  render.calls.clear();
  tree_->PreRender();
  // A caption of exactly 80 px counts as fitting, so no viewport is set.
  EXPECT_EQ(render.Count("SetViewport 10 400 80 15"), 0);
}

TEST_F(ObjectTreeTest, FrontEndHoldsTwoReadOnlyTexts) {
  // JObjectFrontEnd declares exactly these two members of its own, in this order.
  EXPECT_EQ(OwnMemberNames("JObjectFrontEnd"), (std::vector<std::string>{"ObjectName", "ObjectClass"}));
  JObject* front = Registry().CreateObject("objectfrontend");
  Keep(front);
  // Writing ObjectName is refused, and the text stays empty.
  EXPECT_FALSE(front->SetMemberText("ObjectName", "x"));
  EXPECT_EQ(Text(front, "ObjectName"), "");
}
