#include "core/objects/class_registry.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <iterator>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/persist_interface.h"
#include "core/members/member.h"
#include "core/objects/object.h"

namespace {

enum class RegistryState { NotBuilt, Alive, Gone };

ClassRegistry* g_class_registry = nullptr;
RegistryState g_registry_state = RegistryState::NotBuilt;

}  // namespace

ClassRegistry::ClassRegistry() {
  Log::Instance();  // the log is complete before the registry, so it is destroyed after it
  g_class_registry = this;
  g_registry_state = RegistryState::Alive;
}

ClassRegistry::~ClassRegistry() {
  ReleaseClasses();
  g_class_registry = nullptr;
  g_registry_state = RegistryState::Gone;
}

ClassRegistry& ClassRegistry::Instance() {
  static ClassRegistry registry;
  return registry;
}

ClassRegistry* ClassRegistry::Current() { return g_class_registry; }

bool ClassRegistry::IsGone() { return g_registry_state == RegistryState::Gone; }

void ClassRegistry::Reset() { ReleaseClasses(); }

void ClassRegistry::ReleaseClasses() {
  // Prototypes go first, while the indexes they unregister from still exist.
  for (ClassInfo* info : classes_) {
    JObject* prototype = info->prototype_;
    info->prototype_ = nullptr;
    if (prototype) prototype->Release();
  }
  for (ClassInfo* info : classes_) {
    if (info->slot_) *info->slot_ = nullptr;
  }
  member_index_.clear();
  class_index_.clear();
  for (ClassInfo* info : classes_) pool_.Free(info);
  classes_.clear();
  name_index_.Clear();
  name_hints_.clear();
}

ClassInfo* ClassRegistry::RegisterClass(const char* name, ObjectFactory factory, ClassInfo** info_slot) {
  const InlineString key = ClassKey(name);
  if (key.Empty() || key.c_str()[0] == 'j') {
    LogError("Cannot register class <%s>: its name without the leading J must not be empty or start with J",
             name ? name : "");
    return nullptr;
  }
  if (ClassInfo* existing = FindClassByKey(key)) {
    const char* shown = name && (*name == 'J' || *name == 'j') ? name + 1 : name;
    LogWarning("Class <%s> was already registered!", shown ? shown : "");
    // The class's own descriptor pointer is left alone: pointing it at another class's
    // descriptor would make casts to this class accept objects of that one.
    return existing;
  }
  ClassInfo* info = pool_.Acquire();
  info->class_name_ = key;
  info->registered_name_ = name;
  info->slot_ = info_slot;
  class_index_.emplace(key, info);
  classes_.push_back(info);
  if (info_slot) *info_slot = info;

  if (factory) {
    info->factory_ = factory;
    info->prototype_ = factory();
    if (info->prototype_) {
      info->prototype_->AddRef();  // the registry's own count
      info->prototype_->Describe(*info);
      IndexMembers(*info);
    }
  }
  if (!info->base_class_name_.Empty()) info->base_class_ = FindClassByKey(info->base_class_name_);
  for (ClassInfo* other : classes_) {
    if (other != info && TextEqualsNoCase(other->base_class_name_.c_str(), key.c_str())) other->base_class_ = info;
  }
  return info;
}

void ClassRegistry::IndexMembers(const ClassInfo& info) {
  for (const auto& member : info.members_) {
    member_index_[MemberKey{info.class_name_, LowerCopy(member->Name().c_str())}] = member.get();
  }
}

ClassInfo* ClassRegistry::FindClass(const char* name) const {
  if (!name || !*name) return nullptr;
  return FindClassByKey(ClassKey(name));
}

ClassInfo* ClassRegistry::FindClassByKey(const InlineString& key) const {
  auto found = class_index_.find(key);
  return found == class_index_.end() ? nullptr : found->second;
}

Member* ClassRegistry::FindMember(const char* class_name, const char* member_name) const {
  if (!class_name || !member_name) return nullptr;
  MemberKey key{ClassKey(class_name), LowerCopy(member_name)};
  // One step per class level; the bound keeps a base chain that loops back from hanging.
  for (size_t level = 0; level <= classes_.size(); ++level) {
    auto found = member_index_.find(key);
    if (found != member_index_.end()) return found->second;
    const ClassInfo* info = FindClassByKey(key.class_key);
    if (!info || info->base_class_name_.Empty()) return nullptr;
    key.class_key = info->base_class_name_;
  }
  return nullptr;
}

