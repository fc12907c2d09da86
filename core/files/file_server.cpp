#include "core/files/file_server.h"

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/files/stream.h"
#include "platform/files/files.h"
#include "platform/system/stop_signals.h"

FileInterface* g_file_interface = nullptr;

namespace {

// The looked-up file name: the name, then '.' and the extension when there is one.
std::string ComposeTarget(const char* name, const char* extension) {
  std::string target = name ? name : "";
  if (extension && *extension) {
    target += '.';
    target += extension;
  }
  return target;
}

// Replaces the node's lists with what its folder holds now, depth first. Entries that could
// not be named in an engine path ('\' inside), hidden dot entries and links to folders are left
// out; a folder that cannot be listed stays empty.
void Scan(DirNode& node) {
  node.files.clear();
  node.subdirectories.clear();
  if (platform::StopRequested()) return;  // the program is ending: a folder tree may be huge
  std::vector<platform::FolderEntry> entries;
  if (!platform::ListFolder((node.path + "*.*").c_str(), entries)) return;
  for (const platform::FolderEntry& entry : entries) {
    if (entry.name.empty() || entry.name[0] == '.' || entry.name.find('\\') != std::string::npos) continue;
    if (entry.is_special) continue;  // pipes and devices are not media
    const std::string full = node.path + entry.name;
    if (entry.is_link && platform::QueryPath(full.c_str()) == platform::PathKind::Folder) continue;
    if (entry.is_folder) {
      node.subdirectories.push_back(DirNode{entry.name, full + '\\', {}, {}});
      Scan(node.subdirectories.back());
    } else {
      node.files.push_back(entry.name);
    }
  }
}

// A name's key in the lookup map: ASCII letters in lower case, as names compare.
std::string LookupKey(const std::string& name) {
  std::string key = name;
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

// Enters the node's files in search order: its own files first, then each subfolder in turn,
// the same way; a name already entered keeps the file found first.
void EnterFiles(const DirNode& node, std::unordered_map<std::string, std::string>& first_file) {
  for (const std::string& file : node.files) first_file.try_emplace(LookupKey(file), node.path + file);
  for (const DirNode& folder : node.subdirectories) EnterFiles(folder, first_file);
}

}  // namespace

JFileServer::JFileServer() {
  g_file_interface = this;
  SetName("file");
}

JFileServer::~JFileServer() {
  if (g_file_interface == static_cast<FileInterface*>(this)) g_file_interface = nullptr;
}

void JFileServer::Describe(ClassInfo& info) { DescribeAsObject(info); }

bool JFileServer::OpenFile(const char* name, const char* extension, FileInStream& stream) {
  if (!name) return false;
  const FilePath path(name);
  const char* wanted = (extension && *extension) ? extension : path.Extension();
  std::string full_path;
  if (!Lookup(ComposeTarget(path.Name(), wanted), full_path)) return false;
  if (!stream.Open(full_path.c_str())) return false;
  return stream.IsOk() && stream.Size() > stream.Position();
}

bool JFileServer::FindFile(const char* name, const char* extension, InlineString* path) {
  if (!name) return false;
  std::string full_path;
  if (!Lookup(ComposeTarget(name, extension), full_path)) return false;
  if (path) path->Assign(full_path.c_str(), static_cast<int32_t>(full_path.size()));
  return true;
}

bool JFileServer::AddSearchPath(const char* text) {
  if (!text || !*text) return false;
  FilePath path(text);
  path.Normalize();
  if (!path.IsDirectory()) {
    // A file path: its folder is indexed. A bare name's folder is the current one; a folder
    // that is the file-system root would index the whole disk and is refused.
    const bool missing = !path.Exists();
    path.SetName(nullptr);
    path.SetExtension(nullptr);
    const std::string directory = path.Directory();
    if (directory.empty()) {
      if (missing) LogWarning("Search path <%s> is not a folder; the current folder is indexed instead.", text);
      AddRoot(".");
      return true;
    }
    if (directory == "\\") {
      LogWarning("Search path <%s> is not a folder and its folder is the file-system root; not indexed.", text);
      return false;
    }
  }
  AddRoot(path.Full());
  return true;
}

const char* JFileServer::GetSearchPath(int32_t index) {
  if (index < 0 || index >= NumSearchPaths()) return nullptr;
  return roots_[static_cast<size_t>(index)].name.c_str();
}

void JFileServer::AddRoot(const std::string& folder) {
  std::string root_path = folder;
  if (root_path.empty() || root_path.back() != '\\') root_path += '\\';
  for (const DirNode& root : roots_) {
    if (TextEqualsNoCase(root.path.c_str(), root_path.c_str())) return;
  }
  roots_.push_back(DirNode{folder, root_path, {}, {}});
  first_file_.clear();
  for (DirNode& root : roots_) {
    Scan(root);
    EnterFiles(root, first_file_);
  }
}

bool JFileServer::Lookup(const std::string& target, std::string& full_path) const {
  auto found = first_file_.find(LookupKey(target));
  if (found == first_file_.end()) return false;
  full_path = found->second;
  return true;
}
