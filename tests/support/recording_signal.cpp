/*
 * Logs each SignalInterface call as one line in calls while installed as g_signal_interface; the
 * constructor saves the earlier interface and the destructor restores it. Connect is refused and
 * not logged. Emit and Pull answer success, and the counting calls answer 0.
 */
#include "support/recording_signal.h"

#include "core/objects/object.h"

namespace {

std::string NameOf(const JObject* object) { return object ? object->GetName() : "(null)"; }
std::string TextOr(const char* text, const char* fallback) { return text ? text : fallback; }

}  // namespace

RecordingSignal::RecordingSignal() : previous_(g_signal_interface) { g_signal_interface = this; }

RecordingSignal::~RecordingSignal() { g_signal_interface = previous_; }

bool RecordingSignal::Connect(JObject*, const char*, JObject*, const char*) { return false; }

int32_t RecordingSignal::ResolveConnections(JObject* object) {
  calls.push_back("resolve " + NameOf(object));
  return 0;
}

bool RecordingSignal::Emit(JObject* source, const char* signal_name) {
  // A null signal or member name is logged as "*".
  calls.push_back("emit " + NameOf(source) + " " + TextOr(signal_name, "*"));
  return true;
}

bool RecordingSignal::Pull(JObject* target, const char* member_name) {
  calls.push_back("pull " + NameOf(target) + " " + TextOr(member_name, "*"));
  return true;
}

int32_t RecordingSignal::DisconnectAll(JObject* object) {
  calls.push_back("disconnect " + NameOf(object));
  return 0;
}
