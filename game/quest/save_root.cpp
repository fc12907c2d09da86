/*
 * Finds the user's documents folder and builds the save folder beneath it. DocumentsFolder reads
 * $HOME and the user-dirs file from $XDG_CONFIG_HOME (or ~/.config), then passes the file's text
 * to DocumentsFolderIn, which runs each line through DocumentsEntry. MakeSaveRoot checks the title
 * with IsTitle before touching the disk, then creates "My Games" and the title's folder and
 * discards any creation error.
 */
#include "game/quest/save_root.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

#include "core/base/log.h"

namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  // An unset variable reads as empty, the same as one set to nothing.
  return value ? value : "";
}

// The value of one "XDG_DOCUMENTS_DIR=..." line, with $HOME put in; empty when the line
// holds another key or a value the format does not allow.
std::string DocumentsEntry(std::string_view line, const std::string& home) {
  constexpr std::string_view kKey = "XDG_DOCUMENTS_DIR=";
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.substr(0, kKey.size()) != kKey) return "";
  line.remove_prefix(kKey.size());
  if (line.size() < 2 || line.front() != '"') return "";
  const size_t close = line.find('"', 1);
  if (close == std::string_view::npos) return "";
  const std::string_view value = line.substr(1, close - 1);
  constexpr std::string_view kHome = "$HOME";
  // With home "/home/a", "$HOME/Docs" gives "/home/a/Docs"; "$HOMEX" fails the '/' test and is
  // then refused below because it is not absolute.
  if (value.substr(0, kHome.size()) == kHome && (value.size() == kHome.size() || value[kHome.size()] == '/')) {
    return home + std::string(value.substr(kHome.size()));
  }
  return !value.empty() && value.front() == '/' ? std::string(value) : "";
}

// An empty title keeps the game's files in "My Games" itself.
bool IsTitle(std::string_view name) {
  return name != "." && name != ".." && name.find_first_of("/\\") == std::string_view::npos;
}

// Makes the folder unless it is there; errors are left for the file that will not open.
void MakeFolder(const std::filesystem::path& folder, bool with_parents) {
  std::error_code error;
  if (with_parents) {
    std::filesystem::create_directories(folder, error);
  } else {
    std::filesystem::create_directory(folder, error);
  }
}

}  // namespace

std::string DocumentsFolder() {
  const std::string home = Environment("HOME");
  if (home.empty()) return "";
  std::string config = Environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored.
  if (config.empty() || config.front() != '/') config = home + "/.config";
  std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
  // A missing file leaves the stream failed and the text empty, so the $HOME/Documents default
  // applies.
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return DocumentsFolderIn(text, home);
}

std::string DocumentsFolderIn(std::string_view user_dirs, const std::string& home) {
  std::string documents;
  while (!user_dirs.empty()) {
    const size_t end = user_dirs.find('\n');
    const std::string_view line = user_dirs.substr(0, end);
    // On a last line without a newline, end is npos, so the whole rest is taken and consumed.
    user_dirs.remove_prefix(end == std::string_view::npos ? user_dirs.size() : end + 1);
    // A later valid line overwrites an earlier one, so the last entry wins.
    if (std::string entry = DocumentsEntry(line, home); !entry.empty()) documents = entry;
  }
  return documents.empty() ? home + "/Documents" : documents;
}

bool MakeSaveRoot(const char* game_title, std::string& out, bool report) {
  const std::string_view title = game_title ? game_title : "";
  if (!IsTitle(title)) {
    if (report) {
      LogError("Save folder refused: the game title <%.*s> is not a folder name", static_cast<int>(title.size()),
               title.data());
    }
    return false;
  }
  const std::string documents = DocumentsFolder();
  if (documents.empty()) {
    if (report) LogError("Save folder refused: there is no home folder ($HOME)");
    return false;
  }
  const std::filesystem::path games = std::filesystem::path(documents) / "My Games";
  // create_directories also makes the documents folder when it is missing.
  MakeFolder(games, true);
  const std::filesystem::path folder = title.empty() ? games : games / std::string(title);
  // One level is enough here: games was just made and the title holds no separator.
  if (!title.empty()) MakeFolder(folder, false);
  // out is set only on success.
  out = folder.string();
  return true;
}
