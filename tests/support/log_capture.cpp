#include "support/log_capture.h"

#include "core/base/log.h"
#include "platform/system/debug_output.h"

// A capture begins anew: counts of repeats from before it are written before its first line, and
// a line said before it is written again when said within it.
LogCapture::LogCapture() : first_line_((Log::Instance().ForgetRepeats(), Log::Instance().LineCount())) {
  platform::SetDebugSink([this](std::string_view text) { output_.emplace_back(text); });
}

LogCapture::~LogCapture() { platform::SetDebugSink({}); }

std::vector<std::string> LogCapture::Lines() const {
  std::vector<std::string> lines;
  Log& log = Log::Instance();
  log.SayRepeats();  // a line said again and again shows as its count, not as nothing
  for (uint64_t i = first_line_; i < log.LineCount(); ++i) {
    if (const InlineString* line = log.LineAt(i)) lines.emplace_back(line->View());
  }
  return lines;
}

std::vector<std::string> LogCapture::Messages() const {
  std::vector<std::string> messages;
  for (const std::string& line : Lines()) messages.push_back(line.size() >= 18 ? line.substr(18) : line);
  return messages;
}

bool LogCapture::Contains(const std::string& text) const {
  for (const std::string& line : Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

void LogCapture::Clear() {
  Log::Instance().ForgetRepeats();
  output_.clear();
  first_line_ = Log::Instance().LineCount();
}
