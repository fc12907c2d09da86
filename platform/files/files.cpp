#include "platform/files/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(const std::string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return i == a.size() && b[i] == 0;
}

// Listing order: ASCII case folded first, then the raw bytes, so it never depends on locale.
bool ListsBefore(const std::string& a, const std::string& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char la = static_cast<unsigned char>(LowerAscii(a[i]));
    const unsigned char lb = static_cast<unsigned char>(LowerAscii(b[i]));
    if (la != lb) return la < lb;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

bool EntryExists(const std::string& native) {
  struct stat info;
  return ::lstat(native.c_str(), &info) == 0;
}

// The entry of a folder whose name equals the given one without regard to case; the first
// in listing order when several do. Empty when there is none or the folder cannot be read.
std::string FindNoCase(const std::string& folder, const std::string& name) {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return {};
  std::string best;
  while (const dirent* entry = ::readdir(dir)) {
    if (!EqualsNoCase(name, entry->d_name)) continue;
    if (best.empty() || ListsBefore(entry->d_name, best)) best = entry->d_name;
  }
  ::closedir(dir);
  return best;
}

std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ResolveNative(const std::string& native, bool allow_new_leaf) {
  if (native.empty()) return {};
  if (EntryExists(native)) return native;
  std::string resolved = native[0] == '/' ? "/" : "";
  size_t start = 0;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string::npos) end = native.size();
    const std::string part = native.substr(start, end - start);
    const bool last = native.find_first_not_of('/', end) == std::string::npos;
    start = end + 1;
    if (part.empty()) continue;
    std::string candidate = Join(resolved, part);
    if (part != "." && part != ".." && !EntryExists(candidate)) {
      const std::string match = FindNoCase(resolved, part);
      if (!match.empty()) {
        candidate = Join(resolved, match);
      } else if (!(last && allow_new_leaf)) {
        return {};
      }
    }
    resolved = candidate;
  }
  return resolved;
}

// -1 with errno set when it fails: ENOENT when no name matches.
int OpenWithFallback(const char* path, int flags, bool allow_new_leaf) {
  const std::string native = NativePath(path);
  errno = ENOENT;
  if (native.empty()) return -1;
  int fd = ::open(native.c_str(), flags | O_CLOEXEC, 0644);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  const int error = errno;
  const std::string resolved = ResolveNative(native, allow_new_leaf);
  if (resolved.empty() || resolved == native) {
    errno = error;
    return -1;
  }
  return ::open(resolved.c_str(), flags | O_CLOEXEC, 0644);
}

PathKind KindOf(const struct stat& info) {
  if (S_ISDIR(info.st_mode)) return PathKind::Folder;
  if (S_ISREG(info.st_mode)) return PathKind::File;
  return PathKind::Other;
}

// Matches name against pattern from the given positions; '*' backtracks to its last use.
bool GlobMatch(const char* name, const char* pattern) {
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern && (*pattern == '?' || LowerAscii(*pattern) == LowerAscii(*name))) {
      ++pattern;
      ++name;
    } else if (star) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == 0;
}

// Repeats a read or write until n bytes have moved, the end is reached or it fails.
template <typename Pointer, typename Operation>
int32_t Transfer(Pointer bytes, int32_t n, Operation operation) {
  int32_t done = 0;
  while (done < n) {
    const ssize_t moved = operation(bytes + done, static_cast<size_t>(n - done));
    if (moved < 0 && errno == EINTR) continue;
    if (moved <= 0) break;
    done += static_cast<int32_t>(moved);
  }
  return done;
}

constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTemporaryRandom = 6;      // letters that make each temporary name its own
constexpr size_t kTemporarySuffix = 4;      // ".tmp"
constexpr size_t kNameMax = NAME_MAX;       // bytes of one entry's name
constexpr size_t kStemHash = 9;             // "~" and eight hex digits, for a name cut short

// What the temporary names of a file's saves begin with: the file's own name, or where that
// name leaves too little room for the rest, its first bytes and a hash of the whole name, so
// that "<stem>.<six letters>.tmp" is a name the folder can hold whatever name the file has.
std::string TemporaryStem(const std::string& leaf) {
  const size_t room = kNameMax - 1 - kTemporaryRandom - kTemporarySuffix;
  if (leaf.size() <= room) return leaf;
  uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char byte : leaf) hash = (hash ^ byte) * 16777619u;
  char tail[kStemHash + 1];
  std::snprintf(tail, sizeof(tail), "~%08x", hash);
  return leaf.substr(0, room - kStemHash) + tail;
}

