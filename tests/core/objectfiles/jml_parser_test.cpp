#include "core/objectfiles/jml_parser.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"

namespace {

// A tree as compact text: class "name"{attr=value;...children...} for a full block,
// class "name"; for a reference block (followed by {...} should it hold anything).
std::string Dump(const JmlNode& node) {
  std::string out(node.class_name.View());
  if (!node.name.Empty()) out += " \"" + std::string(node.name.View()) + "\"";
  std::string body;
  for (const JmlAttribute& a : node.attributes) body += std::string(a.name.View()) + "=" + std::string(a.value.View()) + ";";
  for (const JmlNode& child : node.children) body += Dump(child);
  if (node.full) return out + "{" + body + "}";
  return out + ";" + (body.empty() ? "" : "{" + body + "}");
}

size_t Depth(const JmlNode& node) {
  size_t depth = 1;
  for (const JmlNode* n = &node; !n->children.empty(); n = &n->children.back()) ++depth;
  return depth;
}

}  // namespace

TEST(JmlParser, Trees) {
  struct Case {
    const char* text;
    const char* tree;
  };
  const std::vector<Case> cases = {
      {"", "{}"},
      {"  // nothing but a comment\n", "{}"},
      {R"(button "ok" { x = 1; })", R"(button "ok"{x=1;})"},
      {"a { pos = {1, 2, 3}; }", "a{pos=1, 2, 3;}"},
      {"a { list = {}; v = ; w = }", "a{list=;v=;w=;}"},
      {"a { n = {1, {2, 3}, {}, 4} }", "a{n=1, 2, 3, 4;}"},
      {"a { n = {,} m = {\"\", x} }", "a{n=;m=x;}"},  // an empty first value takes no separator
      {R"(a { s = "x" h = 0xff f = -1.5f i = L"w" })", "a{s=x;h=0xff;f=-1.5f;i=w;}"},
      {"a { t = \"two\nlines\" }", "a{t=two\nlines;}"},
      {R"(a { b "n" ; c; d {} e "m" { y = 2 } ; })", R"(a{b "n";c;d{}e "m"{y=2;}})"},
      {"a { b x = 1 }", "a{x=1;b;}"},  // a class word without '=' is a reference block
      {R"(a { s = "<<x" })", "a{s=<<x;}"},
      // Every connection form, and the arrows' blanks that make them other things.
      {"a { i = <<src.Out; o = >>button.Visible; b = <>both.V; }",
       "a{i=<<src.Out;o=>>button.Visible;b=<>both.V;}"},
      {"a { l = {>>x, <<y} }", "a{l=>>x, <<y;}"},
      {"a { c = <> x }", "a{c=x;}"},  // a lone "<>" is skipped character by character
      // Reference blocks and a second top-level block, which joins the first.
      {R"(a "ref";)", R"(a "ref";)"},
      {"a", "a;"},
      {R"(a "x" { p = 1 q {} } b "y" { r = 2 s {} })", R"(b "y"{p=1;r=2;q{}s{}})"},
      {"a { x = 1 }; b;", "b;{x=1;}"},
      // Comments, and what only looks like one.
      {"a { /* note */ x = 1 // end\n }", "a{x=1;}"},
      {"a { /* b * c */ }", "a{b;c;}"},
      {"a { x = 1 } // tail", "tail;{x=1;}"},  // no '\n' after "//": its words are read
      {"a { x = -.5 y = 1. }", "a{x=.5;y=1;.;}"},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    JmlNode root;
    EXPECT_TRUE(ParseJml(root, c.text)) << c.text;
    EXPECT_EQ(Dump(root), c.tree) << c.text;
    EXPECT_TRUE(capture.Lines().empty()) << c.text;
  }
}

