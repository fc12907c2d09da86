#pragma once
// A reflected member: one bound property or script-callable method of one class. Object
// files, signal connections, scripts and the inspector reach every property and method of
// every class through this one interface. A member is immutable once bound and belongs to
// its class descriptor for the rest of the run.
//
// "index" is -1 except across a signal connection, where it is the Tag of the object at the
// other end. Every operation answers failure by its result (false or 0) and logs nothing; a
// failed FromString leaves the object unchanged. The base answers "not supported" to all ten.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"

class JObject;
class InStream;
class OutStream;
class MemberValue;

class Member {
 public:
  // Takes the bound text: the name, then optionally ':' and flag letters (see ParseName).
  Member(const char* bound_name, const char* type_name);
  Member(const Member&) = delete;
  Member& operator=(const Member&) = delete;

  // The ten operations, in slot order.
  virtual bool ToString(JObject* object, InlineString& out, int32_t index) const;      // value as text
  virtual bool GetValue(JObject* object, MemberValue& out, int32_t index) const;       // value into a box
  virtual bool FromString(JObject* object, const char* text, int32_t index) const;     // parse, then set
  virtual bool SetValue(JObject* object, const MemberValue& value, int32_t index) const;  // set from a box
  virtual int32_t WriteBinary(JObject* object, OutStream& out) const;  // bytes appended; 0 for none
  virtual int32_t ReadBinary(JObject* object, InStream& in) const;     // bytes consumed; 0 for none
  virtual bool GetValueNames(StringList& out) const;         // allowed values of an enumeration
  virtual bool Invoke(JObject* object, int32_t argument) const;  // calls a method member
  virtual int32_t TypeId() const;                            // the value type's number; -1 for methods
  virtual int32_t ValueSize() const;                         // size of the boxed value; 0 for methods
  // Whether the member's text form takes all of the text, whatever its setter then does:
  // false for a text it refuses and for one it reads only in part ("0xff60zz18" as a dword
  // reads 0xff60, three numbers for a rectangle read none). True by default.
  virtual bool ReadsWhole(const char* text) const;
  // Of a text FromString took: whether it took all of it (ReadsWhole without reading the
  // text again where the form takes whole texts or none). True by default.
  virtual bool TookWhole(const char* text) const;
  virtual ~Member();

  // Name = text before the first ':' (all of it without one); a 'd' or 'D' among the flag
  // letters after the ':' marks the member derived. Other letters are ignored.
  void ParseName(const char* text);

  const InlineString& Name() const { return name_; }
  const InlineString& TypeName() const { return type_name_; }  // empty for indexed accessors
  bool IsDerived() const { return derived_; }  // never saved, not offered as editable
  bool IsMethod() const { return TypeId() == -1; }

 private:
  InlineString name_;
  InlineString type_name_;
  bool derived_ = false;
};

// Hands out value-type numbers: counter + 1 on each call, starting at 1. The numbers are
// only compared for equality, within one run.
int32_t NextMemberTypeId();

// The number of one value type (a traits class), taken from the counter on its first call.
template <class Traits>
int32_t MemberTypeId() {
  static const int32_t id = NextMemberTypeId();
  return id;
}
