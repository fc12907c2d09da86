/*
 * Resolves the /proc/self/exe link to the running executable's path, empty on any error; the
 * folder is that path's parent.
 */
#include "platform/files/program_path.h"

#include <system_error>

namespace platform {

std::filesystem::path ProgramPath() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : path;
}

std::filesystem::path ProgramFolder() { return ProgramPath().parent_path(); }

}  // namespace platform
