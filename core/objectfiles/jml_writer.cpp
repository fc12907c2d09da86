#include "core/objectfiles/jml_writer.h"

#include <algorithm>
#include <climits>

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

}  // namespace

bool JmlValueReadsBack(std::string_view value) {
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

void WriteJmlText(const JmlNode& node, std::string& out, int32_t depth) {
  const std::string indent(static_cast<size_t>(std::max(depth, 0)) * kIndent, ' ');
  out += indent;
  if (!node.class_name.Empty()) {
    out += node.class_name.View();
    out += ' ';
  }
  if (!node.name.Empty()) {
    out += '"';
    out += node.name.View();
    out += '"';
  }
  if (!node.full) {
    out += ";\n";
    return;
  }
  out += '\n';
  out += indent;
  out += "{\n";
  const size_t column = AssignmentColumn(node);
  for (const JmlAttribute& attribute : node.attributes) {
    const std::string_view name = attribute.name.View();
    out += indent;
    out.append(kIndent, ' ');
    out += name;
    out.append(column - name.size(), ' ');
    out += "= ";
    out += attribute.value.View();
    out += ";\n";
  }
  for (const JmlNode& child : node.children) WriteJmlText(child, out, depth + 1);
  out += indent;
  out += "}\n";
}

bool WriteJml(const JmlNode& node, OutStream& out, int32_t depth) {
  std::string text;
  WriteJmlText(node, text, depth);
  if (text.size() > static_cast<size_t>(INT32_MAX)) return false;  // no stream takes that much
  return out.Write(text.data(), static_cast<int32_t>(text.size()));
}
