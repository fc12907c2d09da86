#include "core/objectfiles/jml_scanner.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

// One token as "kind:text": strings show their value in brackets, punctuation stands alone.
std::string Describe(const JmlToken& token) {
  switch (token.type) {
    case JmlTokenType::tID: return "id:" + std::string(token.text);
    case JmlTokenType::tNumber: return "num:" + std::string(token.text);
    case JmlTokenType::tHexNumber: return "hex:" + std::string(token.text);
    case JmlTokenType::tQuotedString: return "str:[" + std::string(token.value) + "]";
    default: return std::string(token.text);
  }
}

std::string Scan(std::string_view text) {
  JmlScanner scanner(text);
  std::string out;
  for (JmlToken token = scanner.Next(); token.type != JmlTokenType::tEnd; token = scanner.Next()) {
    if (!out.empty()) out += ' ';
    out += Describe(token);
  }
  return out;
}

}  // namespace

TEST(JmlScanner, TokenRules) {
  struct Case {
    const char* text;
    const char* tokens;
  };
  const std::vector<Case> cases = {
      {"a = 1;", "id:a = num:1 ;"},
      {"{ } , ;", "{ } , ;"},
      // Comments: a block comment holds neither '*' nor '/', a line comment needs its '\n'.
      {"/* note */ x", "id:x"},
      {"/* a * b */", "id:a id:b"},
      {"/* a / b */", "id:a id:b"},
      {"/**/ y", "id:y"},
      {"/* open", "id:open"},
      {"// line\nz", "id:z"},
      {"// last", "id:last"},
      {"//\nq", "id:q"},
      {"a // b /* c */ d\ne", "id:a id:e"},
      // Strings: no escapes, newlines kept, an optional L in front.
      {R"("a\" b")", R"(str:[a\] id:b)"},
      {"\"two\nlines\"", "str:[two\nlines]"},
      {"x=\"\"", "id:x = str:[]"},
      {R"(L"wide")", "str:[wide]"},
      {R"(Lx"y")", "id:Lx str:[y]"},
      {R"(L"open)", "id:L id:open"},
      {R"("open)", "id:open"},
      // Numbers.
      {"1.5 -2 -0.25f 7.5F", "num:1.5 num:-2 num:-0.25f num:7.5F"},
      {"-.5", "id:.5"},
      {"1.", "num:1 id:."},
      {"3.F 1e5 12abc 1.5.3", "num:3 id:.F num:1 id:e5 num:12 id:abc num:1.5 id:.3"},
      {"--5 - 5", "num:-5 num:5"},
      {"0x1F 0X0a 0x 0xg -0x10 0x1.5", "hex:0x1F hex:0X0a num:0 id:x num:0 id:xg num:-0 id:x10 hex:0x1 id:.5"},
      // Identifiers and connection prefixes.
      {"_a.b9 .5 Name_2", "id:_a.b9 id:.5 id:Name_2"},
      {">>button.Visible <<a <>b", "id:>>button.Visible id:<<a id:<>b"},
      {">> x << y <> z", ">> id:x << id:y id:z"},
      {">>>a <<<a >< <a ><b", ">> id:a << id:a id:a id:b"},
      {">>1 >>L\"s\"", ">> num:1 id:>>L str:[s]"},
      // Everything else is skipped a character at a time.
      {"# $ % @ \v \f \x80 \xff ~", ""},
      {"a\tb\r\nc", "id:a id:b id:c"},
  };
  for (const Case& c : cases) EXPECT_EQ(Scan(c.text), c.tokens) << c.text;
}

TEST(JmlScanner, LinesCountEveryBreakPassed) {
  JmlScanner scanner("a\n/* x\n y */ b // c\n\"s\n\" d\n\n e");
  std::vector<int32_t> lines;
  for (JmlToken token = scanner.Next(); token.type != JmlTokenType::tEnd; token = scanner.Next()) {
    lines.push_back(token.line);
  }
  EXPECT_EQ(lines, (std::vector<int32_t>{1, 3, 4, 5, 7}));
  EXPECT_EQ(scanner.Line(), 7);
  // The end of input stays the end.
  EXPECT_EQ(scanner.Next().type, JmlTokenType::tEnd);
  EXPECT_EQ(scanner.Next().text, "");
}

TEST(JmlScanner, TextEndsAtItsLengthOrFirstNul) {
  EXPECT_EQ(Scan(std::string_view("a\0b", 3)), "id:a");
  EXPECT_EQ(Scan(std::string_view("abc def", 3)), "id:abc");
  EXPECT_EQ(Scan(std::string_view(nullptr, 0)), "");
  // A buffer without terminator, sized exactly: the sanitizer build catches a read past it.
  for (const std::string text : {"\"str", "ab", "1.5", "0x1", "/*x*", "//x", ">>", "L\"", "-"}) {
    auto exact = std::make_unique<char[]>(text.size());
    std::copy(text.begin(), text.end(), exact.get());
    Scan(std::string_view(exact.get(), text.size()));
  }
}

TEST(JmlScanner, LongLineIsReadInPiecesAndLoggedOnce) {
  struct Case {
    size_t letters;    // one identifier of this many characters
    bool newline;      // followed by '\n'
    size_t messages;   // "Too long JML input buffer." lines expected
  };
  const std::vector<Case> cases = {
      {8191, true, 0}, {8191, false, 0}, {8192, true, 1}, {8192, false, 1},
      {8193, true, 1}, {8192 * 2, true, 1}, {8192 * 2 + 1, false, 1}, {8192 * 300, true, 1},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    const std::string text = std::string(c.letters, 'a') + (c.newline ? "\nb" : "");
    JmlScanner scanner(text);
    const JmlToken token = scanner.Next();
    EXPECT_EQ(token.text.size(), c.letters);  // the token itself is whole
    while (scanner.Next().type != JmlTokenType::tEnd) {
    }
    EXPECT_EQ(capture.Messages(), std::vector<std::string>(c.messages, "(1): Too long JML input buffer."))
        << c.letters << (c.newline ? " + newline" : "");
  }
  // Many long lines: said once, with the source and the first long line.
  LogCapture capture;
  const std::string line(20000, 'x');
  const std::string text = "a\n{\n" + line + "\n" + line + "\n" + line;
  JmlScanner scanner(text, true, "long.tjml");
  while (scanner.Next().type != JmlTokenType::tEnd) {
  }
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"long.tjml(3): Too long JML input buffer."});
}

TEST(JmlScanner, RunsOfSlashesWithoutNewlineStayLinear) {
  // Every '/' starts a line comment that fails at the end of the text.
  LogCapture capture;  // the one long line is also logged as read in pieces
  const std::string text(4 << 20, '/');
  EXPECT_EQ(Scan(text), "");
}
