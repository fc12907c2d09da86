#pragma once
// The binary layouts of object trees: the binary object record (one object with its
// children, the members that differ from its class's prototype, its own custom data and the
// signal connections it declared), which is the content of "tbin" files, save games and
// clones; and the data tail ("RAWD" and named blocks of custom data) that follows the text of
// an object file. The persist server calls these for its binary paths.
//
// Promises: records and tails are outside input. A record that names an unknown class, runs
// out of bytes, states a count larger than the bytes left could hold, or nests deeper than
// kMaxRecordDepth ends the whole read with one error line and null. A member index beyond the
// class's members (a member a newer build added) ends the reading of that record's members
// there; the read goes on with its custom data and connections, and one warning line names
// the stream. A record read into a target is refused, before the target is
// touched, unless the target's class is the stored class or derives from it; a target whose
// stored children cannot all be read gets its own children back. A tail block is
// handed to its object's ReadBinaryData as a stream of exactly its stated size, so a reader
// that reads too little or too much never misplaces the next block. Nothing is thrown.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/inline_string.h"
#include "core/members/member.h"
#include "core/objectfiles/object_depth.h"
#include "core/objects/weak_handle.h"

class ClassInfo;
class InStream;
class JObject;
class Member;
class OutStream;

// Objects nested deeper than this (the top is level 1) are neither written nor read; the
// same bound as JML's, so a tree that one format takes the others take too.
constexpr int32_t kMaxRecordDepth = kMaxObjectDepth;

// Finds classes by the text a file names them with (ClassRegistry::FindClass), remembering
// the last text: the records and blocks of one file name few classes, mostly one after
// another. Lives for one read; classes are never unregistered, so a found one stays right.
class ClassLookup {
 public:
  const ClassInfo* Find(std::string_view text);  // null for an unknown class

 private:
  InlineString text_;
  const ClassInfo* info_ = nullptr;
};

// One object record (with its children and connections when asked); false when a class in
// the subtree is not registered, the subtree is nested too deep, or the stream failed.
// Without connections (or without a signal server) a connection count of 0 is written.
bool WriteObjectRecord(OutStream& out, JObject* object, bool with_children, bool with_connections);

// The member numbering of one class as a build that bound other members wrote its records,
// taken by a reader in place of the class chain's own (ClassInfo::MemberAt): members[i] is
// the member of index i. A null entry, or an index past the list, ends the record's members
// as an index past the chain's does.
struct MemberNumbering {
  const ClassInfo* info = nullptr;
  std::vector<const Member*> members;
};

struct RecordReadOptions {
  bool report_stops = true;  // false: a record whose members ended early is not warned of
  const MemberNumbering* numbering = nullptr;  // for the records of its class; null: none
  std::string* failure = nullptr;  // given: why the read failed goes there instead of the log
};

// Reads one record, into the target when one is given; the object read, or null. A new
// object comes back at count 0; on failure nothing new survives. Without report_stops a
// record whose members ended early is not warned of (a check that reads a tree twice).
JObject* ReadObjectRecord(InStream& in, JObject* target, bool report_stops = true);
JObject* ReadObjectRecord(InStream& in, JObject* target, const RecordReadOptions& options);

// The connection list of one record: those the object declared ("<<" at the target, ">>"
// and direct ones at the source), as a count and the entries.
bool WriteConnectionsBinary(JObject* object, OutStream& out);

// A connection read from a file, made once the whole tree it belongs to is in place, so that
// its paths find the new tree's objects rather than others of the same names.
// The object is held weakly: a setter run later in the load may take it out of the tree.
// One that an author wrote (told) and whose other end is still not found once its tree is
// made, or is an object without that member that takes no unbound calls, is named once, with
// where it was written ("named in page.tjml on line 12"; empty: the object's path says it).
struct PendingConnection {
  WeakHandle object;
  const Member* member;
  int32_t kind;  // 1 "<<" (the object receives), 2 ">>" (it sends), 3 both; others make nothing
  InlineString path;
  bool told = false;  // written by an author (a text file), not kept by a save
  InlineString where;
};
void MakeConnections(const std::vector<PendingConnection>& pending);  // in order

// The line SetValueText logs; taken tells whether FromString took the text at all.
void NameValueNotWhole(const Member& member, JObject& object, const char* text, bool taken, const std::string& where);
// Gives the member a text file's value. One it refuses or takes only in part is named, with
// where it was written (empty: the object's path says it): a name that is none of an
// enumeration's (a misspelt TextXAlign = Centre) with the names it can be, any other value
// (three numbers for a rectangle, 0xff60zz18 for a colour) with what the member holds after
// it, which is what it took as far as the text read, or else its value before. False when refused.
// where () gives the text of where, asked for only when there is something to name; so does
// shown (), the value as the file wrote it when that is more than the text (empty: the text).
// ran_on tells that what was written is more than the value read: it is named even when the
// text reads whole.
template <class Where, class Shown>
bool SetValueText(const Member& member, JObject& object, const char* text, const Where& where, const Shown& shown,
                  bool ran_on) {
  const bool taken = member.FromString(&object, text, -1);
  // A member without a setter refuses a text its form reads: nothing to name.
  const bool whole = taken ? member.TookWhole(text) : member.ReadsWhole(text);
  if (ran_on || !whole) {
    const std::string written = shown();
    NameValueNotWhole(member, object, written.empty() ? text : written.c_str(), taken, where());
  }
  return taken;
}
template <class Where>
bool SetValueText(const Member& member, JObject& object, const char* text, const Where& where) {
  return SetValueText(member, object, text, where, [] { return std::string(); }, false);
}
// An object as a line about its file names it: by its name when the line says where it was
// written (while its tree is built its path is not yet the one it will have), else its path.
std::string ShownObject(const JObject& object, bool with_line);

// A connection as the object that declared it saves it: its own member, the kind (0 direct,
// 1 "<<", 2 ">>") and the other end's path text.
struct DeclaredConnection {
  const Member* member;
  int32_t kind;
  const InlineString* other_end;
};
// The connections the object declared, in the signal server's order (none without one).
void DeclaredConnectionsOf(JObject* object, std::vector<DeclaredConnection>& out);

// Appends the data tail of the subtree (NUL, "RAWD", one block per named object with custom
// data, depth first, the root first); writes nothing when no object has data.
bool WriteDataTail(OutStream& out, JObject* root);

// Reads a data tail whose bytes begin with "RAWD" (anything else is no tail) and gives each
// block to its object in the root's subtree: the k-th block of a name to the k-th object of
// that name in depth-first order; a name that no object bears is looked up as lookup text.
void ReadDataTail(const uint8_t* bytes, int32_t size, JObject* root);

// How many of the bytes a data tail at their start takes: the NUL a writer put before it,
// "RAWD" and the blocks that read whole; 0 when they begin with no tail. Logs nothing.
int32_t DataTailLength(const uint8_t* bytes, int32_t size);
