#pragma once
// A recording stand-in for the persist server: while it lives it is the published
// PersistInterface and notes every call as text. Its binary object record is deliberately
// small: the class name and the object name, so ReadObject makes a fresh object of the same
// class with the same name (children are not copied). Loading and saving files answer failure.
#include <string>
#include <vector>

#include "core/interfaces/persist_interface.h"

class RecordingPersist : public PersistInterface {
 public:
  RecordingPersist();
  ~RecordingPersist() override;
  RecordingPersist(const RecordingPersist&) = delete;
  RecordingPersist& operator=(const RecordingPersist&) = delete;

  JObject* Load(const char* name, JObject* target) override;
  bool LoadedWhole(const JObject* root) const override;
  bool SaveToFile(JObject* object, const char* path, ObjectFileKind kind) override;
  JObject* LoadFromStream(InStream& in, ObjectFileKind kind, JObject* target, int32_t* hash) override;
  bool SaveIntoOwnScript(JObject* object) override;
  bool Save(JObject* object, OutStream& out, ObjectFileKind kind) override;
  JObject* ReadObject(InStream& in, JObject* target) override;
  bool WriteObject(OutStream& out, JObject* object, bool with_children, bool with_connections) override;
  void WriteClassMeta(OutStream& out) override;
  void ReloadScripts() override;
  void SaveAll() override;

  std::vector<std::string> calls;  // "save-own door", "write door", "read", ...

 private:
  PersistInterface* previous_;
};
