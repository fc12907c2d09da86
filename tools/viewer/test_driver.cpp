#include "tools/viewer/test_driver.h"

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
  if (g_model_interface) g_model_interface->RenderShadows();
}

void TestDriver::ScanTests() {
  InlineString marker;
  if (!g_file_interface || g_file_interface->NumSearchPaths() == 0 ||
      !g_file_interface->FindFile("tests_dir_root", "", &marker)) {
    return;
  }
  std::vector<FilePath> files;
  ListFiles(marker.c_str(), files, "tjml");
  for (const FilePath& file : files) test_names_.emplace_back(file.Name());
}

bool ReadTestSettings(InStream& in, InlineString& text) {
  // The engine string's binary form, checked against the stream's size before it is read.
  InlineString read;
  if (in.Remaining() < 0 || !ReadInlineString(in, read)) return false;
  text = std::move(read);
  return true;
}

void TestDriver::LoadSettings() {
  InlineString path;
  if (!g_file_interface || !g_file_interface->FindFile("testdriver", "ini", &path)) return;
  settings_path_ = path;
  FileInStream in;
  if (!g_file_interface->OpenFile(path.c_str(), "", in)) return;  // an empty file: nothing kept yet
  if (!ReadTestSettings(in, active_tests_)) {
    LogError("Test settings <%s> are damaged: their length does not fit the file; not read", path.c_str());
  }
}

void TestDriver::SaveSettings() {
  if (settings_path_.Empty()) return;
  MemOutStream out;
  out.WriteU32(static_cast<uint32_t>(active_tests_.Length()));
  out.Write(active_tests_.c_str(), active_tests_.Length());
  out.Flush();
  if (!ReplaceFileContents(settings_path_.c_str(), out.Block(), static_cast<size_t>(out.Used()))) {
    LogWarning("Could not save the test settings <%s>", settings_path_.c_str());
  }
}
