#pragma once
// The engine's own text value. Short texts (under 32 characters) live inside the value;
// longer ones in a heap block the value owns. The characters are always zero-terminated.
// Case rules touch the ASCII letters 'A'..'Z' only; order and hash use signed bytes.
#include <cstdint>
#include <string_view>

class InlineString {
 public:
  static constexpr int32_t kInlineSize = 32;

  InlineString() = default;
  InlineString(const char* text, int32_t length = -1) { Assign(text, length); }  // NOLINT: implicit on purpose
  InlineString(std::string_view text) { Assign(text.data(), static_cast<int32_t>(text.size())); }  // NOLINT
  InlineString(const InlineString& other) { CopyBytes(other); }
  InlineString(InlineString&& other) noexcept;
  InlineString& operator=(const InlineString& other);
  InlineString& operator=(InlineString&& other) noexcept;
  InlineString& operator=(const char* text) { return Set(text); }
  ~InlineString() { FreeHeap(); }

  // Replaces the text; length -1 means up to the terminating zero. Copying stops at a zero
  // byte in the source; the bytes after it up to the length are zero. Negative lengths other
  // than -1, and a null text, give the empty text. The source may lie inside this value.
  void Assign(const char* text, int32_t length = -1);
  InlineString& Set(const char* text) { Assign(text, -1); return *this; }
  void Append(const char* text);               // null or empty: no change
  void Append(const InlineString& text) { Append(text.c_str()); }
  void SetLength(int32_t n);                   // storage for n characters, contents not kept
  void Insert(int32_t position, const char* text);   // position clamped to [0, length]
  void Erase(int32_t position, int32_t count);
  void ToLower();

  bool Equals(const char* text) const;
  bool EqualsNoCase(const char* text) const;
  uint32_t Hash() const;
  bool Less(const InlineString& other) const;

  const char* c_str() const { return data_; }
  char* data() { return data_; }
  int32_t Length() const { return length_; }
  bool Empty() const { return length_ == 0; }
  bool OnHeap() const { return data_ != inline_; }
  std::string_view View() const { return {data_, static_cast<size_t>(length_)}; }

  bool operator==(const InlineString& other) const { return View() == other.View(); }
  bool operator==(const char* text) const { return Equals(text); }

 private:
  void FreeHeap();
  void Reserve(int32_t n);  // storage for n characters (inline or a new heap block), data_[n] = 0
  void CopyBytes(const InlineString& other);  // all of the other's characters, zeros among them

  char inline_[kInlineSize] = {};
  char* data_ = inline_;  // inline_ or a heap block of length_ + 1 bytes
  int32_t length_ = 0;
};

// Decimal text of a signed 32-bit value.
void IntToText(int32_t value, InlineString& out);

// A copy with 'A'..'Z' turned into 'a'..'z'.
InlineString LowerCopy(const InlineString& text);

// Case-insensitive (ASCII) equality of two zero-terminated texts; null equals only null.
bool TextEqualsNoCase(const char* a, const char* b);
