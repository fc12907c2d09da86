#include "core/objectfiles/jml_parser.h"

#include <string>

#include "core/base/log.h"
#include "platform/system/stop_signals.h"

namespace {

constexpr size_t kFirstAttributes = 4;

void AssignView(InlineString& out, std::string_view text) {
  out.Assign(text.data(), static_cast<int32_t>(text.size()));  // sizes stay below kJmlMaxTextSize * 2
}

bool IsValueToken(JmlTokenType type) {
  return type == JmlTokenType::tID || type == JmlTokenType::tQuotedString ||
         type == JmlTokenType::tNumber || type == JmlTokenType::tHexNumber;
}

bool IsRunOnToken(JmlTokenType type) {
  return type == JmlTokenType::tID || type == JmlTokenType::tNumber || type == JmlTokenType::tHexNumber;
}

}  // namespace

void JmlBuilder::BeginBlock(std::string_view class_name, std::string_view name, int32_t line) {
  Finish();
  JmlNode* node = &root_;  // with no block open, a further top-level block reuses the root
  if (!open_.empty()) node = &open_.back()->children.emplace_back();
  AssignView(node->class_name, class_name);
  AssignView(node->name, name);
  node->line = line;
  open_.push_back(node);
}

void JmlBuilder::EndBlock(bool full) {
  Finish();
  if (open_.empty()) return;
  open_.back()->full = full;
  open_.pop_back();
}

void JmlBuilder::AddAttribute(std::string_view name, int32_t line) {
  Finish();
  if (open_.empty()) return;
  std::vector<JmlAttribute>& attributes = open_.back()->attributes;
  // Blocks mostly hold a few attributes: room for four at once instead of growing by one,
  // two and four, moving the attributes each time.
  if (attributes.empty()) attributes.reserve(kFirstAttributes);
  attribute_ = &attributes.emplace_back();
  AssignView(attribute_->name, name);
  attribute_->line = line;
}

void JmlBuilder::AddValue(std::string_view text) {
  if (!attribute_) return;
  // Collected here and moved in once, so a long list costs no more than its length.
  if (!value_.empty()) value_ += ", ";
  value_ += text;
}

void JmlBuilder::MarkBraced() {
  if (attribute_) attribute_->braced = true;
}

void JmlBuilder::MarkWritten(std::string_view text) {
  if (attribute_) attribute_->written.assign(text);
}

void JmlBuilder::Finish() {
  if (!attribute_) return;
  AssignView(attribute_->value, value_);
  attribute_ = nullptr;
  value_.clear();
}

bool JmlParser::Run() {
  Advance();
  for (;;) {
    if (platform::StopRequested()) return false;  // the program is ending: the caller drops the part read
    if (token_.type == JmlTokenType::tID) {
      const JmlToken word = token_;
      Advance();
      const bool ok = builder_.Depth() > 0 && token_.type == JmlTokenType::tAssignment
                          ? Attribute(word)
                          : Block(word);
      if (!ok) return false;
    } else if (builder_.Depth() == 0) {
      return token_.type == JmlTokenType::tEnd || Error("`$end'");
    } else if (token_.type == JmlTokenType::tRightBracket) {
      builder_.EndBlock(true);
      Advance();
      SkipSemicolon();
    } else {
      return Error("`tRightBracket'");
    }
  }
}

bool JmlParser::Block(const JmlToken& class_word) {
  if (builder_.Depth() >= kJmlMaxDepth) {
    const std::string message = "parser stack overflow: blocks nested deeper than " +
                                std::to_string(kJmlMaxDepth) + " levels. Stopped at token (" +
                                std::string(class_word.text) + ")";
    ReportError(message.c_str(), class_word.line);
    return false;
  }
  if (token_.type == JmlTokenType::tQuotedString) {
    builder_.BeginBlock(class_word.value, token_.value, class_word.line);
    Advance();
  } else {
    builder_.BeginBlock(class_word.value, {}, class_word.line);
  }
  if (token_.type == JmlTokenType::tLeftBracket) {
    Advance();  // the body's attributes and blocks follow in Run
    return true;
  }
  builder_.EndBlock(false);
  SkipSemicolon();
  return true;
}

