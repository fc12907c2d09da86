#pragma once
// Cuts JML text into tokens. The text is a byte range that ends at its length or at its
// first NUL, whichever comes first; no byte past the length is ever read. Longest match
// wins, and of equally long matches the earlier rule:
//   "/*" + one or more characters other than '*' and '/' + "*/"   comment, skipped
//   "//" + one or more characters other than '\n' + '\n'          comment, skipped
//   '=' '{' '}' ';' ','                                            one token each
//   ">>" "<<"                                                      tRightArrow, tLeftArrow
//   optional 'L', '"', anything but '"', '"'                       tQuotedString (no escapes)
//   blanks, tabs, '\r', '\n'                                       skipped
//   optional '-', digits, '.', digits, optional 'f'/'F'; or optional '-', digits   tNumber
//   '0', 'x'/'X', hexadecimal digits                               tHexNumber
//   letter, '_' or '.', then letters, digits, '_', '.'             tID
//   "<<", ">>" or "<>" glued to such an identifier                 tID, prefix included
//   any other character                                            skipped
// Every '\n' passed, inside a token or skipped, advances the line counter.
//
// The text is taken in reads of at most 8192 characters that end after a '\n'; the first read
// that fills up before reaching the '\n' logs the error "<source>(<line>): Too long JML input
// buffer." once for the whole text, whatever the length of its long lines, and the rest of the
// line comes with the next read. Scanning itself is unaffected: a token may be of any length.
#include <cstddef>
#include <cstdint>
#include <string_view>

// Token numbers as the grammar knows them; end of input is 0.
enum class JmlTokenType : int32_t {
  tEnd = 0,
  tAssignment = 258,
  tLeftBracket = 259,
  tQuotedString = 260,
  tRightBracket = 261,
  tInsideTag = 262,  // never produced
  tSemicolon = 263,
  tNumber = 264,
  tHexNumber = 265,
  tComma = 266,
  tID = 267,
  tRightArrow = 268,
  tLeftArrow = 269,
};

struct JmlToken {
  JmlTokenType type = JmlTokenType::tEnd;
  std::string_view text;   // the characters matched; empty at the end of input
  std::string_view value;  // what the token carries: a string without its quotes (and 'L'),
                           // the text of a number or identifier; empty for the others
  int32_t line = 1;        // line the token begins on
};

class JmlScanner {
 public:
  static constexpr size_t kReadSize = 8192;  // characters one read takes at most

  // The text ends at its first NUL, if any. A line longer than one read is reported as an
  // error unless report_long_lines is false (a check of a value, not the reading of a file);
  // source_name goes in front of the line number of that line and may be empty.
  explicit JmlScanner(std::string_view text, bool report_long_lines = true, const char* source_name = "");

  JmlToken Next();  // the next token; tEnd, again and again, once the text is used up
  int32_t Line() const { return line_; }  // 1 + the line breaks passed so far

  // A double quote that no later one closes (a text left open) pairs every quote after the
  // one its author meant to close wrongly, and the first text that then runs over a line end
  // most likely begins where the open one does. Known once the scan has passed the open quote.
  bool QuoteLeftOpen() const { return open_quote_line_ > 0; }
  // Where that text begins: the first quoted text spanning lines, else the open quote; its line.
  size_t OpenTextStart() const;
  int32_t OpenTextLine() const;

 private:
  char At(size_t i);  // the byte at i, or 0 past the end; marks it as looked at
  size_t MatchBlockComment(size_t start);  // length of a "/*...*/" comment at start, or 0
  size_t MatchLineComment(size_t start);   // length of a "//...\n" comment at start, or 0
  size_t MatchString(size_t start);        // length of a quoted string at start, or 0
  size_t MatchNumber(size_t start, bool* hex);  // length of a number at start, or 0
  size_t MatchIdentifier(size_t start);    // length of an identifier at start, or 0
  size_t NextNewline(size_t from);         // position of the next '\n' at or after from, or the end
  void ReadThrough(size_t position);       // takes reads until the one holding position
  void ReportLongLine();                   // logs the line of the read at read_end_, once

  const char* text_;
  size_t length_;
  size_t position_ = 0;
  size_t looked_at_ = 0;      // one past the furthest byte examined
  size_t read_end_ = 0;       // one past the last byte taken in by a read
  size_t newline_from_ = 0;   // NextNewline cache: the question asked ...
  size_t newline_at_ = 0;     // ... and its answer
  bool newline_known_ = false;
  int32_t line_ = 1;
  bool report_long_lines_ = true;  // cleared once a long line was reported
  size_t open_quote_at_ = 0;       // the first quote no later one closes ...
  int32_t open_quote_line_ = 0;    // ... and its line; 0: none met
  size_t spanning_at_ = 0;         // the first quoted text holding a '\n' ...
  int32_t spanning_line_ = 0;      // ... and its line; 0: none met
  const char* source_name_;
};