// Whether an entry's name is one of the temporary names of a file whose stem is given.
bool IsTemporaryOf(const char* name, const std::string& stem) {
  const size_t length = std::strlen(name);
  if (length != stem.size() + 1 + kTemporaryRandom + kTemporarySuffix) return false;
  if (stem.compare(0, stem.size(), name, stem.size()) != 0 || name[stem.size()] != '.') return false;
  for (size_t i = stem.size() + 1; i < stem.size() + 1 + kTemporaryRandom; ++i) {
    if (!std::strchr(kTemporaryLetters, name[i]) || name[i] == 0) return false;
  }
  return std::strcmp(name + length - kTemporarySuffix, ".tmp") == 0;
}

// Whether the entry at a name is still the open file: the name was not taken away, nor put on
// another file, since the file was opened.
bool NameIsFile(const std::string& name, int fd) {
  struct stat entry, open_file;
  return ::lstat(name.c_str(), &entry) == 0 && ::fstat(fd, &open_file) == 0 && entry.st_dev == open_file.st_dev &&
         entry.st_ino == open_file.st_ino;
}

// Removes the temporary files an unfinished save of the file left in its folder (a program
// killed while it wrote one). A save under way holds a lock on its temporary file for as long
// as it lives, so only those whose save has ended go; and only regular files, never a folder,
// link or pipe that stands at such a name.
void RemoveUnfinishedSaves(const std::string& folder, const std::string& stem) {
  if (stem.empty()) return;  // a path that names no file: nothing of it to remove
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, stem)) continue;
    const std::string name = Join(folder, entry->d_name);
    const int fd = ::open(name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        NameIsFile(name, fd)) {
      ::unlink(name.c_str());
    }
    ::close(fd);
  }
  ::closedir(dir);
}

// Makes a new file of its own in the folder, "<stem>.<six letters>.tmp": never an entry that
// is already there (a file, a folder, a link or a pipe someone placed at the name, another
// program's temporary file). It is locked for as long as it is open, so that no other save
// takes it for one left unfinished. -1 with errno set when it cannot be made.
int CreateTemporaryFile(const std::string& folder, const std::string& stem, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[kTemporaryRandom] = {};
    if (::getrandom(random, sizeof(random), 0) != static_cast<ssize_t>(sizeof(random))) {
      if (errno == EINTR) continue;
      return -1;
    }
    std::string leaf = stem + ".";
    for (unsigned char byte : random) leaf += kTemporaryLetters[byte % (sizeof(kTemporaryLetters) - 1)];
    leaf += ".tmp";
    temporary = Join(folder, leaf);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    int locked = 0;
    while ((locked = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    // Another save may have taken the new file for a leftover between its making and its lock.
    if (locked == 0 && NameIsFile(temporary, fd)) return fd;
    const int error = errno;
    ::close(fd);
    if (locked != 0) {
      ::unlink(temporary.c_str());
      errno = error;
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

File::File(File&& other) noexcept : fd_(other.fd_), size_(other.size_) {
  other.fd_ = -1;
  other.size_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
    other.size_ = -1;
  }
  return *this;
}

bool File::OpenRead(const char* path) { return OpenReadReason(path) == 0; }

int File::OpenReadReason(const char* path) {
  Close();
  // Without blocking: opening a pipe for reading would wait for a writer. Only regular files
  // are kept, and reading those never blocks.
  const int fd = OpenWithFallback(path, O_RDONLY | O_NONBLOCK, false);
  if (fd < 0) return errno == ENOTDIR ? ENOENT : errno;
  struct stat info;
  int error = 0;
  if (::fstat(fd, &info) != 0) {
    error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    error = ENXIO;
  }
  if (error != 0) {
    ::close(fd);
    return error;
  }
  fd_ = fd;
  size_ = static_cast<int64_t>(info.st_size);
  return 0;
}

bool File::OpenWrite(const char* path) {
  Close();
  const int fd = OpenWithFallback(path, O_WRONLY | O_CREAT | O_TRUNC, true);
  if (fd < 0) return false;
  fd_ = fd;
  size_ = 0;
  return true;
}

void File::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = -1;
}

int32_t File::Read(void* buffer, int32_t n) {
  if (fd_ < 0 || !buffer || n <= 0) return 0;
  return Transfer(static_cast<char*>(buffer), n, [this](char* at, size_t count) { return ::read(fd_, at, count); });
}

bool File::Skip(int64_t n) {
  if (fd_ < 0 || n < 0) return false;
  return ::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) >= 0;
}

int32_t File::Write(const void* bytes, int32_t n) {
  if (fd_ < 0 || !bytes || n <= 0) return 0;
  return Transfer(static_cast<const char*>(bytes), n,
                  [this](const char* at, size_t count) { return ::write(fd_, at, count); });
}

int ReplaceFileBytes(const std::string& path, const void* bytes, size_t size) {
  if (path.empty() || (!bytes && size > 0)) return EINVAL;
  const size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  const std::string stem = TemporaryStem(slash == std::string::npos ? path : path.substr(slash + 1));
  RemoveUnfinishedSaves(folder, stem);
  std::string temporary;
  const int fd = CreateTemporaryFile(folder, stem, temporary);
  if (fd < 0) return errno;
  int error = 0;
  // The file replaced keeps its permissions (those of the owner, group and others).
  struct stat old_file;
  if (::lstat(path.c_str(), &old_file) == 0 && S_ISREG(old_file.st_mode) &&
      ::fchmod(fd, old_file.st_mode & 0777) != 0) {
    error = errno;
  }
  for (const auto* next = static_cast<const char*>(bytes); size > 0 && !error;) {
    const ssize_t written = ::write(fd, next, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      error = written == 0 ? ENOSPC : errno;
    } else {
      next += written;
      size -= static_cast<size_t>(written);
    }
  }
  if (!error && ::fsync(fd) != 0) error = errno;
  // The lock stays until the new file has its name: no other save removes it before.
  // (After the flush, closing reports nothing of the bytes.)
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  ::close(fd);
  if (error) {
    ::unlink(temporary.c_str());
    return error;
  }
  // The renamed entry reaches the disk too; a failure here is not the file's.
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd >= 0) {
    ::fsync(folder_fd);
    ::close(folder_fd);
  }
  return 0;
}

