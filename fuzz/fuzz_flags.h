#pragma once
// A libFuzzer flag that a target always wants, put before those of the command line (so
// flags given there still win). Called from LLVMFuzzerInitialize with its arguments.
#include <vector>

inline void PrependFuzzerFlag(int* argc, char*** argv, char* flag) {
  static std::vector<char*> arguments;
  arguments.assign(*argv, *argv + *argc);
  arguments.insert(arguments.begin() + 1, flag);
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
}
