#pragma once
// The call list shared by the recording fakes of the server interfaces: each fake notes every
// call as a line of text, into its own list or into one that several fakes share, so that a
// test can check the order of calls across servers.
#include <cstdint>
#include <string>
#include <vector>

using CallList = std::vector<std::string>;

// Notes calls into its own list, or into a shared one given at construction.
class CallRecorder {
 public:
  explicit CallRecorder(CallList* shared) : list_(shared ? shared : &calls) {}
  CallRecorder(const CallRecorder&) = delete;
  CallRecorder& operator=(const CallRecorder&) = delete;

  CallList calls;  // used when no shared list was given

  const CallList& Calls() const { return *list_; }
  int Count(const std::string& call) const;  // how often exactly this line was noted

 protected:
  void Note(std::string call) { list_->push_back(std::move(call)); }

 private:
  CallList* list_;
};

// Texts used in the noted lines.
std::string RectText(float left, float top, float width, float height);  // "%g %g %g %g"
std::string HexText(uint32_t value);                                     // "%08x"
