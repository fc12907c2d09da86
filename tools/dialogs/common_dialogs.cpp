#include "tools/dialogs/common_dialogs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "core/base/log.h"
#include "platform/dialogs/desktop_dialogs.h"

namespace {

// Every dialog of the run starts with these and may change them.
uint32_t g_custom_colors[ColorDialog::kCustomColors] = {
    0x000000, 0x002AA5, 0x82004B, 0x282828, 0x2068FF, 0x009300, 0x8E8E38, 0xFF0000,
    0x0000FF, 0x32CD32, 0xD4FF7F, 0x800080, 0x00FFFF, 0xC0C0C0, 0xE1E4FF, 0xFFFFFF};

// The current folder, however long its path; empty when it cannot be told.
std::string CurrentFolder() {
  std::string buffer(256, '\0');
  for (;;) {
    if (getcwd(buffer.data(), buffer.size())) return std::string(buffer.c_str());
    if (errno != ERANGE) return {};
    buffer.resize(buffer.size() * 2);
  }
}

// Whether the last component of the path has an extension.
bool HasExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t dot = path.find_last_of('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
}

// The description and pattern pairs of a NUL-separated filter list.
std::vector<platform::FileFilter> ParseFilters(const std::string& list) {
  std::vector<platform::FileFilter> filters;
  std::string_view rest(list);
  auto next = [&rest]() {
    const size_t end = rest.find('\0');
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    return std::string(text);
  };
  while (!rest.empty() && rest.front() != '\0') {
    platform::FileFilter filter;
    filter.description = next();
    filter.patterns = next();
    filters.push_back(std::move(filter));
  }
  return filters;
}

// The answer as a yes or no; a dialog that could not be shown is logged and cancelled.
bool Accepted(platform::DialogAnswer answer, const char* what, const std::string& why) {
  if (answer == platform::DialogAnswer::kFailed) LogWarning("%s could not be shown (%s): cancelled", what, why.c_str());
  return answer == platform::DialogAnswer::kAccepted;
}

}  // namespace

uint32_t ArgbToColorRef(uint32_t value) {
  return 0xff000000u | ((value & 0xffu) << 16) | (value & 0xff00u) | ((value >> 16) & 0xffu);
}

ColorDialog::ColorDialog(uint32_t argb) : color_ref_(ArgbToColorRef(argb)) {}

uint32_t* ColorDialog::CustomColors() { return g_custom_colors; }

bool ColorDialog::Run() {
  platform::ColorRequest request;
  request.title = "Colour";
  request.rgb = ArgbToColorRef(color_ref_) & 0xffffffu;
  uint32_t rgb = 0;
  std::string why;
  if (!Accepted(platform::CurrentDialogHost().ChooseColor(request, rgb, why), "The colour dialog", why)) return false;
  color_ref_ = ArgbToColorRef(rgb);
  return true;
}

void FileDialog::AddFilter(const char* description, const char* pattern) {
  if (!filters_.empty()) filters_.pop_back();  // the closing NUL goes after the new pair
  filters_.append(description ? description : "");
  filters_.push_back('\0');
  filters_.append(pattern ? pattern : "");
  filters_.push_back('\0');
  filters_.push_back('\0');
}

bool FileDialog::Open() { return Run(false); }
bool FileDialog::Save() { return Run(true); }

bool FileDialog::Run(bool save) {
  const std::string folder = CurrentFolder();
  platform::FileRequest request;
  request.title = save ? "Save As" : "Open";
  request.save = save;
  request.folder = folder;
  if (!initial_file_.empty()) {
    const std::filesystem::path initial(initial_file_);
    if (initial.has_parent_path()) request.folder = initial.parent_path().string();
    request.name = initial.filename().string();
  }
  request.filters = ParseFilters(filters_);
  std::string path;
  std::string why;
  const platform::DialogAnswer answer = platform::CurrentDialogHost().ChooseFile(request, path, why);
  // Whatever the dialog did to the current folder is undone.
  if (!folder.empty() && CurrentFolder() != folder && chdir(folder.c_str()) != 0) {
    LogError("Could not return to the folder <%s>", folder.c_str());
  }
  if (!Accepted(answer, save ? "The save dialog" : "The open dialog", why)) return false;
  if (save && !default_extension_.empty() && !HasExtension(path)) path += "." + default_extension_;
  file_name_ = path;
  return true;
}
