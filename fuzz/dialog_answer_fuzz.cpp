// Arbitrary text as the dialog program's answer: the colour reader and the file dialog's
// handling of a chosen path.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/dialogs/desktop_dialogs.h"
#include "tools/dialogs/common_dialogs.h"

namespace {

// Answers every dialog with the fuzzer's text.
class TextAnswer : public platform::DialogHost {
 public:
  platform::DialogAnswer ChooseColor(const platform::ColorRequest&, uint32_t& rgb, std::string&) override {
    return platform::ParseDialogColor(text, rgb) ? platform::DialogAnswer::kAccepted : platform::DialogAnswer::kFailed;
  }
  platform::DialogAnswer ChooseFile(const platform::FileRequest&, std::string& path, std::string&) override {
    path = text;
    return platform::DialogAnswer::kAccepted;
  }
  std::string text;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TextAnswer host;
  host.text.assign(reinterpret_cast<const char*>(data), size);
  platform::SetDialogHost(&host);
  ColorDialog colour(0xff000000);
  colour.Run();
  FileDialog file;
  file.AddFilter(host.text.c_str(), host.text.c_str());
  file.SetDefaultExtension("tjml");
  file.Save();
  platform::SetDialogHost(nullptr);
  return 0;
}
