#pragma once
// A fresh, empty folder under the system's temporary folder for one test; it and everything
// in it are removed when the value dies.
#include <filesystem>
#include <string>

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::string Native(const std::string& relative = "") const;  // Linux path of an entry
  // Writes a file (creating its folders) below the folder; returns its Linux path.
  std::string WriteFile(const std::string& relative, const std::string& bytes = "") const;
  std::string ReadFile(const std::string& relative) const;  // empty when missing

 private:
  std::filesystem::path path_;
};
