/*
 * Both helpers wrap engine services, so every logic track looks objects up and names itself the
 * same way.
 */
#include "scene/logic/logic_lookup.h"

#include "core/objects/class_registry.h"
#include "core/objects/object.h"

JObject* FindFromTrack(const char* path, JObject* track) {
  return ClassRegistry::Instance().FindObject(path, nullptr, track);
}

InlineString TrackPath(const JObject* track) {
  InlineString path;
  track->GetFullPath(path);
  return path;
}
