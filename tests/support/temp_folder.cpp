/*
 * Creates a uniquely named folder under the system temporary folder and removes it, with its
 * contents, on destruction. The other methods resolve, write and read paths below it.
 */
#include "support/temp_folder.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <system_error>

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "engine_test_XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place. If it fails, path_ stays empty and the destructor
  // removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code error;
  std::filesystem::remove_all(path_, error);
}

std::string TempFolder::Native(const std::string& relative) const {
  return relative.empty() ? path_.string() : (path_ / relative).string();
}

std::string TempFolder::WriteFile(const std::string& relative, const std::string& bytes) const {
  const std::filesystem::path file = path_ / relative;
  std::error_code error;
  // Errors are ignored: if the file cannot be made, the write does nothing and the path is still
  // returned.
  std::filesystem::create_directories(file.parent_path(), error);
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file.string();
}

std::string TempFolder::ReadFile(const std::string& relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
