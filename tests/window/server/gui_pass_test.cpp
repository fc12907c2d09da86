/*
 * Checks the window server's per-frame GUI pass by recording it: HookedObject and HookedWidget
 * append "pre", "post" and "init" lines through g_calls, which SetUp points at the fixture's calls
 * list and TearDown clears. Each test builds a small tree under the fixture's server, runs
 * RenderTree, UpdateGui, Init or ReloadWidgets, and compares the list line by line. FakeRender and
 * FakeDraw write viewport and rectangle lines into the same list, so their place among the hooks
 * is checked too; RecordingPersist keeps its own list of loads.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/objects/object.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/recording_persist.h"
#include "support/registry_fixture.h"
#include "window/server_fixture.h"
#include "window/base/widget.h"
#include "window/window_module.h"
#include "window/server/window_server.h"

namespace {

// Lets the hook classes, which have no reference to the fixture, reach its list; null outside a
// test.
CallList* g_calls = nullptr;

// Notes its hooks as "pre name" and "post name".
class HookedObject : public JObject {
 public:
  void PreRender() override { g_calls->push_back(std::string("pre ") + GetName()); }
  void PostRender() override { g_calls->push_back(std::string("post ") + GetName()); }
  void Init() override { g_calls->push_back(std::string("init ") + GetName()); }
};

class HookedWidget : public JWidget {
 public:
  void PreRender() override { g_calls->push_back(std::string("pre ") + GetName()); }
  void PostRender() override { g_calls->push_back(std::string("post ") + GetName()); }
};

class GuiPassTest : public WindowServerFixture {
 protected:
  void SetUp() override {
    WindowServerFixture::SetUp();
    g_calls = &calls;
  }
  void TearDown() override {
    g_calls = nullptr;
    WindowServerFixture::TearDown();
  }

  template <class T>
  T* Add(JObject* parent, const char* name) {
    T* object = new T;
    object->SetName(name);
    parent->AddChild(object);
    return object;
  }

  CallList calls;
};

}  // namespace

TEST_F(GuiPassTest, TheWalkGoesInDrawingOrderAndSkipsHiddenSubtrees) {
  JObject* game = Add<HookedObject>(server, "game");
  Add<HookedWidget>(game, "page");
  JObject* hidden = Add<HookedObject>(game, "hidden");
  Add<HookedObject>(hidden, "under_hidden");
  hidden->SetVisible(false);
  Add<HookedWidget>(server, "menu");

  server->RenderTree();  // the server's part of the frame walk
  // Each object's pre and post enclose its children's; hidden is skipped together with
  // under_hidden, which never gets a pre.
  EXPECT_EQ(calls, (CallList{"pre game", "pre page", "post page", "post game", "pre menu", "post menu"}));
}

TEST_F(GuiPassTest, TheFocusedSubtreeIsDrawnOnceAndLast) {
  JWidget* panel = Add<HookedWidget>(server, "panel");
  JWidget* box = Add<HookedWidget>(panel, "box");
  Add<HookedWidget>(box, "list");
  Add<HookedWidget>(server, "later");
  box->SetMemberText("Focusable", "true");
  box->SetFocus(true);
  ASSERT_EQ(server->GetFocusWidget(), box);

  server->UpdateGui();
  // The focused box and its list are drawn once, after everything else, though box sits inside
  // panel, which is drawn in tree order.
  EXPECT_EQ(calls, (CallList{"pre panel", "post panel", "pre later", "post later", "pre box", "pre list",
                             "post list", "post box"}));

  calls.clear();
  panel->SetVisible(false);  // hiding an ancestor clears the focus before anything is drawn
  server->UpdateGui();
  EXPECT_EQ(server->GetFocusWidget(), nullptr);
  EXPECT_FALSE(box->HasFocus());
  EXPECT_EQ(calls, (CallList{"pre later", "post later"}));
}

TEST_F(GuiPassTest, WidgetsAreRealignedBeforeTheyDrawAndClippingNests) {
  FakeRender render(&calls);
  server->SetExtents({0, 0, 1024, 768});
  JWidget* top = Add<HookedWidget>(server, "top");
  top->SetExtents({10, 10, 100, 100});
  top->SetMemberText("ClipToExt", "true");
  JWidget* filler = Add<HookedWidget>(top, "filler");
  filler->SetMemberText("XAlign", "Parent");
  filler->SetMemberText("YAlign", "Parent");
  top->SetExtents({20, 30, 200, 150});  // the filler follows at the next pass

  server->UpdateGui();
  EXPECT_EQ(filler->GetAbsoluteExtents(), (Rect{20, 30, 200, 150}));
  // The filler's absolute extents match top's new rectangle before anything draws. The viewport is
  // set to the server's extents and read; top's ClipToExt then sets it to (20, 30, 200, 150)
  // around top and its child, and it is restored after post top.
  EXPECT_EQ(calls, (CallList{"SetViewport 0 0 1024 768", "GetViewport", "SetViewport 20 30 200 150", "pre top",
                             "pre filler", "post filler", "post top", "SetViewport 0 0 1024 768"}));
}

TEST_F(GuiPassTest, BoundsOfEveryObjectUnlessItsOwnFlagIsSet) {
  FakeDraw draw(&calls);
  JWidget* shown = Add<HookedWidget>(server, "shown");
  shown->SetExtents({1, 2, 3, 4});
  JWidget* excluded = Add<HookedWidget>(server, "excluded");
  excluded->SetDrawBounds(true);
  server->SetDrawBounds(true);  // its own flag set: the server itself shows none
  calls.clear();
  server->UpdateGui();
  // shown, whose flag is unset, gets a DrawRect of its extents between its hooks; excluded, whose
  // flag is set, gets none, and neither does the server.
  EXPECT_EQ(calls, (CallList{"pre shown", "DrawRect 1 2 3 4 ffffff00", "post shown",
                             "pre excluded", "post excluded"}));
}

// A pre-render hook that takes objects out of the tree: the walk goes on after the visited
// child wherever it stands now, so every child still there is drawn once this frame.
TEST_F(GuiPassTest, HooksThatRemoveObjectsLeaveTheRestOfTheWalkWhole) {
  class Remover : public HookedObject {
   public:
    void PreRender() override {
      HookedObject::PreRender();
      JObject* parent = GetParent();
      for (const std::string& name : victims) {
        for (int32_t i = 0; i < parent->NumChildren(); ++i) {
          if (name == parent->GetChild(i)->GetName()) parent->RemoveChild(parent->GetChild(i));
        }
      }
    }
    std::vector<std::string> victims;
  };
  const struct {
    const char* name;
    std::vector<std::string> victims;  // what the hook of "b" removes
    CallList want;
  } cases[] = {
      {"itself", {"b"}, {"pre a", "post a", "pre b", "post b", "pre c", "post c", "pre d", "post d"}},
      {"a later sibling", {"c"}, {"pre a", "post a", "pre b", "post b", "pre d", "post d"}},
      {"an earlier sibling", {"a"}, {"pre a", "post a", "pre b", "post b", "pre c", "post c", "pre d", "post d"}},
      {"itself and an earlier one", {"a", "b"},
       {"pre a", "post a", "pre b", "post b", "pre c", "post c", "pre d", "post d"}},
      {"every sibling", {"a", "c", "d"}, {"pre a", "post a", "pre b", "post b"}},
  };
  // The hook of b removes by name from its own parent, after logging. Removing b or an earlier
  // sibling leaves c and d drawn; removing c skips it; removing every sibling ends the walk after
  // b.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->RemoveAllChildren();
    Add<HookedObject>(server, "a");
    Add<Remover>(server, "b")->victims = c.victims;
    Add<HookedObject>(server, "c");
    Add<HookedObject>(server, "d");
    calls.clear();
    server->UpdateGui();
    EXPECT_EQ(calls, c.want);
  }
}

TEST_F(GuiPassTest, InitLoadsRootwindowAndReloadWidgetsLoadsEachChild) {
  RecordingPersist persist;
  Add<HookedObject>(server, "game");
  Add<HookedObject>(server, "menu");
  // The last argument 0 keeps a driver already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  server->Init();
  EXPECT_EQ(persist.calls.front(), "load rootwindow");
  persist.calls.clear();
  // ReloadWidgets loads each child of the server in tree order, then calls Init on each, in the
  // same order.
  EXPECT_TRUE(server->InvokeMember("ReloadWidgets", -1));
  EXPECT_EQ(persist.calls, (std::vector<std::string>{"load game", "load menu"}));
  EXPECT_EQ(calls, (CallList{"init game", "init menu"}));
}
