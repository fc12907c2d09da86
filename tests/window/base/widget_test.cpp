/*
 * Tests for the widget base class and the free AlignRect function, run on a registry with the
 * object and window classes registered. Most tests build a small widget tree with MakeWidget, act
 * on one widget, then check extents, colours, resource ids or focus and capture state, and release
 * only the roots they made. Resource and focus tests put fakes in place (a draw server and a
 * window that record their calls) or create a real window server, and read focus and capture back
 * through it or g_window_interface. Three small widget subclasses override the focus hook to note
 * the change, to close themselves, or to pass the focus on.
 */
#include "window/base/widget.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/objects/object.h"
#include "core/objects/weak_handle.h"
#include "support/fake_draw.h"
#include "support/fake_window.h"
#include "support/registry_fixture.h"
#include "window/window_module.h"
#include "window/server/window_server.h"

namespace {

// Each test gets a fresh registry in which CreateObject("object") and CreateObject("widget") both
// resolve.
class WidgetTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterWindowClasses();
  }

  // A new widget with the given extents, added to the parent when one is given.
  JWidget* MakeWidget(const Rect& extents, JObject* parent = nullptr) {
    // CreateObject hands back a JObject, and the cast relies on the "widget" class that SetUp
    // registered.
    auto* widget = static_cast<JWidget*>(Registry().CreateObject("widget"));
    widget->SetExtents(extents);
    // Without a parent the widget is a root, and the test must Release it itself.
    if (parent) parent->AddChild(widget);
    return widget;
  }
};

// Counts focus changes in the order they came.
class FocusProbe : public JWidget {
 public:
  // Keeps every hook call in order, true for gained, so a test can compare whole sequences such as
  // {true, false, true} for focusing twice.
  void OnFocusChanged(bool gained) override { changes.push_back(gained); }
  std::vector<bool> changes;
};

// Leaves the tree (and so is destroyed) when it loses the focus, as a popup would.
class ClosingPopup : public FocusProbe {
 public:
  void OnFocusChanged(bool gained) override {
    // Removes itself from inside the focus hook, which is the case the focus test checks through a
    // WeakHandle; the parent check skips a widget that is not in a tree.
    if (!gained && GetParent()) GetParent()->RemoveChild(this);
  }
};

// Hands the focus on to its first child when it gains it.
class PassingDialog : public JWidget {
 public:
  void OnFocusChanged(bool gained) override {
    // Calls the focus setter again from inside the hook. GetChild(0) is cast without a check, so
    // the dialog needs a widget as its first child before it gains the focus.
    if (gained) g_window_interface->SetFocus(static_cast<JWidget*>(GetChild(0)));
  }
};

}  // namespace

// Worked centre: x = 100 + (400 - 40) / 2 = 280 and y = 50 + (300 - 30) / 2 = 185. Right and
// bottom are 100 + 400 - 40 = 460 and 50 + 300 - 30 = 320. None and Content leave the rect as it
// was, and the last two rows show that each axis is aligned on its own.
TEST(AlignRect, EachAlignmentOnEachAxis) {
  const Rect parent{100, 50, 400, 300};
  const Rect rect{10, 20, 40, 30};
  const struct {
    int32_t x_align, y_align;
    Rect want;
  } cases[] = {
      {kXAlignNone, kYAlignNone, {10, 20, 40, 30}},
      {kXAlignLeft, kYAlignTop, {100, 50, 40, 30}},
      {kXAlignCenter, kYAlignCenter, {280, 185, 40, 30}},
      {kXAlignRight, kYAlignBottom, {460, 320, 40, 30}},
      {kXAlignParent, kYAlignParent, {100, 50, 400, 300}},
      {kXAlignContent, kYAlignContent, {10, 20, 40, 30}},
      {kXAlignParent, kYAlignNone, {100, 20, 400, 30}},
      {kXAlignNone, kYAlignCenter, {10, 185, 40, 30}},
  };
  for (const auto& c : cases) {
    // Streams both alignment codes so a failing row can be told apart.
    EXPECT_EQ(AlignRect(rect, parent, c.x_align, c.y_align), c.want) << c.x_align << "/" << c.y_align;
  }
}

