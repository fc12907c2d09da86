#pragma once
// The one log of the program. Every line carries the time since the log started and a
// severity; it goes to the debugger output, and the most recent lines stay in memory (a
// program that logs every frame does not grow without end). Nothing is written to a file.
// A line said again while it is among the last kRecentLines different lines is not written
// again: its repeats are counted, and the count is written as one line of its own
// ("<the line> ... said 250 times more") before the next different line, at SayRepeats and
// at the log's end, so no input that repeats a failure can flood the log. Main thread only.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/inline_string.h"

#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

enum class LogSeverity { Error, Warning, Info };

// Where the log stood at a moment: its lines and every line said, repeats counted rather than
// written included (Log::Now).
struct LogMark {
  uint64_t lines = 0;
  uint64_t said = 0;
};

class Log {
 public:
  static constexpr size_t kBufferSize = 1024;  // longer messages and lines are cut
  static constexpr size_t kKeptLines = 4096;   // older lines leave memory first
  static constexpr size_t kRecentLines = 64;   // different lines whose repeats are counted

  Log();   // takes the start tick and writes the start banner
  ~Log();  // writes the end banner

  // Builds "hh:mm:ss", the ten-character severity field and the message into one line,
  // keeps it and sends it to the debugger output followed by a separate "\n". Bytes of the
  // message outside printable ASCII other than tabs, line breaks among them, are written
  // "\xNN", so every message is one line, except those of well-formed UTF-8 characters beyond
  // ASCII (C1 controls excepted), which stay as they are; a line too long is cut between
  // escapes and between characters. A repeat of a recent line of the same severity and text
  // is counted instead.
  void AddLine(LogSeverity severity, const char* message);
  // Writes the count of each recent line said again since it or its last count was written.
  void SayRepeats();
  // SayRepeats, then forgets the recent lines, so that each is written once more when said
  // (a test that begins anew).
  void ForgetRepeats();

  // The kept lines, oldest first: the last kKeptLines of the LineCount() lines added so far.
  const std::deque<InlineString>& Lines() const { return lines_; }
  uint64_t LineCount() const { return line_count_; }
  // The line added as number `index` (0 is the first of the run), or null when it is no
  // longer kept or not added yet.
  const InlineString* LineAt(uint64_t index) const;
  // Whether a line added since the mark holds the text (escaped as the lines are), a repeat
  // counted since then included: a caller that reports a failure says which file only when the
  // code below it did not.
  bool HasLineSince(const LogMark& since, std::string_view text) const;
  LogMark Now() const { return {line_count_, said_}; }
  bool SaidSince(const LogMark& since) const { return said_ != since.said; }  // anything, repeats too

  // The program's log. It is created on first use and lives until process exit, after
  // every other static that may log from its destructor has been created through it.
  static Log& Instance();
  // True once the log has been destroyed at process exit; later log calls go straight to the
  // debugger output instead of touching it.
  static bool HasEnded();

 private:
  // A line said lately, with the repeats not yet written.
  struct Recent {
    LogSeverity severity;
    std::string message;   // as given, before escaping
    uint32_t hash;         // of the message, looked at first
    uint64_t repeats;      // since the line or its last count was written
    uint64_t repeated_at;  // the said count at its latest repeat
    uint64_t used;         // when it was last said, on the log's own clock: the oldest goes first
  };

  void AddBanner(const char* label);
  void Keep(InlineString line);
  // Stamps, cuts and writes one line: the escaped message, then the suffix whole.
  void Write(LogSeverity severity, std::string_view escaped, std::string_view suffix);
  Recent* FindRecent(LogSeverity severity, std::string_view message, uint32_t hash);
  void Remember(LogSeverity severity, std::string_view message, uint32_t hash);

  std::deque<InlineString> lines_;
  uint64_t line_count_ = 0;  // lines added since construction, kept or not
  std::vector<Recent> recent_;  // at most kRecentLines
  uint64_t said_ = 0;           // lines said, repeats included: the clock of Recent::used
  uint32_t start_tick_;
};

// Holds back the lines LogError, LogWarning and LogInfo say while it lives, so that the caller
// of a reader can say them with what only that caller knows (the object file and line that
// named what was read): Take gives the lines held so far up to the caller, and those still
// held when the hold ends are logged then, as they were said. Holds nest; a hold keeps at
// most Log::kRecentLines lines, and lets the ones after them through. Main thread only.
class LogHold {
 public:
  struct Line {
    LogSeverity severity;
    std::string message;
  };
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;

  std::vector<Line> Take();  // the lines held so far, which the hold no longer logs
  // Logs a line as LogError and its kin do: into the innermost hold, or the program's log.
  static void Say(LogSeverity severity, const char* message);

 private:
  LogHold* outer_;
  std::vector<Line> lines_;
};

// A text that may hold zero bytes (a name read with its length, a script's string), escaped as
// the log writes every byte, to go into a message through "%s": its zero bytes read "\x00"
// instead of ending it there.
std::string LogQuote(std::string_view text);

void LogError(const char* format, ...) ENGINE_PRINTF(1, 2);
void LogWarning(const char* format, ...) ENGINE_PRINTF(1, 2);
void LogInfo(const char* format, ...) ENGINE_PRINTF(1, 2);