TEST(JmlParser, ErrorsKeepThePartBuilt) {
  struct Case {
    const char* text;
    const char* message;  // the line logged, after the severity field
    const char* tree;
  };
  const std::vector<Case> cases = {
      {"a = 1", "(1): Error in script - parse error, expecting `$end'. Stopped at token (=)", "a;"},
      {"}", "(1): Error in script - parse error, expecting `$end'. Stopped at token (})", "{}"},
      {R"(a "n" "m")", R"((1): Error in script - parse error, expecting `$end'. Stopped at token ("m"))", R"(a "n";)"},
      {"a { b { } } }", "(1): Error in script - parse error, expecting `$end'. Stopped at token (})", "a{b{}}"},
      {"a { x = 1 } ;;", "(1): Error in script - parse error, expecting `$end'. Stopped at token (;)", "a{x=1;}"},
      {"a {\n\n x = 1\n\n", "(5): Error in script - parse error, expecting `tRightBracket'. Stopped at token ()", "a{x=1;}"},
      {"a { x = >> b }", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (>>)", "a{x=;}"},
      {"a { << }", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (<<)", "a{}"},
      {"a { x = 1 ;; }", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (;)", "a{x=1;}"},
      {"a { v = w = 1 }", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (=)", "a{v=w;}"},
      {R"(a { "s" })", R"((1): Error in script - parse error, expecting `tRightBracket'. Stopped at token ("s"))", "a{}"},
      {"a { { } }", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token ({)", "a{}"},
      {"a { b { c", "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token ()", "a{b{c;}}"},
      {"a {\n x = {1 2}\n}", "(2): Error in script - parse error, expecting `tRightBracket' or `tComma'. Stopped at token (2)", "a{x=1;}"},
      {"a { x = {1, 2", "(1): Error in script - parse error, expecting `tRightBracket' or `tComma'. Stopped at token ()", "a{x=1, 2;}"},
      {"a { x = {{1}, = } }", "(1): Error in script - parse error, expecting `tRightBracket' or `tComma'. Stopped at token (=)", "a{x=1;}"},
      {"a { x = \"multi\nline\" y", "(2): Error in script - parse error, expecting `tRightBracket'. Stopped at token ()", "a{x=multi\nline;y;}"},
  };
  for (const Case& c : cases) {
    LogCapture capture;
    JmlNode root;
    EXPECT_FALSE(ParseJml(root, c.text)) << c.text;
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.text;
    EXPECT_EQ(Dump(root), c.tree) << c.text;
  }
}

// A double quote that no later one closes: every quote after the text it opened pairs wrongly.
// The one error names the line where that text begins (the first text that runs over a line
// end, else the open quote's), and the tree holds the lines before it only, so that nothing
// read out of step becomes a block or a member. An error before that line is told instead.
TEST(JmlParser, AnOpenTextIsNamedWhereItBeginsAndNothingAfterItIsRead) {
  constexpr const char* kOpen = "): Error in script - the text begun on this line is not closed: the file's double "
                                "quotes do not pair up";
  struct Case {
    const char* text;
    int line;          // of the open text; 0: the message below
    const char* tree;
    const char* message = nullptr;
  };
  const std::vector<Case> cases = {
      {"a;\nb \"q\" { c = \"open }", 2, "a;"},  // the lone quote was once skipped, and b built
      {"location \"p\" {\n"
       "  label \"a\" { Text = \"fine\"; }\n"
       "  label \"b\" { Text = \"oops; }\n"
       "  hotspot \"door\" { Extents = {1, 2, 3, 4}; }\n"
       "  label \"c\" { Text = \"ok\"; }\n"
       "}\n",
       3, R"(location "p"{label "a"{Text=fine;}})"},
      {"a { x = 1 }\nb \"", 2, "a{x=1;}"},  // the open quote on the last line: nothing after it
      {"a { s = L\"w }", 1, "{}"},
      {"a { x = = 1 }\nb { t = \"open }", 0, "a{x=;}",
       "(1): Error in script - parse error, expecting `tRightBracket'. Stopped at token (=)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LogCapture capture;
    JmlNode root;
    EXPECT_FALSE(ParseJml(root, c.text));
    const std::string message = c.message ? c.message : "(" + std::to_string(c.line) + kOpen;
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{message});
    EXPECT_EQ(Dump(root), c.tree);
  }
}

TEST(JmlParser, ErrorLineNamesTheSource) {
  LogCapture capture;
  JmlNode root;
  EXPECT_FALSE(ParseJml(root, "a\n{\n=", "menu.tjml"));
  EXPECT_EQ(capture.Messages(),
            std::vector<std::string>{"menu.tjml(3): Error in script - parse error, expecting `tRightBracket'. Stopped at token (=)"});
}

TEST(JmlParser, RootIsClearedFirstAndKeepsLines) {
  JmlNode root;
  ASSERT_TRUE(ParseJml(root, "old \"o\" { gone = 1 child; }"));
  ASSERT_TRUE(ParseJml(root, "\n\nwindow \"w\"\n{\n  x = 1\n\n  panel \"p\" { y = 2 }\n  ref;\n}\n"));
  EXPECT_EQ(Dump(root), R"(window "w"{x=1;panel "p"{y=2;}ref;})");
  EXPECT_EQ(root.line, 3);
  ASSERT_EQ(root.attributes.size(), 1u);
  EXPECT_EQ(root.attributes[0].line, 5);
  ASSERT_EQ(root.children.size(), 2u);
  EXPECT_EQ(root.children[0].line, 7);
  EXPECT_EQ(root.children[0].attributes[0].line, 7);
  EXPECT_EQ(root.children[1].line, 8);
  EXPECT_FALSE(root.children[1].full);
}

TEST(JmlParser, ConnectionOfAValue) {
  struct Case {
    const char* value;
    JmlConnection kind;
    const char* path;
  };
  const std::vector<Case> cases = {
      {"<<src.Out", JmlConnection::In, "src.Out"},    {">>button.Visible", JmlConnection::Out, "button.Visible"},
      {"<>both.V", JmlConnection::Both, "both.V"},    {"<<", JmlConnection::In, ""},
      {"><x", JmlConnection::None, ""},               {"<", JmlConnection::None, ""},
      {"", JmlConnection::None, ""},                  {"plain", JmlConnection::None, ""},
  };
  for (const Case& c : cases) {
    JmlAttribute attribute;
    attribute.value = c.value;
    EXPECT_EQ(attribute.Connection(), c.kind) << c.value;
    EXPECT_EQ(attribute.ConnectionPath(), c.path) << c.value;
  }
}

TEST(JmlParser, NestingIsBoundedWithAClearError) {
  const auto nested = [](size_t levels, const char* innermost) {
    std::string text;
    for (size_t i = 0; i < levels; ++i) text += "a{";
    text += innermost;
    for (size_t i = 0; i < levels; ++i) text += "}";
    return text;
  };
  {
    LogCapture capture;
    JmlNode root;
    EXPECT_TRUE(ParseJml(root, nested(kJmlMaxDepth, "x = 1")));
    EXPECT_EQ(Depth(root), kJmlMaxDepth);
    EXPECT_TRUE(ParseJml(root, nested(kJmlMaxDepth - 1, "r;")));
    EXPECT_EQ(Depth(root), kJmlMaxDepth);
    EXPECT_TRUE(capture.Lines().empty());
  }
  for (const char* innermost : {"b{}", "b;", "b \"n\" { }"}) {
    LogCapture capture;
    JmlNode root;
    EXPECT_FALSE(ParseJml(root, "\n" + nested(kJmlMaxDepth, innermost)));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"(2): Error in script - parser stack overflow: blocks "
                                                           "nested deeper than " + std::to_string(kJmlMaxDepth) +
                                                           " levels. Stopped at token (b)"});
    EXPECT_EQ(Depth(root), kJmlMaxDepth);
  }
  {
    // Far deeper input stops at the bound, and freeing the tree is no deeper than that.
    LogCapture capture;
    JmlNode root;
    EXPECT_FALSE(ParseJml(root, nested(1000000, "")));
    EXPECT_EQ(Depth(root), kJmlMaxDepth);
  }
  {
    // Lists nest without bound; their values join one text.
    LogCapture capture;  // the one long line is also logged as read in pieces
    JmlNode root;
    std::string text = "a { x = ";
    text += std::string(200000, '{') + "1" + std::string(200000, '}') + " }";
    EXPECT_TRUE(ParseJml(root, text));
    EXPECT_EQ(Dump(root), "a{x=1;}");
  }
}

TEST(JmlParser, SiblingsAreNotLimited) {
  constexpr int kCount = 100000;
  std::string blocks = "root \"r\"\n{\n";
  std::string attributes = "root {\n";
  for (int i = 0; i < kCount; ++i) {
    blocks += "    item \"n" + std::to_string(i) + "\"\n    {\n        v = " + std::to_string(i) + ";\n    }\n";
    attributes += "a" + std::to_string(i) + " = " + std::to_string(i) + ";\n";
  }
  blocks += "}\n";
  attributes += "}\n";
  JmlNode root;
  ASSERT_TRUE(ParseJml(root, blocks));
  ASSERT_EQ(root.children.size(), static_cast<size_t>(kCount));
  const JmlNode& last = root.children.back();
  EXPECT_EQ(last.name.View(), "n99999");
  EXPECT_EQ(last.line, 3 + 4 * (kCount - 1));
  ASSERT_EQ(last.attributes.size(), 1u);
  EXPECT_EQ(last.attributes[0].value.View(), "99999");
  ASSERT_TRUE(ParseJml(root, attributes));
  ASSERT_EQ(root.attributes.size(), static_cast<size_t>(kCount));
  EXPECT_EQ(root.attributes.back().name.View(), "a99999");
}

TEST(JmlParser, TruncatedInputFailsCleanly) {
  const std::string text =
      "window \"w\" {\n  x = {1, 2.5, 0x10};\n  t = \"s\" /* c */\n  c = >>b.Visible\n"
      "  panel \"p\" { y = L\"z\"; r \"ref\"; }\n  // end\n}\n";
  for (size_t n = 0; n <= text.size(); ++n) {
    // An exactly sized buffer without terminator: nothing past the length may be read.
    auto exact = std::make_unique<char[]>(n ? n : 1);
    std::copy(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n), exact.get());
    LogCapture capture;
    JmlNode root;
    const bool ok = ParseJml(root, std::string_view(exact.get(), n));
    // A cut text either still fits the grammar or logs exactly one error.
    EXPECT_EQ(capture.Lines().size(), ok ? 0u : 1u) << n;
  }
  JmlNode root;
  EXPECT_TRUE(ParseJml(root, text));
  EXPECT_EQ(Dump(root), R"(window "w"{x=1, 2.5, 0x10;t=s;c=>>b.Visible;panel "p"{y=z;r "ref";}})");
  // What lies past the length or after a NUL is not part of the text.
  EXPECT_TRUE(ParseJml(root, std::string_view("a { x = 1 } }}}", 11)));
  EXPECT_TRUE(ParseJml(root, std::string_view("a { x = 1 }\0 }}}", 16)));
  EXPECT_EQ(Dump(root), "a{x=1;}");
}

TEST(JmlParser, LongLineIsLoggedButRead) {
  LogCapture capture;
  std::string text = "a { x = {";
  for (int i = 0; i < 3000; ++i) text += "123, ";
  text += "4 } }";
  JmlNode root;
  EXPECT_TRUE(ParseJml(root, text));
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"(1): Too long JML input buffer."});
  ASSERT_EQ(root.attributes.size(), 1u);
  EXPECT_EQ(root.attributes[0].value.Length(), 3000 * 5 + 1);
  // A text of 20 MB on one line is taken whole and said once, with the file and its line.
  capture.Clear();
  const std::string long_text(20 << 20, 't');
  EXPECT_TRUE(ParseJml(root, "label \"l\" {\n  Text = \"" + long_text + "\";\n}", "long.tjml"));
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"long.tjml(2): Too long JML input buffer."});
  ASSERT_EQ(root.attributes.size(), 1u);
  EXPECT_EQ(root.attributes[0].value.View(), long_text);
}
