#pragma once
// What the logic tracks share: finding the objects they act on by path, relative to the track,
// and naming the track in their error lines.
#include "core/base/inline_string.h"

class JObject;

// ClassRegistry::FindObject of the path with the track as the reference; null when none fits.
JObject* FindFromTrack(const char* path, JObject* track);
// The track's full path ("core.root.track"), for error lines.
InlineString TrackPath(const JObject* track);
