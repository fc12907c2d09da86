/*
 * Tests the text table: SuperFastHash and TextKey, which turns a text into a four-letter key,
 * JStringServer parsing one key and text per line and looking keys up with or without a leading
 * '#', loading the table through the file server, and ExtractStrings. ExtractStrings walks the
 * object tree, replaces qualifying texts with "#KEY", writes strings.txt in the current folder and
 * then asks persistence to save all objects. The fixtures register classes in a registry, and
 * TextHolder gives the tree objects whose "text" member extraction can read and set through the
 * member system.
 */
#include "core/files/string_server.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/super_fast_hash.h"
#include "core/files/file_server.h"
#include "core/members/member_binders.h"
#include "support/current_folder.h"
#include "support/log_capture.h"
#include "support/recording_persist.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

namespace {

// A widget stand-in: an object with a "text" member.
class TextHolder : public JObject {
  ENGINE_CLASS(TextHolder)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    // Binding the member by name is what lets ExtractStrings find and replace the text.
    BindString(info, "text", &TextHolder::text);
  }

  InlineString text;
};

// Hashes strlen bytes, so the terminator is not included.
uint32_t HashOf(const char* text) { return SuperFastHash(text, static_cast<int32_t>(std::strlen(text))); }

// Expected values worked out once with a separate reference implementation written from the
// published description of the hash (tail bytes unsigned).
TEST(SuperFastHash, MatchesThePublishedAlgorithm) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  const Case cases[] = {
      {"", 0u},
      {"a", 0x115ea782u},             // one tail byte
      {"ab", 0x516b8b44u},            // two tail bytes
      {"abc", 0xd2be198au},           // three tail bytes
      {"abcd", 0xdad8b8dbu},          // one block
      {"Hello, world", 0x6a40b727u},  // three blocks
      {"\xe9", 0x7d1d8eeau},          // a single tail byte above 127
      {"ab\xe9", 0x5ceb664fu},        // the third tail byte above 127
  };
  for (const Case& c : cases) EXPECT_EQ(HashOf(c.text), c.hash) << c.text;
  // Null data or a negative length gives 0.
  EXPECT_EQ(SuperFastHash(nullptr, 4), 0u);
  EXPECT_EQ(SuperFastHash("abcd", -1), 0u);
}

TEST(TextKey, IsFourLettersFromAToY) {
  struct Case {
    const char* text;
    const char* key;
  };
  const Case cases[] = {{"abc", "NAPK"}, {"Caf\xe9", "XIIV"}, {"\xc0 bient\xf4t", "BXAQ"}, {"Caf\xe9 24", "FLNI"}};
  for (const Case& c : cases) EXPECT_STREQ(TextKey(c.text).c_str(), c.key) << c.text;

  // Across 3000 texts, every key is exactly four letters between 'A' and 'Y'.
  for (int i = 0; i < 3000; ++i) {
    const std::string text = "text " + std::to_string(i * 7919);
    const InlineString key = TextKey(text.c_str());
    ASSERT_EQ(key.Length(), 4) << text;
    for (const char letter : key.View()) ASSERT_TRUE(letter >= 'A' && letter <= 'Y') << text << " " << key.c_str();
  }
}

class StringServerTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterClassOf<JStringServer>("JStringServer");
    RegisterClassOf<TextHolder>("JTextHolder");
  }

  // The text that a table made of these bytes gives the key, or "(none)".
  static std::string Entry(const std::string& bytes, const char* key, size_t length = std::string::npos) {
    JStringServer server;
    server.Parse(bytes.data(), std::min(length, bytes.size()));
    const char* text = server.Lookup(key);
    // Lookup returns its argument pointer for an unknown key, so a pointer comparison detects
    // absence.
    return text == key ? "(none)" : text;
  }
};

TEST_F(StringServerTest, ReadsOneEntryPerLine) {
  struct Case {
    const char* bytes;
    const char* key;
    const char* text;
  };
  // A key is separated from its text by any run of spaces, tabs, ';' and ','. Blank lines and
  // leading separators are skipped, trailing blanks are kept, and the line ending, including
  // "\r\n", is dropped. A later duplicate overrides an earlier one, and a key alone on its line
  // gets no text, even from the next line.
  const Case cases[] = {
      {"KQZB    some text\n", "KQZB", "some text"},
      {"KQZB\tTab text", "KQZB", "Tab text"},
      {"KQZB;word", "KQZB", "word"},
      {"KQZB,comma", "KQZB", "comma"},
      {"KQZB ;, \t mixed", "KQZB", "mixed"},
      {" \t;,\n\r\nKQZB inner  blanks, kept; \r\n", "KQZB", "inner  blanks, kept; "},
      {"KQZB first\nKQZB second\n", "KQZB", "second"},  // a later line wins
      {"AAAA one\r\nKQZB two", "KQZB", "two"},          // no line end at the end
      {"KQZB\nOTHR next line\n", "KQZB", "(none)"},     // a key alone takes no text
      {"KQZB\nOTHR next line\n", "OTHR", "next line"},
      {"kqzb lower", "KQZB", "(none)"},                 // keys keep their case
  };
  for (const Case& c : cases) EXPECT_EQ(Entry(c.bytes, c.key), c.text) << c.bytes;

  // Only the bytes handed over count.
  EXPECT_EQ(Entry("KQZB cut here", "KQZB", 8), "cut");
  // Ten bytes stop at "KQZB one\nL", so the LAST line never appears.
  EXPECT_EQ(Entry("KQZB one\nLAST two", "LAST", 10), "(none)");
}

