#include "app/media_paths.h"

#include <string>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/interfaces/file_interface.h"
#include "platform/files/program_path.h"

namespace {

std::string EngineForm(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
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
