#pragma once
// The one log of the program. Every line carries the time since the log started and a
// severity; it goes to the debugger output and stays in memory for the rest of the run.
// Nothing is written to a file. Main thread only.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"

#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

enum class LogSeverity { Error, Warning, Info };

class Log {
 public:
  static constexpr size_t kBufferSize = 1024;  // longer messages and lines are cut

  Log();   // takes the start tick and writes the start banner
  ~Log();  // writes the end banner

  // Builds "hh:mm:ss", the ten-character severity field and the message into one line,
  // keeps it and sends it to the debugger output followed by a separate "\n".
  void AddLine(LogSeverity severity, const char* message);

  const std::vector<InlineString>& Lines() const { return lines_; }

  // The program's log. It is created on first use and lives until process exit, after
  // every other static that may log from its destructor has been created through it.
  static Log& Instance();

 private:
  void AddBanner(const char* label);

  std::vector<InlineString> lines_;
  uint32_t start_tick_;
};

void LogError(const char* format, ...) ENGINE_PRINTF(1, 2);
void LogWarning(const char* format, ...) ENGINE_PRINTF(1, 2);
void LogInfo(const char* format, ...) ENGINE_PRINTF(1, 2);