// The plain object between outer and inner adds no offset, so inner's absolute extents are 100 +
// 10 and 50 + 20.
TEST_F(WidgetTest, AbsoluteExtentsAddEveryWidgetAncestorAndSkipPlainObjects) {
  JWidget* outer = MakeWidget({100, 50, 600, 400});
  JObject* plain = Registry().CreateObject("object");
  outer->AddChild(plain);
  JWidget* inner = MakeWidget({10, 20, 200, 100}, plain);
  JWidget* leaf = MakeWidget({1, 2, 3, 4}, inner);

  EXPECT_EQ(inner->GetAbsoluteExtents(), (Rect{110, 70, 200, 100}));
  // The leaf adds its own offset to inner's absolute origin: 110 + 1 and 70 + 2.
  EXPECT_EQ(leaf->GetAbsoluteExtents(), (Rect{111, 72, 3, 4}));
  EXPECT_EQ(leaf->GetParentAbsoluteExtents(), inner->GetAbsoluteExtents());
  // With no widget above it, a widget reports its own extents as its parent's absolute extents.
  EXPECT_EQ(outer->GetParentAbsoluteExtents(), outer->GetExtents()) << "no widget ancestor";

  // Absolute extents are turned back into parent-relative ones: 200 - 110 = 90 and 100 - 70 = 30.
  leaf->SetAbsoluteExtents({200, 100, 5, 6});
  EXPECT_EQ(leaf->GetExtents(), (Rect{90, 30, 5, 6}));
  EXPECT_EQ(leaf->GetAbsoluteExtents(), (Rect{200, 100, 5, 6}));

  // With outer now at 0,0 the leaf's absolute origin is 0 + 10 + 90 = 100 and 0 + 20 + 30 = 50.
  outer->SetExtents({0, 0, 600, 400});  // moving a widget moves its subtree
  EXPECT_EQ(leaf->GetAbsoluteExtents(), (Rect{100, 50, 5, 6}));
  EXPECT_TRUE(leaf->HitTest(100, 50));
  // The hit test includes both edges, so a 5 by 6 widget at 100,50 answers for x 100..105 and y
  // 50..56; x 106 is outside.
  EXPECT_TRUE(leaf->HitTest(105, 56)) << "edges included";
  EXPECT_FALSE(leaf->HitTest(106, 50));
  outer->Release();
}

TEST_F(WidgetTest, RealignFillsTheParentAndSettingAnAlignmentRealigns) {
  JWidget* parent = MakeWidget({100, 100, 400, 300});
  JWidget* child = MakeWidget({5, 5, 50, 40}, parent);
  EXPECT_TRUE(child->SetMemberText("XAlign", "Parent"));
  // Parent alignment works in the parent's own coordinates, so x becomes 0 rather than 100 and the
  // width becomes 400, while y keeps 5.
  EXPECT_EQ(child->GetExtents(), (Rect{0, 5, 400, 40}));
  EXPECT_TRUE(child->SetMemberText("YAlign", "center"));
  // Centred in the parent's 300 height: (300 - 40) / 2 = 130.
  EXPECT_EQ(child->GetExtents(), (Rect{0, 130, 400, 40}));
  InlineString text;
  EXPECT_TRUE(child->GetMemberText("YAlign", text));
  // Input is taken in any case ("center"), and the name is given back in its own case.
  EXPECT_EQ(text, "Center");
  EXPECT_TRUE(child->GetMemberText("ExtentsAbs", text));
  // The absolute form adds the parent's origin: 100 + 0 and 100 + 130 = 230.
  EXPECT_EQ(text, "{ 100, 230, 400, 40 }");
  // An unknown alignment name is rejected with false.
  EXPECT_FALSE(child->SetMemberText("XAlign", "Sideways"));
  parent->Release();

  // A widget still being built (no parent yet, as a file's members are set) keeps its offset;
  // it is aligned once it sits in its parent.
  JWidget* loose = MakeWidget({10, 20, 30, 40});
  // With no parent the alignment is stored, and the offset stays as it was.
  EXPECT_TRUE(loose->SetMemberText("XAlign", "Right"));
  EXPECT_TRUE(loose->SetMemberText("YAlign", "None"));
  EXPECT_EQ(loose->GetExtents(), (Rect{10, 20, 30, 40}));
  JWidget* frame = MakeWidget({0, 0, 200, 100});
  frame->AddChild(loose);
  // Realign is called once the widget sits in its frame: right alignment gives 200 - 30 = 170, and
  // None keeps y at 20.
  loose->Realign();
  EXPECT_EQ(loose->GetExtents(), (Rect{170, 20, 30, 40}));
  frame->Release();
}

