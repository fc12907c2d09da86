#pragma once
// The save slot file of an adventure game, little-endian: the magic "QUSG", the version (int32,
// 2), the description (int32 length, its bytes), the saved object tree in the binary object
// form with its data tail, and the pause record: the four bytes "PAUS" and an int32, 1 when
// the game was saved paused, else 0. The pause lies after the tree, so that it moves no
// member's number and a reader of the tree alone passes over it; a slot without the record
// (written by a build before it) was saved running. A slot without it whose game does not
// read by the classes' own numbering is read by an older one the caller gives (a build that
// bound a member more into a class).
//
// Promises: a slot is composed whole in memory before anything is written, and written to the
// disk by ReplaceFile, so a slot on the disk is always the old one or the whole new one. A
// slot is checked whole before anything of the game changes: its head, a description that
// lies within the file, and a tree that reads completely into objects of their own, fits the
// object it is meant for and passes the caller's check. Every refusal is logged once, naming the file. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class ClassInfo;
class InStream;
class JObject;
class MemOutStream;
struct MemberNumbering;

inline constexpr char kSlotMagic[4] = {'Q', 'U', 'S', 'G'};
inline constexpr int32_t kSlotVersion = 2;
inline constexpr char kSlotPauseMagic[4] = {'P', 'A', 'U', 'S'};

enum class SlotFault { None, Magic, Version, Cut, Description };  // Cut: the file ends inside the head

// The head of a slot read from a stream: its magic, version and description, each checked
// against the bytes the stream holds. A short or missing file reads as a wrong magic.
struct SlotHead {
  SlotFault fault = SlotFault::None;
  int32_t version = 0;
  int32_t description_length = 0;  // as stated, also when it lies
  const char* cut_before = "";      // with Cut: the field the file ends before
  std::string description;
};
SlotHead ReadSlotHead(InStream& in);

// Appends a whole slot; false when the tree cannot be written (an unregistered class, nested
// too deep) or there is no persist server.
bool ComposeSlot(MemOutStream& out, std::string_view description, JObject* tree, bool paused = false);

// Where a checked slot's tree lies and how it reads.
struct SlotTree {
  int32_t at = 0;   // its first byte
  int32_t end = 0;  // past its last: the pause record, or the end of the file
  bool paused = false;  // as saved; false without a pause record
  const MemberNumbering* numbering = nullptr;  // null: the classes' own
};

// What the caller asks of a slot's tree beyond its class: empty when it will do, else why not.
using SlotTreeCheck = std::function<std::string(JObject& tree)>;

// Checks the bytes of a slot named name (for the log) that is to be read into an object of the
// class target: the head, and the tree read into new objects, asked the check when one is
// given and dropped again. A slot without a pause record is read by the classes' own
// numbering when its root comes out named so, else by the first of the older numberings
// under which it reads whole with a named root, else by the classes' own when it reads so at
// all. Where the tree lies and how it reads on success, with one warning when bytes other than
// its pause record follow the tree (a record cut short or garbled, bytes after it); false with
// one error line otherwise.
bool CheckSlot(const std::vector<uint8_t>& bytes, const char* name, const ClassInfo* target, SlotTree& tree,
               const SlotTreeCheck& check = {}, const std::vector<const MemberNumbering*>& older = {});

// The whole file, or false when it cannot be opened or read. With unreadable given, why a file
// that is there cannot be read goes there ("it is a folder", "Permission denied"); it stays
// empty when nothing is there. A pipe or device is never read (it could wait or never end).
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string* unreadable = nullptr);
// Why a file that is there cannot be opened for reading, from File::OpenReadReason's number.
std::string UnreadableReason(int error);

// Writes the bytes as the file at path through platform::ReplaceFileBytes (a temporary file
// beside it, flushed to the disk and renamed over it); the path keeps its old bytes when any
// step fails. False with one error line naming the file and the system's reason.
bool ReplaceFile(const std::string& path, const uint8_t* bytes, size_t size);

// Rebuilds a checked slot's tree into the target as a binary object file reads, its data tail
// included; the target, or null when the read stopped.
JObject* LoadSlotTree(const std::vector<uint8_t>& bytes, const SlotTree& tree, const char* name, JObject* target);
