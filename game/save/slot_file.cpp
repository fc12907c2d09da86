#include "game/save/slot_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/persist_interface.h"
#include "core/objectfiles/binary_object.h"
#include "core/objects/class_info.h"
#include "core/objects/object.h"
#include "platform/files/files.h"

namespace {

// A block of memory that log lines name as the file it came from.
class NamedBlock : public MemInStream {
 public:
  NamedBlock(const uint8_t* bytes, size_t size, const char* name)
      : MemInStream(bytes, static_cast<int32_t>(size)), name_(name ? name : "") {}
  const char* Name() const override { return name_.c_str(); }

 private:
  std::string name_;
};

void DropTree(JObject* object) {
  if (object->RefCount() > 0 || object->GetParent()) return;
  object->AddRef();
  object->Release();
}

}  // namespace

SlotHead ReadSlotHead(InStream& in) {
  SlotHead head;
  uint8_t magic[4] = {};
  for (uint8_t& byte : magic) ReadByte(in, byte);
  if (std::memcmp(magic, kSlotMagic, 4) != 0) {
    head.fault = SlotFault::Magic;
    return head;
  }
  if (!ReadI32(in, head.version)) {
    head.fault = SlotFault::Cut;
    head.cut_before = "version";
    return head;
  }
  if (head.version != kSlotVersion) {
    head.fault = SlotFault::Version;
    return head;
  }
  if (!ReadI32(in, head.description_length)) {
    head.fault = SlotFault::Cut;
    head.cut_before = "description's length";
    return head;
  }
  const int32_t left = in.Remaining();
  if (head.description_length < 0 || (left >= 0 && head.description_length > left)) {
    head.fault = SlotFault::Description;
    return head;
  }
  head.description.resize(static_cast<size_t>(head.description_length));
  const int32_t got = head.description_length > 0 ? in.Read(head.description.data(), head.description_length) : 0;
  in.Advance(got);
  if (got != head.description_length) {
    head.fault = SlotFault::Description;
    head.description.clear();
  }
  return head;
}

bool ComposeSlot(MemOutStream& out, std::string_view description, JObject* tree, bool paused) {
  if (!g_persist_interface || !tree) return false;
  out.Write(kSlotMagic, 4);
  out.WriteI32(kSlotVersion);
  out.WriteI32(static_cast<int32_t>(description.size()));
  out.Write(description.data(), static_cast<int32_t>(description.size()));
  const bool written = g_persist_interface->Save(tree, out, ObjectFileKind::Binary);
  out.Write(kSlotPauseMagic, 4);
  out.WriteI32(paused ? 1 : 0);
  out.Flush();
  return written && out.IsOk();
}

namespace {

constexpr int32_t kPauseRecordSize = 8;

// The pause record at the end of the bytes, when the tree before it leaves room for one.
bool FindPauseRecord(const std::vector<uint8_t>& bytes, SlotTree& tree) {
  tree.end = static_cast<int32_t>(bytes.size());
  tree.paused = false;
  if (tree.end - tree.at <= kPauseRecordSize) return false;
  const uint8_t* record = bytes.data() + tree.end - kPauseRecordSize;
  if (std::memcmp(record, kSlotPauseMagic, 4) != 0) return false;
  int32_t state = 0;
  std::memcpy(&state, record + 4, 4);  // little-endian, as the machines it runs on
  if (state != 0 && state != 1) return false;
  tree.end -= kPauseRecordSize;
  tree.paused = state == 1;
  return true;
}

// The tree read into new objects by the numbering; null, with why in failure, when it does
// not read.
JObject* ReadTree(const std::vector<uint8_t>& bytes, const SlotTree& tree, const char* name,
                  const MemberNumbering* numbering, std::string& failure, int32_t* used = nullptr) {
  NamedBlock in(bytes.data() + tree.at, static_cast<size_t>(tree.end - tree.at), name);
  RecordReadOptions options;
  options.report_stops = false;  // what it reads on past (a newer build's member) is warned of at the load
  options.numbering = numbering;
  options.failure = &failure;
  JObject* read = ReadObjectRecord(in, nullptr, options);
  if (used) *used = std::clamp(in.Position(), 0, tree.end - tree.at);
  return read;
}

// What a slot holds after its tree (its record and data tail), besides its pause record: empty
// when nothing, else what, for a warning. The tree still loads.
std::string DamagedEnd(const std::vector<uint8_t>& bytes, const SlotTree& tree, int32_t used, bool numbered) {
  const uint8_t* rest = bytes.data() + tree.at + used;
  const int32_t tail = DataTailLength(rest, tree.end - tree.at - used);
  const int32_t after = static_cast<int32_t>(bytes.size()) - (tree.at + used + tail) - (numbered ? kPauseRecordSize : 0);
  if (after <= 0) return "";
  const uint8_t* end = rest + tail;
  if (!numbered && after <= kPauseRecordSize && std::memcmp(end, kSlotPauseMagic, std::min(after, 4)) == 0) {
    return "its pause record is cut short or garbled, so it loads running";
  }
  return "it holds " + std::to_string(after) + " bytes after its tree, which are left unread";
}

}  // namespace

