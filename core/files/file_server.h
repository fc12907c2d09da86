#pragma once
// JFileServer, the file server "file": finds media by bare file name below the search paths.
// Each search path becomes a root of an in-memory folder index, built when a path is added,
// so a lookup never touches the disk. Roots are searched in the order they were added; within
// a folder its own files come first, then its subfolders in listing order, so an earlier root
// hides a later one and a top-level file hides one further down. Names compare without regard
// to case; the paths handed out carry each name as the folder listing stored it.
//
// The index skips entries whose names begin with '.' and does not follow symbolic links to
// folders. Roots are only ever added. Lookups log nothing; callers report a missing file in
// their own words. A lookup is one hash-map probe, whatever the number of files indexed.
// Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/interfaces/file_interface.h"
#include "core/objects/object.h"

// One folder of the index: its own files and its subfolders, in listing order.
struct DirNode {
  std::string name;                     // entry name; for a root, the path as it was added
  std::string path;                     // the folder's full path, ending with '\'
  std::vector<DirNode> subdirectories;  // scanned depth first
  std::vector<std::string> files;       // bare names (name and extension) as listed
};

class JFileServer : public JObject, public FileInterface {
  ENGINE_CLASS(JFileServer)

  JFileServer();            // names itself "file" and becomes the published file server
  ~JFileServer() override;  // unpublishes itself when still published; frees the index

  void Describe(ClassInfo& info) override;  // no members of its own

  // FileInterface.
  bool OpenFile(const char* name, const char* extension, FileInStream& stream) override;
  bool FindFile(const char* name, const char* extension, InlineString* path) override;
  bool AddSearchPath(const char* path) override;
  int32_t NumSearchPaths() override { return static_cast<int32_t>(roots_.size()); }
  const char* GetSearchPath(int32_t index) override;

  const std::vector<DirNode>& Roots() const { return roots_; }

 private:
  void AddRoot(const std::string& folder);  // once per folder (case ignored), then rescans all
  // The full path of the first file named target (case ignored) in search order.
  bool Lookup(const std::string& target, std::string& full_path) const;

  std::vector<DirNode> roots_;
  // Each indexed name in lower case, with the full path of its first file in search order.
  std::unordered_map<std::string, std::string> first_file_;
};
