#pragma once
// The model converter behind the option "convert": turns what a modelling tool exported into
// the engine's files. "model" names a model: its object tree is the JML file "<name>.tbm" and
// its geometry the raw file "<name>.tbg" (the model's index and vertex blobs); they become
// "<name>.tmdl" beside them. "anim" names a raw animation file (the "TVAN" chunk alone); it
// becomes "<name>.tanm" beside it, holding an animation named after the file.
//
// Promises: an output file is written only after its input loaded whole (its object file
// parsed to its end) and passed every check (a failed or refused conversion leaves any
// earlier output as it was), and only a model written prints "Converted model." on a line of
// its own. Each failure is one line of the log: the reader's or writer's own when it said
// what it refused, else the converter's (no such file, no model in the object file, no
// geometry file, nothing asked for), an animation of no real duration or with bytes after it
// among the refused. Runs after the core's initialisation (signal, persist and file servers),
// needing no other server.
#include "core/files/stream.h"

class JModel;
class JModelAnim;
class JObject;
class OptionList;

// Converts the model and the animation that the options name; the exit code: 0 when every
// file asked for was written, else 1 (nothing asked for counts as a failure).
int ConvertModel(const OptionList& options);

// The checked steps, shared with the fuzz targets. The loaded tree must be a JModel; its
// geometry is read from the stream. The model, or null when the tree is no model or the
// geometry is refused (the tree is not released here).
JModel* ReadRawModel(JObject* tree, InStream& geometry);
// A new animation named so, read from a raw animation stream; null (nothing left behind, one
// line said) when the chunk is refused, lasts no real time (NaN, infinite, zero or less) or
// is followed by more bytes. The caller owns the result (count 1).
JModelAnim* ReadRawAnim(const char* name, InStream& in);
