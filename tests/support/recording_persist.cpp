/*
 * Records each PersistInterface call as one line of text in calls while the object is the
 * published g_persist_interface. The constructor installs it and the destructor puts the earlier
 * interface back. Load, LoadFromStream, SaveToFile and Save answer failure; SaveIntoOwnScript
 * answers success. WriteObject writes the class name and then the object name. ReadObject reads
 * two short strings back and creates an object of that class through the class registry, named as
 * read.
 */
#include "support/recording_persist.h"

#include "core/files/stream.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"

namespace {

std::string NameOf(const JObject* object) { return object ? object->GetName() : "(null)"; }

}  // namespace

// The earlier interface is saved here so the destructor can restore it; nested instances must
// therefore end in the reverse order of their creation.
RecordingPersist::RecordingPersist() : previous_(g_persist_interface) { g_persist_interface = this; }

RecordingPersist::~RecordingPersist() { g_persist_interface = previous_; }

JObject* RecordingPersist::Load(const char* name, JObject*) {
  // A null name is logged as "(null)" rather than being appended as a null pointer.
  calls.push_back(std::string("load ") + (name ? name : "(null)"));
  return nullptr;
}

bool RecordingPersist::LoadedWhole(const JObject*) const { return false; }  // no load makes a tree

bool RecordingPersist::SaveToFile(JObject* object, const char*, ObjectFileKind) {
  calls.push_back("save-file " + NameOf(object));
  return false;
}

JObject* RecordingPersist::LoadFromStream(InStream&, ObjectFileKind, JObject*, int32_t*) {
  calls.push_back("load-stream");
  return nullptr;
}

bool RecordingPersist::SaveIntoOwnScript(JObject* object) {
  calls.push_back("save-own " + NameOf(object));
  return true;
}

bool RecordingPersist::Save(JObject* object, OutStream&, ObjectFileKind) {
  calls.push_back("save " + NameOf(object));
  return false;
}

JObject* RecordingPersist::ReadObject(InStream& in, JObject*) {
  calls.push_back("read");
  const std::string class_name = in.ReadShortString();
  const std::string name = in.ReadShortString();
  // For an unregistered class name CreateObject gives null; no name is set and the caller gets
  // null.
  JObject* object = ClassRegistry::Instance().CreateObject(class_name.c_str());
  if (object) object->SetName(name.c_str());
  return object;
}

bool RecordingPersist::WriteObject(OutStream& out, JObject* object, bool, bool) {
  calls.push_back("write " + NameOf(object));
  // The call is logged before this check, so a refused write still appears in calls.
  if (!object || !object->GetClassInfo()) return false;
  out.WriteCString(object->GetClassName());
  out.WriteCString(object->GetName());
  return true;
}

void RecordingPersist::WriteClassMeta(OutStream&) { calls.push_back("class-meta"); }

void RecordingPersist::ReloadScripts() { calls.push_back("reload"); }

void RecordingPersist::SaveAll() { calls.push_back("save-all"); }
