#include "core/files/file_path.h"

#include <algorithm>

#include "platform/files/files.h"

namespace {

bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

struct SplitPath {
  std::string drive, directory, name, extension;
};

// The runtime's path splitting: a drive letter and ':', the directory up to and including
// the last separator, the name up to the last '.', the extension after it (without '.').
// A last component of "." or ".." is a name, so folding can still see it.
SplitPath Split(const std::string& text) {
  SplitPath parts;
  size_t start = 0;
  if (text.size() >= 2 && IsLetter(text[0]) && text[1] == ':') {
    parts.drive = text.substr(0, 1);
    start = 2;
  }
  const size_t last_separator = text.find_last_of("\\/");
  size_t file_start = start;
  if (last_separator != std::string::npos && last_separator >= start) {
    parts.directory = text.substr(start, last_separator + 1 - start);
    file_start = last_separator + 1;
  }
  const std::string file = text.substr(file_start);
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || file == "." || file == "..") {  // "." and ".." are folders
    parts.name = file;
  } else {
    parts.name = file.substr(0, dot);
    parts.extension = file.substr(dot + 1);
  }
  return parts;
}

std::string Compose(const std::string& drive, const std::string& directory, const std::string& name,
                    const std::string& extension) {
  std::string full;
  if (!drive.empty()) full += drive + ":";
  full += directory;
  if (!directory.empty() && directory.back() != '\\') full += '\\';
  full += name;
  if (!extension.empty()) full += "." + extension;
  return full;
}

// Folds "\\", "\." and "\.." components of an engine path. A ".." never climbs above an
// absolute root (it is dropped there) and never turns a relative path into an absolute one.
std::string Fold(const std::string& path) {
  size_t root = (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') ? 2 : 0;
  const bool absolute = root < path.size() && path[root] == '\\';
  if (absolute) ++root;
  std::vector<std::string> parts;
  size_t start = root;
  while (start < path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    const bool leading = start == root && !absolute;  // not preceded by a separator: kept as is
    start = end + 1;
    if (part.empty() || (part == "." && !leading)) continue;
    if (part == ".." && !leading && !parts.empty() && parts.back() == ".") {
      parts.back() = "..";  // ".\.." is the parent, not the current folder
    } else if (part == ".." && !leading && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else if (!(part == ".." && absolute)) {
      parts.push_back(std::move(part));
    }
  }
  std::string out = path.substr(0, root);
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += '\\';
    out += parts[i];
  }
  if (!parts.empty() && path.back() == '\\') out += '\\';
  return out;
}

}  // namespace

bool FilePath::Set(const char* text) {
  if (!text) return false;
  SplitPath parts = Split(text);
  drive_ = std::move(parts.drive);
  directory_ = std::move(parts.directory);
  name_ = std::move(parts.name);
  extension_ = std::move(parts.extension);
  NormalizeSeparators();
  depth_ = static_cast<int32_t>(std::count(directory_.begin(), directory_.end(), '\\'));
  ComposeFileName();
  drive_directory_ = Compose(drive_, directory_, "", "");
  return true;
}

void FilePath::Clear() {
  full_.clear();
  drive_.clear();
  directory_.clear();
  drive_directory_.clear();
  name_.clear();
  name_ext_.clear();
  extension_.clear();
  depth_ = 0;
}

void FilePath::NormalizeSeparators() {
  std::replace(directory_.begin(), directory_.end(), '/', '\\');
  while (directory_.size() > 1 && directory_.back() == '\\') directory_.pop_back();
  Recompose();
}

void FilePath::Normalize() {
  NormalizeSeparators();
  const std::string folded = Fold(full_);
  Set(folded.c_str());
}

void FilePath::ComposeFileName() { name_ext_ = extension_.empty() ? name_ : name_ + "." + extension_; }

bool FilePath::SetName(const char* name) {
  name_ = name ? name : "";
  ComposeFileName();
  Recompose();
  return true;
}

bool FilePath::SetExtension(const char* extension) {
  extension_ = extension ? extension : "";
  ComposeFileName();
  Recompose();
  return true;
}

bool FilePath::SetFileName(const char* file_name) {
  SplitPath parts = Split(file_name ? file_name : "");
  name_ = std::move(parts.name);
  extension_ = std::move(parts.extension);
  ComposeFileName();
  Recompose();
  return true;
}

bool FilePath::ToParent() {
  if (directory_.empty()) return false;
  const size_t last = directory_.find_last_of("\\/");
  directory_.erase(last == std::string::npos ? 0 : last);
  Recompose();
  return true;
}

bool FilePath::Append(const char* relative) {
  NormalizeSeparators();
  const char* text = relative ? relative : "";
  while (IsSeparator(*text)) ++text;
  // A relative path without directory stays relative; otherwise the text goes below it.
  if (!directory_.empty() || !drive_.empty()) directory_ += '\\';
  directory_ += text;
  NormalizeSeparators();
  return true;
}

bool FilePath::Exists() const { return platform::QueryPath(full_.c_str()) != platform::PathKind::Missing; }

bool FilePath::IsDirectory() const { return platform::QueryPath(full_.c_str()) == platform::PathKind::Folder; }

void FilePath::Recompose() { full_ = Compose(drive_, directory_, name_, extension_); }

int32_t ListFiles(const char* path, std::vector<FilePath>& list, const char* extension) {
  FilePath pattern(path ? path : "");
  const std::string file_pattern = std::string("*.") + (extension ? extension : "*");
  pattern.SetFileName(file_pattern.c_str());
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder(pattern.Full(), entries)) return 0;
  int32_t count = 0;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.') continue;
    // A bare entry name: a ':' or '\\' in it is part of the name, not a drive or a folder.
    const size_t dot = entry.name.rfind('.');
    FilePath item;
    item.SetName(entry.name.substr(0, dot).c_str());
    if (dot != std::string::npos) item.SetExtension(entry.name.c_str() + dot + 1);
    list.push_back(std::move(item));
    ++count;
  }
  return count;
}