bool CheckSlot(const std::vector<uint8_t>& bytes, const char* name, const ClassInfo* target, SlotTree& tree,
               const SlotTreeCheck& check, const std::vector<const MemberNumbering*>& older) {
  NamedBlock in(bytes.data(), bytes.size(), name);
  const SlotHead head = ReadSlotHead(in);
  switch (head.fault) {
    case SlotFault::Magic:
      LogError("Invalid save game fourcc ID in %s", name);
      return false;
    case SlotFault::Version:
      LogError("Invalid save game version: expecting %d, got %d in %s", kSlotVersion, head.version, name);
      return false;
    case SlotFault::Cut:
      LogError("Invalid save game head: the file ends after %d bytes, before its %s, in %s", in.Position(),
               head.cut_before, name);
      return false;
    case SlotFault::Description:
      LogError("Invalid save game description: %d bytes stated, %d left in %s", head.description_length,
               in.Remaining(), name);
      return false;
    case SlotFault::None:
      break;
  }
  if (!g_persist_interface) {
    LogError("Could not load save game %s: there is no persist server", name);
    return false;
  }
  tree.at = in.Position();
  tree.numbering = nullptr;
  // A slot with a pause record was written by the classes' own numbering. One without may be
  // of a build that numbered a class otherwise: a record read by the wrong numbering either
  // stops or gives its root's name to another member, so the numbering that names the root
  // is the slot's.
  const bool numbered = FindPauseRecord(bytes, tree);
  std::string failure;
  int32_t used = 0;
  JObject* read = ReadTree(bytes, tree, name, nullptr, failure, &used);
  if (!numbered && (!read || read->Name().Empty())) {
    for (const MemberNumbering* numbering : older) {
      std::string other_failure;
      int32_t other_used = 0;
      JObject* other = numbering ? ReadTree(bytes, tree, name, numbering, other_failure, &other_used) : nullptr;
      if (other && !other->Name().Empty()) {
        if (read) DropTree(read);
        read = other;
        used = other_used;
        tree.numbering = numbering;
        break;
      }
      if (other) DropTree(other);
    }
  }
  if (!read) {
    LogError("Could not read binary object record from %s: %s", name, failure.c_str());
    return false;
  }
  const ClassInfo* stored = read->GetClassInfo();
  bool fits = target && stored && target->IsKindOf(stored);
  if (!fits) {
    LogError("Invalid save game tree: a tree of class <%s> does not fit the game in %s", read->GetClassName(), name);
  } else if (check) {
    const std::string fault = check(*read);
    if (!fault.empty()) {
      LogError("Could not load save game %s: %s; the game is kept as it was", name, fault.c_str());
      fits = false;
    }
  }
  DropTree(read);
  if (fits) {
    const std::string damaged = DamagedEnd(bytes, tree, used, numbered);
    if (!damaged.empty()) LogWarning("Save game %s: %s", name, damaged.c_str());
  }
  return fits;
}

JObject* LoadSlotTree(const std::vector<uint8_t>& bytes, const SlotTree& tree, const char* name, JObject* target) {
  if (!g_persist_interface || tree.at < 0 || tree.at >= tree.end || static_cast<size_t>(tree.end) > bytes.size()) {
    return nullptr;
  }
  NamedBlock in(bytes.data() + tree.at, static_cast<size_t>(tree.end - tree.at), name);
  // A tree of the classes' own numbering is read as any binary object file, so that a name in
  // it that finds nothing is said to be named in the slot.
  if (!tree.numbering) return g_persist_interface->LoadFromStream(in, ObjectFileKind::Binary, target, nullptr);
  RecordReadOptions options;
  options.numbering = tree.numbering;
  JObject* root = ReadObjectRecord(in, target, options);
  if (!root) return nullptr;
  // As a binary object file reads: a tail right after the record, which this program's
  // writer begins with a zero byte, so its records already carry each object's data.
  const int32_t used = std::clamp(in.Position(), 0, tree.end - tree.at);
  const uint8_t* rest = bytes.data() + tree.at + used;
  const int32_t rest_size = tree.end - tree.at - used;
  if (rest_size >= 4 && std::memcmp(rest, "RAWD", 4) == 0) ReadDataTail(rest, rest_size, root);
  return root;
}

std::string UnreadableReason(int error) {
  if (error == EISDIR) return "it is a folder";
  if (error == ENXIO) return "it is not a plain file (a pipe or a device)";
  return std::strerror(error);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes, std::string* unreadable) {
  bytes.clear();
  if (unreadable) unreadable->clear();
  platform::File file;
  const int error = file.OpenReadReason(path);
  const char* why = nullptr;
  if (error != 0) {
    if (error != ENOENT && unreadable) *unreadable = UnreadableReason(error);
    return false;
  }
  if (file.Size() > std::numeric_limits<int32_t>::max()) {
    why = "it is larger than 2 GB";
  } else {
    bytes.resize(static_cast<size_t>(file.Size()));
    if (file.Read(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size())) return true;
    why = "it could not be read whole";
    bytes.clear();
  }
  if (unreadable) *unreadable = why;
  return false;
}

bool ReplaceFile(const std::string& path, const uint8_t* bytes, size_t size) {
  const int error = platform::ReplaceFileBytes(path, bytes, size);
  if (error == 0) return true;
  LogError("Could not write %s: %s; the file there is kept as it was", path.c_str(), std::strerror(error));
  return false;
}