// The pivot is relative to the widget's origin. Its absolute point is 100 + 10 + 5 = 115 and 100 +
// 20 + 6 = 126, and the position is the origin plus the pivot in parent coordinates, 15,26.
TEST_F(WidgetTest, PivotAndPositions) {
  JWidget* parent = MakeWidget({100, 100, 400, 300});
  JWidget* child = MakeWidget({10, 20, 50, 40}, parent);
  child->SetPivot({5, 6});
  EXPECT_EQ(child->GetPivotAbs(), (Vec2{115, 126}));
  EXPECT_EQ(child->GetPosition(), (Vec2{15, 26}));
  child->SetPosition({30, 30});
  // Setting the position moves the origin so that the pivot lands there: 30 - 5 = 25 and 30 - 6 =
  // 24.
  EXPECT_EQ(child->GetExtents(), (Rect{25, 24, 50, 40}));
  child->SetPositionAbs({205, 206});
  // The absolute position is the pivot's point too: 205 - 5 = 200 and 206 - 6 = 200.
  EXPECT_EQ(child->GetAbsoluteExtents(), (Rect{200, 200, 50, 40}));
  child->SetPivotAbs({210, 220});
  // Relative to the absolute origin 200,200, the pivot point 210,220 becomes a pivot of 10,20.
  EXPECT_EQ(child->GetPivot(), (Vec2{10, 20}));
  EXPECT_EQ(child->GetExtents(), (Rect{100, 100, 50, 40})) << "the pivot moves, the widget does not";
  parent->Release();
}

// The origin becomes the children's smallest offset (10,20). The width and height become the
// furthest right and bottom edges, 10 + 120 = 130 and 35 + 15 = 50, rather than the span from that
// origin. The plain object in between is ignored.
TEST_F(WidgetTest, FitToChildrenSpansTheWidgetChildren) {
  JWidget* list = MakeWidget({0, 0, 1, 1});
  MakeWidget({10, 20, 100, 15}, list);
  list->AddChild(Registry().CreateObject("object"));  // skipped
  MakeWidget({10, 35, 120, 15}, list);
  list->FitToChildren();
  EXPECT_EQ(list->GetExtents(), (Rect{10, 20, 130, 50}));

  // A widget with no widget children keeps its extents.
  JWidget* empty = MakeWidget({1, 2, 3, 4});
  empty->FitToChildren();
  EXPECT_EQ(empty->GetExtents(), (Rect{1, 2, 3, 4}));
  list->Release();
  empty->Release();
}

