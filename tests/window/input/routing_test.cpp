// Routing of input records by the window server and dispatch by the widgets, driven by
// records handed straight to the routing operations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/call_recorder.h"
#include "support/recording_signal.h"
#include "window/server_fixture.h"
#include "window/input/child_walk.h"
#include "window/server/window_server.h"
#include "window/widgets/panels.h"
#include "window/widgets/values.h"
#include "window/window_module.h"

namespace {

// Points at the fixture's recording list between SetUp and TearDown, so Probe hooks and the
// signals widgets emit land in one list in the order they happened; it is null outside a test.
CallList* g_log = nullptr;

// Notes every input hook it hears; handles what it is told to; may remove a widget (itself
// included) when it hears a key or a mouse event.
class Probe : public JWidget {
 public:
  // Logs before Remove, so any lines the removal produces follow this one; the event is marked
  // handled after the removal, and only when handles is set.
  void OnMouse(MouseEvent* event) override {
    g_log->push_back(std::string("mouse ") + GetName());
    Remove();
    if (handles) event->handled = true;
  }
  void OnKey(KeyEvent* event) override {
    g_log->push_back(std::string("key ") + GetName());
    Remove();
    if (handles) event->handled = true;
  }
  void OnWheel(WheelEvent* event) override {
    g_log->push_back(std::string("wheel ") + GetName());
    if (handles) event->handled = true;
  }
  // Clears removes before RemoveChild, so each Probe removes at most once; the victim must still
  // be in the tree, since its parent is the one asked to drop it.
  void Remove() {
    if (!removes) return;
    JObject* victim = removes;
    removes = nullptr;
    victim->GetParent()->RemoveChild(victim);
  }

  // When set, every hook marks its event handled, which the tests use to stop routing at this
  // widget.
  bool handles = false;
  // The widget this Probe takes out at its next mouse or key hook; the wheel hook leaves it alone.
  JObject* removes = nullptr;
};

class RoutingTest : public WindowServerFixture {
 protected:
  void SetUp() override {
    WindowServerFixture::SetUp();
    g_log = &signals.calls;
  }
  void TearDown() override {
    g_log = nullptr;
    WindowServerFixture::TearDown();
  }
  // The default extents cover (5, 5), the point every press below uses, so each Probe added
  // without extents is under the pointer.
  Probe* Add(JObject* parent, const char* name, const Rect& extents = {0, 0, 100, 100}) {
    auto* probe = new Probe;
    probe->SetName(name);
    probe->SetExtents(extents);
    parent->AddChild(probe);
    return probe;
  }
  // Builds an unhandled event and routes it at once, with no platform queue in between.
  void Mouse(int32_t type, int32_t button, int32_t x, int32_t y) {
    MouseEvent event{false, button, type, x, y};
    server->RouteMouse(&event);
  }
  // The log without the signals that are not input ("Visible", "HasFocus", ...).
  CallList Heard() const {
    // Every non-"emit " line stays; an emitted line stays only if it holds " on" or " On": "emit
    // top onlbdown" and "emit top OnHover" stay, "emit focus HasFocus" goes.
    CallList out;
    for (const std::string& line : signals.calls) {
      if (line.rfind("emit ", 0) == 0 && line.find(" on") == std::string::npos &&
          line.find(" On") == std::string::npos) {
        continue;
      }
      out.push_back(line);
    }
    return out;
  }

  RecordingSignal signals;
};

}  // namespace

