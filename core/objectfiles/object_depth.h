#pragma once
// The one bound on how deep an object tree may nest in any object file: the JML parser and
// builder, the JML writer, XML reading and writing, binary records and the data tail all take
// trees of this many levels (the top object is level 1) and refuse deeper ones, so a tree that
// loads in one format also saves and loads again in every other. Every walk that follows a
// tree this deep stays well inside the stack, in the sanitizer build too.
#include <cstdint>

constexpr int32_t kMaxObjectDepth = 2048;
