/*
 * Splits JML text into tokens one at a time for the parser, skipping blanks, comments and any
 * character that starts no token, and counting lines as it goes. Next keeps a position and a line
 * number between calls; each Match helper measures a candidate token at a position and returns 0
 * when none fits there. Every character examined goes through At, which records how far the scan
 * has looked, so that ReadThrough can walk the text in chunks of kReadSize and log one over-long
 * line. Quoted strings that are never closed, or that span lines, are remembered so that ParseJml
 * can read again only the text before them.
 */
#include "core/objectfiles/jml_scanner.h"

#include <algorithm>
#include <cstring>

#include "core/base/log.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsIdentifierStart(char c) { return IsLetter(c) || c == '_' || c == '.'; }
bool IsIdentifierPart(char c) { return IsIdentifierStart(c) || IsDigit(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsSingle(char c) { return c == '=' || c == '{' || c == '}' || c == ';' || c == ','; }

JmlTokenType SingleType(char c) {
  switch (c) {
    case '=': return JmlTokenType::tAssignment;
    case '{': return JmlTokenType::tLeftBracket;
    case '}': return JmlTokenType::tRightBracket;
    case ';': return JmlTokenType::tSemicolon;
    default: return JmlTokenType::tComma;
  }
}

}  // namespace

JmlScanner::JmlScanner(std::string_view text, bool report_long_lines, const char* source_name)
    : text_(text.data()),
      length_(text.size()),
      report_long_lines_(report_long_lines),
      source_name_(source_name ? source_name : "") {
  // The text ends at its first NUL; memchr is skipped on an empty text, whose data may be null.
  if (const void* nul = length_ ? std::memchr(text_, 0, length_) : nullptr) {
    length_ = static_cast<size_t>(static_cast<const char*>(nul) - text_);
  }
}

// Reading past the end gives 0, which no character test accepts, so every match stops there;
// looked_at_ then reaches the end.
char JmlScanner::At(size_t i) {
  if (i >= length_) {
    looked_at_ = length_;
    return 0;
  }
  looked_at_ = std::max(looked_at_, i + 1);
  return text_[i];
}

size_t JmlScanner::NextNewline(size_t from) {
  // No '\n' lies between the last lookup's start and the newline it found, so any start in that
  // stretch has the same answer.
  if (newline_known_ && from >= newline_from_ && from <= newline_at_) return newline_at_;
  const void* hit = from < length_ ? std::memchr(text_ + from, '\n', length_ - from) : nullptr;
  newline_known_ = true;
  newline_from_ = from;
  newline_at_ = hit ? static_cast<size_t>(static_cast<const char*>(hit) - text_) : length_;
  return newline_at_;
}

size_t JmlScanner::MatchBlockComment(size_t start) {
  if (At(start) != '/' || At(start + 1) != '*') return 0;
  size_t i = start + 2;
  while (i < length_ && text_[i] != '*' && text_[i] != '/') ++i;
  if (i == start + 2 || At(i) != '*' || At(i + 1) != '/') return 0;
  return i + 2 - start;
}

size_t JmlScanner::MatchLineComment(size_t start) {
  if (At(start) != '/' || At(start + 1) != '/') return 0;
  // The newline is looked up once per stretch of text, so a long run of '/' on a last line
  // without '\n' stays linear.
  const size_t newline = NextNewline(start + 2);
  At(newline);
  // A last line without '\n', or a bare "//", gives 0; a match includes the newline.
  if (newline >= length_ || newline == start + 2) return 0;
  return newline + 1 - start;
}

size_t JmlScanner::MatchString(size_t start) {
  if (At(start) != '"') return 0;
  const size_t from = start + 1;
  // There are no escapes: the string ends at the next '"'.
  const void* hit = from < length_ ? std::memchr(text_ + from, '"', length_ - from) : nullptr;
  if (!hit) {
    At(length_);
    // Only the first unclosed quote is kept, with its line, for OpenTextStart and OpenTextLine.
    if (open_quote_line_ == 0) open_quote_at_ = start, open_quote_line_ = line_;
    return 0;
  }
  const size_t close = static_cast<size_t>(static_cast<const char*>(hit) - text_);
  At(close);
  return close + 1 - start;
}

size_t JmlScanner::MatchNumber(size_t start, bool* hex) {
  *hex = false;
  // Hex needs a digit after "0x", so "0x" alone takes the decimal path and gives "0"; a decimal is
  // an optional '-', digits, then '.' with at least one digit and an optional f: "-1.5f" gives 5,
  // "1." gives 1.
  if (At(start) == '0' && (At(start + 1) == 'x' || At(start + 1) == 'X') && IsHexDigit(At(start + 2))) {
    size_t i = start + 3;
    while (IsHexDigit(At(i))) ++i;
    *hex = true;
    return i - start;
  }
  size_t i = start + (At(start) == '-' ? 1 : 0);
  const size_t digits = i;
  while (IsDigit(At(i))) ++i;
  if (i == digits) return 0;
  if (At(i) == '.' && IsDigit(At(i + 1))) {
    size_t k = i + 2;
    while (IsDigit(At(k))) ++k;
    if (At(k) == 'f' || At(k) == 'F') ++k;
    return k - start;
  }
  return i - start;
}

size_t JmlScanner::MatchIdentifier(size_t start) {
  if (!IsIdentifierStart(At(start))) return 0;
  size_t i = start + 1;
  while (IsIdentifierPart(At(i))) ++i;
  return i - start;
}

void JmlScanner::ReadThrough(size_t position) {
  while (read_end_ < position && read_end_ < length_) {
    // Steps to just past each newline found within the next kReadSize bytes; a full chunk with
    // none is a line too long for that size.
    const size_t room = std::min(kReadSize, length_ - read_end_);
    const void* newline = std::memchr(text_ + read_end_, '\n', room);
    if (newline) {
      read_end_ = static_cast<size_t>(static_cast<const char*>(newline) - text_) + 1;
    } else {
      if (room == kReadSize && report_long_lines_) ReportLongLine();
      read_end_ += room;
    }
  }
}

void JmlScanner::ReportLongLine() {
  // Once a text: the line is counted from the start, which a text pays for only once.
  const auto line = 1 + std::count(text_, text_ + read_end_, '\n');
  LogError("%s(%lld): Too long JML input buffer.", source_name_, static_cast<long long>(line));
  report_long_lines_ = false;
}

JmlToken JmlScanner::Next() {
  JmlToken token;
  size_t length = 0;
  while (position_ < length_ && token.type == JmlTokenType::tEnd) {
    const size_t start = position_;
    const char c = At(start);
    length = 1;  // a character that starts no token is skipped on its own
    bool is_token = false;
    bool may_span_lines = false;  // only blanks, comments and quoted strings hold a '\n'
    if (c == '/') {
      // The longer comment wins; a '/' that starts neither kind is skipped alone.
      length = std::max<size_t>({MatchBlockComment(start), MatchLineComment(start), 1});
      may_span_lines = true;
    } else if (IsBlank(c)) {
      // Runs of blanks are most of a text's bytes: taken in one tight loop, lines counted
      // on the way.
      size_t i = start;
      int32_t lines = 0;
      for (; i < length_ && IsBlank(text_[i]); ++i) lines += text_[i] == '\n';
      At(i);
      length = i - start;
      line_ += lines;
    } else if (IsSingle(c)) {
      token.type = SingleType(c);
      is_token = true;
    } else if ((c == '<' || c == '>') && (At(start + 1) == c || (c == '<' && At(start + 1) == '>'))) {
      // A "<<", ">>" or "<>" followed directly by an identifier stays one tID, prefix included, so
      // the attribute value keeps the prefix that ConnectionPrefixOf reads, as in
      // "<<Button.Click".
      if (const size_t id = MatchIdentifier(start + 2)) {
        token.type = JmlTokenType::tID;
        length = 2 + id;
        is_token = true;
      } else if (At(start + 1) == c) {
        token.type = c == '>' ? JmlTokenType::tRightArrow : JmlTokenType::tLeftArrow;
        length = 2;
        is_token = true;
      }  // "<>" without an identifier is skipped a character at a time
    } else if (c == '"' || (c == 'L' && At(start + 1) == '"')) {
      const size_t prefix = c == 'L' ? 1 : 0;
      if (const size_t quoted = MatchString(start + prefix)) {
        token.type = JmlTokenType::tQuotedString;
        length = prefix + quoted;
        // The value leaves out the quotes; the text keeps them, and the L when there is one.
        token.value = std::string_view(text_ + start + prefix + 1, quoted - 2);
        is_token = true;
        may_span_lines = true;
      } else if (prefix) {  // an unterminated L"..." leaves the identifier L
        // length is still 1, so the token is just "L"; on the next call the unclosed '"' is
        // skipped alone.
        token.type = JmlTokenType::tID;
        is_token = true;
      }
    } else if (c == '-' || IsDigit(c)) {
      bool hex = false;
      if (const size_t number = MatchNumber(start, &hex)) {
        token.type = hex ? JmlTokenType::tHexNumber : JmlTokenType::tNumber;
        length = number;
        is_token = true;
      }
    } else if (IsIdentifierStart(c)) {
      token.type = JmlTokenType::tID;
      length = MatchIdentifier(start);
      is_token = true;
    }
    // A token's line is the line it starts on; any lines inside it are added afterwards.
    token.line = line_;
    if (may_span_lines) {
      const auto lines = static_cast<int32_t>(std::count(text_ + start, text_ + start + length, '\n'));
      // Only the first quoted string that holds a '\n' is kept; OpenTextStart and OpenTextLine
      // prefer it to an unclosed quote.
      if (lines > 0 && token.type == JmlTokenType::tQuotedString && spanning_line_ == 0) {
        spanning_at_ = start, spanning_line_ = line_;
      }
      line_ += lines;
    }
    position_ = start + length;
    if (is_token) {
      token.text = std::string_view(text_ + start, length);
      if (token.type == JmlTokenType::tID || token.type == JmlTokenType::tNumber ||
          token.type == JmlTokenType::tHexNumber) {
        token.value = token.text;
      }
    }
  }
  if (token.type == JmlTokenType::tEnd) token.line = line_;
  // The chunked walk follows the farthest character this call looked at, which may lie past the
  // token.
  ReadThrough(looked_at_);
  return token;
}

size_t JmlScanner::OpenTextStart() const { return spanning_line_ > 0 ? spanning_at_ : open_quote_at_; }

int32_t JmlScanner::OpenTextLine() const { return spanning_line_ > 0 ? spanning_line_ : open_quote_line_; }
