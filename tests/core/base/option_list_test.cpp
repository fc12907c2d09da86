/*
 * Tests OptionList, which parses a command line of "--name=value" options into a list that Find
 * searches, and JoinArguments, which builds such a line from separate arguments. The parse cases
 * cover quoted values, empty values, names in a different case, text before the first option and a
 * repeated name, and one join is parsed back to check that the two agree.
 */
#include "core/base/option_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One name looked up in a parsed list, with the value Find must return for it.
struct Expect {
  const char* name;
  const char* value;  // nullptr: absent
};

struct ParseCase {
  const char* text;
  std::vector<Expect> expect;
};

}  // namespace

// "--a=1 --a=2" shows that the first of two same-named options is the one found, and
// "--media=a--b" shows that "--" inside a value starts no new option.
TEST(OptionList, ParseForms) {
  const std::vector<ParseCase> cases = {
      {R"(--model=c:\data\ship.tbm --anim=walk)", {{"model", R"(c:\data\ship.tbm)"}, {"anim", "walk"}}},
      {R"(--script="c:\my games\boot.tjml" --media=x)", {{"script", R"(c:\my games\boot.tjml)"}, {"media", "x"}}},
      {"--convert", {{"convert", ""}, {"model", nullptr}}},
      {"--convert --model=m", {{"convert", ""}, {"model", "m"}}},
      {"--anim=end", {{"anim", "end"}}},
      {R"(--script="open ended)", {{"script", "open ended"}}},
      {"--Window=5", {{"window", nullptr}, {"Window", "5"}}},
      {R"(--script="a --media=b")", {{"script", "a --media=b"}, {"media", nullptr}}},
      {"--media=a--b --anim=c", {{"media", "a--b"}, {"anim", "c"}, {"b", nullptr}}},
      {"junk before --anim=x", {{"anim", "x"}, {"junk", nullptr}}},
      {"--media=", {{"media", ""}}},
      {"--a=1 --a=2", {{"a", "1"}}},
  };
  for (const ParseCase& c : cases) {
    OptionList options(c.text);
    for (const Expect& e : c.expect) {
      const char* found = options.Find(e.name);
      if (!e.value) {
        EXPECT_EQ(found, nullptr) << c.text << " / " << e.name;
      } else {
        ASSERT_NE(found, nullptr) << c.text << " / " << e.name;
        EXPECT_STREQ(found, e.value) << c.text << " / " << e.name;
      }
    }
  }
}

// A null text leaves the earlier parse in place, but any new text, even one without "a", drops
// every old option; Find on a null name answers null.
TEST(OptionList, NullTextKeepsListAndNewTextReplacesIt) {
  OptionList options("--a=1");
  options.Parse(nullptr);
  EXPECT_STREQ(options.Find("a"), "1");
  options.Parse("--b");
  EXPECT_EQ(options.Find("a"), nullptr);
  EXPECT_EQ(options.Find(nullptr), nullptr);
}

TEST(OptionList, JoinArgumentsQuotesBlanks) {
  struct Case { std::vector<const char*> args; const char* line; };
  const std::vector<Case> cases = {
      {{"--media=a b", "--convert"}, R"(--media="a b" --convert)"},
      {{R"(--media="a b")"}, R"(--media="a b")"},  // already quoted stays as typed
      {{"--anim=walk"}, "--anim=walk"},
      {{"two words"}, R"("two words")"},
      {{}, ""},
  };
  for (const Case& c : cases) {
    const InlineString line = OptionList::JoinArguments(static_cast<int>(c.args.size()), c.args.data());
    EXPECT_EQ(line.View(), c.line);
  }
  // A round trip: the join quotes the blank in "a b", and the parse removes the quotes again,
  // giving "a b" back.
  const char* args[] = {"--media=a b", "--script=x"};
  OptionList options(OptionList::JoinArguments(2, args).c_str());
  EXPECT_STREQ(options.Find("media"), "a b");
  EXPECT_STREQ(options.Find("script"), "x");
}
