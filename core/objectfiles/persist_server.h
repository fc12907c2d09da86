#pragma once
// JPersistServer, the persist server "persist": turns object files into object trees and
// back. It picks the format from the file's extension, finds the file directly or through
// the file server, builds the objects, localises texts that begin with '#', and remembers
// every file it loaded (a script record) so that a tree can be saved back into its file or
// rebuilt when the file changes on disk.
//
// Promises: a file whose text did not fully parse is loaded as far as it goes but never
// written back over (saving its tree into its own file is refused with a warning); a save
// composes the whole file in memory before the file is created, so a failed writer leaves
// the old file as it was, and a failed write is reported; an object file whose reference
// blocks lead back to a file that is still being loaded is refused, as is nesting deeper
// than kMaxBuildDepth blocks across files. Nothing is thrown. Main thread only.
//
// The JML format lives here (persist_jml.cpp) and in jml_writer.h; the XML format in
// xml_object.h; binary object records and the binary data tail in binary_object.h, all in
// core/objectfiles/.
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/base/inline_string.h"
#include "core/interfaces/persist_interface.h"
#include "core/objectfiles/jml_node.h"
#include "core/objectfiles/object_depth.h"
#include "core/objects/object.h"
#include "core/objects/weak_handle.h"

class FilePath;
struct PendingConnection;

// Blocks nested this deep, counted through reference blocks into other files, are left out.
constexpr int32_t kMaxBuildDepth = kMaxObjectDepth;

// One loaded object file.
struct ScriptRecord {
  InlineString name;     // as the caller asked for it
  InlineString path;     // the full path it was read from
  WeakHandle root;       // the tree built from it; empty once that object is gone
  int32_t hash = 0;      // SuperFastHash of the file's bytes (text kinds); 0 for binary
  ObjectFileKind kind = ObjectFileKind::Unknown;
  bool complete = true;  // false after a parse error: the tree is partial, never saved back
};

// The kind of an extension given without '.', case ignored; Unknown for anything else.
ObjectFileKind KindFromExtension(const char* extension);

struct JmlBuildCache;

// Where a text file declared one connection of an object, kept for lines about what it asks.
struct ConnectionSite {
  WeakHandle object;   // the object that declared it: an entry of an object gone is stale
  InlineString path;   // the other end's path as written
  InlineString where;  // "named in page.tjml on line 12"
};

// A text set from a file that begins with '#' (a string table key): where it was written, and
// whether its missing key was named already.
struct KeyedText {
  std::string where;
  bool named = false;
};

class JPersistServer : public JObject, public PersistInterface {
  ENGINE_CLASS(JPersistServer)

  JPersistServer();            // names itself "persist" and becomes the published persist server
  ~JPersistServer() override;  // unpublishes itself when still published; the trees stay

  void Describe(ClassInfo& info) override;  // "ReloadScripts"