TEST_F(WidgetTest, AlphaSettersChangeOnlyTheirOwnColour) {
  JWidget* widget = MakeWidget({});
  EXPECT_TRUE(widget->SetMemberText("BgAlpha", "0.5"));
  EXPECT_EQ(widget->BgColor(), 0x7f000000u) << "127.5 truncated";
  EXPECT_EQ(widget->FgColor(), 0xffffffffu);
  EXPECT_TRUE(widget->SetMemberText("FgColor", "0x80ff8000"));
  // GetAlpha reads the foreground's top byte: 0x80 is 128 / 255.
  EXPECT_NEAR(widget->GetAlpha(), 128.0f / 255.0f, 1e-6f);
  // SetAlpha writes only the foreground alpha; 2.0 is clamped to full, and the background keeps
  // its 0x7f.
  widget->SetAlpha(2.0f);  // clamped
  EXPECT_EQ(widget->FgColor(), 0xffff8000u);
  widget->SetAlpha(0.0f);
  EXPECT_EQ(widget->FgColor(), 0x00ff8000u);
  EXPECT_EQ(widget->BgColor(), 0x7f000000u);
  widget->Release();
}

// Names are resolved lazily: SetSkinPack only records the name, and the first GetSkinPackId asks
// the draw server once. The trailing 1 or 0 in the recorded call follows AlwaysCacheSkin, as the
// LoadResources case shows with 0.
TEST_F(WidgetTest, SkinsAndFontsResolveThroughTheDrawServer) {
  FakeDraw draw;
  draw.packs = {{"button", 3}, {"font_big", 5}, {"panel", 4}};
  draw.frame_heights = {{5, 22}};
  JWidget* widget = MakeWidget({});
  EXPECT_TRUE(widget->SetMemberText("AlwaysCacheSkin", "true"));
  widget->SetSkinPack("button");
  EXPECT_TRUE(draw.Calls().empty()) << "nothing is resolved before the first draw";
  EXPECT_EQ(widget->GetSkinPackId(), 3);
  EXPECT_EQ(widget->GetSkinPackId(), 3);
  EXPECT_EQ(draw.Calls(), (CallList{"LoadSpritePack button 1"}));
  // Once a name has been resolved, setting a new one loads it at once.
  widget->SetSkinPack("panel");  // resolved already: the new name at once
  EXPECT_EQ(draw.Calls().back(), "LoadSpritePack panel 1");
  EXPECT_EQ(widget->GetSkinPackId(), 4);

  // With no font height set, the widget reports 12.
  EXPECT_EQ(widget->GetFontHeight(), 12);
  widget->SetFont("font_big");
  EXPECT_EQ(widget->GetFontId(), 5);
  // A height of -1 asks the draw server for the frame height of font 5, which the fake maps to 22.
  EXPECT_TRUE(widget->SetMemberText("FontHeight", "-1"));
  EXPECT_EQ(widget->GetFontHeight(), 22);
  EXPECT_EQ(draw.Calls().back(), "GetFrameHeight 5 0");

  widget->SetFont("missing");
  // A name the draw server does not know resolves to -1.
  EXPECT_EQ(widget->GetFontId(), -1);
  widget->LoadResources();
  EXPECT_EQ(widget->GetSkinPackId(), 4);
  EXPECT_EQ(draw.Count("LoadSpritePack panel 0"), 1) << "ResolveNames asks without AlwaysCache";
  widget->Release();

  // A font named while another draw server stood in (a --script file loads before the servers
  // exist, under the class prototype's): the one in place at the first draw is asked.
  JWidget* early = MakeWidget({});
  {
    // This fake is in place only inside the block. SetFont records the name without asking it, and
    // the later GetFontId asks the outer fake, getting 5 rather than this one's 0.
    FakeDraw prototype;
    prototype.packs = {{"font_big", 0}};
    early->SetFont("font_big");
    EXPECT_TRUE(prototype.Calls().empty());
  }
  EXPECT_EQ(early->GetFontId(), 5);
  early->Release();
}

TEST_F(WidgetTest, BoundsAreAYellowOutlineOfTheAbsoluteExtents) {
  FakeDraw draw;
  JWidget* parent = MakeWidget({10, 10, 100, 100});
  JWidget* child = MakeWidget({5, 6, 20, 30}, parent);
  child->RenderBounds();
  // The outline uses the absolute extents: 10 + 5 = 15 and 10 + 6 = 16.
  EXPECT_EQ(draw.Calls(), (CallList{"DrawRect 15 16 20 30 ffffff00"}));
  parent->Release();
}

