#pragma once
// Modal desktop dialogs: a colour chooser and the file open and save dialogs, behind one small
// interface, so the editor widgets never care how a dialog is shown. The desktop host runs the
// "zenity" program as a child process (its arguments passed as a vector, never through a
// shell) and waits for it on the calling thread, so the frame loop does not turn while a
// dialog is open; the program's answer is read from its standard output. Tests install a
// scripted stand-in with SetDialogHost.
//
// A dialog that cannot be shown (the program is missing, there is no display, the program
// failed or answered something unreadable) answers kFailed with the reason; nothing is logged
// here. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class DialogAnswer { kAccepted, kCancelled, kFailed };

struct ColorRequest {
  std::string title;
  uint32_t rgb = 0;  // initial colour, 0xRRGGBB
};

struct FileFilter {
  std::string description;  // "Script Files"
  std::string patterns;     // "*.tjml", several separated by ';'
};

struct FileRequest {
  std::string title;
  bool save = false;               // the save dialog; otherwise the open dialog
  std::string folder;              // the folder it opens in
  std::string name;                // the file name it offers in that folder; empty: none
  std::vector<FileFilter> filters;  // in order, the first chosen at first
};

class DialogHost {
 public:
  virtual ~DialogHost() = default;
  // rgb receives the chosen colour (0xRRGGBB) when accepted; why the reason of a failure.
  virtual DialogAnswer ChooseColor(const ColorRequest& request, uint32_t& rgb, std::string& why) = 0;
  // path receives the chosen file when accepted.
  virtual DialogAnswer ChooseFile(const FileRequest& request, std::string& path, std::string& why) = 0;
};

// The dialogs of a dialog program found on PATH ("zenity" unless another name is given).
class ProgramDialogHost : public DialogHost {
 public:
  explicit ProgramDialogHost(std::string program = "zenity") : program_(std::move(program)) {}
  DialogAnswer ChooseColor(const ColorRequest& request, uint32_t& rgb, std::string& why) override;
  DialogAnswer ChooseFile(const FileRequest& request, std::string& path, std::string& why) override;

 private:
  // Runs the program with the arguments; out receives its standard output.
  DialogAnswer Run(const std::vector<std::string>& arguments, std::string& out, std::string& why);

  std::string program_;
};

// The host dialogs go through: the one installed with SetDialogHost, else the desktop one.
DialogHost& CurrentDialogHost();
void SetDialogHost(DialogHost* host);  // null: the desktop dialogs again

// The executable of that name on PATH (a name with a '/' is taken as it stands); empty when
// there is none.
std::string FindProgram(const std::string& name);

// A colour as the dialog program prints it: "rgb(r,g,b)", "rgba(r,g,b,a)" or "#rrggbb",
// followed by blanks or a line end; false for anything else.
bool ParseDialogColor(const std::string& text, uint32_t& rgb);

}  // namespace platform
