#pragma once
// What the rest of the engine needs of the string table: the text that belongs to a key. The
// string server publishes itself in g_string_interface when constructed and clears it when
// destroyed; until then the global is null and texts keep their keys.
#include <string>

class StringInterface {
 public:
  virtual ~StringInterface() = default;

  // The table's text for the key (the text without one leading '#'); the argument itself when
  // the table has no such key. The answer stays valid until the table changes.
  virtual const char* Lookup(const char* text) = 0;
  // Why a text that begins with '#' finds no text in the table ("strings.txt has no key
  // KQZB"); empty when it finds one.
  virtual std::string WhyNoText(const char* text) const = 0;
};

extern StringInterface* g_string_interface;  // null until the string server exists
