#pragma once
// A media folder of the fuzz target's own under the temporary folder, removed at exit, with a
// file server that indexed it; inputs are written over files indexed at the start.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include <unistd.h>

#include "core/files/file_server.h"

struct FuzzMediaFolder {
  // Writes the named files empty, then indexes the folder.
  FuzzMediaFolder(const char* target, std::initializer_list<const char*> files) {
    path = std::filesystem::temp_directory_path() / (std::string(target) + "_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    for (const char* name : files) Write(name, nullptr, 0);
    server = new JFileServer;
    server->AddRef();
    server->AddSearchPath(path.string().c_str());
  }
  ~FuzzMediaFolder() { std::filesystem::remove_all(path); }
  void Write(const char* name, const uint8_t* data, size_t size) const {
    std::ofstream out(path / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }

  std::filesystem::path path;
  JFileServer* server;
};
