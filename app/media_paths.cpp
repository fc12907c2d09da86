#include "app/media_paths.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/interfaces/file_interface.h"
#include "platform/files/files.h"
#include "platform/files/program_path.h"

namespace {

std::string EngineForm(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

// The folder as the system names it, with its links and ".." resolved, for comparing folders.
std::filesystem::path CanonicalFolder(const char* engine_path) {
  std::error_code error;
  std::string native = *engine_path ? platform::ResolvePath(engine_path) : std::string(".");
  if (native.empty()) native = platform::NativePath(engine_path);
  auto folder = std::filesystem::weakly_canonical(native.empty() ? "." : native, error);
  return error ? std::filesystem::path(native) : folder;
}

bool Inside(const std::filesystem::path& folder, const std::filesystem::path& root) {
  auto f = folder.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++f) {
    if (r->empty()) continue;  // a trailing separator
    if (f == folder.end() || *f != *r) return false;
  }
  return true;
}

void AddIfFolder(const std::string& folder) {
  if (!g_file_interface || !FilePath(folder.c_str()).IsDirectory()) return;
  g_file_interface->AddSearchPath(folder.c_str());
}

}  // namespace

const char* ProgramFolderText() {
  static const std::string folder = [] {
    std::string text = EngineForm(platform::ProgramFolder().string());
    if (text.empty() || text.back() != '\\') text += '\\';
    return text;
  }();
  return folder.c_str();
}

void AddParentMediaPath() {
  const auto folder = platform::ProgramFolder();
  if (folder.empty()) return;
  AddIfFolder(EngineForm((folder.parent_path() / "media").string()));
}

void AddProgramMediaPath() {
  if (platform::ProgramFolder().empty()) return;  // "\media" would be the system's own folder
  AddIfFolder(std::string(ProgramFolderText()) + "media");
}

void AddScriptMediaPath(const char* script_path) {
  if (!script_path || !g_file_interface) return;
  const FilePath script(script_path);
  const std::string folders = script.DriveAndDirectory();
  std::string lower = folders;
  for (char& c : lower) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  // A relative path may start with the folder itself ("media\tests\"): the '\' put before it
  // lets its first component match as well.
  const size_t at = ("\\" + lower + "\\").find("\\media\\");
  if (at == std::string::npos) return;
  g_file_interface->AddSearchPath((folders.substr(0, at + 5) + "\\").c_str());
}

void AddMediaOption(const char* path) {
  if (!path || !*path || !g_file_interface) return;
  // The file server takes a path that is not a folder as a file's and indexes its folder: a
  // mistyped folder name would index its parent (a home folder, say) without a word.
  if (!FilePath(path).Exists()) {
    LogWarning("Media folder <%s> does not exist; it is not searched.", path);
    return;
  }
  g_file_interface->AddSearchPath(path);
}

void WarnUnsearchedScriptFolder(const char* script_path) {
  if (!script_path || !*script_path || !g_file_interface) return;
  const FilePath script(script_path);
  const std::filesystem::path folder = CanonicalFolder(script.DriveAndDirectory());
  for (int32_t i = 0; i < g_file_interface->NumSearchPaths(); ++i) {
    if (Inside(folder, CanonicalFolder(g_file_interface->GetSearchPath(i)))) return;
  }
  LogWarning("The folder of <%s> is in no media search path and is not searched: the files beside it (its "
             "window file, pages and scripts) are not found. Keep them in a folder named \"media\" or add "
             "the folder with --media=<folder>.",
             script_path);
}
