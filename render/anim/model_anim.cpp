/*
 * Reads and writes the "TVAN" animation chunk and poses bones from its tracks. ReadBinaryData
 * checks magic and version, reads the header, then reads each track with ReadTrack, which reads
 * the name, the reserved fields and four key blocks through ReadKeyBlock. It reads everything into
 * locals and commits only after every track has been read. WriteBinaryData writes the same layout
 * back, always as kAnimChunkVersion and with an empty model name. BindTracks fills each track's
 * bound_bone, and Apply skips tracks whose index is negative, so it drives nothing until a binding
 * has found bones.
 */
#include "render/anim/model_anim.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "render/models/model.h"

namespace {

// Compared as exactly four bytes, with no terminator.
constexpr char kMagic[4] = {'T', 'V', 'A', 'N'};
// The smallest track record: an empty name, the reserved value and matrix, four empty blocks.
constexpr int64_t kMinTrackBytes = 4 + 2 + 64 + 4 * 4;

// Unread bytes, never negative; the size checks compare against it before anything is resized.
int64_t Left(const InStream& in) { return std::max<int32_t>(in.Remaining(), 0); }

bool ReadQuat(InStream& in, Quat& q) {
  return ReadFloat(in, q.x) && ReadFloat(in, q.y) && ReadFloat(in, q.z) && ReadFloat(in, q.w);
}
bool ReadValue(InStream& in, Vec3& value) { return ReadVec3(in, value); }
bool ReadValue(InStream& in, Quat& value) { return ReadQuat(in, value); }
bool ReadValue(InStream& in, uint8_t& value) { return ReadByte(in, value); }

void WriteValue(OutStream& out, const Vec3& value) { WriteVec3(out, value); }
void WriteValue(OutStream& out, const Quat& q) {
  out.WriteFloat(q.x);
  out.WriteFloat(q.y);
  out.WriteFloat(q.z);
  out.WriteFloat(q.w);
}
void WriteValue(OutStream& out, uint8_t value) { out.WriteByte(value); }

template <class T>
bool ReadKeyBlock(InStream& in, int64_t value_bytes, KeyTrack<T>& keys) {
  uint32_t n = 0;
  // n is widened to 64 bits so the product cannot overflow. Example: 1000 rotation keys need 1000
  // * (4 + 16) = 20000 bytes, and with fewer left the block fails before any resize.
  if (!ReadU32(in, n) || static_cast<int64_t>(n) * (4 + value_bytes) > Left(in)) return false;
  keys.times.resize(n);
  keys.values.resize(n);
  for (float& time : keys.times) {
    if (!ReadFloat(in, time)) return false;
  }
  for (T& value : keys.values) {
    if (!ReadValue(in, value)) return false;
  }
  return true;
}

template <class T>
void WriteKeyBlock(OutStream& out, const KeyTrack<T>& keys) {
  // NumKeys is the shorter of times and values, so only paired keys are written and the count
  // matches what follows.
  const int32_t n = keys.NumKeys();
  out.WriteU32(static_cast<uint32_t>(n));
  for (int32_t i = 0; i < n; ++i) out.WriteFloat(keys.times[static_cast<size_t>(i)]);
  for (int32_t i = 0; i < n; ++i) WriteValue(out, keys.values[static_cast<size_t>(i)]);
}

bool ReadTrack(InStream& in, AnimTrack& track) {
  uint16_t reserved = 0;
  if (!ReadStdString(in, track.bone_name) || !ReadU16(in, reserved) || !ReadMat4(in, track.reserved_matrix)) {
    return false;
  }
  // The u16 from the file is reinterpreted as signed to restore the int16 that WriteBinaryData
  // wrote.
  track.reserved_value = static_cast<int16_t>(reserved);
  // The sizes 12, 16, 12 and 1 serve only the length check; the order position, rotation, scale,
  // visibility must match WriteBinaryData.
  return ReadKeyBlock(in, 12, track.position) && ReadKeyBlock(in, 16, track.rotation) &&
         ReadKeyBlock(in, 12, track.scale) && ReadKeyBlock(in, 1, track.visibility);
}

}  // namespace

void JModelAnim::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  // No setters are bound, so NumTracks and Duration can only be read.
  BindIntAccessor(info, "NumTracks", &JModelAnim::GetNumTracks, nullptr);
  BindFloatAccessor(info, "Duration", &JModelAnim::GetDuration, nullptr);
  BindStdString(info, "ModelName", &JModelAnim::model_name);
}