TEST_F(StringServerTest, LooksUpKeysWithAndWithoutTheHash) {
  JStringServer server;
  // Constructing a server makes it the global string interface.
  EXPECT_EQ(g_string_interface, static_cast<StringInterface*>(&server));
  EXPECT_STREQ(server.GetName(), "string");
  const std::string table = "ABCD the text\nWXYZ other\n";
  server.Parse(table.data(), table.size());

  EXPECT_STREQ(server.Lookup("#ABCD"), "the text");
  EXPECT_STREQ(server.Lookup("ABCD"), "the text");
  const char* unknown = "#ZZZZ";
  EXPECT_EQ(server.Lookup(unknown), unknown);
  const char* doubled = "##ABCD";
  // Only one leading '#' is stripped; the rest must match a key exactly.
  EXPECT_EQ(server.Lookup(doubled), doubled);  // only one '#' is dropped
  EXPECT_EQ(server.Lookup(nullptr), nullptr);

  InlineString count;
  // NumStrings can be read as text through the member system but cannot be set.
  ASSERT_TRUE(server.GetMemberText("NumStrings", count));
  EXPECT_STREQ(count.c_str(), "2");
  EXPECT_FALSE(server.SetMemberText("NumStrings", "5"));
}

TEST_F(StringServerTest, InitLoadsTheTableThroughTheFileServer) {
  TempFolder folder;
  folder.WriteFile("media/text/Strings.TXT", "HELO Hello there\nBYE1 Good bye\n");
  folder.WriteFile("other/empty.txt", "");
  JFileServer files;
  ASSERT_TRUE(files.AddSearchPath(folder.Native("media").c_str()));
  ASSERT_TRUE(files.AddSearchPath(folder.Native("other").c_str()));

  JStringServer server;
  // Init finds the table through the search paths of the file server.
  server.Init();
  EXPECT_EQ(server.NumStrings(), 2);
  EXPECT_STREQ(server.Lookup("#BYE1"), "Good bye");

  EXPECT_FALSE(server.Load("missing"));
  // A missing or empty table makes Load fail and keeps the entries already loaded.
  EXPECT_FALSE(server.Load("empty"));
  EXPECT_EQ(server.NumStrings(), 2);
}

TEST_F(StringServerTest, WithoutATableFileTextsKeepTheirKeys) {
  JStringServer server;
  // With no file server, the table stays empty and lookups return the key unchanged, '#' included.
  server.Init();  // no file server at all
  EXPECT_EQ(server.NumStrings(), 0);
  EXPECT_STREQ(server.Lookup("#KQZB"), "#KQZB");
}

class ExtractStringsTest : public StringServerTest {
 protected:
  void SetUp() override {
    StringServerTest::SetUp();
    // Builds core.srv.string. The extra reference keeps the tree alive for the whole test;
    // TearDown releases it.
    core_ = Add(nullptr, new JObject, "core");
    core_->AddRef();
    JObject* srv = Add(core_, new JObject, "srv");
    server_ = static_cast<JStringServer*>(Add(srv, new JStringServer, "string"));
  }
  void TearDown() override {
    core_->Release();
    StringServerTest::TearDown();
  }

  JObject* Add(JObject* parent, JObject* child, const char* name) {
    child->SetName(name);
    // A null parent makes a root object.
    if (parent) parent->AddChild(child);
    return child;
  }
  TextHolder* Text(JObject* parent, const char* name, const char* text) {
    auto* holder = static_cast<TextHolder*>(Add(parent, new TextHolder, name));
    holder->text = text;
    return holder;
  }

  TempFolder folder_;
  JObject* core_ = nullptr;
  JStringServer* server_ = nullptr;
};

