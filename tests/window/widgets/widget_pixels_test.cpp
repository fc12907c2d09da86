// A few composed screens drawn for real (the draw server on an offscreen device, the bundled
// skins and fonts) and read back whole: a label, a button in each state and a slider. Each
// is compared with a reference image in tests/window/widgets/reference/: every channel of
// every pixel within kTolerance of it. Run with ENGINE_UPDATE_REFERENCES=1 to write the
// references anew from what is drawn (look at them before committing them).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/images/image_file.h"
#include "render/draw/draw_server.h"
#include "render/widget_draw_fixture.h"
#include "window/widgets/buttons.h"
#include "window/widgets/text.h"
#include "window/widgets/values.h"
#include "window/window_module.h"

namespace {

constexpr int kTolerance = 8;  // per channel, out of 255

// An uncompressed 32-bit TGA of RGBA rows, top row first.
bool WriteTga(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
  uint8_t header[18] = {};
  header[2] = 2;  // true colour
  header[12] = static_cast<uint8_t>(width), header[13] = static_cast<uint8_t>(width >> 8);
  header[14] = static_cast<uint8_t>(height), header[15] = static_cast<uint8_t>(height >> 8);
  header[16] = 32;
  header[17] = 0x28;  // 8 alpha bits, rows from the top
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof(header));
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const char bgra[4] = {static_cast<char>(rgba[i + 2]), static_cast<char>(rgba[i + 1]), static_cast<char>(rgba[i]),
                          static_cast<char>(rgba[i + 3])};
    out.write(bgra, 4);
  }
  return static_cast<bool>(out);
}

class WidgetPixels : public WidgetDrawTest {
 protected:
  // Draws every child of the root on black and compares the screen with the reference.
  void ExpectScreen(const std::string& name) {
    server_->Clear(0xff000000);
    for (int32_t i = 0; i < root_->NumChildren(); ++i) root_->GetChild(i)->PreRender();
    draw_->Flush();
    std::vector<uint8_t> rgba(kWidth * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        const uint32_t argb = ReadPixel(x, y);
        uint8_t* p = &rgba[static_cast<size_t>((y * kWidth + x) * 4)];
        p[0] = static_cast<uint8_t>(argb >> 16), p[1] = static_cast<uint8_t>(argb >> 8);
        p[2] = static_cast<uint8_t>(argb), p[3] = 255;
      }
    }
    const std::string path = std::string(ENGINE_TEST_DIR) + "/window/widgets/reference/" + name + ".tga";
    if (const char* update = std::getenv("ENGINE_UPDATE_REFERENCES"); update && *update == '1') {
      ASSERT_TRUE(WriteTga(path, rgba, kWidth, kHeight)) << path;
      GTEST_SKIP() << "wrote " << path;
    }
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    platform::ImageData reference;
    ASSERT_TRUE(platform::DecodeImage(bytes.data(), bytes.size(), &reference)) << "no reference image " << path;
    ASSERT_EQ(reference.info.width, static_cast<uint32_t>(kWidth));
    ASSERT_EQ(reference.info.height, static_cast<uint32_t>(kHeight));
    ASSERT_EQ(reference.surfaces.at(0).size(), rgba.size());
    int differing = 0;
    for (size_t i = 0; i < rgba.size() / 4; ++i) {
      uint32_t want;  // ARGB
      std::memcpy(&want, &reference.surfaces[0][i * 4], 4);
      const int got[3] = {rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]};
      const int expected[3] = {int((want >> 16) & 255), int((want >> 8) & 255), int(want & 255)};
      for (int c = 0; c < 3; ++c) {
        if (std::abs(got[c] - expected[c]) > kTolerance && differing++ < 5) {
          ADD_FAILURE() << name << ": pixel " << i % kWidth << "," << i / kWidth << " channel " << "RGB"[c] << " is "
                        << got[c] << ", the reference " << expected[c];
        }
      }
    }
    EXPECT_EQ(differing, 0) << name << ": channels beyond the tolerance";
  }
};

}  // namespace

