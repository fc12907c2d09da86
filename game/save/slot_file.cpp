#include "game/save/slot_file.h"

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
  ReadI32(in, head.version);
  if (head.version != kSlotVersion) {
    head.fault = SlotFault::Version;
    return head;
  }
  const bool has_length = ReadI32(in, head.description_length);
  const int32_t left = in.Remaining();
  if (!has_length || head.description_length < 0 || (left >= 0 && head.description_length > left)) {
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

bool ComposeSlot(MemOutStream& out, std::string_view description, JObject* tree) {
  if (!g_persist_interface || !tree) return false;
  out.Write(kSlotMagic, 4);
  out.WriteI32(kSlotVersion);
  out.WriteI32(static_cast<int32_t>(description.size()));
  out.Write(description.data(), static_cast<int32_t>(description.size()));
  const bool written = g_persist_interface->Save(tree, out, ObjectFileKind::Binary);
  out.Flush();
  return written && out.IsOk();
}

bool CheckSlot(const std::vector<uint8_t>& bytes, const char* name, const ClassInfo* target, int32_t& tree_at,
               const SlotTreeCheck& check) {
  NamedBlock in(bytes.data(), bytes.size(), name);
  const SlotHead head = ReadSlotHead(in);
  switch (head.fault) {
    case SlotFault::Magic:
      LogError("Invalid save game fourcc ID in %s", name);
      return false;
    case SlotFault::Version:
      LogError("Invalid save game version: expecting %d, got %d in %s", kSlotVersion, head.version, name);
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
  tree_at = in.Position();
  // The reader logs what stopped it, naming the file; what it reads on past (a member of a
  // newer build) it warns of when the slot is loaded, not twice.
  NamedBlock tree(bytes.data() + tree_at, bytes.size() - static_cast<size_t>(tree_at), name);
  JObject* read = ReadObjectRecord(tree, nullptr, false);
  if (!read) return false;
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
  return fits;
}

JObject* LoadSlotTree(const std::vector<uint8_t>& bytes, int32_t tree_at, const char* name, JObject* target) {
  if (!g_persist_interface || tree_at < 0 || static_cast<size_t>(tree_at) >= bytes.size()) return nullptr;
  NamedBlock tree(bytes.data() + tree_at, bytes.size() - static_cast<size_t>(tree_at), name);
  return g_persist_interface->LoadFromStream(tree, ObjectFileKind::Binary, target, nullptr);
}

bool ReadWholeFile(const char* path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  platform::File file;
  if (!file.OpenRead(path) || file.Size() > std::numeric_limits<int32_t>::max()) return false;
  bytes.resize(static_cast<size_t>(file.Size()));
  return file.Read(bytes.data(), static_cast<int32_t>(bytes.size())) == static_cast<int32_t>(bytes.size());
}

bool ReplaceFile(const std::string& path, const uint8_t* bytes, size_t size) {
  const int error = platform::ReplaceFileBytes(path, bytes, size);
  if (error == 0) return true;
  LogError("Could not write %s: %s; the file there is kept as it was", path.c_str(), std::strerror(error));
  return false;
}
