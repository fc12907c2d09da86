#pragma once
// The save slot file of an adventure game, little-endian: the magic "QUSG", the version (int32,
// 2), the description (int32 length, its bytes) and the saved object tree in the binary object
// form with its data tail, to the end of the file.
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

inline constexpr char kSlotMagic[4] = {'Q', 'U', 'S', 'G'};
inline constexpr int32_t kSlotVersion = 2;

enum class SlotFault { None, Magic, Version, Description };

// The head of a slot read from a stream: its magic, version and description, each checked
// against the bytes the stream holds. A short or missing file reads as a wrong magic.
struct SlotHead {
  SlotFault fault = SlotFault::None;
  int32_t version = 0;
  int32_t description_length = 0;  // as stated, also when it lies
  std::string description;
};
SlotHead ReadSlotHead(InStream& in);

// Appends a whole slot; false when the tree cannot be written (an unregistered class, nested
// too deep) or there is no persist server.
bool ComposeSlot(MemOutStream& out, std::string_view description, JObject* tree);

// What the caller asks of a slot's tree beyond its class: empty when it will do, else why not.
using SlotTreeCheck = std::function<std::string(JObject& tree)>;

// Checks the bytes of a slot named name (for the log) that is to be read into an object of the
// class target: the head, and the tree read into new objects, asked the check when one is
// given and dropped again. The offset of the tree on success; false with one error line
// otherwise.
bool CheckSlot(const std::vector<uint8_t>& bytes, const char* name, const ClassInfo* target, int32_t& tree_at,
               const SlotTreeCheck& check = {});

// The whole file, or false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes);

// Writes the bytes as the file at path through platform::ReplaceFileBytes (a temporary file
// beside it, flushed to the disk and renamed over it); the path keeps its old bytes when any
// step fails. False with one error line naming the file and the system's reason.
bool ReplaceFile(const std::string& path, const uint8_t* bytes, size_t size);

// Rebuilds a checked slot's tree (from tree_at on) into the target through the persist server,
// its data tail included; the target, or null when the read stopped.
JObject* LoadSlotTree(const std::vector<uint8_t>& bytes, int32_t tree_at, const char* name, JObject* target);