TEST_F(WidgetPixels, ALabelWithAShadow) {
  JLabel* label = Add<JLabel>({0, 4, kWidth, 20});
  label->SetText("Hello");
  label->SetMemberText("TextXAlign", "Center");
  label->SetMemberText("ShadowColor", "0xff0000ff");
  label->SetMemberText("FgColor", "0xffffff00");
  JLabel* wrapped = Add<JLabel>({0, 22, 40, 26});
  wrapped->SetText("a b c d e f");
  wrapped->SetMemberText("WrapText", "true");
  wrapped->SetFont("font_system");
  wrapped->SetMemberText("FontHeight", "-1");
  ExpectScreen("label");
}

TEST_F(WidgetPixels, AButtonInEachState) {
  const Rect places[] = {{1, 1, 30, 20}, {33, 1, 30, 20}, {1, 25, 30, 20}, {33, 25, 30, 20}};
  JButton* buttons[4];
  for (int i = 0; i < 4; ++i) {
    buttons[i] = Add<JButton>(places[i]);
    buttons[i]->SetSkinPack("button");
    buttons[i]->SetMemberText("PressedFrame", "1");
    buttons[i]->SetMemberText("HoverFrame", "2");
    buttons[i]->SetMemberText("DisabledFrame", "3");
    buttons[i]->SetMemberText("FgColor", "0xff000000");
    buttons[i]->SetText("ok");
  }
  buttons[1]->Press();
  buttons[2]->SetHovered(true);
  buttons[3]->SetEnabled(false);
  ExpectScreen("buttons");
}

TEST_F(WidgetPixels, ASliderAtItsMiddle) {
  JSlider* slider = Add<JSlider>({2, 14, 60, 20});
  slider->SetSkinPack("button");
  slider->SetSkinFrame(11);
  slider->SetMemberText("BgColor", "0xffffffff");
  slider->SetMemberText("ThumbMid", "10");
  slider->SetPosition(0.5f);
  ExpectScreen("slider");
}

// A label whose text is far longer than any screen (20 MB, as an object file may hold) shows
// what the same label shows of the text's start, and each frame queues only the glyphs on the
// screen, wrapped or not, aligned left or right: a long text costs what is seen of it.
TEST_F(WidgetPixels, ALabelOfAVeryLongTextDrawsOnlyWhatIsSeen) {
  const std::string start = "The quick brown fox jumps over the lazy dog; ";
  std::string huge;
  while (huge.size() < (20u << 20)) huge += start;
  struct Case {
    const char* what;
    bool wrap;
    const char* x_align;
  };
  for (const Case& c : {Case{"one line", false, "None"}, Case{"wrapped", true, "None"},
                        Case{"wrapped, right", true, "Right"}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint32_t> screens[2];
    int32_t sprites[2] = {};
    for (int pass = 0; pass < 2; ++pass) {
      root_->RemoveAllChildren();
      JLabel* label = Add<JLabel>({0, 0, kWidth, kHeight});
      label->SetText(pass == 0 ? (start + start + start + start + start).c_str() : huge.c_str());
      label->SetMemberText("WrapText", c.wrap ? "true" : "false");
      label->SetMemberText("TextXAlign", c.x_align);
      label->SetMemberText("ShadowColor", "0xff0000ff");
      server_->Clear(0xff000000);
      draw_->OnFrame();
      label->PreRender();
      sprites[pass] = draw_->GetStat(kStatSpritesThisFrame);
      draw_->Flush();
      for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) screens[pass].push_back(ReadPixel(x, y));
      }
    }
    EXPECT_EQ(screens[1], screens[0]) << "the screen of the text's start";
    EXPECT_GT(sprites[1], 0);
    EXPECT_LE(sprites[1], sprites[0]) << "glyphs queued for the screen only";
  }
}

