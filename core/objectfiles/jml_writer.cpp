#include "core/objectfiles/jml_writer.h"

#include <algorithm>
#include <string>

#include "core/files/stream.h"
#include "core/objectfiles/jml_scanner.h"

namespace {

constexpr size_t kIndent = 4;  // blanks per level

// The column of a block's '=' signs, counted from the start of the names: the longest name's
// length L plus L mod 4 plus four (L = 5 gives 10, L = 8 gives 12).
size_t AssignmentColumn(const JmlNode& node) {
  size_t longest = 0;
  for (const JmlAttribute& attribute : node.attributes) longest = std::max(longest, attribute.name.View().size());
  return longest + longest % 4 + 4;
}

bool IsValueToken(JmlTokenType type) {
  return type == JmlTokenType::tID || type == JmlTokenType::tNumber || type == JmlTokenType::tHexNumber ||
         type == JmlTokenType::tQuotedString;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Only blanks lie between the two positions: nothing there was skipped as a stray character.
bool OnlyBlanks(std::string_view text, size_t from, size_t to) {
  for (size_t i = from; i < to; ++i) {
    if (!IsBlank(text[i])) return false;
  }
  return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }

// Digits from i on; the position after them.
size_t SkipDigits(std::string_view text, size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

// The forms most values take, told without the scanner: a word that begins with a letter or
// '_' and goes on in letters, digits, '_' and '.' (one identifier), or an optional '-',
// digits and optionally '.', digits and 'f' (one number).
bool IsPlainWordOrNumber(std::string_view text) {
  if (text.empty()) return false;
  if (IsLetter(text[0])) {
    for (char c : text) {
      if (!IsLetter(c) && !IsDigit(c) && c != '.') return false;
    }
    return true;
  }
  size_t i = text[0] == '-' ? 1 : 0;
  const size_t digits = SkipDigits(text, i);
  if (digits == i) return false;
  if (digits == text.size()) return true;
  if (text[digits] != '.') return false;
  const size_t fraction = SkipDigits(text, digits + 1);
  if (fraction == digits + 1) return false;
  i = fraction;
  if (i < text.size() && (text[i] == 'f' || text[i] == 'F')) ++i;
  return i == text.size();
}

}  // namespace

bool JmlValueReadsBack(std::string_view value) {
  if (IsPlainWordOrNumber(value)) return true;
  JmlScanner scanner(value, false);
  size_t end = 0;      // where the previous token ended
  int32_t depth = 0;   // open braces
  bool after_value = false;  // a value or a closed list came last: ',' or '}' must follow
  int32_t values = 0;
  for (JmlToken token = scanner.Next(); token.type != JmlTokenType::tEnd; token = scanner.Next()) {
    const size_t start = static_cast<size_t>(token.text.data() - value.data());
    if (!OnlyBlanks(value, end, start)) return false;
    end = start + token.text.size();
    if (IsValueToken(token.type)) {
      // Outside a list only one plain word or number may stand; strings belong in lists.
      if (after_value || (depth == 0 && (values > 0 || token.type == JmlTokenType::tQuotedString))) return false;
      after_value = true;
      ++values;
    } else if (token.type == JmlTokenType::tLeftBracket) {
      if (after_value || (depth == 0 && values > 0)) return false;
      ++depth;
    } else if (token.type == JmlTokenType::tRightBracket) {
      if (depth == 0) return false;
      after_value = --depth > 0;
      if (depth == 0) ++values;
    } else if (token.type == JmlTokenType::tComma) {
      if (depth == 0) return false;
      after_value = false;
    } else {
      return false;
    }
  }
  if (depth != 0 || !OnlyBlanks(value, end, value.size())) return false;
  // A word or number must be the whole text: blanks around it would not come back.
  const bool list = !value.empty() && value.find('{') != std::string_view::npos;
  return list || value.empty() || (!IsBlank(value.front()) && !IsBlank(value.back()));
}

namespace {

// Gathers the pieces of the text in a piece of bounded size and hands each full piece to the
// stream: never a copy of the whole text, and one stream write per many small pieces.
class JmlTextOut {
 public:
  static constexpr size_t kPiece = 64 * 1024;

  explicit JmlTextOut(OutStream& out) : out_(out) { piece_.reserve(kPiece + 1024); }
  ~JmlTextOut() { Hand(); }
  JmlTextOut(const JmlTextOut&) = delete;
  JmlTextOut& operator=(const JmlTextOut&) = delete;

  void Put(std::string_view text) {
    piece_ += text;
    if (piece_.size() >= kPiece) Hand();
  }
  void Put(char c) { piece_ += c; }
  void Blanks(size_t count) { piece_.append(count, ' '); }
  // Hands what is gathered to the stream; false once the stream has failed.
  bool Hand() {
    if (!piece_.empty()) out_.Write(piece_.data(), static_cast<int32_t>(piece_.size()));
    piece_.clear();
    return out_.IsOk();
  }
  bool Ok() const { return out_.IsOk(); }

 private:
  OutStream& out_;
  std::string piece_;
};

// False once the stream has failed: the rest of the tree is not visited.
bool WriteNode(const JmlNode& node, JmlTextOut& out, int32_t depth) {
  const size_t indent = static_cast<size_t>(std::max(depth, 0)) * kIndent;
  out.Blanks(indent);
  if (!node.class_name.Empty()) {
    out.Put(node.class_name.View());
    out.Put(' ');
  }
  if (!node.name.Empty()) {
    out.Put('"');
    out.Put(node.name.View());
    out.Put('"');
  }
  if (!node.full) {
    out.Put(";\n");
    return out.Ok();
  }
  out.Put('\n');
  out.Blanks(indent);
  out.Put("{\n");
  const size_t column = AssignmentColumn(node);
  for (const JmlAttribute& attribute : node.attributes) {
    const std::string_view name = attribute.name.View();
    out.Blanks(indent + kIndent);
    out.Put(name);
    out.Blanks(column - name.size());
    out.Put("= ");
    out.Put(attribute.value.View());
    out.Put(";\n");
  }
  for (const JmlNode& child : node.children) {
    if (!WriteNode(child, out, depth + 1)) return false;
  }
  out.Blanks(indent);
  out.Put("}\n");
  return out.Ok();
}

}  // namespace

bool WriteJml(const JmlNode& node, OutStream& out, int32_t depth) {
  JmlTextOut text(out);
  return WriteNode(node, text, depth) && text.Hand();
}
