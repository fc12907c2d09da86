/*
 * Resolves the engine path to a platform path, then hands the bytes to the platform's replacing
 * write, whose zero result means success.
 */
#include "core/files/file_replace.h"

#include <string>

#include "platform/files/files.h"

bool ReplaceFileContents(const char* path, const void* bytes, size_t size) {
  if (!path || (!bytes && size > 0)) return false;
  const std::string target = platform::ResolvePath(path, true);
  return !target.empty() && platform::ReplaceFileBytes(target, bytes, size) == 0;
}
