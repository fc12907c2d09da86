// Labels (placement, wrapping, sizing to the text) and the edit box's keys, mouse placement,
// selection and caret, through their hooks and the draw calls they make.
#include "window/widgets/text.h"

#include <gtest/gtest.h>

#include "platform/system/clock.h"
#include "platform/window/virtual_keys.h"
#include "window/server/window_server.h"
#include "window/widgets/widget_set_fixture.h"

namespace {

using namespace platform;

uint32_t g_now = 0;
uint32_t FakeTicks() { return g_now; }

class TextTest : public WidgetSetTest {
 protected:
  void SetUp() override {
    WidgetSetTest::SetUp();
    SetTickSource(&FakeTicks);
  }
  void TearDown() override {
    SetTickSource(nullptr);
    WidgetSetTest::TearDown();
  }
  // The DrawText lines noted so far, without the call's name.
  CallList Texts() const {
    CallList out;
    for (const std::string& call : draw.Calls()) {
      if (call.rfind("DrawText ", 0) == 0) out.push_back(call.substr(9));
    }
    return out;
  }
  // A focused edit box at (100, 50), 200 x 20, holding the text.
  JEditBox* FocusedBox(const char* text) {
    JEditBox* box = Make<JEditBox>("name", {100, 50, 200, 20});
    box->SetText(text);
    box->SetFocusFlag(true);
    return box;
  }
  void Type(JEditBox* box, const char* text) {
    for (const char* c = text; *c; ++c) Key(box, kKeyDown, *c >= 'a' && *c <= 'z' ? *c - 32 : *c, *c);
  }
};

}  // namespace

TEST_F(TextTest, ALabelPlacesItsLineByItsTextAlignmentAndMargins) {
  JLabel* label = Make<JLabel>("title", {10, 20, 200, 40});
  label->SetText("Hello");  // 30 x 12
  const struct {
    const char* x_align;
    const char* y_align;
    const char* line;
  } cases[] = {
      {"None", "None", "13 20 -1 Hello ffffffff 12 -1 0"},
      {"Center", "Center", "98 34 -1 Hello ffffffff 12 -1 0"},
      {"Right", "Bottom", "183 48 -1 Hello ffffffff 12 -1 0"},
  };
  for (const auto& c : cases) {
    label->SetMemberText("TextXAlign", c.x_align);
    label->SetMemberText("TextYAlign", c.y_align);
    draw.calls.clear();
    label->Draw();
    EXPECT_EQ(Texts(), CallList{c.line}) << c.x_align << " " << c.y_align;
  }
  label->SetMemberText("ShadowColor", "0xff000000");
  label->SetMemberText("MarginY", "2");
  draw.calls.clear();
  label->Draw();
  EXPECT_EQ(Texts(), (CallList{"184 51 -1 Hello ff000000 12 -1 0", "183 50 -1 Hello ffffffff 12 -1 0"}));
  EXPECT_EQ(draw.Count("FillRect 10 20 200 40 00000000"), 0) << "a label has no background by default";
}

TEST_F(TextTest, AWrappedLabelBreaksAfterTheLastWordThatFitsAndCentresTheBlock) {
  // Words of 6-pixel characters: "one " 24, "two " 24, "three " 36, "four" 24.
  JLabel* label = Make<JLabel>("words", {0, 0, 59, 100});
  label->SetText("one two three four");
  label->SetMemberText("WrapText", "true");
  label->SetMemberText("MarginX", "0");
  label->SetMemberText("RowsGap", "2");
  label->SetMemberText("TextYAlign", "Center");
  label->Draw();
  // Three lines of 12 + 2: a block of 42, moved down by (100 - 42) / 2.
  EXPECT_EQ(Texts(), (CallList{"0 29 -1 one two three four ffffffff 12 8 0",
                               "0 43 -1 three four ffffffff 12 6 0", "0 57 -1 four ffffffff 12 4 0"}));

  label->SetMemberText("YAlign", "Content");  // the label takes the block's height
  label->Draw();
  EXPECT_EQ(label->GetExtents(), (Rect{0, 0, 59, 42}));
  label->SetText("one");
  label->Draw();
  EXPECT_EQ(label->GetExtents(), (Rect{0, 0, 59, 14}));
}

TEST_F(TextTest, AWrappedLabelStopsAtAWordWiderThanItself) {
  JLabel* label = Make<JLabel>("narrow", {0, 0, 20, 100});
  label->SetText("enormous word");
  label->SetMemberText("WrapText", "true");
  label->Draw();
  EXPECT_TRUE(Texts().empty());
}