bool JmlParser::Attribute(const JmlToken& name) {
  builder_.AddAttribute(name.value, name.line);
  Advance();  // past '='
  if (IsValueToken(token_.type)) {
    builder_.AddValue(token_.value);
    // A word or number that runs on from the value without a gap ("0xff60zz18", "1.5x") was
    // written as part of it: the value stays what it read, and what follows is read as before.
    const std::string_view value = token_.text;
    Advance();
    if (IsRunOnToken(token_.type) && token_.text.data() == value.data() + value.size()) {
      builder_.MarkWritten(std::string_view(value.data(), value.size() + token_.text.size()));
    }
  } else if (token_.type == JmlTokenType::tLeftBracket) {
    builder_.MarkBraced();
    if (!List()) return false;
  }  // anything else leaves the value empty and is looked at by the caller
  SkipSemicolon();
  return true;
}

bool JmlParser::List() {
  size_t open = 1;  // braces of nested lists are only counted: their values join the one list
  Advance();
  for (;;) {
    if (platform::StopRequested()) return false;  // a list may be most of a file
    if (IsValueToken(token_.type)) {
      builder_.AddValue(token_.value);
      Advance();
    } else if (token_.type == JmlTokenType::tLeftBracket) {
      ++open;
      Advance();
      continue;
    }
    for (;;) {  // after a value, which may have been empty
      if (token_.type == JmlTokenType::tComma) {
        Advance();
        break;
      }
      if (token_.type != JmlTokenType::tRightBracket) return Error("`tRightBracket' or `tComma'");
      Advance();
      if (--open == 0) return true;
    }
  }
}

void JmlParser::SkipSemicolon() {
  if (token_.type == JmlTokenType::tSemicolon) Advance();
}

bool JmlParser::Error(const char* expecting) {
  const std::string message = std::string("parse error, expecting ") + expecting +
                              ". Stopped at token (" + std::string(token_.text) + ")";
  ReportError(message.c_str(), scanner_.Line());
  return false;
}

void JmlParser::ReportError(const char* message, int32_t line) {
  error_ = message;
  error_line_ = line;
}

void JmlParser::TellError() const {
  if (!error_.empty()) LogError("%s(%d): Error in script - %s", source_name_, error_line_, error_.c_str());
}

bool ParseJml(JmlNode& root, std::string_view text, const char* source_name) {
  root.Clear();
  if (text.size() > kJmlMaxTextSize) {
    LogError("JML text too long: %zu bytes.", text.size());
    return false;
  }
  JmlScanner scanner(text, true, source_name);
  {
    JmlBuilder builder(root);
    JmlParser parser(scanner, builder, source_name);
    const bool ok = parser.Run();
    builder.Finish();
    // A quote left open further on is why a parse went astray, and may be all that is wrong
    // with one that did not: the rest of the text is scanned for it.
    while (scanner.Next().type != JmlTokenType::tEnd) {
    }
    // An error on a line before the open text is the first mistake, and all that is told.
    if (!scanner.QuoteLeftOpen() || (!ok && parser.ErrorLine() < scanner.OpenTextLine())) {
      parser.TellError();
      return ok;
    }
  }
  // Read again up to the line the open text begins on: what follows it was read out of step.
  const size_t start = scanner.OpenTextStart();
  const size_t line_start = text.rfind('\n', start);
  const std::string_view before = text.substr(0, line_start == std::string_view::npos ? 0 : line_start + 1);
  root.Clear();
  JmlScanner again(before, false, source_name);
  JmlBuilder builder(root);
  JmlParser parser(again, builder, source_name);
  parser.Run();  // the end of the part read may cut a block short: that is no error of its own
  builder.Finish();
  LogError("%s(%d): Error in script - the text begun on this line is not closed: the file's double quotes do not "
           "pair up",
           source_name ? source_name : "", scanner.OpenTextLine());
  return false;
}
