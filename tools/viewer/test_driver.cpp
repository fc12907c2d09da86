/*
 * Lists the test files and keeps the active-test text in a settings file across runs. Init calls
 * ScanTests, then LoadSettings. LoadSettings is the only place that sets settings_path_, the one
 * piece of state linking it to SaveSettings. SaveSettings writes the text as a 32-bit length
 * followed by the bytes, through ReplaceFileContents.
 */
#include "tools/viewer/test_driver.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/files/file_replace.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types_text.h"
#include "tools/viewer/model_viewer.h"

TestDriver::TestDriver() { SetName("testdriver"); }

void TestDriver::Describe(ClassInfo& info) {
  info.SetBaseClassName("dialog");
  // These bindings let an object file read the lists and call Exit, SaveSettings and LoadSettings
  // by name.
  BindStringList(info, "TestNames", &TestDriver::test_names_);
  BindString(info, "ActiveTests", &TestDriver::active_tests_);
  BindMethod(info, "Exit", &TestDriver::Exit);
  BindMethod(info, "SaveSettings", &TestDriver::SaveSettings);
  BindMethod(info, "LoadSettings", &TestDriver::LoadSettings);
}

void TestDriver::Exit() { ExitApplication(); }

void TestDriver::Init() {
  ScanTests();
  LoadSettings();
}

void TestDriver::PreRender() { Emit("Render"); }

void TestDriver::PostRender() {
  Emit("PostRender");
  // The shadow pass runs after the PostRender listeners, and only when a model interface exists.
  if (g_model_interface) g_model_interface->RenderShadows();
}

void TestDriver::ScanTests() {
  InlineString marker;
  // Search paths are counted before FindFile is asked, so with none no lookup runs and the list
  // stays as it was.
  if (!g_file_interface || g_file_interface->NumSearchPaths() == 0 ||
      !g_file_interface->FindFile("tests_dir_root", "", &marker)) {
    return;
  }
  std::vector<FilePath> files;
  ListFiles(marker.c_str(), files, "tjml");
  // Names are appended and never cleared here, so a second ScanTests lists every test again.
  for (const FilePath& file : files) test_names_.emplace_back(file.Name());
}

bool ReadTestSettings(InStream& in, InlineString& text) {
  // The engine string's binary form, checked against the stream's size before it is read.
  InlineString read;
  if (in.Remaining() < 0 || !ReadInlineString(in, read)) return false;
  text = std::move(read);
  return true;
}

std::string UserTestSettingsPath() {
  std::string folder;
  // Only an absolute value counts: an empty or relative XDG_STATE_HOME falls through to HOME, so
  // HOME=/h gives /h/.local/state/engine/testdriver.ini.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    folder = state;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    folder = std::string(home) + "/.local/state";
  } else {
    return {};
  }
  return folder + "/engine/testdriver.ini";
}

namespace {

// Reads the settings at the path into the text; an empty file holds nothing yet.
void ReadSettingsFile(const char* path, InlineString& text) {
  FileInStream in;
  if (!in.Open(path) || in.Remaining() == 0) return;
  if (!ReadTestSettings(in, text)) {
    LogError("Test settings <%s> are damaged: their length does not fit the file; not read", path);
  }
}

}  // namespace

void TestDriver::LoadSettings() {
  // The user's copy first; else the bundled one, whose text the user's copy then takes over.
  const std::string own = UserTestSettingsPath();
  std::error_code error;
  if (!own.empty() && std::filesystem::is_regular_file(own, error)) {
    settings_path_ = own.c_str();
    // This returns even when the user's file is damaged, so the bundled copy is not tried then.
    ReadSettingsFile(own.c_str(), active_tests_);
    return;
  }
  InlineString bundled;
  if (!g_file_interface || !g_file_interface->FindFile("testdriver", "ini", &bundled)) return;
  settings_path_ = own.c_str();  // empty without a home folder: nothing will be written
  ReadSettingsFile(bundled.c_str(), active_tests_);
}

void TestDriver::SaveSettings() {
  if (settings_path_.Empty()) return;
  MemOutStream out;
  // The length goes first as a u32, then exactly that many bytes; Flush runs before Block and Used
  // are read.
  out.WriteU32(static_cast<uint32_t>(active_tests_.Length()));
  out.Write(active_tests_.c_str(), active_tests_.Length());
  out.Flush();
  std::error_code error;
  // Missing parent folders are made first. This call's error is not acted on; only the replace's
  // result is reported.
  std::filesystem::create_directories(std::filesystem::path(settings_path_.c_str()).parent_path(), error);
  if (!ReplaceFileContents(settings_path_.c_str(), out.Block(), static_cast<size_t>(out.Used()))) {
    LogWarning("Could not save the test settings <%s>", settings_path_.c_str());
  }
}