TEST_F(TextTest, EditBoxKeys) {
  const struct {
    const char* text;
    int32_t caret;
    int32_t key;
    int32_t character;
    const char* after;
    int32_t caret_after;
    bool handled;
  } cases[] = {
      {"abc", 3, 'D', 'd', "abcd", 4, true},          // typing at the end
      {"abc", 1, 'X', 'X', "aXbc", 2, true},          // typing inside
      {"abc", 2, kVkBack, 8, "ac", 1, true},           // Backspace erases before the caret
      {"abc", 0, kVkBack, 8, "abc", 0, false},         // nothing before the caret
      {"abc", 1, kVkDelete, 0, "ac", 1, true},         // Delete erases at the caret
      {"abc", 3, kVkDelete, 0, "abc", 3, true},        // nothing at the end
      {"abc", 1, kVkLeft, 0, "abc", 0, true},
      {"abc", 0, kVkLeft, 0, "abc", 0, true},          // not below 0
      {"abc", 3, kVkRight, 0, "abc", 3, true},         // not past the end
      {"abc", 1, kVkHome, 0, "abc", 1, false},         // Home and End are not editing keys here
      {"abc", 1, kVkEnd, 0, "abc", 1, false},
      {"abc", 1, kVkTab, 9, "abc", 1, false},          // control characters are ignored
      {"abc", 9, 'Z', 'Z', "abcZ", 4, true},           // a caret past the text is clamped first
      // UTF-8: a character beyond ASCII goes in whole; the keys move over and erase whole
      // characters; a byte that forms no character counts as one; C1 controls and DEL are
      // not typed.
      {"Zo", 2, 0, 0xEB, "Zo\xC3\xAB", 3, true},
      {"ab", 1, 0, 0x20AC, "a\xE2\x82\xAC" "b", 2, true},
      {"ab", 1, 0, 0x1F600, "a\xF0\x9F\x98\x80" "b", 2, true},
      {"Zo\xC3\xAB", 3, kVkBack, 8, "Zo", 2, true},
      {"Zo\xC3\xAB", 2, kVkDelete, 0, "Zo", 2, true},
      {"\xC3\xA9t\xC3\xA9", 1, 'X', 'X', "\xC3\xA9Xt\xC3\xA9", 2, true},
      {"\xC3\xA9t\xC3\xA9", 3, kVkRight, 0, "\xC3\xA9t\xC3\xA9", 3, true},
      {"Zo\xC3\xAB", 9, 'Z', 'Z', "Zo\xC3\xABZ", 4, true},
      {"a\xFF" "b", 2, kVkBack, 8, "ab", 1, true},
      {"abc", 1, 0, 0x85, "abc", 1, false},
      {"abc", 1, 0, 0x7F, "abc", 1, false},
  };
  for (const auto& c : cases) {
    // The caret goes where a click puts it, in a longer text when it stands beyond this one.
    JEditBox* box = FocusedBox("abcdefghij");
    Send(box, kMouseDown, 102 + 6 * c.caret, 55);
    ASSERT_EQ(box->Caret(), c.caret);
    box->SetText(c.text);
    EXPECT_EQ(Key(box, kKeyDown, c.key, c.character), c.handled) << c.text << " key " << c.key;
    EXPECT_STREQ(box->GetText(), c.after) << "key " << c.key;
    EXPECT_EQ(box->Caret(), c.caret_after) << "key " << c.key;
    root->RemoveChild(box);
  }
  EXPECT_TRUE(Emitted("name").empty()) << "editing stores the text without emitting it";
}

TEST_F(TextTest, EditBoxKeysNeedTheFocusAndAKeyDown) {
  JEditBox* box = Make<JEditBox>("name", {0, 0, 100, 20});
  EXPECT_FALSE(Key(box, kKeyDown, 'A', 'a'));
  box->SetFocusFlag(true);
  EXPECT_FALSE(Key(box, kKeyUp, 'A', 0));
  EXPECT_STREQ(box->GetText(), "");
}

TEST_F(TextTest, ReturnEmitsOnEnterThenTextAndDropsTheFocus) {
  JEditBox* box = FocusedBox("Ada");
  window.focus = box;
  EXPECT_TRUE(Key(box, kKeyDown, kVkReturn, 13));
  EXPECT_EQ(window.focus, nullptr);
  EXPECT_EQ(Emitted("name"), (std::vector<std::string>{"OnEnter", "Text"}));
  box->OnFocusChanged(false);
  EXPECT_EQ(Emitted("name").back(), "Text") << "losing the focus emits the text too";
}