  // PersistInterface.
  JObject* Load(const char* name, JObject* target) override;
  bool LoadedWhole(const JObject* root) const override;
  bool SaveToFile(JObject* object, const char* path, ObjectFileKind kind) override;
  JObject* LoadFromStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash) override;
  bool SaveIntoOwnScript(JObject* object) override;
  bool Save(JObject* object, OutStream& out, ObjectFileKind kind) override;
  JObject* ReadObject(InStream& in, JObject* target) override;
  bool WriteObject(OutStream& out, JObject* object, bool with_children, bool with_connections) override;
  void WriteClassMeta(OutStream& out) override;
  void ReloadScripts() override;
  void SaveAll() override;
  std::string ApplyingAt() const override;
  std::string LoadedFrom(const JObject* object) const override;
  std::string WhyNotLoaded(const char* name) const override;
  std::string WhereConnected(const JObject* object, const char* member) const override;

  // JML. LoadJmlText parses and builds; whole (when given) tells whether the text parsed to
  // its end. BuildFromJml builds one block, into the target when one is given; the
  // connections declared in it are made once the outermost block's whole tree is built.
  JObject* LoadJmlText(std::string_view text, JObject* target, bool* whole = nullptr);
  JObject* BuildFromJml(const JmlNode& node, JObject* target);
  // The tree of the object and its subtree as the writer saves it; false when the object's
  // class is not registered or the tree is nested deeper than a file may be.
  bool MakeJmlNode(JObject* object, bool top, JmlNode& out);
  void AddConnectionAttributes(JObject* object, JmlNode& node);  // the connections it declared

  const ScriptRecord* FindScriptRecord(const JObject* object) const;  // first with that root
  const std::vector<ScriptRecord>& Scripts() const { return scripts_; }

 private:
  enum class MakeResult { Made, Unregistered, TooDeep };

  // A load from a stream; complete tells whether a text parsed to its end.
  JObject* ReadStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash, bool* complete);
  JObject* ReadText(std::string_view text, ObjectFileKind kind, JObject* target, bool* complete);
  JObject* BuildBlock(const JmlNode& node, JObject* target);
  std::string WrittenOn(int32_t line) const;  // "named in page.tjml on line 12" of the file being parsed
  JObject* CreateOfClassWord(const InlineString& word);  // a new object, or null
  void ApplyAttributes(JObject* object, const JmlNode& node);
  // Gives a member the value a text file wrote on that line (0: not known) through
  // SetValueText, showing a value that does not read whole as the attribute (when given) wrote
  // it, and notes a text keyed to the string table.
  void SetFileValue(JObject& object, const Member& member, const char* text, int32_t line,
                    const JmlAttribute* attribute = nullptr);
  MakeResult MakeNode(JObject* object, bool top, int32_t depth, JmlNode& out);
  void AddMemberAttributes(JObject* object, JmlNode& node);
  // Saves into a file: composed in memory first, the file created only when there is
  // something to write; false (with a warning naming the file) when it cannot be written.
  bool SaveFile(JObject* object, const char* path, ObjectFileKind kind);
  bool SaveRecord(const ScriptRecord& record);  // refuses records of partial trees
  // The record a load of that path into that root goes into: the one holding this root
  // already, else one of the path whose tree is gone (a reference block's file built again),
  // else a new one at the end.
  ScriptRecord& RecordFor(const InlineString& path, const JObject* root);
  void NoteRoot(size_t index);  // enters the record's root in root_records_
  void NoteNotLoaded(const FilePath& path, std::string why);  // why empty: it loaded
  void NoteConnectionSite(const JObject& object, const PendingConnection& made);  // for WhereConnected
  // Logs a file met again while it loads (ring: the files from it on, outermost first), once a ring.
  void ReportCycle(std::vector<std::string> ring, const char* path, int32_t referring_line);
  // Bytes of a text file after its first NUL: "RAWD" and the records of the data tail.
  void ReadDataTail(const uint8_t* bytes, int32_t size, JObject* root);
  bool WriteDataTail(OutStream& out, JObject* object);

  std::vector<ScriptRecord> scripts_;  // load order; never removed
  // Lookups into scripts_: the records of each path, and the first record of each root. A
  // root entry may be stale (its tree gone, the address reused); it is checked on use.
  std::unordered_map<std::string, std::vector<size_t>> path_records_;
  mutable std::unordered_map<const JObject*, size_t> root_records_;  // mended by lookups
  std::vector<std::string> loading_;   // files being loaded now, outermost first
  // The connections text files declared, by object; an object's entries go when it is built again.
  std::unordered_map<const JObject*, std::vector<ConnectionSite>> connection_sites_;
  std::unordered_map<std::string, std::string> not_loaded_;  // why, by lower-case name, of the last Loads that failed
  std::set<std::string> reported_rings_;  // the files of each ring of references said
  std::string source_name_;            // the file being parsed, for error lines
  int32_t build_depth_ = 0;            // blocks open in BuildFromJml, across files
  // The connections of the JML tree being built, made when its outermost block is done.
  std::vector<PendingConnection>* pending_connections_ = nullptr;
  bool joins_outer_tree_ = false;  // the next JML build is a reference block's file
  int32_t reference_line_ = 0;     // the next Load is that reference block's, on this line
  std::string reference_class_;    // and the class word it was written with
  int32_t applying_line_ = 0;      // the line of the file's value being set, while it is set
  bool reading_binary_ = false;    // a binary file's values are being set (they have no line)
  JmlBuildCache* build_cache_ = nullptr;  // lookups of the JML tree being built
  // The keyed texts of the files being loaded, by object, until the outermost one is done.
  std::unordered_map<const JObject*, KeyedText> keyed_texts_;
};

extern JPersistServer* g_persist_server;  // the published server object, or null
