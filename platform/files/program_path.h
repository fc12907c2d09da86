#pragma once
// Where the running program lies on disk.
#include <filesystem>

namespace platform {

std::filesystem::path ProgramPath();    // the executable's full path; empty when it cannot be told
std::filesystem::path ProgramFolder();  // the folder that holds it

}  // namespace platform
