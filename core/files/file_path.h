#pragma once
// The engine's path value: a path text in the engine's form ('\' separators, an optional
// drive letter) split once into drive, directory, name and extension, and kept in step with
// the full text by every setter. Directories never keep a trailing '\' (a lone leading one
// stays). Exists and IsDirectory ask the file layer; nothing here logs.
#include <cstdint>
#include <string>
#include <vector>

class FilePath {
 public:
  FilePath() = default;
  explicit FilePath(const char* text) { Set(text); }  // all parts empty, then Set

  bool Set(const char* text);  // splits the text; false for null, which changes nothing
  void Clear();                // all parts empty, depth 0
  void NormalizeSeparators();  // '/' to '\' in the directory, trailing '\' dropped; recomposes
  void Normalize();            // folds "\\", "\." and "\.." in the full path, then Set
  void ComposeFileName();      // name.ext from name and extension
  bool SetName(const char* name);            // null: empty; recomposes
  bool SetExtension(const char* extension);  // given without '.'; null: empty; recomposes
  bool SetFileName(const char* file_name);   // name and extension of the text; recomposes
  bool ToParent();  // drops the directory's last component; false when it was already empty
  bool Append(const char* relative);  // appends a relative path to the directory

  bool Exists() const;       // something is at the full path (refused access counts as there)
  bool IsDirectory() const;  // the full path is a folder

  const char* Full() const { return full_.c_str(); }
  const char* Drive() const { return drive_.c_str(); }          // letter without ':'
  const char* Directory() const { return directory_.c_str(); }  // no trailing '\'
  const char* DriveAndDirectory() const { return drive_directory_.c_str(); }  // set by Set only
  const char* Name() const { return name_.c_str(); }            // without extension
  const char* NameExt() const { return name_ext_.c_str(); }
  const char* Extension() const { return extension_.c_str(); }  // without '.'
  int32_t Depth() const { return depth_; }                      // '\' in the directory; Set only

 private:
  void Recompose();  // full path from drive, directory, name and extension

  std::string full_;
  std::string drive_;
  std::string directory_;
  std::string drive_directory_;
  std::string name_;
  std::string name_ext_;
  std::string extension_;
  int32_t depth_ = 0;
};

// Appends the entries of the folder of a path ("D:\tests\" or any file path inside it) whose
// extension matches (null: any), without those whose name begins with '.', as bare names.
// Returns the number appended; 0 when the folder cannot be listed.
int32_t ListFiles(const char* path, std::vector<FilePath>& list, const char* extension);
