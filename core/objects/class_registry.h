#pragma once
// The one registry of the engine's classes and of its named objects. Registering a class
// makes its prototype with the class's factory and lets the prototype's Describe fill the
// class descriptor; the registry then answers which class or member has a name, makes new
// objects by class name, copies objects, keeps the index of object names (handing out unique
// names to unnamed objects) and finds objects by lookup text. It owns the weak-handle table.
//
// Lifetime: built on first use of Instance(), after the log, so the log outlives it; at
// process exit it releases every prototype, then frees the weak-handle table and its indexes.
// Objects that die after it skip their unregistration. Main thread only.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/base/inline_string.h"
#include "core/base/record_pool.h"
#include "core/objects/class_info.h"
#include "core/objects/object_pool.h"
#include "core/objects/weak_handle.h"

class JObject;
class Member;

// The objects that bear one name, in registration order. Most names have one bearer, which is
// held without a block of its own.
class NameBearers {
 public:
  void Add(JObject* object);
  bool Remove(JObject* object);  // the last entry of that object; false when there is none
  bool Empty() const { return first_ == nullptr; }
  size_t Size() const { return first_ ? 1 + rest_.size() : 0; }
  JObject* At(size_t index) const { return index == 0 ? first_ : rest_[index - 1]; }

 private:
  JObject* first_ = nullptr;
  std::vector<JObject*> rest_;  // the second bearer on
};

// The objects by name, case ignored ('A'..'Z' folded). The entries lie in one array in the
// order their names were first registered (a load's names one after another, as its objects);
// an open-addressed table of small slots (a hash and an entry number), probed linearly, its
// size a power of two, finds them. An entry is keyed by its first bearer's own name, so a
// name is never copied into the index; a freed entry takes the last one's place, and removals
// shift the rest of the probe run back. A bearer's name must not change while it is indexed.
class NameIndex {
 public:
  const NameBearers* Find(const InlineString& name) const;  // null when no object bears it
  void Add(JObject* object);                                // under its name, which is not empty
  // Takes the object's entry out; false when there is none. last is set when the name is
  // borne by no object any more.
  bool Remove(JObject* object, bool& last);
  void Clear();

 private:
  struct Slot {
    uint32_t hash = 0;
    uint32_t entry = 0;  // the entry's number plus one; 0: a free slot
  };
  size_t Home(uint32_t hash) const { return static_cast<size_t>((hash * 0x9E3779B97F4A7C15ull) >> shift_); }
  size_t FindSlot(const InlineString& name, uint32_t hash) const;  // the slot, or the free one ending the run
  size_t SlotOfEntry(uint32_t hash, uint32_t entry) const;
  void Grow();

  std::vector<Slot, NameIndexAllocator<Slot>> slots_;
  std::vector<NameBearers, NameIndexAllocator<NameBearers>> entries_;
  std::vector<uint32_t, NameIndexAllocator<uint32_t>> hashes_;  // of each entry
  size_t mask_ = 0;
  int32_t shift_ = 64;
};

class ClassRegistry {
 public:
  ClassRegistry();
  ~ClassRegistry();
  ClassRegistry(const ClassRegistry&) = delete;
  ClassRegistry& operator=(const ClassRegistry&) = delete;

  static ClassRegistry& Instance();   // built on the first call
  static ClassRegistry* Current();    // the registry while it exists, else null (no building)
  static bool IsGone();               // true once the registry has been destroyed

  // Registers a class under its key (one leading J dropped, lower case). A name whose key is
  // empty or starts with J itself is refused with an error and null: object files write the
  // key as the class word and readers drop one leading J, so such a class could never be
  // found or read back. With a factory the
  // prototype is made and described and its members indexed. A second registration of a key
  // warns and returns the first descriptor unchanged (and leaves info_slot alone). info_slot,
  // when given, is the class's own descriptor pointer; it is set before the prototype is made
  // and cleared by Reset.
  ClassInfo* RegisterClass(const char* name, ObjectFactory factory, ClassInfo** info_slot = nullptr);

  ClassInfo* FindClass(const char* name) const;  // null for null, empty or unknown names
  // The member of that name of the class or, up the base chain, of its nearest base.
  Member* FindMember(const char* class_name, const char* member_name) const;
  JObject* CreateObject(const char* class_name) const;  // null: unknown class or no factory
  ClassInfo* ClassAt(int32_t index) const;   // registration order; null past the end
  int32_t NumClasses() const { return static_cast<int32_t>(classes_.size()); }

  // Copies the object with its children and connections through the persist server's binary
  // records. The copy's parent field names the parent, but the parent's list does not hold it.
  // Null (with a log line) without a persist server or when the copy cannot be made.
  JObject* Clone(JObject* object, JObject* parent, const char* new_name);

  void RegisterName(JObject* object);    // an empty name first becomes a unique one
  bool UnregisterName(JObject* object);  // false when the object is not in the index
  // Class name and "00", "01", ...: the first free one. A per-class hint, lowered again when
  // such a name is freed, keeps naming many objects of one class linear.
  void MakeUniqueName(JObject* object);

  // Finds an object by lookup text ([class ":"] [ancestor "." ...] name, or "*" for the
  // nearest object of the class), within the scope object's subtree when one is given, the
  // nearest to the reference object (default: the scope) winning. Null when none fits.
  JObject* FindObject(const char* text, JObject* scope, JObject* reference) const;

  WeakHandleTable& WeakHandles() { return weak_handles_; }

  // Returns the registry to its empty state: prototypes released, descriptors, member and
  // name indexes emptied, class descriptor pointers cleared. For test fixtures.
  void Reset();

 private:
  struct KeyHash {
    size_t operator()(const InlineString& key) const { return key.Hash(); }
  };
  struct MemberKey {
    InlineString class_key;
    InlineString member_name;  // lower case
    bool operator==(const MemberKey&) const = default;
  };
  struct MemberKeyHash {
    size_t operator()(const MemberKey& key) const {
      return (static_cast<size_t>(key.class_key.Hash()) * 1000003u) ^ key.member_name.Hash();
    }
  };

  ClassInfo* FindClassByKey(const InlineString& key) const;  // the key as stored, no rule applied
  void LowerNameHints(const InlineString& freed);  // a name whose entry was just removed
  void IndexMembers(const ClassInfo& info);
  void ReleaseClasses();
  const NameBearers* NamedObjects(const InlineString& name) const;  // case ignored
  JObject* FindNearestOfClass(const InlineString& class_part, JObject* reference) const;

  WeakHandleTable weak_handles_;
  RecordPool<ClassInfo> pool_;
  std::vector<ClassInfo*> classes_;  // registration order
  std::unordered_map<InlineString, ClassInfo*, KeyHash> class_index_;
  std::unordered_map<MemberKey, Member*, MemberKeyHash> member_index_;
  NameIndex name_index_;
  // Per class key: every unique-name number below it is taken, so the search starts there.
  std::unordered_map<InlineString, int32_t, KeyHash> name_hints_;
};

// True when the object's class or one of its bases has that name (J and case ignored).
bool IsOfClassNamed(const JObject* object, const char* class_name);