TEST_F(RoutingTest, AnUnhandledEventReachesEachWidgetOnce) {
  Probe* top = Add(server, "top");
  Probe* focus = Add(top, "focus");
  Probe* capture = Add(focus, "capture");
  focus->SetMemberText("Focusable", "true");
  focus->SetFocus(true);
  capture->SetCapture(true);
  // Cleared so the focus and capture signals just emitted are not compared.
  signals.calls.clear();
  // Capture, focus and top all lie under (5, 5) and are also the capture and focus chain, yet each
  // is heard once: hover, then its mouse hook, then its button signal.
  Mouse(kMouseDown, kMouseLeft, 5, 5);
  EXPECT_EQ(Heard(), (CallList{"emit capture OnHover", "mouse capture", "emit capture onlbdown", "emit focus OnHover",
                               "mouse focus", "emit focus onlbdown", "emit top OnHover", "mouse top",
                               "emit top onlbdown"}));

  signals.calls.clear();
  WheelEvent wheel{false, 120};
  server->RouteWheel(&wheel);
  EXPECT_EQ(Heard(), (CallList{"wheel capture", "wheel focus", "wheel top"}));

  // Keys differ: what lies below the focus widget (capture) comes first, its ancestor top next,
  // and the focus widget itself last.
  signals.calls.clear();
  KeyEvent key{false, kKeyDown, 'a', 'A'};
  server->RouteKey(&key);
  EXPECT_EQ(Heard(), (CallList{"key capture", "key top", "key focus"})) << "the focus widget in its place";
}

TEST_F(RoutingTest, KeysGoBelowTheFocusThenToItsAncestorsThenToEveryVisibleWidget) {
  Probe* page = Add(server, "page");
  Probe* form = Add(page, "form");
  Probe* box = Add(form, "box");
  Add(box, "c1");
  Add(box, "c2");
  Add(page, "side");
  Add(server, "later");
  Add(server, "hidden")->SetVisible(false);
  Add(server, "disabled")->SetEnabled(false);  // keys are not held back by Enabled
  box->SetMemberText("Focusable", "true");
  box->SetFocus(true);
  // Expected: box's children last first (c2, c1), its ancestors (form, page), then every widget
  // not yet heard, front-most first at any depth (disabled, later, side, with hidden skipped), and
  // box last.
  signals.calls.clear();
  KeyEvent key{false, kKeyDown, 0, 0x70};
  server->RouteKey(&key);
  EXPECT_EQ(Heard(), (CallList{"key c2", "key c1", "key form", "key page", "key disabled", "key later", "key side",
                               "key box"}));

  // Each entry names the one widget that handles; routing must stop right after it, so side ends
  // the sweep before box is reached.
  const struct {
    const char* handler;
    CallList want;
  } stops[] = {
      {"c1", {"key c2", "key c1"}},
      {"page", {"key c2", "key c1", "key form", "key page"}},
      {"side", {"key c2", "key c1", "key form", "key page", "key disabled", "key later", "key side"}},
  };
  for (const auto& c : stops) {
    // Found by name anywhere under the server; the cast holds because every object this test adds
    // is a Probe.
    auto* handler = static_cast<Probe*>(ClassRegistry::Instance().FindObject(c.handler, nullptr, server));
    ASSERT_NE(handler, nullptr);
    handler->handles = true;
    signals.calls.clear();
    KeyEvent again{false, kKeyDown, 0, 0x70};
    server->RouteKey(&again);
    EXPECT_EQ(Heard(), c.want) << c.handler;
    EXPECT_TRUE(again.handled);
    handler->handles = false;
  }
}

TEST_F(RoutingTest, HandlersMayRemoveWidgetsWhileTheEventIsRouted) {
  const struct {
    const char* name;
    const char* remover;  // who removes
    const char* victim;   // whom
    bool key;             // a key, else a mouse press
    CallList want;
  } cases[] = {
      {"a key handler removing itself ends the key's routing", "b", "b", true, {"key c", "key b"}},
      {"a key handler removing a widget still due", "c", "a", true, {"key c", "key b"}},
      {"a mouse handler removing itself", "b", "b", false, {"mouse c", "mouse b", "mouse a"}},
      {"a mouse handler removing the sibling due next", "c", "b", false, {"mouse c", "mouse a"}},
      {"a mouse handler removing one heard already", "b", "c", false, {"mouse c", "mouse b", "mouse a"}},
  };
  // With no focus or capture, key and press both start at c, the front-most. A key handler
  // removing itself or a widget still due ends the key's routing; a press goes on and skips only a
  // removed widget not yet heard.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->RemoveAllChildren();
    Add(server, "a");
    Add(server, "b");
    Add(server, "c");
    auto find = [&](const char* name) {
      for (int32_t i = 0; i < server->NumChildren(); ++i) {
        if (std::string(server->GetChild(i)->GetName()) == name) return static_cast<Probe*>(server->GetChild(i));
      }
      return static_cast<Probe*>(nullptr);
    };
    find(c.remover)->removes = find(c.victim);
    signals.calls.clear();
    if (c.key) {
      KeyEvent key{false, kKeyDown, 0, 0x41};
      server->RouteKey(&key);
    } else {
      Mouse(kMouseDown, kMouseLeft, 5, 5);
    }
    // Removal also emits and disconnects signals; only Probe hook lines are compared.
    CallList hooks;
    for (const std::string& line : Heard()) {
      if (line.rfind("emit", 0) != 0 && line.rfind("disconnect", 0) != 0) hooks.push_back(line);
    }
    EXPECT_EQ(hooks, c.want);
    // Each case removes exactly one of the three siblings.
    EXPECT_EQ(server->NumChildren(), 2);
  }
}

