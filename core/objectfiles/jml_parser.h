#pragma once
// Reads JML text into a JmlNode tree. The grammar:
//   file       = { block }
//   block      = tID [tQuotedString] [ '{' { attribute | block } '}' ] [';']
//   attribute  = tID '=' value [';']
//   value      = nothing | tID | tQuotedString | tNumber | tHexNumber | '{' list '}'
//   list       = value { ',' value }          (nested lists flatten into one)
// A block without braces is a reference block (full false). Values of a list are joined by
// ", " into one value text. A second top-level block does not start a second tree: its
// header replaces the root's class and name, and its attributes and children join the
// first block's.
//
// The parse stops at the first token that fits no rule and logs the error
// "<source>(<line>): Error in script - <message>. Stopped at token (<token text>)", where
// the message is "parse error, expecting `tRightBracket'" and the like; what was built
// until then stays in the tree. A text whose double quotes do not pair up (one left open)
// is read out of step from the text that quote opened on: such a file logs the one error
// "<source>(<line>): Error in script - the text begun on this line is not closed: the file's
// double quotes do not pair up" with the line where that text begins, and its tree holds what
// comes before that line only, so nothing read out of step is taken for blocks or members.
// Any number of blocks and attributes may follow one another; blocks may nest kJmlMaxDepth
// levels deep (the top block is level 1). The parser keeps an explicit stack, so no text can
// exhaust the call stack. A stop asked from outside the program (platform::StopRequested)
// ends the parse too, without a line: the caller gives the file up.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/objectfiles/jml_node.h"
#include "core/objectfiles/jml_scanner.h"
#include "core/objectfiles/object_depth.h"

constexpr size_t kJmlMaxDepth = kMaxObjectDepth;  // levels of nested blocks a text may hold
constexpr size_t kJmlMaxTextSize = 0x40000000;  // longer texts are refused whole

// Grows the node tree from the grammar's actions.
class JmlBuilder {
 public:
  explicit JmlBuilder(JmlNode& root) : root_(root) {}
  JmlBuilder(const JmlBuilder&) = delete;
  JmlBuilder& operator=(const JmlBuilder&) = delete;

  // Opens a block: the root when none is open, else a new last child of the open block.
  void BeginBlock(std::string_view class_name, std::string_view name, int32_t line);
  void EndBlock(bool full);  // sets the open block's full flag and closes it
  void AddAttribute(std::string_view name, int32_t line);  // new last attribute of the open block
  void AddValue(std::string_view text);  // appends to the current attribute's value, ", " between
  void MarkBraced();                     // the current attribute's value is a braced list
  void MarkWritten(std::string_view text);  // the current value ran on: all that was written
  void Finish();  // completes the current attribute; call once the parse is over
  size_t Depth() const { return open_.size(); }  // blocks open now

 private:
  JmlNode& root_;
  std::vector<JmlNode*> open_;           // the open blocks, outermost first
  JmlAttribute* attribute_ = nullptr;    // the current attribute, within the open block
  std::string value_;                    // its value so far
};

// Runs the grammar over a scanner's tokens into a builder.
class JmlParser {
 public:
  JmlParser(JmlScanner& scanner, JmlBuilder& builder, const char* source_name)
      : scanner_(scanner), builder_(builder), source_name_(source_name ? source_name : "") {}

  bool Run();  // true when the whole text fit the grammar; false after an error, kept to be told
  void TellError() const;  // logs the error Run stopped at, if any
  int32_t ErrorLine() const { return error_line_; }  // where Run stopped at an error; 0: none

 private:
  // Each of these returns false after it logged an error.
  bool Block(const JmlToken& class_word);  // the rest of a header, then its '{' or its end
  bool Attribute(const JmlToken& name);    // '=', the value and an optional ';'
  bool List();                             // a braced list of values, nested ones included
  void Advance() { token_ = scanner_.Next(); }
  void SkipSemicolon();                        // takes the look-ahead when it is ';'
  bool Error(const char* expecting);           // keeps a parse error at the look-ahead
  void ReportError(const char* message, int32_t line);  // keeps the error line, to be told once


  JmlScanner& scanner_;
  JmlBuilder& builder_;
  const char* source_name_;
  JmlToken token_;  // the look-ahead token
  std::string error_;       // the message Run stopped with; empty: none
  int32_t error_line_ = 0;
};

// Clears root and reads text into it (up to its length or its first NUL). Returns false
// when the text did not fit the grammar: the error is logged and root holds the part read
// before it, so a caller can use it but should not write it back over the file. source_name
// goes in front of the line number of error lines; it may be empty.
bool ParseJml(JmlNode& root, std::string_view text, const char* source_name = "");
