#pragma once
// A scripted stand-in for the desktop dialogs: while it lives it is the dialog host; it keeps
// every request and answers with what the test set, after running the test's action (which
// may change the current folder, as a real dialog may).
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/desktop_dialogs.h"

class ScriptedDialogs : public platform::DialogHost {
 public:
  ScriptedDialogs() { platform::SetDialogHost(this); }
  ~ScriptedDialogs() override { platform::SetDialogHost(nullptr); }
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  platform::DialogAnswer ChooseColor(const platform::ColorRequest& request, uint32_t& rgb, std::string& why) override {
    colors.push_back(request);
    if (during) during();
    rgb = color_answer;
    why = why_answer;
    return answer;
  }
  platform::DialogAnswer ChooseFile(const platform::FileRequest& request, std::string& path,
                                    std::string& why) override {
    files.push_back(request);
    if (during) during();
    path = path_answer;
    why = why_answer;
    return answer;
  }

  platform::DialogAnswer answer = platform::DialogAnswer::kCancelled;
  uint32_t color_answer = 0;   // 0xRRGGBB
  std::string path_answer;
  std::string why_answer;
  std::function<void()> during;  // run while the dialog is "open"
  std::vector<platform::ColorRequest> colors;
  std::vector<platform::FileRequest> files;
};
