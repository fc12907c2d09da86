#pragma once
// The one log of the program. Every line carries the time since the log started and a
// severity; it goes to the debugger output, and the most recent lines stay in memory (a
// program that logs every frame does not grow without end). Nothing is written to a file.
// A line said again from the same place in the code while it is among the last kRecentLines
// different lines is not written again: its repeats are counted, and the count is written as
// one line of its own ("<the line> ... said 250 times more") before the next different line,
// at SayRepeats and at the log's end. And no one place writes more than kPlaceBurst lines at
// once and kPlaceRate a second after that, counts included: what it says beyond is held back
// and counted, and once a second (and at SayRepeats) one line gives the last line held back
// with the count ("<the line> ... 1200 lines like this held back"); the frame loop asks for
// those counts each frame (SayHeld), so they come while nothing else is said. So no input,
// whatever fails and whatever its lines hold, can flood the log, while each place still has
// its say. A line that outside code causes (a script's line, through the engine calls it
// makes) is placed where that code stands while a log_source says so, so each of its
// places has a bound of its own. Main thread only, but for the end a stop request may bring
// about on another thread (Writer).
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/inline_string.h"

#define ENGINE_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))

enum class LogSeverity { Error, Warning, Info };

// Where in the code a line is said (LogError and the others give their own file and line).
struct LogPlace {
  const char* file = nullptr;
  int line = 0;
  bool operator==(const LogPlace&) const = default;
};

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
  static constexpr uint32_t kPlaceBurst = 100;  // lines one place may write at once
  static constexpr uint32_t kPlaceRate = 10;    // and each second after that

  Log();   // takes the start tick and writes the start banner
  ~Log();  // writes the end banner

  // Builds "hh:mm:ss", the ten-character severity field and the message into one line,
  // keeps it and sends it to the debugger output followed by a separate "\n". Bytes of the
  // message outside printable ASCII other than tabs, line breaks among them, are written
  // "\xNN", so every message is one line, except those of well-formed UTF-8 characters beyond
  // ASCII (C1 controls excepted), which stay as they are; a line too long is cut between
  // escapes and between characters. A repeat of a recent line of the same place, severity and
  // text is counted instead, and a line its place may not write now is held back.
  void AddLine(LogSeverity severity, const char* message, LogPlace place = {});
  // Writes the count of each recent line said again since it or its last count was written,
  // and of the lines each place held back.
  void SayRepeats();
  // Writes the count of what each place held back once the first of it is a second old.
  void SayHeld();
  // SayRepeats, then forgets the recent lines and what the places wrote, so that each line is
  // written once more when said (a test that begins anew).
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
  // The place of a line in a file that is not the engine's code (a script): the same name and
  // line give the same place for the rest of the run.
  LogPlace NamedPlace(std::string_view name, int line);
  bool SaidSince(const LogMark& since) const { return said_ != since.said; }  // anything, repeats too

  // The program's log. It is created on first use and lives until process exit, after
  // every other static that may log from its destructor has been created through it.
  static Log& Instance();
  // True once the log has been destroyed at process exit; later log calls go straight to the
  // debugger output instead of touching it.
  static bool HasEnded();
  // Held while a line is added and while counts are written. The one other thread that may
  // write (the end of a program whose main thread did not come back after a stop request)
  // takes it first, and keeps it to the process's end: the main thread's next line waits.
  static std::recursive_timed_mutex& Writer();
  // The line "Exit code <code>" with its time stamp, straight to the debugger output's standard
  // error, for a signal handler that ends the process: async-signal-safe, and kept nowhere.
  static void WriteExitLineNow(int exit_code);

 private:
  // A line said lately, with the repeats not yet written.
  struct Recent {
    LogPlace place;
    LogSeverity severity;
    std::string message;   // as given, before escaping
    uint32_t hash;         // of the message, looked at first
    uint64_t repeats;      // since the line or its last count was written
    uint64_t repeated_at;  // the said count at its latest repeat
    uint64_t used;         // when it was last said, on the log's own clock: the oldest goes first
  };

  // What one place in the code has written lately, and what it held back.
  struct Place {
    uint64_t allowance = 0;   // thousandths of a line it may write now
    uint32_t refilled_at = 0;  // the tick its allowance was last raised at
    uint64_t held = 0;       // lines held back since the last count of them
    uint32_t held_since = 0;  // the tick the first of them came at
    uint64_t held_at = 0;     // the said count at the latest of them
    LogSeverity held_severity = LogSeverity::Info;
    std::string held_message;  // the latest of them, as given
  };
  struct PlaceHash {
    size_t operator()(const LogPlace& place) const {
      return std::hash<const void*>()(place.file) ^ (static_cast<size_t>(place.line) * 0x9E3779B97F4A7C15ull);
    }
  };

  void AddBanner(const char* label);
  Place& PlaceAt(LogPlace where, uint32_t now);  // its allowance raised for the time gone by
  static bool Take(Place& place);                // one line of its allowance, when it has one
  void Hold(LogPlace where, Place& place, LogSeverity severity, std::string_view message, uint64_t lines,
            uint32_t now);
  void WriteRepeats(uint32_t now);                // the counts whose places may write now
  void WriteHeld(uint32_t now, bool all);         // the counts held a second or more (all: every one)
  void Keep(InlineString line);
  // Stamps, cuts and writes one line: the escaped message, then the suffix whole.
  void Write(LogSeverity severity, std::string_view escaped, std::string_view suffix);
  Recent* FindRecent(LogPlace place, LogSeverity severity, std::string_view message, uint32_t hash);
  void Remember(LogPlace place, LogSeverity severity, std::string_view message, uint32_t hash, uint32_t now);

  std::deque<InlineString> lines_;
  uint64_t line_count_ = 0;  // lines added since construction, kept or not
  std::vector<Recent> recent_;  // at most kRecentLines
  uint64_t said_ = 0;           // lines said, repeats included: the clock of Recent::used
  std::unordered_map<LogPlace, Place, PlaceHash> places_;  // each place that said a line
  std::vector<LogPlace> holding_;  // the places with lines held back, in the order they began
  std::unordered_set<std::string> place_names_;  // the names NamedPlace was given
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
    LogPlace place;  // where it was said
  };
  LogHold();
  ~LogHold();
  LogHold(const LogHold&) = delete;
  LogHold& operator=(const LogHold&) = delete;

  std::vector<Line> Take();  // the lines held so far, which the hold no longer logs
  // Logs a line as LogError and its kin do: into the innermost hold, or the program's log.
  static void Say(LogSeverity severity, const char* message, LogPlace place);

 private:
  LogHold* outer_;
  std::vector<Line> lines_;
};

