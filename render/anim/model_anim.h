#pragma once
// JModelAnim: a skeletal animation: one track per bone name, each with keyed position,
// rotation, scale and visibility. "tanm" files hold it as JML text with the "TVAN" chunk as
// its record in the data tail; a raw animation file is the chunk alone. Little-endian:
//   "TVAN", u32 version (1 written; 0 and 1 read), [version != 0: u32 length, model name],
//   f32 duration, u32 track count, then per track: u32 length and bone name, i16 reserved,
//   16 x f32 reserved matrix, and key blocks (u32 n, n x f32 times, n values) of positions
//   (Vec3), rotations (Quat x, y, z, w), scales (Vec3) and visibility (u8, 1 = hidden).
// Tracks bind to a model's bones by name (case ignored); Apply samples the bound tracks at a
// time into the bones' local matrices, blended with what they hold by a weight below 1.
//
// Promises: the chunk is outside input. A bad magic or version, a count larger than the
// bytes left could hold, or data that ends early fails the read with one error line and
// leaves the animation as it was; nothing is reserved before the bytes are known to be
// there. A track without scale keys keeps the bone's own scale. Bone indices past the bones
// given are never written.
#include <cstdint>
#include <string>
#include <vector>

#include "core/math/math3d.h"
#include "core/objects/object.h"
#include "render/anim/key_track.h"

class JModel;
struct ModelBone;

struct AnimTrack {
  std::string bone_name;  // the bone it drives
  KeyTrack<Quat> rotation;
  KeyTrack<Vec3> position;
  KeyTrack<Vec3> scale;
  KeyTrack<uint8_t> visibility;  // 1 = hidden, else visible
  int16_t reserved_value = 0;    // read and written back, not used
  Mat4 reserved_matrix;          // read and written back, not used
  int32_t bound_bone = -1;       // in the bound model's bone list; -1 when unbound
};

constexpr uint32_t kAnimChunkVersion = 1;

class JModelAnim : public JObject {
  ENGINE_CLASS(JModelAnim)

  void Describe(ClassInfo& info) override;  // "NumTracks", "Duration" (read only), "ModelName"

  void WriteBinaryData(OutStream& out) override;  // the chunk: version 1, empty model name
  bool ReadBinaryData(InStream& in) override;     // the chunk; true on success

  // Binds every track to the first bone of that name; true when each found one.
  bool BindTracks(const JModel& model);
  // Samples every bound track at the time into the bones' local matrices and visible flags;
  // a weight below 1 blends with the current local matrices, 1 or more replaces them.
  void Apply(std::vector<ModelBone>& bones, float time, float weight) const;

  int32_t GetNumTracks() const { return static_cast<int32_t>(tracks_.size()); }
  float GetDuration() const { return duration_; }
  const std::string& GetModelName() const { return model_name; }
  std::vector<AnimTrack>& Tracks() { return tracks_; }
  const std::vector<AnimTrack>& Tracks() const { return tracks_; }
  void SetDuration(float seconds) { duration_ = seconds; }
  int32_t BoundModel() const { return bound_model_; }  // model-server index of the last binding
  void SetBoundModel(int32_t index) { bound_model_ = index; }

  std::string model_name;  // the model it was made for

 private:
  std::vector<AnimTrack> tracks_;
  float duration_ = 0.0f;
  int32_t bound_model_ = -1;
};
