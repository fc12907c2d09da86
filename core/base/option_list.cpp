/*
 * Parse scans the text for each "--" and reads the name up to '=', a blank or the end. After '='
 * it reads a quoted value up to the next '"', or a bare value up to the next blank. Find walks the
 * parsed list in order, and JoinArguments rebuilds such a text from separate arguments.
 */
#include "core/base/option_list.h"

#include <cstring>
#include <string>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void OptionList::Parse(const char* text) {
  if (!text) return;
  options_.clear();
  const char* p = text;
  // The "--" may stand anywhere, even inside a word: "x--y" yields an option named y.
  while ((p = std::strstr(p, "--")) != nullptr) {
    p += 2;
    const char* name_end = p;
    while (*name_end && *name_end != '=' && !IsBlank(*name_end)) ++name_end;
    Option option;
    option.name.Assign(p, static_cast<int32_t>(name_end - p));
    p = name_end;
    if (*p == '=') {
      ++p;
      const char* value = p;
      const char* value_end;
      if (*value == '"') {
        ++value;
        value_end = std::strchr(value, '"');
        // An unclosed quote makes the rest of the text the value.
        if (!value_end) value_end = value + std::strlen(value);
      } else {
        value_end = value;
        while (*value_end && !IsBlank(*value_end)) ++value_end;
      }
      option.value.Assign(value, static_cast<int32_t>(value_end - value));
      options_.push_back(std::move(option));
      // Stops at the end of the text; otherwise the step past value_end skips the closing quote or
      // the blank.
      if (!*value_end) return;
      p = value_end + 1;
      continue;
    }
    options_.push_back(std::move(option));
  }
}

const char* OptionList::Find(const char* name) const {
  if (!name) return nullptr;
  for (const Option& option : options_) {
    if (option.name.Equals(name)) return option.value.c_str();
  }
  return nullptr;
}

InlineString OptionList::JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    const char* arg = argv[i];
    if (!arg) continue;
    if (!line.empty()) line += ' ';
    // An argument that already holds a '"' is never quoted again.
    const bool needs_quotes = std::strpbrk(arg, " \t") != nullptr && std::strchr(arg, '"') == nullptr;
    if (!needs_quotes) {
      line += arg;
      continue;
    }
    const char* equals = std::strchr(arg, '=');
    // When the first blank comes after '=', only the value is quoted: --media=a b becomes
    // --media="a b", while my file becomes "my file" whole.
    if (std::strncmp(arg, "--", 2) == 0 && equals && std::strpbrk(arg, " \t") > equals) {
      line.append(arg, static_cast<size_t>(equals - arg) + 1);
      line += '"';
      line += equals + 1;
      line += '"';
    } else {
      line += '"';
      line += arg;
      line += '"';
    }
  }
  return InlineString(line);
}
