#pragma once
// Captures what the log sends to the debugger output while it lives, so tests can assert
// the lines a failure is expected to log without printing them. The lines come from the
// log's recent lines, so a capture sees the last Log::kKeptLines of what was added. A capture
// begins with the log's repeats forgotten, and its lines end with the counts of repeats.
#include <cstdint>
#include <string>
#include <vector>

class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<std::string>& Output() const { return output_; }  // raw pieces sent to the sink
  std::vector<std::string> Lines() const;  // log lines added since construction, counts written
  std::vector<std::string> Messages() const;  // the same lines without time stamp and severity field
  bool Contains(const std::string& text) const;  // some new line contains the text
  void Clear();  // begins anew, as at construction

 private:
  std::vector<std::string> output_;
  uint64_t first_line_;  // the log's line count when the capture began
};
