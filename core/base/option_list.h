#pragma once
// The program's command-line options: "--name" or "--name=value", a value in double quotes
// when it holds blanks. Text outside options is ignored.
#include <vector>

#include "core/base/inline_string.h"

class OptionList {
 public:
  struct Option {
    InlineString name;
    InlineString value;  // empty when the option has none
  };

  OptionList() = default;
  explicit OptionList(const char* text) { Parse(text); }

  void Parse(const char* text);           // null: nothing; otherwise replaces the list
  const char* Find(const char* name) const;  // value of the first exact match; "" without value; null if absent
  const std::vector<Option>& Options() const { return options_; }

  // Joins program arguments back into one command-line text: an argument holding a blank
  // is quoted again ("--media=a b" becomes --media="a b"), so shell and quoted forms agree.
  static InlineString JoinArguments(int argc, const char* const* argv);

 private:
  std::vector<Option> options_;
};
