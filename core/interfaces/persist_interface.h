#pragma once
// What the rest of the engine needs of the persist server: loading object files by name or
// from a stream, saving objects to files, streams and the files they came from, reading and
// writing one binary object record, the class metadata document, and reloading or saving
// every loaded file. The server publishes itself in g_persist_interface when constructed;
// until then the global is null and every caller answers its own failure (null or false).
#include <cstdint>
#include <string>

class InStream;
class JObject;
class OutStream;

// The format of an object file, taken from its extension.
enum class ObjectFileKind : int32_t { Unknown = 0, Xml = 1, Jml = 2, Binary = 3, Model = 4, Animation = 5 };

class PersistInterface {
 public:
  virtual ~PersistInterface() = default;

  // Loads the object file of that name, into the target when one is given; the root or null.
  virtual JObject* Load(const char* name, JObject* target) = 0;
  // Whether the file Load built this root from parsed to its end: false for a tree that a
  // damaged file gave as far as it went, and for a root no Load made.
  virtual bool LoadedWhole(const JObject* root) const = 0;
  virtual bool SaveToFile(JObject* object, const char* path, ObjectFileKind kind) = 0;
  // Builds a tree from a stream of that kind; the file's hash goes to hash when given.
  virtual JObject* LoadFromStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash) = 0;
  virtual bool SaveIntoOwnScript(JObject* object) = 0;  // back into the file it was loaded from
  virtual bool Save(JObject* object, OutStream& out, ObjectFileKind kind) = 0;
  virtual JObject* ReadObject(InStream& in, JObject* target) = 0;  // one binary object record
  virtual bool WriteObject(OutStream& out, JObject* object, bool with_children, bool with_connections) = 0;
  virtual void WriteClassMeta(OutStream& out) = 0;  // the class metadata document
  virtual void ReloadScripts() = 0;                 // rebuilds trees whose files changed
  virtual void SaveAll() = 0;                       // every loaded file, from its root
  // While a member's value read from an object file is being set: where it was written,
  // "named in page.tjml on line 12" ("named in save01.sav" from a binary file, which has no
  // lines); empty at any other time.
  virtual std::string ApplyingAt() const { return {}; }
  // The path of the file the object was loaded from as the root of its tree; empty when it was
  // not (built in code, a child of a file's root, or loaded from a stream).
  virtual std::string LoadedFrom(const JObject* object) const { (void)object; return {}; }
  // Why the last Load of a file of that name (extension and case aside) built nothing: "its
  // file library.tjml did not load", "no object file of that name is among the media"; empty
  // when it built a tree or was never asked for.
  virtual std::string WhyNotLoaded(const char* name) const { (void)name; return {}; }
  // Where a text file connected the object to a member of that name at the other end
  // ("Unpress = >>game.Save" gives "named in page.tjml on line 8" for "Save"); empty for none.
  virtual std::string WhereConnected(const JObject* object, const char* member) const {
    (void)object, (void)member;
    return {};
  }
};

extern PersistInterface* g_persist_interface;  // null until the persist server exists
