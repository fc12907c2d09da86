#pragma once
// TestDriver: a dialog page that an object file puts in place of a game to offer the test
// object files of the media and remember which of them are active. At initialisation it lists
// the "*.tjml" files of the test folder (the folder holding the media entry "tests_dir_root")
// into TestNames, and reads ActiveTests from the settings file "testdriver.ini": the user's
// own copy (UserTestSettingsPath) when there is one, else the bundled one found through the
// media search paths. SaveSettings writes the user's copy, making its folders, and never the
// bundled file, so running a test leaves the media as they are. Without either file (or
// without a home folder) nothing is written. What the names and the text mean
// is up to the object files that bind to them. Its visits are those of the model viewer:
// "Render" before its children, "PostRender" and the shadow pass after them.
//
// The settings file: a u32 little-endian length n, then n bytes of text. A file too short
// for its length is refused with one error line and leaves ActiveTests as it was.
#include <cstdint>
#include <string>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "window/dialogs/dialog.h"

class InStream;

class TestDriver : public JDialog {
  ENGINE_CLASS(TestDriver)

  TestDriver();  // named "testdriver"

  void Describe(ClassInfo& info) override;
  void Init() override;  // ScanTests, then LoadSettings
  void PreRender() override;
  void PostRender() override;

  // Appends the test folder's "*.tjml" files (no subfolders, no names starting with '.'),
  // without folder and extension, in listing order. Nothing without search paths or without
  // the entry "tests_dir_root".
  void ScanTests();
  void LoadSettings();  // finds the settings file, keeps its path and reads ActiveTests from it
  void SaveSettings();  // writes ActiveTests to the file found; nothing before one was found

  const StringList& TestNames() const { return test_names_; }
  const char* GetActiveTests() const { return active_tests_.c_str(); }
  void SetActiveTests(const char* text) { active_tests_ = text; }
  // Where SaveSettings writes (the user's copy); empty until a settings file was found.
  const char* SettingsPath() const { return settings_path_.c_str(); }

 private:
  [[noreturn]] void Exit();  // ExitApplication
  InlineString active_tests_;
  InlineString settings_path_;
  StringList test_names_;
};

// Where the user's copy of the settings lives: $XDG_STATE_HOME (an absolute path), else
// $HOME/.local/state, then "engine/testdriver.ini"; empty without either.
std::string UserTestSettingsPath();

// Reads the settings text from the stream's start; false (text unchanged) when the stream's
// size is unknown or it holds fewer bytes than its length field says.
bool ReadTestSettings(InStream& in, InlineString& text);