TEST_F(RoutingTest, TheWheelGoesToCaptureThenFocusThenEveryVisibleWidgetWithoutAHitTest) {
  Probe* back = Add(server, "back", {0, 0, 10, 10});
  Probe* capture = Add(back, "capture", {0, 0, 10, 10});
  Probe* front = Add(server, "front", {500, 500, 10, 10});
  Add(front, "inner", {0, 0, 1, 1});
  Add(server, "hidden")->SetVisible(false);
  Probe* focus = Add(front, "focus", {0, 0, 1, 1});
  focus->SetMemberText("Focusable", "true");
  focus->SetFocus(true);
  capture->SetCapture(true);
  capture->SetVisible(false);  // the subtree root itself is not asked whether it is shown
  signals.calls.clear();
  WheelEvent wheel{false, -120};
  // No widget is tested against the pointer: capture, then focus, then each visible widget not yet
  // heard, front-most first (inner, front, back), though front lies at (500, 500); hidden is
  // skipped.
  server->RouteWheel(&wheel);
  EXPECT_EQ(Heard(), (CallList{"wheel capture", "wheel focus", "wheel inner", "wheel front", "wheel back"}));

  // A handler stops the sweep: back, after front, no longer hears the wheel.
  front->handles = true;
  signals.calls.clear();
  WheelEvent handled{false, 120};
  server->RouteWheel(&handled);
  EXPECT_EQ(Heard(), (CallList{"wheel capture", "wheel focus", "wheel inner", "wheel front"}));
}

TEST_F(RoutingTest, HiddenOrDisabledWidgetsHearNoMouseNorDoTheirChildren) {
  Probe* hidden = Add(server, "hidden");
  Add(hidden, "under_hidden");
  hidden->SetVisible(false);
  Probe* disabled = Add(server, "disabled");
  Add(disabled, "under_disabled");
  disabled->SetEnabled(false);
  signals.calls.clear();
  // Both widgets and their children cover (5, 5) at default extents, yet none hears the press or a
  // hover.
  Mouse(kMouseDown, kMouseLeft, 5, 5);
  EXPECT_TRUE(Heard().empty()) << ::testing::PrintToString(Heard());
}

