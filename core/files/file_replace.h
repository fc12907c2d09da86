#pragma once
// Writing a whole file so that a failure never leaves it half written: the bytes go into a
// temporary file beside it, flushed to the disk, which then takes the file's place.
#include <cstddef>

// Writes the bytes as the file at the engine path (its folder must exist); false, with the
// old file untouched and no temporary file left, when anything fails. Nothing is logged.
bool ReplaceFileContents(const char* path, const void* bytes, size_t size);