TEST_F(WidgetTest, FocusGoesThroughTheWindowServer) {
  auto* server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
  ASSERT_NE(server, nullptr);
  // The test needs a server that starts with nothing focused.
  ASSERT_EQ(g_window_interface->GetFocus(), nullptr);
  auto* probe = new FocusProbe;
  probe->SetMemberText("Focusable", "true");
  server->AddChild(probe);
  JWidget* plain = MakeWidget({}, server);

  probe->SetFocus(true);
  EXPECT_EQ(g_window_interface->GetFocus(), probe);
  EXPECT_TRUE(probe->HasFocus());
  // Focusing the holder again ends its focus and gives it back, so the hook hears a loss and then
  // a gain.
  probe->SetFocus(true);  // again: loses it and gains it
  EXPECT_EQ(probe->changes, (std::vector<bool>{true, false, true}));

  // Setting the member on a widget that is not focusable succeeds but leaves no focus at all.
  EXPECT_TRUE(plain->SetMemberText("HasFocus", "true"));  // not focusable: the focus is cleared
  EXPECT_EQ(g_window_interface->GetFocus(), nullptr);
  EXPECT_FALSE(probe->HasFocus());

  plain->SetCapture(true);
  EXPECT_EQ(g_window_interface->GetCapture(), plain);
  // Only the holder can release the capture.
  probe->SetCapture(false);  // not the holder: nothing changes
  EXPECT_EQ(g_window_interface->GetCapture(), plain);
  // Removing the widget destroys it, and the capture then reads as none.
  server->RemoveChild(plain);  // destroyed: the capture reads as none
  EXPECT_EQ(g_window_interface->GetCapture(), nullptr);
  server->Release();
}

