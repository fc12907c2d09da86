// The colour and file dialogs over a scripted dialog host: the colour forms, the filter list,
// the current folder set back, the answers, and a dialog that cannot be shown.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/current_folder.h"
#include "support/log_capture.h"
#include "support/scripted_dialogs.h"
#include "support/temp_folder.h"
#include "tools/dialogs/common_dialogs.h"

using platform::DialogAnswer;

// Each ARGB input loses its alpha, gets 0xFF as the top byte and has its red and blue bytes
// swapped: 0x80112233 becomes 0xFF332211, and converting that again gives 0xFF112233, so the swap
// undoes itself while the top byte stays 0xFF.
TEST(CommonDialogs, ArgbToColorRefSwapsRedAndBlueAndSetsTheTopByte) {
  const struct {
    uint32_t in, out;
  } cases[] = {{0x80112233, 0xFF332211}, {0xFF332211, 0xFF112233}, {0x00000000, 0xFF000000}, {0x00FF0000, 0xFF0000FF}};
  for (const auto& c : cases) EXPECT_EQ(ArgbToColorRef(c.in), c.out) << std::hex << c.in;
}

TEST(CommonDialogs, FiltersAreNulSeparatedPairsEndedByOneMoreNul) {
  FileDialog dialog;
  // With no filters the list is empty, with no terminating NULs at all.
  EXPECT_EQ(dialog.FilterList(), "");
  dialog.AddFilter("Script Files", "*.tjml");
  // The 21 bytes are 12 for the description, one NUL, 6 for the pattern, one NUL and the closing
  // NUL.
  EXPECT_EQ(dialog.FilterList(), std::string("Script Files\0*.tjml\0\0", 21));
  const std::string long_description(1000, 'd');  // far beyond any fixed buffer
  dialog.AddFilter(long_description.c_str(), "*.txml;*.tbin");
  EXPECT_EQ(dialog.FilterList(),
            std::string("Script Files\0*.tjml\0", 20) + long_description + std::string("\0*.txml;*.tbin\0\0", 16));
  // The dialog is handed the pairs.
  ScriptedDialogs dialogs;
  // Open goes to the scripted host declared just above, which records the request with its filters
  // split back into description and pattern pairs.
  dialog.Open();
  ASSERT_EQ(dialogs.files.size(), 1u);
  ASSERT_EQ(dialogs.files[0].filters.size(), 2u);
  EXPECT_EQ(dialogs.files[0].filters[0].description, "Script Files");
  EXPECT_EQ(dialogs.files[0].filters[0].patterns, "*.tjml");
  EXPECT_EQ(dialogs.files[0].filters[1].description, long_description);
  EXPECT_EQ(dialogs.files[0].filters[1].patterns, "*.txml;*.tbin");
}

TEST(CommonDialogs, ColorDialogStartsAtTheColourAndAnswersInColorRefForm) {
  ScriptedDialogs dialogs;
  ColorDialog dialog(0x80112233);
  // Before any Run, Result already holds the starting colour in ColorRef form.
  EXPECT_EQ(dialog.Result(), 0xFF332211u);
  dialogs.answer = DialogAnswer::kAccepted;
  dialogs.color_answer = 0x804020;
  EXPECT_TRUE(dialog.Run());
  ASSERT_EQ(dialogs.colors.size(), 1u);
  // The dialog is offered the starting colour as plain 0xRRGGBB, without alpha.
  EXPECT_EQ(dialogs.colors[0].rgb, 0x112233u);
  // The answer 0x804020 comes back byte-swapped with 0xFF on top, so converting Result once more
  // restores the host's order.
  EXPECT_EQ(dialog.Result(), 0xFF204080u);
  EXPECT_EQ(ArgbToColorRef(dialog.Result()), 0xFF804020u);
  dialogs.answer = DialogAnswer::kCancelled;
  EXPECT_FALSE(dialog.Run());
  EXPECT_EQ(ColorDialog::CustomColors()[1], 0x002AA5u);
}

