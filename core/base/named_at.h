#pragma once
// Where a name was written, for the line of whatever it names that cannot be found: "named in
// page.tjml on line 12". An object that keeps a name read from an object file keeps where it
// was written (NamedHere, while its setter runs) and holds a NamedAt around the load it asks
// for; the server that finds no such file ends its line with NamedAt::Suffix(). Main thread only.
#include <string>

#include "core/base/inline_string.h"

class NamedAt {
 public:
  explicit NamedAt(const InlineString& where);  // empty: not known
  ~NamedAt();
  NamedAt(const NamedAt&) = delete;
  NamedAt& operator=(const NamedAt&) = delete;

  static std::string Suffix();  // " (named in page.tjml on line 12)", or empty

 private:
  const InlineString* outer_;
};

// While an object file's value is being set: where it was written; otherwise empty.
InlineString NamedHere();