// Only the widget that holds the focus, or one above it, drops it: a widget letting go of a
// focus it never had (by its setter or its member, as a combo box closing a list it did not
// open does) leaves the keys where they were.
TEST_F(WidgetTest, AFocusIsDroppedOnlyByItsHolderOrAWidgetAboveIt) {
  auto* server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
  ASSERT_NE(server, nullptr);
  JWidget* page = MakeWidget({}, server);
  auto* box = static_cast<JWidget*>(Registry().CreateObject("editbox"));
  page->AddChild(box);
  JWidget* sibling = MakeWidget({}, page);
  auto* other_box = static_cast<JWidget*>(Registry().CreateObject("editbox"));
  page->AddChild(other_box);
  const struct {
    const char* what;
    std::function<void()> drop;
    bool dropped;
  } cases[] = {
      {"a plain sibling's setter", [&] { sibling->SetFocus(false); }, false},
      {"another edit box's member", [&] { other_box->SetMemberText("HasFocus", "false"); }, false},
      {"the window server", [&] { server->SetFocus(false); }, true},
      {"the page above it", [&] { page->SetFocus(false); }, true},
      {"the holder", [&] { box->SetFocus(false); }, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every row first gives the box the focus, so each case starts from the same state whatever
    // the row before left.
    box->SetFocus(true);
    ASSERT_EQ(server->GetFocusWidget(), box);
    c.drop();
    EXPECT_EQ(server->GetFocusWidget(), c.dropped ? nullptr : box);
    EXPECT_EQ(box->HasFocus(), !c.dropped);
  }
  server->Release();
}

TEST_F(WidgetTest, FocusHooksMayCloseTheirWidgetOrPassTheFocusOn) {
  auto* server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
  ASSERT_NE(server, nullptr);
  auto attach = [](auto* widget, JObject* parent) {
    widget->SetMemberText("Focusable", "true");
    parent->AddChild(widget);
    return widget;
  };
  auto* popup = attach(new ClosingPopup, server);
  auto* other = attach(new FocusProbe, server);
  // The handle empties when the popup is destroyed, which the test checks after the focus moves.
  const WeakHandle popup_alive(popup);
  popup->SetFocus(true);
  other->SetFocus(true);  // the popup goes as it loses the focus
  EXPECT_TRUE(popup_alive.IsEmpty());
  EXPECT_EQ(server->GetFocusWidget(), other);
  EXPECT_TRUE(other->HasFocus());

  // A widget passing the focus on keeps no flag of its own (so the ordinary pass draws it).
  auto* dialog = attach(new PassingDialog, server);
  // The control is the dialog's first child, which is the one PassingDialog's hook reads.
  auto* control = attach(new FocusProbe, dialog);
  dialog->SetFocus(true);
  EXPECT_EQ(server->GetFocusWidget(), control);
  EXPECT_TRUE(control->HasFocus());
  // The focus lands on the control, and the dialog that passed it on keeps no focus flag.
  EXPECT_FALSE(dialog->HasFocus());
  other->SetFocus(true);
  EXPECT_FALSE(dialog->HasFocus());
  EXPECT_FALSE(control->HasFocus());
  server->Release();
}

TEST_F(WidgetTest, FocusIsSetDownTheParentChainFromTheOutermostWidget) {
  FakeWindow window;
  JWidget* outer = MakeWidget({});
  JWidget* middle = MakeWidget({}, outer);
  JWidget* inner = MakeWidget({}, middle);
  inner->SetMemberText("Focusable", "true");
  inner->SetFocus(true);  // first seen: inner is 1
  // The fake window is asked for each widget from the outermost down: 0 for the two that cannot
  // take the focus, and 1 for inner, the first focusable widget it meets.
  EXPECT_EQ(window.Calls(), (CallList{"SetFocus 0", "SetFocus 0", "SetFocus 1"}));
  EXPECT_EQ(window.focus, inner);

  middle->SetMemberText("Focusable", "true");
  window.calls.clear();
  inner->SetFocus(true);  // middle is 2: focused on the way down, then inner
  // Middle, now focusable, is numbered 2 when first seen and is focused on the way down before
  // inner.
  EXPECT_EQ(window.Calls(), (CallList{"SetFocus 0", "SetFocus 2", "SetFocus 1"}));
  EXPECT_EQ(window.focus, inner);

  window.calls.clear();
  inner->SetCapture(true);
  middle->SetCapture(false);
  inner->SetCapture(false);
  // Middle does not hold the capture, so its release makes no call; inner's release sends 0.
  EXPECT_EQ(window.Calls(), (CallList{"SetCapture 1", "SetCapture 0"}));
  outer->Release();
}

TEST_F(WidgetTest, TheMiddleButtonDragsADraggableWidget) {
  JWidget* parent = MakeWidget({100, 100, 400, 300});
  JWidget* widget = MakeWidget({10, 10, 50, 50}, parent);
  DragState drag;
  drag.button = kMouseMiddle;
  drag.state = kDragStart;
  widget->OnDrag(&drag);
  // Without Draggable the start is ignored and no source is recorded.
  EXPECT_EQ(drag.source, nullptr) << "not Draggable";

  widget->SetMemberText("Draggable", "true");
  widget->OnDrag(&drag);
  EXPECT_EQ(drag.source, widget);
  EXPECT_TRUE(widget->IsBeingDragged());
  drag.state = kDragging;
  drag.previous = {120, 120};
  drag.current = {127, 115};
  widget->OnDrag(&drag);
  // A drag moves the widget by current minus previous, (7, -5), so its position goes from 10,10 to
  // 17,5.
  EXPECT_EQ(widget->GetExtents(), (Rect{17, 5, 50, 50}));

  drag.button = kMouseLeft;
  widget->OnDrag(&drag);
  EXPECT_EQ(widget->GetExtents(), (Rect{17, 5, 50, 50})) << "only the middle button drags";
  parent->Release();
}
