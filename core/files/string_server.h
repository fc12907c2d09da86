#pragma once
// JStringServer, the string table "string": texts shown to the player kept out of the object
// files, so that a game is translated by replacing one file. Object files hold a key such as
// "#KQZB" in place of a text; the persist server swaps it for the table's text on loading.
// The table is read from "strings.txt" (found through the file server) at initialisation:
// one entry a line, a key, separators (blank, tab, ';' or ','), then the rest of the line as
// the text; a later line with the same key wins.
//
// "ExtractStrings" builds the table from a running game: each text with a byte of 192 or more
// gets the four-letter key of its hash, is written to "strings.txt" in the current folder and
// is replaced by its key, and every loaded object file is then saved. A text whose key another
// text already took, and one that would not read back from a single line, keep their text
// (with a warning). Main thread only.
#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/base/inline_string.h"
#include "core/interfaces/string_interface.h"
#include "core/objects/object.h"

class OutStream;

// The key of a text: four letters 'A'..'Y', one from each byte of the text's SuperFastHash,
// lowest byte first.
InlineString TextKey(const char* text);

class JStringServer : public JObject, public StringInterface {
  ENGINE_CLASS(JStringServer)

  JStringServer();            // names itself "string" and becomes the published string table
  ~JStringServer() override;  // unpublishes itself when still published

  void Describe(ClassInfo& info) override;  // "NumStrings" (read-only), "ExtractStrings"
  void Init() override {
    initialised_ = true;
    read_file_ = Load("strings");
  }

  const char* Lookup(const char* text) override;
  std::string WhyNoText(const char* text) const override;

  // Enters every line of the "txt" file of that name; false (table unchanged) when the file
  // cannot be opened or is empty.
  bool Load(const char* name);
  // Enters the entries of a table file's bytes, to exactly length bytes.
  void Parse(const char* bytes, size_t length);
  // Builds "strings.txt" from the texts of the tree this server belongs to (see above).
  void ExtractStrings();

  int32_t NumStrings() const { return static_cast<int32_t>(table_.size()); }

 private:
  // The key ("#KEY") an object's text is to take, entering and writing new entries; false
  // when the text stays as it is.
  bool ExtractText(JObject* object, const InlineString& text, OutStream& out, InlineString& key_text);

  std::unordered_map<std::string, std::string> table_;  // key to text
  bool initialised_ = false;  // the table was read (or looked for) at initialisation
  bool read_file_ = false;    // and a file was there
};
