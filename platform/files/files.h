#pragma once
// Files and folders as the engine sees them. Engine paths use '\' separators and may begin
// with a drive letter ("D:\game\media\x.tjml"); this layer maps them to Linux paths at the
// boundary (the drive is dropped, '\' becomes '/'). When an exact name is not there, each
// component is matched without regard to ASCII case, as on the media's original system.
// Nothing here logs; failures are plain return values.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One open file; closed on destruction. Reads and writes are plain byte counts.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;

  bool OpenRead(const char* path);   // an existing regular file; Size() is known after it
  // As OpenRead, saying why not: 0 when open, else the system's error number: ENOENT when
  // nothing is there (a link that leads nowhere too), EISDIR for a folder, ENXIO for a pipe,
  // socket or device (reading one could wait for ever or never end), else the open's own
  // (EACCES, ELOOP).
  int OpenReadReason(const char* path);
  bool OpenWrite(const char* path);  // creates the file, or empties an existing one
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  int64_t Size() const { return size_; }              // size at open; -1 when not open
  int32_t Read(void* buffer, int32_t n);              // until n bytes or end of file; 0 on error
  bool Skip(int64_t n);                               // moves the read position n bytes on
  int32_t Write(const void* bytes, int32_t n);        // bytes written; less means failure

 private:
  int fd_ = -1;
  int64_t size_ = -1;
};

// Writes the bytes as the file at a Linux path so that a failure never leaves it half written:
// into a new file of its own beside it ("<name>.<six letters>.tmp", a name of the same kind
// that fits the folder when the file's own name is too long for that; never an entry that is
// already there, nor one followed through a link), flushed to the disk, renamed over the
// path, and the folder's entry flushed too. A reader of the path meets the old bytes or the
// whole new ones, however many write it at once. A file replaced keeps its permissions, and
// the temporary files that unfinished saves of it left (a program killed while it saved) are
// removed first: a save under way keeps a lock on its own, so it is never taken for one of
// those. 0, or the system's error number of the step that failed; the path then keeps its old
// bytes and no temporary file is left.
int ReplaceFileBytes(const std::string& path, const void* bytes, size_t size);

enum class PathKind { Missing, File, Folder, Other };  // Other: exists but is unreadable or special

PathKind QueryPath(const char* path);  // what is at an engine path (see PathErrorMeansMissing)
bool PathErrorMeansMissing(int error);  // an errno of stat that means "no such path"

// The Linux form of an engine path, without any case resolution.
std::string NativePath(const char* path);
// The Linux path of an existing entry, components matched without case when the exact name
// is not there; empty when nothing matches. With allow_new_leaf the last component may be
// missing (its folder must exist): the given name is kept for it.
std::string ResolvePath(const char* path, bool allow_new_leaf = false);

struct FolderEntry {
  std::string name;        // bare entry name
  bool is_folder = false;  // a real folder; a symbolic link to one is not followed
  bool is_link = false;    // a symbolic link, whatever it points at
  bool is_special = false; // a pipe, socket or device (or a link to one): neither file nor folder
};

// Lists the folder of an engine pattern path ("D:\media\*.tjml", "x\*.*"): the last
// component is the pattern ('*' and '?' wildcards, no regard to case; "*.*" matches every
// name). Entries "." and ".." are left out; the rest are sorted without regard to case, then
// byte by byte, so every machine lists the same order. The entries are replaced; false when
// the folder cannot be read.
bool ListFolder(const char* pattern_path, std::vector<FolderEntry>& entries);

bool MatchesPattern(const char* name, const char* pattern);  // the listing's name match

bool UnmapView(void* view, int64_t size);  // releases a memory-mapped view; false on failure
void CloseHandle(int handle);              // closes a file handle; -1 is ignored

}  // namespace platform