TEST(CommonDialogs, EitherFileDialogLeavesTheCurrentFolderAsItWas) {
  TempFolder work, elsewhere;
  CurrentFolder in(work.Path());
  // The folder is read back from the process rather than taken from work.Path(), so every
  // comparison below uses the form that current_path reports.
  const std::string folder = std::filesystem::current_path().string();
  ScriptedDialogs dialogs;
  dialogs.during = [&] { std::filesystem::current_path(elsewhere.Path()); };  // the dialog wanders off
  // The host moves the current folder while each of the four dialogs is shown, and each one must
  // still end in the starting folder.
  for (const DialogAnswer answer : {DialogAnswer::kCancelled, DialogAnswer::kAccepted}) {
    for (const bool save : {false, true}) {
      SCOPED_TRACE(std::string(save ? "save" : "open") + (answer == DialogAnswer::kAccepted ? " accepted" : ""));
      FileDialog dialog;
      dialog.SetDefaultExtension("tjml");
      dialogs.answer = answer;
      dialogs.path_answer = folder + "/scene";
      EXPECT_EQ(save ? dialog.Save() : dialog.Open(), answer == DialogAnswer::kAccepted);
      EXPECT_EQ(std::filesystem::current_path().string(), folder);
      EXPECT_EQ(dialogs.files.back().folder, folder) << "the initial folder";
      EXPECT_EQ(dialogs.files.back().save, save);
      // Cancelled: no name. Chosen: the path, with the default extension when saved without one.
      const std::string name = answer != DialogAnswer::kAccepted ? "" : folder + (save ? "/scene.tjml" : "/scene");
      EXPECT_EQ(dialog.FileName(), name);
    }
  }
  FileDialog dialog;
  dialog.SetDefaultExtension("tjml");
  dialogs.answer = DialogAnswer::kAccepted;
  // Only the last path component is searched for an extension, so the dot in the folder "/a.b"
  // does not count as one.
  dialogs.path_answer = "/a.b/scene.txml";
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(dialog.FileName(), "/a.b/scene.txml") << "an extension of its own is kept";
  dialogs.path_answer = "/a.b/scene";
  ASSERT_TRUE(dialog.Save());
  EXPECT_EQ(dialog.FileName(), "/a.b/scene.tjml") << "a dot in a folder is no extension";
}

TEST(CommonDialogs, ADialogThatCannotBeShownIsCancelledWithOneLogLine) {
  // The host is given a program name that cannot be found, so every dialog fails to show.
  platform::ProgramDialogHost missing("no-such-dialog-program");
  platform::SetDialogHost(&missing);
  LogCapture log;
  ColorDialog colour(0xff123456);
  EXPECT_FALSE(colour.Run());
  // A colour dialog that fails keeps its starting colour as its result.
  EXPECT_EQ(colour.Result(), ArgbToColorRef(0xff123456));
  FileDialog file;
  EXPECT_FALSE(file.Save());
  // The host is reset before the assertions, so that an assertion which stops the test early still
  // leaves no missing host for later tests.
  platform::SetDialogHost(nullptr);
  ASSERT_EQ(log.Messages().size(), 2u);
  EXPECT_NE(log.Messages()[0].find("The colour dialog could not be shown (no-such-dialog-program is not installed)"),
            std::string::npos)
      << log.Messages()[0];
  EXPECT_NE(log.Messages()[1].find("The save dialog could not be shown"), std::string::npos);
}

TEST(CommonDialogs, DialogProgramColoursAreRead) {
  const struct {
    const char* text;
    bool ok;
    uint32_t rgb;
  } cases[] = {{"rgb(128,64,32)\n", true, 0x804020},   {"rgba(1,2,3,0.5)\n", true, 0x010203},
               {"#a0B0c0", true, 0xa0b0c0},            {"rgb(256,0,0)", false, 0},
               {"rgb(1,2)", false, 0},                 {"rgb(1,2,3) trailing", false, 0},
               {"#12345", false, 0},                   {"#12345g", false, 0},
               {"", false, 0},                         {"rgb(-1,2,3)", false, 0}};
  for (const auto& c : cases) {
    uint32_t rgb = 0;
    EXPECT_EQ(platform::ParseDialogColor(c.text, rgb), c.ok) << c.text;
    // After a failed parse, rgb is not checked, so its value is no part of what is expected.
    if (c.ok) {
      EXPECT_EQ(rgb, c.rgb) << c.text;
    }
  }
}