// Through the window server's own focus changes, which tell a widget focused again that it
// lost the focus and gained it: "Text" leaves once on Return and once when the focus goes.
TEST_F(TextTest, TheTextIsEmittedOnceOnReturnOrFocusLossAndNotForClicksInside) {
  auto* server = static_cast<JWindowServer*>(Registry().CreateObject("windowserver"));
  server->AddRef();
  JEditBox* box = Make<JEditBox>("name", {100, 50, 200, 20});
  JWidget* other = Make<JWidget>("other", {0, 200, 50, 50});
  other->SetFocusable(true);
  box->SetText("Ada");
  for (int round = 0; round < 2; ++round) {
    Click(box, 110, 55);
    ASSERT_EQ(server->GetFocusWidget(), box);
    Send(box, kMouseDown, 120, 55);
    MouseEvent drag;
    drag.type = kMouseMove, drag.button = kMouseLeft, drag.x = 115, drag.y = 55;
    box->OnMouse(&drag);
    Send(box, kMouseUp, 115, 55);
    EXPECT_TRUE(Emitted("name").empty()) << "clicks and drags inside the focused box";
    if (round == 0) {
      EXPECT_TRUE(Key(box, kKeyDown, kVkReturn, 13));
      EXPECT_EQ(Emitted("name"), (std::vector<std::string>{"OnEnter", "Text"}));
    } else {
      other->SetFocus(true);
      EXPECT_EQ(Emitted("name"), (std::vector<std::string>{"Text"}));
    }
    EXPECT_NE(server->GetFocusWidget(), box);
    signals.calls.clear();
  }
  server->Release();
}

TEST_F(TextTest, ShiftSelectionIsReplacedByTyping) {
  JEditBox* box = FocusedBox("hello");
  Send(box, kMouseDown, 102 + 6 * 4 + 1, 55);  // just right of the fourth character
  ASSERT_EQ(box->Caret(), 4);
  HoldKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, true);
  Key(box, kKeyDown, kVkLeft);
  Key(box, kKeyDown, kVkLeft);
  HoldKey(SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, false);
  EXPECT_EQ(box->SelectionStart(), 4);
  EXPECT_EQ(box->SelectionEnd(), 2);
  Type(box, "y");
  EXPECT_STREQ(box->GetText(), "heyo");
  EXPECT_EQ(box->Caret(), 3);
  EXPECT_EQ(box->SelectionStart(), box->SelectionEnd());

  box->SetText("gone");  // set from outside: a selection beyond it is clamped before the edit
  Send(box, kMouseDoubleClick, 110, 55);
  box->SetText("ab");
  Key(box, kKeyDown, kVkDelete);
  EXPECT_STREQ(box->GetText(), "");
}

TEST_F(TextTest, TheMousePlacesTheCaretAndDragsTheSelection) {
  JEditBox* box = FocusedBox("abcdef");  // characters start at 102, 6 pixels each
  const struct {
    int32_t x;
    int32_t caret;
  } presses[] = {{90, 0}, {105, 0}, {106, 1}, {113, 2}, {250, 6}};  // at or past a centre stops
  for (const auto& p : presses) {
    Send(box, kMouseDown, p.x, 55);
    EXPECT_EQ(box->Caret(), p.caret) << "press at " << p.x;
    EXPECT_EQ(box->SelectionStart(), p.caret);
  }
  EXPECT_EQ(window.capture, box);
  Send(box, kMouseDown, 108, 55);
  MouseEvent drag;
  drag.type = kMouseMove, drag.button = kMouseLeft, drag.x = 127, drag.y = 55;
  box->OnMouse(&drag);
  EXPECT_TRUE(drag.handled);
  EXPECT_EQ(box->SelectionStart(), 1);
  EXPECT_EQ(box->SelectionEnd(), 4);
  EXPECT_EQ(box->Caret(), 4);
  Send(box, kMouseUp, 127, 55);
  EXPECT_EQ(window.capture, nullptr);
  Send(box, kMouseDoubleClick, 120, 55);
  EXPECT_EQ(box->SelectionStart(), 0);
  EXPECT_EQ(box->SelectionEnd(), 6);
  EXPECT_FALSE(Send(box, kMouseDown, 120, 55, kMouseRight));
  // Whole characters: the fake measures a text by its bytes, so the two of the \xC3\xA9 make
  // it 12 pixels wide, from 108 to 120.
  box->SetText("a\xC3\xA9" "b");
  for (const auto& p : {std::pair{113, 1}, std::pair{115, 2}, std::pair{124, 3}}) {
    Send(box, kMouseDown, p.first, 55);
    EXPECT_EQ(box->Caret(), p.second) << "press at " << p.first;
  }
  Send(box, kMouseDown, 102, 55);
  drag.x = 121, drag.handled = false;
  box->OnMouse(&drag);
  EXPECT_EQ(box->SelectionEnd(), 2);
  Send(box, kMouseUp, 121, 55);
  Send(box, kMouseDoubleClick, 120, 55);
  EXPECT_EQ(box->SelectionEnd(), 3) << "characters, not bytes";
  Key(box, kKeyDown, 0, 0xEB);
  EXPECT_STREQ(box->GetText(), "\xC3\xAB") << "typing replaces the selection whole";
}