// Every widget's long text shows on screen what the same text shows drawn whole, while a frame
// measures only what it shows: a button centres a text far wider than itself, an edit box
// scrolled to the end of its text shows all of it chosen after a double click, a check box
// labels itself with it; a wrapped label given a new text, or moved, after a frame shows what
// a new label shows.
TEST_F(WidgetPixels, LongTextsShowWhatTheyShowDrawnWhole) {
  const std::string start = "The quick brown fox jumps over the lazy dog; ";
  std::string long_text;
  while (long_text.size() < (2u << 20)) long_text += start;
  const std::string tail = long_text.substr(long_text.size() - 10 * start.size());
  auto screen = [&](const std::function<void()>& draw) {
    server_->Clear(0xff000000);
    draw_->OnFrame();
    draw();
    draw_->Flush();
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) pixels.push_back(ReadPixel(x, y));
    }
    return pixels;
  };
  auto frames = [&](JWidget* widget, int count) {
    std::vector<uint32_t> last;
    for (int i = 0; i < count; ++i) last = screen([&] { widget->PreRender(); });
    return last;
  };
  const Rect box{4, 12, kWidth - 8, 20};
  // An edit box of the text, all of it chosen by a double click (its caret hidden: it blinks).
  auto chosen = [&](const std::string& text) {
    auto* edit = Add<JEditBox>(box);
    edit->SetMemberText("CaretColor", "0");
    edit->SetText(text.c_str());
    edit->SetFocus(true);
    MouseEvent click;
    click.type = kMouseDoubleClick, click.button = kMouseLeft, click.x = 10, click.y = 20;
    edit->OnMouse(&click);
    EXPECT_EQ(edit->SelectionEnd(), static_cast<int32_t>(text.size()));
    return frames(edit, 3);
  };
  struct Case {
    const char* what;
    std::function<std::vector<uint32_t>()> shown, expected;
  };
  const Case cases[] = {
      {"a button centres it",
       [&] {
         auto* button = Add<JButton>(box);
         button->SetMemberText("Font", "font_system");
         button->SetMemberText("FontHeight", "-1");  // the font's own: whole pixels a character, which add up exactly
         button->SetText(long_text.c_str());
         return frames(button, 2);
       },
       [&] {
         auto* label = Add<JButton>(box);  // for its font and height
         label->SetMemberText("Font", "font_system");
         label->SetMemberText("FontHeight", "-1");
         const float height = static_cast<float>(label->GetFontHeight());
         const float width = static_cast<float>(draw_->GetTextWidth(label->GetFontId(), long_text.c_str(), height, -1, 0));
         const Rect at = AlignRect({box.Left, box.Top, width, height}, box, kXAlignCenter, kYAlignCenter);
         return screen([&] {
           label->PreRender();  // its skin, without a text
           draw_->SetLinearFilter(label->FiltersFont());
           draw_->DrawText(static_cast<int32_t>(at.Left), static_cast<int32_t>(at.Top), label->GetFontId(),
                           long_text.c_str(), label->FgColor(), height, -1, 0);
         });
       }},
      {"an edit box shows its end, all of it chosen", [&] { return chosen(long_text); }, [&] { return chosen(tail); }},
      {"a check box labels itself",
       [&] {
         auto* check = Add<JCheckBox>(box);
         check->SetText(long_text.c_str());
         return frames(check, 1);
       },
       [&] {
         auto* check = Add<JCheckBox>(box);
         check->SetText(start.substr(0, 40).c_str());
         return frames(check, 1);
       }},
      {"a wrapped label given a new text",
       [&] {
         auto* label = Add<JLabel>({0, 0, kWidth, kHeight});
         label->SetMemberText("WrapText", "true");
         label->SetText(long_text.c_str());
         frames(label, 1);
         label->SetText(tail.c_str());
         return frames(label, 1);
       },
       [&] {
         auto* label = Add<JLabel>({0, 0, kWidth, kHeight});
         label->SetMemberText("WrapText", "true");
         label->SetText(tail.c_str());
         return frames(label, 1);
       }},
      {"a wrapped label moved",
       [&] {
         auto* label = Add<JLabel>({0, 0, kWidth - 8, kHeight});
         label->SetMemberText("WrapText", "true");
         label->SetMemberText("TextXAlign", "Center");
         label->SetText(long_text.c_str());
         frames(label, 1);
         label->SetExtents({8, 6, kWidth - 8, kHeight});
         return frames(label, 1);
       },
       [&] {
         auto* label = Add<JLabel>({8, 6, kWidth - 8, kHeight});
         label->SetMemberText("WrapText", "true");
         label->SetMemberText("TextXAlign", "Center");
         label->SetText(long_text.c_str());
         return frames(label, 1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    root_->RemoveAllChildren();
    const std::vector<uint32_t> shown = c.shown();
    root_->RemoveAllChildren();
    const std::vector<uint32_t> expected = c.expected();
    EXPECT_EQ(shown, expected);
    EXPECT_NE(std::count(shown.begin(), shown.end(), 0xff000000u), static_cast<std::ptrdiff_t>(shown.size()))
        << "something shows";
  }
}
