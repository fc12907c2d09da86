/*
 * Implements a text value that stores short texts in its own buffer and longer ones in a heap
 * block it owns. Reserve is where storage is chosen: it frees any old block, picks inline or heap
 * storage for n characters and writes the zero at n. Assign, copies and Insert go through Reserve.
 * Insert, and an Assign whose source lies in this value's own storage, build a temporary and move
 * it in so the source stays readable. Moves take over a heap block but copy inline bytes.
 */
#include "core/base/inline_string.h"

#include <cstring>
#include <utility>

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The end bound is inclusive, so a pointer to this value's own terminating zero also counts as
// inside its storage.
bool InRange(const char* p, const char* begin, int32_t length) {
  return p >= begin && p <= begin + length;
}

}  // namespace

InlineString::InlineString(InlineString&& other) noexcept { *this = std::move(other); }

// Copies and moves keep every character: a value may hold zeros (a buffer sized with
// SetLength), unlike a text handed to Assign.
InlineString& InlineString::operator=(const InlineString& other) {
  if (this != &other) CopyBytes(other);
  return *this;
}

InlineString& InlineString::operator=(InlineString&& other) noexcept {
  if (this == &other) return *this;
  // Inline bytes live inside the other object, so they cannot be taken over by pointer and are
  // copied instead; the source keeps its text.
  if (!other.OnHeap()) {
    CopyBytes(other);
    return *this;
  }
  FreeHeap();
  data_ = other.data_;
  length_ = other.length_;
  // The source is left as a valid empty value on its own buffer, so its destructor frees nothing.
  other.data_ = other.inline_;
  other.inline_[0] = 0;
  other.length_ = 0;
  return *this;
}

void InlineString::FreeHeap() {
  if (OnHeap()) delete[] data_;
  data_ = inline_;
  inline_[0] = 0;
  length_ = 0;
}

void InlineString::Reserve(int32_t n) {
  FreeHeap();
  // The inline buffer holds 31 characters plus the zero: n = 31 stays inline, while n = 32 gets a
  // 33-byte heap block.
  if (n >= kInlineSize) data_ = new char[static_cast<size_t>(n) + 1];
  length_ = n;
  data_[n] = 0;
}

void InlineString::CopyBytes(const InlineString& other) {
  Reserve(other.length_);
  std::memcpy(data_, other.data_, static_cast<size_t>(other.length_));
}

void InlineString::Assign(const char* text, int32_t length) {
  // Reserve below would free or overwrite the source before it is read.
  if (text && InRange(text, data_, length_)) {
    InlineString copy(text, length);  // the source is our own storage: go through a temporary
    *this = std::move(copy);
    return;
  }
  if (!text || length < -1) {
    FreeHeap();
    return;
  }
  if (length == -1) {  // measured up to its zero: nothing to cut
    length = static_cast<int32_t>(std::strlen(text));
    Reserve(length);  // frees any heap block first
    std::memcpy(data_, text, static_cast<size_t>(length));
    return;
  }
  Reserve(length);  // frees any heap block first
  // For "ab\0cd" with length 5, two bytes are copied, bytes 2 to 4 become zero, and Length() stays
  // 5.
  const void* zero = std::memchr(text, 0, static_cast<size_t>(length));
  size_t copied = zero ? static_cast<size_t>(static_cast<const char*>(zero) - text) : static_cast<size_t>(length);
  std::memcpy(data_, text, copied);
  if (copied < static_cast<size_t>(length)) std::memset(data_ + copied, 0, static_cast<size_t>(length) - copied);
}

void InlineString::Append(const char* text) {
  if (!text || !*text) return;
  Insert(length_, text);
}

void InlineString::SetLength(int32_t n) {
  if (n < 0) n = 0;
  if (n == length_) return;
  // Any change of length goes through Reserve, so the old characters are lost even when shrinking;
  // an unchanged length keeps them.
  Reserve(n);
}

void InlineString::Insert(int32_t position, const char* text) {
  if (!text || !*text) return;
  if (position < 0) position = 0;
  if (position > length_) position = length_;
  const size_t added = std::strlen(text);
  InlineString result;
  // A separate result keeps `text` valid even if it points into this value, until all three copies
  // are done.
  result.Reserve(length_ + static_cast<int32_t>(added));
  std::memcpy(result.data_, data_, static_cast<size_t>(position));
  std::memcpy(result.data_ + position, text, added);  // text may lie in our storage: we still hold it
  std::memcpy(result.data_ + position + added, data_ + position, static_cast<size_t>(length_ - position));
  *this = std::move(result);
}

void InlineString::Erase(int32_t position, int32_t count) {
  // A negative start shortens the span: position -2 with count 5 erases 3 characters from 0.
  if (position < 0) {
    count += position;
    position = 0;
  }
  if (position > length_) return;
  if (count > length_ - position) count = length_ - position;
  if (count <= 0) return;
  // The extra byte also moves the terminating zero down.
  std::memmove(data_ + position, data_ + position + count, static_cast<size_t>(length_ - position - count) + 1);
  length_ -= count;
}

void InlineString::ToLower() {
  for (int32_t i = 0; i < length_; ++i) data_[i] = LowerAscii(data_[i]);
}

bool InlineString::Equals(const char* text) const {
  if (text == data_) return true;
  if (!text) return false;
  return std::strcmp(data_, text) == 0;
}

bool InlineString::EqualsNoCase(const char* text) const { return TextEqualsNoCase(data_, text); }

uint32_t InlineString::Hash() const {
  uint32_t h = 5381;
  // Multiplies by 33 and adds each byte as a signed value, so bytes of 0x80 and above subtract.
  // Example: "a" gives 5381 * 33 + 97 = 177670.
  for (int32_t i = 0; i < length_; ++i) h = h * 33u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(data_[i])));
  return h;
}

bool InlineString::Less(const InlineString& other) const {
  const int32_t shorter = length_ < other.length_ ? length_ : other.length_;
  for (int32_t i = 0; i < shorter; ++i) {
    const auto a = static_cast<signed char>(data_[i]);
    const auto b = static_cast<signed char>(other.data_[i]);
    if (a != b) return a < b;
  }
  // When the shared prefix is equal, the shorter text sorts first; embedded zeros are compared
  // like any other byte.
  return length_ < other.length_;
}

void IntToText(int32_t value, InlineString& out) {
  char buffer[16];
  char* end = buffer + sizeof(buffer);
  char* p = end;
  // Widening lets -2147483648 be negated without overflow; its 11 characters fit the 16-byte
  // buffer.
  int64_t v = value;
  const bool negative = v < 0;
  if (negative) v = -v;
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) *--p = '-';
  out.Assign(p, static_cast<int32_t>(end - p));
}

InlineString LowerCopy(const InlineString& text) {
  InlineString lower(text);
  lower.ToLower();
  return lower;
}

bool TextEqualsNoCase(const char* a, const char* b) {
  if (a == b) return true;
  if (!a || !b) return false;
  for (; *a && *b; ++a, ++b) {
    if (LowerAscii(*a) != LowerAscii(*b)) return false;
  }
  // The texts are equal only if both end at the same point.
  return *a == *b;
}