JObject* ClassRegistry::CreateObject(const char* class_name) const {
  if (!class_name) return nullptr;
  if (*class_name == 'J' || *class_name == 'j') ++class_name;  // FindClass drops one more
  const ClassInfo* info = FindClass(class_name);
  return info && info->factory_ ? info->factory_() : nullptr;
}

ClassInfo* ClassRegistry::ClassAt(int32_t index) const {
  if (index < 0 || index >= NumClasses()) return nullptr;
  return classes_[static_cast<size_t>(index)];
}

JObject* ClassRegistry::Clone(JObject* object, JObject* parent, const char* new_name) {
  if (!object) return nullptr;
  InlineString path;
  object->GetFullPath(path);
  if (!g_persist_interface) {
    LogError("Could not clone object <%s>: there is no persist server", path.c_str());
    return nullptr;
  }
  MemOutStream out(8192);
  if (!g_persist_interface->WriteObject(out, object, true, true)) {
    LogError("Could not clone object <%s>: its class is not registered", path.c_str());
    return nullptr;
  }
  out.Flush();
  MemInStream in(out.Block(), out.Used());
  JObject* copy = g_persist_interface->ReadObject(in, nullptr);
  if (!copy) {
    LogError("Could not clone object <%s>: the copy could not be read back", path.c_str());
    return nullptr;
  }
  copy->parent_ = parent;
  if (new_name && *new_name) copy->SetName(new_name);
  return copy;
}

void NameBearers::Add(JObject* object) {
  if (!first_) {
    first_ = object;
  } else {
    rest_.push_back(object);
  }
}

bool NameBearers::Remove(JObject* object) {
  // Trees release their children last-first, so the object is most often at the end.
  auto last = std::find(rest_.rbegin(), rest_.rend(), object);
  if (last != rest_.rend()) {
    rest_.erase(std::next(last).base());
    return true;
  }
  if (first_ != object) return false;
  if (rest_.empty()) {
    first_ = nullptr;
  } else {
    first_ = rest_.front();
    rest_.erase(rest_.begin());
  }
  return true;
}

namespace {

// 'A'..'Z' to 'a'..'z' without a branch: every name of every object passes through here.
char FoldCase(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return static_cast<char>(byte | (static_cast<uint8_t>(byte - 'A') < 26 ? 0x20 : 0));
}

// InlineString::Hash of the lower-case text.
uint32_t NoCaseHash(const InlineString& key) {
  uint32_t h = 5381;
  const char* text = key.c_str();
  for (int32_t i = 0; i < key.Length(); ++i) {
    h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(FoldCase(text[i]))));
  }
  return h;
}

bool NoCaseEqual(const InlineString& a, const InlineString& b) {
  if (a.Length() != b.Length()) return false;
  if (a.View() == b.View()) return true;  // a name is mostly looked up as it was registered
  const char* x = a.c_str();
  const char* y = b.c_str();
  for (int32_t i = 0; i < a.Length(); ++i) {
    if (FoldCase(x[i]) != FoldCase(y[i])) return false;
  }
  return true;
}

}  // namespace

size_t NameIndex::FindSlot(const InlineString& name, uint32_t hash) const {
  for (size_t i = Home(hash);; i = (i + 1) & mask_) {
    const Slot& slot = slots_[i];
    if (slot.entry == 0) return i;
    if (slot.hash == hash && NoCaseEqual(entries_[slot.entry - 1].At(0)->Name(), name)) return i;
  }
}

size_t NameIndex::SlotOfEntry(uint32_t hash, uint32_t entry) const {
  size_t i = Home(hash);
  while (slots_[i].entry != entry + 1) i = (i + 1) & mask_;
  return i;
}

const NameBearers* NameIndex::Find(const InlineString& name) const {
  if (slots_.empty()) return nullptr;
  const Slot& slot = slots_[FindSlot(name, NoCaseHash(name))];
  return slot.entry == 0 ? nullptr : &entries_[slot.entry - 1];
}

void NameIndex::Add(JObject* object) {
  if ((entries_.size() + 1) * 8 > slots_.size() * 7) Grow();  // at most seven slots of eight taken
  const uint32_t hash = NoCaseHash(object->Name());
  Slot& slot = slots_[FindSlot(object->Name(), hash)];
  if (slot.entry == 0) {
    slot = {hash, static_cast<uint32_t>(entries_.size() + 1)};
    entries_.emplace_back();
    hashes_.push_back(hash);
  }
  entries_[slot.entry - 1].Add(object);
}