// A widget in front that takes a mouse event covers what lies behind it: the widgets behind
// that the pointer was over hear it leave them, once, at any depth, while the capture widget
// behind, which heard the event first, stays pointed at.
TEST_F(RoutingTest, WidgetsBehindOneThatTakesTheEventAreNoLongerHovered) {
  Probe* page = Add(server, "page");
  Add(page, "spot", {0, 0, 50, 50});
  Probe* held = Add(server, "held", {0, 0, 60, 60});
  Probe* front = Add(server, "front", {20, 20, 100, 100});
  Probe* shade = Add(front, "shade", {0, 0, 100, 100});
  shade->handles = true;
  // Keeps only OnHover and OnStopHover lines.
  const auto hovers = [&] {
    CallList out;
    for (const std::string& line : Heard()) {
      if (line.find("Hover") != std::string::npos) out.push_back(line);
    }
    return out;
  };
  struct Step {
    const char* what;
    bool capture;
    Vec2 at;
    CallList heard;
  };
  // Held spans 0 to 60, page 0 to 100 with spot 0 to 50, front 20 to 120. At (10, 10) front is
  // missed; at (30, 30) shade takes the move, so the three behind stop being hovered; the last
  // step spares held, the capture widget.
  const Step steps[] = {
      {"beside the front", false, {10, 10}, {"emit held OnHover", "emit spot OnHover", "emit page OnHover"}},
      {"onto the front", false, {30, 30},
       {"emit shade OnHover", "emit front OnHover", "emit held OnStopHover", "emit spot OnStopHover",
        "emit page OnStopHover"}},
      {"on over it", false, {35, 35}, {}},
      {"back beside it", false, {10, 10},
       {"emit shade OnStopHover", "emit front OnStopHover", "emit held OnHover", "emit spot OnHover",
        "emit page OnHover"}},
      {"onto it, held captured", true, {30, 30},
       {"emit shade OnHover", "emit front OnHover", "emit spot OnStopHover", "emit page OnStopHover"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    // Only the last step routes with held as the capture widget.
    held->SetCapture(step.capture);
    signals.calls.clear();
    Mouse(kMouseMove, kMouseNone, static_cast<int32_t>(step.at.x), static_cast<int32_t>(step.at.y));
    EXPECT_EQ(hovers(), step.heard);
  }
  EXPECT_TRUE(held->IsHovered());
}

TEST_F(RoutingTest, EveryReleaseIsADropForOneEventAndAStartNobodyTakesEndsAtTheNext) {
  Add(server, "plain");
  const DragState& drag = server->Drag();
  // A press alone records its button but starts no drag.
  Mouse(kMouseDown, kMouseLeft, 5, 5);
  EXPECT_EQ(drag.state, kDragNone);
  EXPECT_EQ(drag.button, kMouseLeft);
  Mouse(kMouseUp, kMouseLeft, 5, 5);
  // A release marks a drop that lasts one event: the next move resets state, button and part.
  EXPECT_EQ(drag.state, kDragDrop);
  Mouse(kMouseMove, kMouseNone, 6, 5);
  EXPECT_EQ(drag.state, kDragNone);
  EXPECT_EQ(drag.button, kMouseNone);
  EXPECT_EQ(drag.part, -1);

  Mouse(kMouseDown, kMouseLeft, 10, 10);
  Mouse(kMouseMove, kMouseLeft, 11, 11);  // 1.4 pixels: not yet
  EXPECT_EQ(drag.state, kDragNone);
  // (12, 10) is 2 pixels from the press at (10, 10) and starts the drag, where (11, 11), 1.41
  // pixels away, did not.
  Mouse(kMouseMove, kMouseLeft, 12, 10);
  EXPECT_EQ(drag.state, kDragStart) << "2 pixels from the press";
  Mouse(kMouseMove, kMouseLeft, 30, 30);
  EXPECT_EQ(drag.state, kDragNone) << "nobody took it; no new start before the next press";
  EXPECT_EQ(drag.source, nullptr);
  // The pointer position follows every routed move, whether or not a drag is under way.
  EXPECT_EQ(server->GetMousePos(), (Vec2{30, 30}));
}

TEST_F(RoutingTest, TheCursorIsTheLastNamedOneUnderThePointerInDrawingOrder) {
  Probe* panel = Add(server, "panel", {0, 0, 200, 200});
  Probe* child = Add(panel, "child", {10, 10, 50, 50});
  Probe* later = Add(server, "later", {0, 0, 20, 20});
  Probe* hidden = Add(server, "hidden", {0, 0, 200, 200});
  hidden->SetCursor("hidden_cursor");
  hidden->SetVisible(false);
  panel->SetCursor("hand");
  child->SetCursor("walk");
  later->SetCursor("look");
  const struct {
    float x, y;
    const char* want;
  } cases[] = {{15, 15, "look"}, {30, 30, "walk"}, {100, 100, "hand"}, {300, 300, "default"}};
  for (const auto& c : cases) {
    server->SetMousePos({c.x, c.y});
    server->UpdateGui();
    EXPECT_EQ(server->Cursor(), c.want) << c.x << "," << c.y;
  }
  server->SetMousePos({30, 30});
  panel->SetEnabled(false);  // a disabled widget's subtree offers no cursor
  server->UpdateGui();
  // At (30, 30) child gave walk; under its disabled ancestor nothing there offers a cursor.
  EXPECT_EQ(server->Cursor(), "default");
}

TEST_F(RoutingTest, AHiddenCaptureWidgetLosesTheCaptureAtTheNextPass) {
  Probe* panel = Add(server, "panel");
  Probe* capture = Add(panel, "capture");
  capture->SetCapture(true);
  // This pass keeps the capture while panel is shown; only the pass after hiding panel drops it.
  server->UpdateGui();
  EXPECT_EQ(server->GetCaptureWidget(), capture);
  panel->SetVisible(false);
  server->UpdateGui();
  EXPECT_EQ(server->GetCaptureWidget(), nullptr);
}

// A popup panel that slides away, by whichever of its ways, ends the press under way on a
// slider or a bar of it: the capture goes, and the moves the held button makes over the
// widget afterwards set nothing; the next press on it is its own again.
TEST_F(RoutingTest, APopupPanelSlidingAwayEndsThePressOnItsSliderOrBar) {
  auto* panel = static_cast<JPopupPanel*>(Registry().CreateObject("popuppanel"));
  ASSERT_NE(panel, nullptr);
  server->AddChild(panel);
  panel->SetExtents({0, 0, 300, 100});
  auto* slider = static_cast<JSlider*>(Registry().CreateObject("slider"));
  auto* bar = static_cast<JProgress*>(Registry().CreateObject("progress"));
  slider->SetExtents({0, 0, 200, 20});
  bar->SetExtents({0, 50, 200, 20});
  panel->AddChild(slider);
  panel->AddChild(bar);
  const struct {
    const char* way;
    std::function<void()> close;
  } ways[] = {
      {"Hide", [&] { panel->Hide(); }},
      {"TogglePop", [&] { panel->TogglePop(); }},
      {"its State", [&] { panel->SetMemberText("State", "Hiding"); }},
  };
  const struct {
    const char* what;
    JWidget* widget;
    std::function<float()> position;
  } widgets[] = {{"slider", slider, [&] { return slider->GetPosition(); }},
                 {"bar", bar, [&] { return bar->GetPosition(); }}};
  for (const auto& w : widgets) {
    // Ten pixels below the widget's absolute top, the middle of its 20-pixel height: y is 10 for
    // the slider, 60 for the bar.
    const int32_t y = static_cast<int32_t>(w.widget->GetAbsoluteExtents().Top) + 10;
    for (const auto& way : ways) {
      SCOPED_TRACE(std::string(w.what) + " by " + way.way);
      // Reopened before each press, since each way closes it.
      panel->SetState(kPopupPopped);
      Mouse(kMouseDown, kMouseLeft, 100, y);
      Mouse(kMouseMove, kMouseLeft, 150, y);
      ASSERT_EQ(server->GetCaptureWidget(), w.widget);
      // 0.75 is 150 over the 200-pixel width, set by the move after the press.
      ASSERT_NEAR(w.position(), 0.75f, 1e-6f);
      way.close();
      EXPECT_EQ(server->GetCaptureWidget(), nullptr);
      Mouse(kMouseMove, kMouseLeft, 50, y);  // over it still, the button held
      EXPECT_NEAR(w.position(), 0.75f, 1e-6f) << "the held button moves it no more";
      // Released before reopening, so the next press starts anew.
      Mouse(kMouseUp, kMouseLeft, 50, y);
      panel->SetState(kPopupPopped);
      Mouse(kMouseDown, kMouseLeft, 20, y);  // pressed anew
      // 0.1 is 20 over 200: the new press sets the widget again.
      EXPECT_NEAR(w.position(), 0.1f, 1e-6f);
      Mouse(kMouseUp, kMouseLeft, 20, y);
    }
  }
}

TEST_F(RoutingTest, TheTreeWalkGoesFrontMostFirstAtAnyDepthAndSurvivesRemovals) {
  Probe* a = Add(server, "a");
  Add(a, "a1");
  Probe* a2 = Add(a, "a2");
  Add(a2, "a21");
  Add(server, "b");
  // Walks First and Next, and on reaching remove_at takes victim out of its parent mid-walk.
  auto names = [](WidgetTreeIterator& walk, JObject* remove_at = nullptr, JObject* victim = nullptr) {
    std::vector<std::string> out;
    for (JObject* node = walk.First(); node; node = walk.Next()) {
      out.push_back(node->GetName());
      if (node == remove_at) victim->GetParent()->RemoveChild(victim);
    }
    return out;
  };
  WidgetTreeIterator walk(server);
  // Children last first, each subtree before its root: b, then a21 before a2, then a1, then a.
  EXPECT_EQ(names(walk), (std::vector<std::string>{"b", "a21", "a2", "a1", "a"}));
  // Only descendants are walked: a21 has none, so First returns null.
  WidgetTreeIterator empty(a2->GetChild(0));
  EXPECT_EQ(empty.First(), nullptr);

  // The current node removed while it is visited (it survives: the test still refers to it
  // only by its place), then a node due later.
  KeepAlive keep(a2);
  // a2 is taken out after its subtree was walked, and the walk still reaches a1 and a.
  EXPECT_EQ(names(walk, a2, a2), (std::vector<std::string>{"b", "a21", "a2", "a1", "a"}));
  // First restarts the walker on a tree without a2, so GetChild(1) is b; removing a1 when b is
  // visited leaves only a.
  EXPECT_EQ(names(walk, server->GetChild(1), a->GetChild(0)), (std::vector<std::string>{"b", "a"}));

  // Deeper than any fixed stack.
  JObject* parent = server;
  for (int i = 0; i < 200; ++i) parent = Add(parent, ("deep" + std::to_string(i)).c_str());
  int count = 0;
  for (JObject* node = walk.First(); node; node = walk.Next()) ++count;
  // 202 is the chain of 200 plus a and b, a1 and a2 having been removed.
  EXPECT_EQ(count, 202);
}

TEST_F(RoutingTest, SubtreeDispatchOfKeysAndWheelForWidgetsThatForwardInput) {
  Probe* shown = Add(server, "shown");
  Probe* first = Add(shown, "first");
  Add(first, "first_child");
  Add(shown, "off")->SetEnabled(false);
  Add(shown, "last");
  const struct {
    const char* name;
    bool key;
    bool include_self;
    CallList want;
  } cases[] = {
      {"keys: children last first, each with its subtree, without the widget", true, false,
       {"key last", "key first_child", "key first"}},
      {"keys with the widget itself", true, true, {"key last", "key first_child", "key first", "key shown"}},
      {"the wheel always includes the widget", false, false,
       {"wheel last", "wheel first_child", "wheel first", "wheel shown"}},
  };
  // Keys reach last, then first_child before first, skipping the disabled off; include_self adds
  // shown at the end, and DispatchWheel adds it without asking.
  for (const auto& c : cases) {
    signals.calls.clear();
    if (c.key) {
      KeyEvent key{false, kKeyDown, 0, 0x41};
      shown->DispatchKey(&key, c.include_self);
    } else {
      WheelEvent wheel{false, 120};
      shown->DispatchWheel(&wheel);
    }
    EXPECT_EQ(Heard(), c.want) << c.name;
  }
  first->handles = true;
  signals.calls.clear();
  KeyEvent key{false, kKeyDown, 0, 0x41};
  shown->DispatchKey(&key, true);
  // first handles, so shown, due after it, is not reached even with include_self.
  EXPECT_EQ(Heard(), (CallList{"key last", "key first_child", "key first"})) << "handled: no further";
  first->handles = false;
  shown->SetEnabled(false);
  signals.calls.clear();
  KeyEvent fresh{false, kKeyDown, 0, 0x41};
  shown->DispatchKey(&fresh, true);
  EXPECT_TRUE(Heard().empty()) << "a disabled widget takes no part";
}
