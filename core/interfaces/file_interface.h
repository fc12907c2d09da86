#pragma once
// What the rest of the engine needs of the file server: media files found by bare name below
// the media search paths, opened or located through an in-memory index, and the search paths
// themselves. The file server publishes itself in g_file_interface when constructed and clears
// it when destroyed; until then the global is null and callers answer their own failure.
#include <cstdint>

class FileInStream;
class InlineString;

class FileInterface {
 public:
  virtual ~FileInterface() = default;

  // Opens the first file of that name (only its last component counts; a non-empty extension
  // replaces the one written in the name); true only when it opened and is not empty. The
  // stream is left to the caller either way.
  virtual bool OpenFile(const char* name, const char* extension, FileInStream& stream) = 0;
  // Finds the bare file name (dots allowed) with the extension; the full path goes to path.
  virtual bool FindFile(const char* name, const char* extension, InlineString* path) = 0;
  // Adds a folder (or a file path's folder) as the last search root and rebuilds the index;
  // false for a null or empty text or a path that cannot be indexed.
  virtual bool AddSearchPath(const char* path) = 0;
  virtual int32_t NumSearchPaths() = 0;                 // the number of search roots
  virtual const char* GetSearchPath(int32_t index) = 0;  // a root's name; null out of range
};

extern FileInterface* g_file_interface;  // null until the file server exists