bool PathErrorMeansMissing(int error) {
  switch (error) {
    case ENOENT:        // file or path not found
    case ENOTDIR:       // a component is not a folder: path not found
    case ENXIO:         // device not ready
    case ENODEV:
    case ENOMEDIUM:
    case EINVAL:        // invalid parameter
    case ENAMETOOLONG:  // invalid name
      return true;
    default:
      return false;
  }
}

PathKind QueryPath(const char* path) {
  const std::string native = NativePath(path);
  struct stat info;
  if (native.empty()) return PathKind::Missing;
  if (::stat(native.c_str(), &info) == 0) return KindOf(info);
  if (!PathErrorMeansMissing(errno)) return PathKind::Other;
  const std::string resolved = ResolveNative(native, false);
  if (resolved.empty() || resolved == native) return PathKind::Missing;
  if (::stat(resolved.c_str(), &info) == 0) return KindOf(info);
  return PathErrorMeansMissing(errno) ? PathKind::Missing : PathKind::Other;
}

std::string NativePath(const char* path) {
  if (!path) return {};
  std::string native(path);
  const bool has_drive = native.size() >= 2 && native[1] == ':' &&
                         ((native[0] >= 'A' && native[0] <= 'Z') || (native[0] >= 'a' && native[0] <= 'z'));
  if (has_drive) native.erase(0, 2);
  std::replace(native.begin(), native.end(), '\\', '/');
  return native;
}

std::string ResolvePath(const char* path, bool allow_new_leaf) {
  return ResolveNative(NativePath(path), allow_new_leaf);
}

bool MatchesPattern(const char* name, const char* pattern) {
  if (!name || !pattern) return false;
  if (std::strcmp(pattern, "*.*") == 0) return true;
  return GlobMatch(name, pattern);
}

bool ListFolder(const char* pattern_path, std::vector<FolderEntry>& entries) {
  entries.clear();
  const std::string native = NativePath(pattern_path);
  const size_t slash = native.rfind('/');
  std::string folder = slash == std::string::npos ? "." : native.substr(0, slash + 1);
  const std::string pattern = slash == std::string::npos ? native : native.substr(slash + 1);
  if (pattern.empty()) return false;
  folder = ResolveNative(folder, false);
  if (folder.empty()) return false;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return false;
  while (const dirent* entry = ::readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!MatchesPattern(name, pattern.c_str())) continue;
    FolderEntry item;
    item.name = name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN) {
      struct stat info;
      if (::lstat(Join(folder, name).c_str(), &info) == 0) {
        type = S_ISDIR(info.st_mode)   ? DT_DIR
               : S_ISLNK(info.st_mode) ? DT_LNK
               : S_ISREG(info.st_mode) ? DT_REG
                                       : DT_FIFO;  // any other kind is a special entry
      }
    }
    item.is_folder = type == DT_DIR;
    item.is_link = type == DT_LNK;
    if (item.is_link) {
      struct stat target;  // a link to a pipe or device is as special as the thing itself
      item.is_special = ::stat(Join(folder, name).c_str(), &target) == 0 && !S_ISREG(target.st_mode) &&
                        !S_ISDIR(target.st_mode);
    } else {
      item.is_special = type != DT_DIR && type != DT_REG;
    }
    entries.push_back(std::move(item));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(),
            [](const FolderEntry& a, const FolderEntry& b) { return ListsBefore(a.name, b.name); });
  return true;
}

bool UnmapView(void* view, int64_t size) {
  if (!view || size <= 0) return false;
  return ::munmap(view, static_cast<size_t>(size)) == 0;
}

void CloseHandle(int handle) {
  if (handle >= 0) ::close(handle);
}

}  // namespace platform