// Where the lines said come from when that is not the code that says them: while a source is
// set, the lines are placed where it answers (true), rather than at the code that says them (a
// script's line, for what its engine calls log). The source is asked only when a line is
// said. One source at a time; clearing names the data it was set with, so a later source
// stays.
namespace log_source {
using Source = bool (*)(void* data, LogPlace& place);
void Set(Source source, void* data);
void Clear(void* data);        // when the source set is that data's
void Place(LogPlace& place);  // the source's answer, else the place as it is
}  // namespace log_source

// A text that may hold zero bytes (a name read with its length, a script's string), escaped as
// the log writes every byte, to go into a message through "%s": its zero bytes read "\x00"
// instead of ending it there.
std::string LogQuote(std::string_view text);

// printf-style; the message goes to Log::AddLine with the place of the call.
void LogErrorAt(LogPlace place, const char* format, ...) ENGINE_PRINTF(2, 3);
void LogWarningAt(LogPlace place, const char* format, ...) ENGINE_PRINTF(2, 3);
void LogInfoAt(LogPlace place, const char* format, ...) ENGINE_PRINTF(2, 3);

#define LogError(...) LogErrorAt(LogPlace{__FILE__, __LINE__}, __VA_ARGS__)
#define LogWarning(...) LogWarningAt(LogPlace{__FILE__, __LINE__}, __VA_ARGS__)
#define LogInfo(...) LogInfoAt(LogPlace{__FILE__, __LINE__}, __VA_ARGS__)