bool NameIndex::Remove(JObject* object, bool& last) {
  last = false;
  if (slots_.empty()) return false;
  size_t hole = FindSlot(object->Name(), NoCaseHash(object->Name()));
  const uint32_t entry = slots_[hole].entry;
  if (entry == 0 || !entries_[entry - 1].Remove(object)) return false;
  if (!entries_[entry - 1].Empty()) return true;
  last = true;
  // Later slots of the run whose home is not past the hole move into it, so that no probe
  // stops early at the freed slot.
  slots_[hole] = Slot{};
  for (size_t i = (hole + 1) & mask_; slots_[i].entry != 0; i = (i + 1) & mask_) {
    if (((i - Home(slots_[i].hash)) & mask_) >= ((i - hole) & mask_)) {
      slots_[hole] = slots_[i];
      slots_[i] = Slot{};
      hole = i;
    }
  }
  // The last entry fills the freed one's place.
  const auto moved = static_cast<uint32_t>(entries_.size() - 1);
  if (entry - 1 != moved) {
    slots_[SlotOfEntry(hashes_[moved], moved)].entry = entry;
    entries_[entry - 1] = std::move(entries_[moved]);
    hashes_[entry - 1] = hashes_[moved];
  }
  entries_.pop_back();
  hashes_.pop_back();
  return true;
}

void NameIndex::Clear() {
  slots_ = {};
  entries_ = {};
  hashes_ = {};
  mask_ = 0;
  shift_ = 64;
}

void NameIndex::Grow() {
  slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, Slot{});
  mask_ = slots_.size() - 1;
  shift_ = 64 - std::countr_zero(slots_.size());
  for (size_t e = 0; e < entries_.size(); ++e) {
    size_t i = Home(hashes_[e]);
    while (slots_[i].entry != 0) i = (i + 1) & mask_;
    slots_[i] = {hashes_[e], static_cast<uint32_t>(e + 1)};
  }
}

const NameBearers* ClassRegistry::NamedObjects(const InlineString& name) const { return name_index_.Find(name); }

void ClassRegistry::RegisterName(JObject* object) {
  if (!object) return;
  if (object->name_.Empty()) MakeUniqueName(object);
  name_index_.Add(object);
}

bool ClassRegistry::UnregisterName(JObject* object) {
  // A registered object always has a name (an empty one is replaced by a unique one), so an
  // object without a name, such as a fresh one being named, is in no entry.
  if (!object || object->name_.Empty()) return false;
  bool last = false;
  if (!name_index_.Remove(object, last)) return false;
  if (last) LowerNameHints(object->name_);
  return true;
}

void ClassRegistry::LowerNameHints(const InlineString& freed) {
  if (name_hints_.empty()) return;
  const InlineString freed_name = LowerCopy(freed);  // the hints are kept by class key
  // Every split into a class key and two or more trailing digits: a class key may end in
  // digits itself. Lowering a hint too far only costs a longer search.
  const char* text = freed_name.c_str();
  const int32_t length = freed_name.Length();
  int32_t start = length;
  while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
  for (int32_t split = length - 2; split >= start && split > 0; --split) {
    auto hint = name_hints_.find(InlineString(text, split));
    if (hint == name_hints_.end()) continue;
    int64_t number = 0;
    for (int32_t i = split; i < length && number < hint->second; ++i) number = number * 10 + (text[i] - '0');
    if (number < hint->second) hint->second = static_cast<int32_t>(number);
  }
}

void ClassRegistry::MakeUniqueName(JObject* object) {
  if (!object) return;
  const InlineString base = LowerCopy(object->GetClassName());
  int32_t& hint = name_hints_[base];  // every number below it is taken
  InlineString candidate;
  for (int32_t counter = hint;; ++counter) {
    char digits[16];
    std::snprintf(digits, sizeof(digits), "%02d", counter);
    candidate = base;
    candidate.Append(digits);
    if (!NamedObjects(candidate)) {
      // The name is taken only once it is registered, so the hint stops at it: the next
      // search checks it first and moves past it.
      hint = counter;
      break;
    }
  }
  object->name_ = candidate;
}
