#pragma once
// The typed box in which a member's value travels between members (GetValue fills it,
// SetValue takes it). It holds one value of any copyable type: the box copies, moves and
// destroys the value as that type, so values that own memory or point into themselves
// (engine strings, lists) are never copied as raw bytes. A reader asks for the type it
// expects and gets null when the box holds something else.
#include <any>
#include <utility>

class MemberValue {
 public:
  MemberValue() = default;

  template <class T>
  void Set(T value) { value_ = std::move(value); }  // replaces whatever the box held

  template <class T>
  const T* Get() const { return std::any_cast<T>(&value_); }  // null unless it holds a T

  template <class T>
  T* Get() { return std::any_cast<T>(&value_); }

  bool Empty() const { return !value_.has_value(); }
  void Reset() { value_.reset(); }

 private:
  std::any value_;
};
