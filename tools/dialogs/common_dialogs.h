#pragma once
// The common dialogs of the authoring tools: the colour chooser (opened by the colour box)
// and the file open and save dialogs (the object tree loads and saves object files with
// them). Both are modal: Run, Open and Save return once the author has answered, and the
// frame loop does not turn meanwhile. They are shown through the platform's dialog host, so
// a test installs a scripted one.
//
// Paths and filter lists have no length limit. A dialog that cannot be shown counts as
// cancelled and logs one warning with the reason.
#include <cstdint>
#include <string>

// Exchanges red and blue (the lowest and the third byte) and sets the top byte to 0xFF:
// an ARGB colour into the dialogs' 0x00BBGGRR form and back (the alpha becomes 0xFF).
uint32_t ArgbToColorRef(uint32_t value);

class ColorDialog {
 public:
  static constexpr int kCustomColors = 16;

  explicit ColorDialog(uint32_t argb);  // the initial colour is ArgbToColorRef(argb)
  bool Run();                           // true when the author accepted a colour
  uint32_t Result() const { return color_ref_; }  // the colour as 0x00BBGGRR (top byte 0xFF)

  // The custom colours every colour dialog of the run shares (0x00BBGGRR). The desktop
  // dialog program has no palette to hand them to; they are kept for the dialogs that have.
  static uint32_t* CustomColors();

 private:
  uint32_t color_ref_;
};

class FileDialog {
 public:
  FileDialog() = default;

  // Appends the description, a NUL, the pattern ("*.tjml", several separated by ';') and a
  // NUL to the filter list, which always ends in one more NUL.
  void AddFilter(const char* description, const char* pattern);
  const std::string& FilterList() const { return filters_; }  // the NULs included
  void SetDefaultExtension(const char* extension) { default_extension_ = extension ? extension : ""; }
  // The dialog opens in this file's folder with its name offered; empty: in the current
  // folder with no name.
  void SetInitialFile(const std::string& path) { initial_file_ = path; }

  // The current folder becomes the dialog's initial folder and is set back afterwards,
  // whatever the dialog did; true when the author chose a file (then FileName). A file name
  // chosen in the save dialog without an extension gets the default extension.
  bool Open();
  bool Save();
  const std::string& FileName() const { return file_name_; }

 private:
  bool Run(bool save);

  std::string file_name_;
  std::string default_extension_;
  std::string initial_file_;
  std::string filters_;  // pairs of NUL-terminated texts, then one NUL
};