void JModelAnim::WriteBinaryData(OutStream& out) {
  out.Write(kMagic, 4);
  out.WriteU32(kAnimChunkVersion);
  // A zero length is the empty name, and ReadBinaryData then keeps its current model_name.
  out.WriteU32(0);  // the model name, written empty: the text part holds it
  out.WriteFloat(duration_);
  out.WriteU32(static_cast<uint32_t>(tracks_.size()));
  for (const AnimTrack& track : tracks_) {
    WriteStdString(out, track.bone_name);
    out.WriteU16(static_cast<uint16_t>(track.reserved_value));
    WriteMat4(out, track.reserved_matrix);
    WriteKeyBlock(out, track.position);
    WriteKeyBlock(out, track.rotation);
    WriteKeyBlock(out, track.scale);
    WriteKeyBlock(out, track.visibility);
  }
}

bool JModelAnim::ReadBinaryData(InStream& in) {
  char magic[4] = {};
  uint32_t version = 0;
  const int32_t got = in.Read(magic, 4);
  if (got > 0) in.Advance(got);
  // A short read fails here as well as a wrong magic.
  if (got != 4 || std::memcmp(magic, kMagic, 4) != 0) {
    LogError("File %s is not model animation file.", GetName());
    return false;
  }
  if (!ReadU32(in, version)) {
    LogError("Animation file %s ends before its version.", GetName());
    return false;
  }
  // Versions 0 and 1 are accepted; newer ones are refused.
  if (version > kAnimChunkVersion) {
    LogError("Animation file %s has incompatible version (%d).", GetName(), static_cast<int32_t>(version));
    return false;
  }
  std::string name;
  float duration = 0.0f;
  uint32_t count = 0;
  // Version 0 has no name field. Each track needs at least 4 + 2 + 64 + 16 = 86 bytes, so a count
  // of 1000 needs 86000 bytes left before the vector is made.
  if ((version != 0 && !ReadStdString(in, name)) || !ReadFloat(in, duration) || !ReadU32(in, count) ||
      static_cast<int64_t>(count) * kMinTrackBytes > Left(in)) {
    LogError("Animation file %s is cut short or holds fewer tracks than it says.", GetName());
    return false;
  }
  if (!std::isfinite(duration)) {
    // A duration that is no number never ends a track that plays the animation once.
    LogError("Animation file %s lasts %g seconds, no real duration.", GetName(), static_cast<double>(duration));
    return false;
  }
  // Built locally so a failure part way leaves tracks_, duration_ and model_name as they were.
  std::vector<AnimTrack> tracks(count);
  for (AnimTrack& track : tracks) {
    if (!ReadTrack(in, track)) {
      LogError("Animation file %s: the track <%s> is cut short or holds fewer keys than it says.", GetName(),
               track.bone_name.c_str());
      return false;
    }
  }
  // An empty name, which is what WriteBinaryData writes, keeps the name that was already set.
  if (!name.empty()) model_name = std::move(name);
  duration_ = duration;
  tracks_ = std::move(tracks);
  return true;
}

bool JModelAnim::BindTracks(const JModel& model) {
  bool all = true;
  for (AnimTrack& track : tracks_) {
    // Every index is overwritten, so rebinding replaces earlier ones; a negative result leaves the
    // track for Apply to skip.
    track.bound_bone = model.FindBone(track.bone_name.c_str());
    // Tracks after a miss are still bound; the result only says whether any missed.
    all = all && track.bound_bone >= 0;
  }
  return all;
}

void JModelAnim::Apply(std::vector<ModelBone>& bones, float time, float weight) const {
  for (const AnimTrack& track : tracks_) {
    // Indices past the given bones are skipped, so a list from another model is never written out
    // of range.
    if (track.bound_bone < 0 || static_cast<size_t>(track.bound_bone) >= bones.size()) continue;
    ModelBone& bone = bones[static_cast<size_t>(track.bound_bone)];
    Vec3 p = track.position.Sample(time);
    Vec3 s = track.scale.Sample(time);
    Quat q = track.rotation.Sample(time);
    const uint8_t v = track.visibility.Sample(time);
    // A weight of 1 or more takes the sampled pose as it is, with no clamp.
    const bool blend = weight < 1.0f;
    if (blend || track.scale.NumKeys() == 0) {
      Vec3 p0, s0;
      Quat q0;
      bone.local.DecomposeQuat(s0, q0, p0);
      // Without scale keys the bone keeps its own scale rather than collapsing to nothing.
      if (track.scale.NumKeys() == 0) s = s0;
      if (blend) {
        p = p0 * (1.0f - weight) + p * weight;
        s = s0 * (1.0f - weight) + s * weight;
        // A negative dot means the quaternions lie on opposite sides; negating the current one
        // keeps its orientation and makes the slerp take the short way.
        if (q0.Dot(q) < 0.0f) q0 = Quat{-q0.x, -q0.y, -q0.z, -q0.w};
        q = Quat::Slerp(q0, q, weight);
      }
    }
    bone.local = Mat4::Compose(s, Mat3::FromQuat(q), p);
    // With no visibility keys the sample is 0, so the bone is shown.
    bone.visible = v != 1;
  }
}
