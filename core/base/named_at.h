#pragma once
// Where a name was written, for the line of whatever it names that cannot be found: "named in
// page.tjml on line 12". An object that keeps a name read from an object file keeps where it
// was written (NamedHere, while its setter runs) and holds a NamedAt around the load it asks
// for; the server that finds no such file ends its line with NamedAt::Suffix(). A NamedAt may
// also say what the name is to the one who wrote it (a sprite pack asked for as a font says
// "font"). Main thread only.
#include <string>

#include "core/base/inline_string.h"

class NamedAt {
 public:
  explicit NamedAt(const InlineString& where, const char* what = nullptr);  // where empty: not known
  ~NamedAt();
  NamedAt(const NamedAt&) = delete;
  NamedAt& operator=(const NamedAt&) = delete;

  static std::string Suffix();                    // " (named in page.tjml on line 12)", or empty
  static std::string Where();                     // "named in page.tjml on line 12", or empty
  static const char* What(const char* fallback);  // the innermost NamedAt's what, else the fallback

 private:
  const NamedAt* outer_;
  const InlineString& where_;
  const char* what_;
};

// While an object file's value is being set: where it was written; otherwise empty.
InlineString NamedHere();

// Why a file asked for among the media did not open: "there is no tree.tspr among the media".
std::string NotAmongTheMedia(const char* name, const char* extension);
