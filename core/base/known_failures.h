#pragma once
// The names a server could not load: each failure is reported once, and later requests for
// the name are answered from here instead of from the disk. Names compare without regard to
// the case of ASCII letters, as media names do.
#include <string>
#include <string_view>
#include <unordered_set>

class KnownFailures {
 public:
  bool Contains(std::string_view name) const { return names_.count(Key(name)) != 0; }
  void Add(std::string_view name) { names_.insert(Key(name)); }
  size_t Size() const { return names_.size(); }

 private:
  static std::string Key(std::string_view name) {
    std::string key(name);
    for (char& c : key) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
  }

  std::unordered_set<std::string> names_;
};
