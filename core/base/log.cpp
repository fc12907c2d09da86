#include "core/base/log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <atomic>
#include <string>
#include <utility>

#include "core/base/super_fast_hash.h"
#include "platform/system/clock.h"
#include "platform/system/debug_output.h"
#include "platform/system/text_encoding.h"

namespace {

bool g_log_ended = false;  // no destructor: still readable after the log is gone
std::atomic<uint32_t> g_start_tick{0};  // the log's start, for a signal handler
LogHold* g_hold = nullptr;  // the innermost hold
log_source::Source g_source = nullptr;  // where the lines said come from, when set
void* g_source_data = nullptr;

const char* SeverityField(LogSeverity severity) {
  switch (severity) {
    case LogSeverity::Error: return " ERROR:   ";
    case LogSeverity::Warning: return " WARNING: ";
    case LogSeverity::Info: break;
  }
  return "          ";
}

// The local time as the first 19 characters of the C runtime's asctime text,
// "Www Mmm dd hh:mm:ss", with English names whatever the locale.
void LocalTimeText(char (&out)[32]) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::snprintf(out, sizeof(out), "%.3s %.3s%3d %.2d:%.2d:%.2d", kDays[local.tm_wday % 7],
                kMonths[local.tm_mon % 12], local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
}

// One byte as the log writes it: printable ASCII and tabs as they are; every other byte, line
// breaks and zero bytes among them, as "\xNN", so that text a message quotes (a name from a
// damaged file, a script's log) stays on its line and cannot start one of its own.
// (Escaped lets the bytes of UTF-8 characters through whole.)
void AppendEscaped(std::string& out, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  if ((byte >= 0x20 && byte < 0x7f) || byte == '\t') {
    out += static_cast<char>(byte);
  } else {
    out += "\\x";
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
}

// The characters beyond ASCII that would break a line or turn its order round where it is read:
// the line and paragraph separators and the direction overrides and isolates.
bool BreaksOrTurnsLines(int32_t code) {
  return (code >= 0x2028 && code <= 0x202E) || (code >= 0x2066 && code <= 0x2069);
}

// Text beyond ASCII goes in as it is, each well-formed UTF-8 character whole; its C1 controls,
// the characters that break or turn lines and the bytes that form no character are escaped as
// the ASCII controls are.
std::string Escaped(std::string_view message) {
  std::string out;
  while (!message.empty()) {
    int32_t code = 0;
    const size_t bytes = platform::Utf8Next(message, code);
    if (code > 0x9F && !BreaksOrTurnsLines(code)) {
      out.append(message.substr(0, bytes));
    } else {
      for (size_t i = 0; i < bytes; ++i) AppendEscaped(out, static_cast<unsigned char>(message[i]));
    }
    message.remove_prefix(bytes);
  }
  return out;
}

// The length of the longest start of an escaped text that fits in `room` bytes and ends
// between two escapes and two characters: a cut never leaves half of a "\xNN", whether the
// log wrote it or the caller quoted it so (LogQuote), nor part of a UTF-8 character.
size_t CutBetweenEscapes(std::string_view text, size_t room) {
  if (text.size() <= room) return text.size();
  size_t cut = room;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  // An escape is four bytes: one that starts in the last three bytes kept goes whole.
  for (size_t back = 1; back <= 3 && back <= cut; ++back) {
    const size_t at = cut - back;
    if (text[at] == '\\' && at + 1 < text.size() && text[at + 1] == 'x' && at + 4 > cut) {
      cut = at;
      break;
    }
  }
  return cut;
}

void Emit(LogSeverity severity, LogPlace place, const char* format, va_list args) {
  char message[Log::kBufferSize];
  std::vsnprintf(message, sizeof(message), format, args);
  if (g_log_ended) {
    const std::string escaped = Escaped(message);
    platform::DebugOutput(escaped.substr(0, CutBetweenEscapes(escaped, Log::kBufferSize - 1)));
    platform::DebugOutput("\n");
    return;
  }
  log_source::Place(place);
  LogHold::Say(severity, message, place);
}

}  // namespace

Log::Log() : start_tick_(platform::TickMs()) {
  g_start_tick.store(start_tick_);
  Writer();  // made before the log, so that it outlives it
  AddBanner("Started");
}

Log::~Log() {
  SayRepeats();
  AddBanner("Ended");
}

bool Log::HasEnded() { return g_log_ended; }

std::recursive_timed_mutex& Log::Writer() {
  static auto* const writer = new std::recursive_timed_mutex;  // never destroyed: the log writes at exit
  return *writer;
}

void Log::WriteExitLineNow(int exit_code) {
  char line[64];
  size_t n = 0;
  const auto digits = [&](uint32_t value, int width) {
    char reversed[10];
    int count = 0;
    do {
      reversed[count++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0 && count < 10);
    while (count < width) reversed[count++] = '0';
    while (count > 0) line[n++] = reversed[--count];
  };
  const uint32_t seconds = (platform::TickMs() - g_start_tick.load()) / 1000u;
  digits(seconds / 3600u, 2);
  line[n++] = ':';
  digits(seconds / 60u % 60u, 2);
  line[n++] = ':';
  digits(seconds % 60u, 2);
  for (const char* text = SeverityField(LogSeverity::Info); *text;) line[n++] = *text++;
  for (const char* text = "Exit code "; *text;) line[n++] = *text++;
  if (exit_code < 0) line[n++] = '-';
  digits(exit_code < 0 ? 0u - static_cast<uint32_t>(exit_code) : static_cast<uint32_t>(exit_code), 1);
  line[n++] = '\n';
  for (size_t done = 0; done < n;) {
    const ssize_t written = ::write(STDERR_FILENO, line + done, n - done);
    if (written <= 0) break;
    done += static_cast<size_t>(written);
  }
}

Log& Log::Instance() {
  struct ProgramLog {
    Log log;
    ~ProgramLog() { g_log_ended = true; }  // the log's own end banner follows
  };
  static ProgramLog program;
  return program.log;
}

void Log::AddBanner(const char* label) {
  static const InlineString kStars(std::string(82, '*').c_str());
  char when[32];
  LocalTimeText(when);
  char line[kBufferSize];
  std::snprintf(line, sizeof(line), "*    %s logging: %.19s", label, when);
  Keep(kStars);
  Keep(InlineString(line));
  Keep(kStars);
}

void Log::Keep(InlineString line) {
  if (lines_.size() == kKeptLines) lines_.pop_front();
  lines_.push_back(std::move(line));
  ++line_count_;
}

const InlineString* Log::LineAt(uint64_t index) const {
  const uint64_t first = line_count_ - lines_.size();
  if (index < first || index >= line_count_) return nullptr;
  return &lines_[static_cast<size_t>(index - first)];
}

bool Log::HasLineSince(const LogMark& since, std::string_view text) const {
  const std::string written = Escaped(text);  // as a line holds it
  for (uint64_t i = since.lines; i < line_count_; ++i) {
    const InlineString* line = LineAt(i);
    if (line && line->View().find(written) != std::string_view::npos) return true;
  }
  for (const Recent& recent : recent_) {
    if (recent.repeats > 0 && recent.repeated_at > since.said &&
        Escaped(recent.message).find(written) != std::string::npos) {
      return true;
    }
  }
  for (const LogPlace& where : holding_) {
    const Place& place = places_.at(where);
    if (place.held_at > since.said && Escaped(place.held_message).find(written) != std::string::npos) return true;
  }
  return false;
}

void Log::AddLine(LogSeverity severity, const char* message, LogPlace where) {
  const std::lock_guard<std::recursive_timed_mutex> writing(Writer());
  // No line holds more than its first kBufferSize bytes, escaped or not: the rest is not kept.
  const std::string_view text = std::string_view(message ? message : "").substr(0, kBufferSize);
  const uint32_t hash = SuperFastHash(text.data(), static_cast<int32_t>(text.size()));
  const uint32_t now = platform::TickMs();
  WriteHeld(now, false);
  if (Recent* recent = FindRecent(where, severity, text, hash)) {
    ++recent->repeats;
    recent->repeated_at = recent->used = ++said_;
    return;
  }
  Place& place = PlaceAt(where, now);
  if (!Take(place)) {
    ++said_;
    Hold(where, place, severity, text, 1, now);
    return;
  }
  WriteRepeats(now);
  Remember(where, severity, text, hash, now);
  Write(severity, Escaped(text), {});
}

void Log::Write(LogSeverity severity, std::string_view escaped, std::string_view suffix) {
  const uint32_t seconds = (platform::TickMs() - start_tick_) / 1000u;
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%02u:%02u:%02u%s", seconds / 3600u, seconds / 60u % 60u, seconds % 60u,
                SeverityField(severity));
  std::string line = stamp;
  const size_t used = line.size() + suffix.size();
  const size_t room = kBufferSize - 1 > used ? kBufferSize - 1 - used : 0;
  line.append(escaped, 0, CutBetweenEscapes(escaped, room));
  line.append(suffix);
  Keep(InlineString(line.c_str()));
  platform::DebugOutput(line.c_str());
  platform::DebugOutput("\n");
}

Log::Place& Log::PlaceAt(LogPlace where, uint32_t now) {
  constexpr uint64_t kFull = uint64_t{kPlaceBurst} * 1000;
  auto [found, fresh] = places_.try_emplace(where);
  Place& place = found->second;
  if (fresh) {
    place.allowance = kFull;
  } else {
    const uint64_t gone = static_cast<uint32_t>(now - place.refilled_at);  // the tick wraps
    place.allowance = std::min(kFull, place.allowance + gone * kPlaceRate);
  }
  place.refilled_at = now;
  return place;
}

bool Log::Take(Place& place) {
  if (place.allowance < 1000) return false;
  place.allowance -= 1000;
  return true;
}

void Log::Hold(LogPlace where, Place& place, LogSeverity severity, std::string_view message, uint64_t lines,
               uint32_t now) {
  if (place.held == 0) {
    place.held_since = now;
    holding_.push_back(where);
  }
  place.held += lines;
  place.held_at = said_;
  place.held_severity = severity;
  place.held_message.assign(message);
}

Log::Recent* Log::FindRecent(LogPlace place, LogSeverity severity, std::string_view message, uint32_t hash) {
  for (Recent& recent : recent_) {
    if (recent.hash == hash && recent.place == place && recent.severity == severity && recent.message == message) {
      return &recent;
    }
  }
  return nullptr;
}

void Log::Remember(LogPlace place, LogSeverity severity, std::string_view message, uint32_t hash, uint32_t now) {
  Recent fresh{place, severity, std::string(message), hash, 0, 0, ++said_};
  if (recent_.size() < kRecentLines) {
    recent_.push_back(std::move(fresh));
    return;
  }
  // The line said longest ago makes room. Its repeats that its place could not write yet are
  // held back there, so they are still counted.
  auto oldest = std::min_element(recent_.begin(), recent_.end(),
                                 [](const Recent& a, const Recent& b) { return a.used < b.used; });
  if (oldest->repeats > 0) {
    Hold(oldest->place, PlaceAt(oldest->place, now), oldest->severity, oldest->message, oldest->repeats, now);
  }
  *oldest = std::move(fresh);
}

namespace {

void RepeatsSuffix(uint64_t repeats, char (&suffix)[64]) {
  std::snprintf(suffix, sizeof(suffix), " ... said %llu time%s more", static_cast<unsigned long long>(repeats),
                repeats == 1 ? "" : "s");
}

}  // namespace

void Log::WriteRepeats(uint32_t now) {
  for (Recent& recent : recent_) {
    if (recent.repeats == 0 || !Take(PlaceAt(recent.place, now))) continue;  // else once its place may write
    char suffix[64];
    RepeatsSuffix(recent.repeats, suffix);
    recent.repeats = 0;
    Write(recent.severity, Escaped(recent.message), suffix);
  }
}

void Log::WriteHeld(uint32_t now, bool all) {
  if (holding_.empty()) return;
  size_t kept = 0;
  for (const LogPlace& where : holding_) {
    Place& place = places_.at(where);
    if (!all && static_cast<uint32_t>(now - place.held_since) < 1000) {
      holding_[kept++] = where;
      continue;
    }
    char suffix[64];
    std::snprintf(suffix, sizeof(suffix), " ... %llu line%s like this held back",
                  static_cast<unsigned long long>(place.held), place.held == 1 ? "" : "s");
    place.held = 0;
    Write(place.held_severity, Escaped(place.held_message), suffix);
  }
  holding_.resize(kept);
}

void Log::SayRepeats() {
  const std::lock_guard<std::recursive_timed_mutex> writing(Writer());
  for (Recent& recent : recent_) {
    if (recent.repeats == 0) continue;
    char suffix[64];
    RepeatsSuffix(recent.repeats, suffix);
    recent.repeats = 0;
    Write(recent.severity, Escaped(recent.message), suffix);
  }
  WriteHeld(platform::TickMs(), true);
}

void Log::SayHeld() {
  const std::lock_guard<std::recursive_timed_mutex> writing(Writer());
  if (!holding_.empty()) WriteHeld(platform::TickMs(), false);
}

LogPlace Log::NamedPlace(std::string_view name, int line) {
  return {place_names_.emplace(name).first->c_str(), line};
}

void Log::ForgetRepeats() {
  const std::lock_guard<std::recursive_timed_mutex> writing(Writer());
  SayRepeats();
  recent_.clear();
  places_.clear();
}

namespace log_source {

void Set(Source source, void* data) {
  g_source = source;
  g_source_data = data;
}

void Clear(void* data) {
  if (g_source_data == data) Set(nullptr, nullptr);
}

void Place(LogPlace& place) {
  LogPlace found;
  if (g_source && g_source(g_source_data, found)) place = found;
}

}  // namespace log_source

LogHold::LogHold() : outer_(g_hold) { g_hold = this; }

LogHold::~LogHold() {
  g_hold = outer_;  // what is still held goes to the hold outside, or to the log
  for (const Line& line : lines_) Say(line.severity, line.message.c_str(), line.place);
}

std::vector<LogHold::Line> LogHold::Take() { return std::exchange(lines_, {}); }

void LogHold::Say(LogSeverity severity, const char* message, LogPlace place) {
  if (g_hold && g_hold->lines_.size() < Log::kRecentLines) {
    g_hold->lines_.push_back({severity, std::string(message ? message : "").substr(0, Log::kBufferSize), place});
    return;
  }
  Log::Instance().AddLine(severity, message, place);
}

std::string LogQuote(std::string_view text) { return Escaped(text); }

void LogErrorAt(LogPlace place, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogSeverity::Error, place, format, args);
  va_end(args);
}

void LogWarningAt(LogPlace place, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogSeverity::Warning, place, format, args);
  va_end(args);
}

void LogInfoAt(LogPlace place, const char* format, ...) {
  va_list args;
  va_start(args, format);
  Emit(LogSeverity::Info, place, format, args);
  va_end(args);
}
