#pragma once
// A recording stand-in for the signal server: while it lives it is the published
// SignalInterface and notes every call, in order, as text ("emit Visible", "resolve a",
// "disconnect a", "pull *"). Connect is refused.
#include <string>
#include <vector>

#include "core/interfaces/signal_interface.h"

class RecordingSignal : public SignalInterface {
 public:
  RecordingSignal();
  ~RecordingSignal() override;
  RecordingSignal(const RecordingSignal&) = delete;
  RecordingSignal& operator=(const RecordingSignal&) = delete;

  bool Connect(JObject* source, const char* source_member, JObject* target, const char* target_member) override;
  int32_t ResolveConnections(JObject* object) override;
  bool Emit(JObject* source, const char* signal_name) override;
  bool Pull(JObject* target, const char* member_name) override;
  int32_t DisconnectAll(JObject* object) override;

  std::vector<std::string> calls;  // one line a call; an object is named by its name

 private:
  SignalInterface* previous_;
};