TEST_F(TextTest, TheCaretBlinksAndTheTextScrollsToKeepItInside) {
  JEditBox* box = FocusedBox("");
  box->SetExtents({100, 50, 40, 20});
  Send(box, kMouseDown, 101, 55);
  const std::string caret_line = "DrawLine2D 102 52 102 67 ffffffff ffffffff";
  for (uint32_t ms : {0u, 599u, 600u, 999u, 1000u}) {
    g_now = ms;
    draw.calls.clear();
    box->Draw();
    EXPECT_EQ(draw.Count(caret_line), ms % 1000 < 600 ? 1 : 0) << ms << " ms after the click";
  }
  g_now = 0;
  Type(box, "abcdefghij");  // 60 pixels in a box of 40
  box->Draw();
  EXPECT_EQ(draw.Calls().end()[-2], "DrawLine2D 137 52 137 67 ffffffff ffffffff") << "3 pixels inside the right";
  EXPECT_LT(box->ScrollOffset(), 0.0f);
}

// In a text longer than the measures' marks lie apart, a click puts the caret under the
// pointer as a walk over every character from the start puts it, a character of two bytes
// across the first mark included, and a drag chooses from there; the text scrolled to its end.
TEST_F(TextTest, AClickInALongTextPutsTheCaretWhereAWalkFromTheStartPutsIt) {
  std::string text(MeasuredText::kStride - 1, 'a');
  text += "\xC3\xA9";  // across the first mark
  text += std::string(20, 'b');
  JEditBox* box = FocusedBox(text.c_str());
  MouseEvent choose;
  choose.type = kMouseDoubleClick, choose.button = kMouseLeft, choose.x = 150, choose.y = 55;
  box->OnMouse(&choose);
  box->Draw();  // scrolls to the caret at the end
  box->Draw();
  const float left = 100.0f + 2.0f + box->ScrollOffset();  // where the first character starts
  ASSERT_LT(box->ScrollOffset(), 0.0f);
  // The character under a pointer, walking from the start: 6 pixels a byte.
  auto walked = [&](float pointer, bool by_centre) {
    float pen = left;
    int32_t index = 0;
    for (size_t at = 0; at < text.size(); ++index) {
      const size_t bytes = (static_cast<unsigned char>(text[at]) & 0xE0) == 0xC0 ? 2 : 1;
      const float width = 6.0f * static_cast<float>(bytes);
      if (by_centre ? pen + width / 2.0f >= pointer : pen + width >= pointer) break;
      pen += width;
      at += bytes;
    }
    return index;
  };
  const float e_at = left + 6.0f * static_cast<float>(MeasuredText::kStride - 1);  // where the two-byte character starts
  for (float pointer : {e_at - 7.0f, e_at - 2.0f, e_at + 1.0f, e_at + 5.0f, e_at + 7.0f, e_at + 13.0f, 299.0f}) {
    Send(box, kMouseDown, static_cast<int32_t>(pointer), 55);
    EXPECT_EQ(box->Caret(), walked(static_cast<float>(static_cast<int32_t>(pointer)), true)) << pointer - e_at;
    MouseEvent drag;
    drag.type = kMouseMove, drag.button = kMouseLeft, drag.x = static_cast<int32_t>(pointer) + 9, drag.y = 55;
    box->OnMouse(&drag);
    EXPECT_EQ(box->SelectionEnd(), walked(static_cast<float>(drag.x), false)) << pointer - e_at;
    Send(box, kMouseUp, drag.x, 55);
  }
}