TEST_F(ExtractStringsTest, ReplacesAccentedTextsByKeysAndSavesEverything) {
  TextHolder* first = Text(core_, "a", "Caf\xe9 24");
  TextHolder* nested = Text(first, "nested", "\xc0 bient\xf4t");
  TextHolder* collision = Text(core_, "b", "Caf\xe9 956");  // the same key as "a"
  TextHolder* plain = Text(core_, "c", "plain text");
  TextHolder* keyed = Text(core_, "d", "#KEEP \xe9");
  TextHolder* again = Text(core_, "e", "Caf\xe9 24");
  TextHolder* lines = Text(core_, "f", "two\nlines \xe9");
  TextHolder* returns = Text(core_, "g", "a\rreturn \xe9");
  TextHolder* leading = Text(core_, "h", " leading \xe9");
  // Objects under "System" are not visited.
  TextHolder* hidden = Text(Add(core_, new JObject, "System"), "inside", "\xe9t\xe9");

  CurrentFolder current(folder_.Path());
  RecordingPersist persist;
  LogCapture log;
  // Calls ExtractStrings by member name, the way scripts reach it.
  ASSERT_TRUE(server_->InvokeMember("ExtractStrings", 0));

  // Texts with bytes above 127 become "#KEY", and identical texts share one key. A different text
  // whose key is already taken is kept and logged. Texts that are plain ASCII, that already start
  // with '#', or that contain "\n", "\r" or a leading blank are kept, because they could not
  // survive the one-line format.
  EXPECT_STREQ(first->text.c_str(), "#FLNI");
  EXPECT_STREQ(nested->text.c_str(), "#BXAQ");
  EXPECT_STREQ(again->text.c_str(), "#FLNI");
  EXPECT_STREQ(collision->text.c_str(), "Caf\xe9 956");
  EXPECT_STREQ(plain->text.c_str(), "plain text");
  EXPECT_STREQ(keyed->text.c_str(), "#KEEP \xe9");
  EXPECT_STREQ(lines->text.c_str(), "two\nlines \xe9");
  EXPECT_STREQ(returns->text.c_str(), "a\rreturn \xe9");
  EXPECT_STREQ(leading->text.c_str(), " leading \xe9");
  EXPECT_STREQ(hidden->text.c_str(), "\xe9t\xe9");

  const std::string written = folder_.ReadFile("strings.txt");
  // One line per key, in the order the texts were first met in the tree.
  EXPECT_EQ(written, "FLNI Caf\xe9 24\nBXAQ \xc0 bient\xf4t\n");
  EXPECT_EQ(server_->NumStrings(), 2);
  // Objects are saved once, only after the table has been written.
  EXPECT_EQ(persist.calls, std::vector<std::string>{"save-all"});
  EXPECT_TRUE(log.Contains("ExtractStrings: the key FLNI of the text of <core.b> belongs to another text; it is kept."));
  for (const char* path : {"core.f", "core.g", "core.h"}) {
    EXPECT_TRUE(log.Contains(std::string("ExtractStrings: the text of <") + path +
                             "> does not fit on one line; it is kept."))
        << path;
  }

  // The file reads back into the texts that were replaced.
  JStringServer reader;
  // The written file parses back to the original texts, so extraction can be undone by lookup.
  reader.Parse(written.data(), written.size());
  EXPECT_STREQ(reader.Lookup(first->text.c_str()), "Caf\xe9 24");
  EXPECT_STREQ(reader.Lookup(nested->text.c_str()), "\xc0 bient\xf4t");
}

TEST_F(ExtractStringsTest, StartsFromAnEmptyTable) {
  const std::string old_table = "OLDK old text\n";
  server_->Parse(old_table.data(), old_table.size());
  Text(core_, "a", "Caf\xe9");
  CurrentFolder current(folder_.Path());
  // Earlier entries are dropped, so the table holds only the texts found now.
  server_->ExtractStrings();
  EXPECT_EQ(server_->NumStrings(), 1);
  EXPECT_STREQ(server_->Lookup("#XIIV"), "Caf\xe9");
  EXPECT_STREQ(server_->Lookup("#OLDK"), "#OLDK");
}

TEST_F(ExtractStringsTest, SavesNothingWhenTheTableCannotBeWritten) {
  TextHolder* text = Text(core_, "a", "Caf\xe9");
  const std::string old_table = "OLDK old text\n";
  server_->Parse(old_table.data(), old_table.size());
  CurrentFolder current(folder_.Path());
  RecordingPersist persist;
  {
    // A folder in the way: nothing happens at all.
    std::filesystem::create_directory(folder_.Native("strings.txt"));
    LogCapture log;
    server_->ExtractStrings();
    EXPECT_TRUE(log.Contains("ExtractStrings: could not create <strings.txt>."));
    EXPECT_STREQ(text->text.c_str(), "Caf\xe9");
    EXPECT_EQ(server_->NumStrings(), 1);
    std::filesystem::remove(folder_.Native("strings.txt"));
  }
  if (std::filesystem::exists("/dev/full")) {
    // A full disk: the object files keep their texts, since the table is incomplete.
    std::filesystem::create_symlink("/dev/full", folder_.Native("strings.txt"));
    LogCapture log;
    server_->ExtractStrings();
    EXPECT_TRUE(log.Contains("ExtractStrings: could not write <strings.txt>; object files not saved."));
    EXPECT_STREQ(text->text.c_str(), "Caf\xe9");  // a later save cannot write a key without its text
    EXPECT_STREQ(server_->Lookup("#OLDK"), "old text");
  }
  // Neither failure reaches the save-all step.
  EXPECT_TRUE(persist.calls.empty());
}

}  // namespace
