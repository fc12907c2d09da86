/*
 * Draws a sprite-pack run as a track. OnPlay loads the pack and derives Duration from the frame
 * count and FPS. Each PreRender first runs the timeline's hook, then tests the enclosing Angle
 * against the angle range and stops a finished one-shot. It then picks a frame from the time and
 * draws it either as a screen rectangle or as a 3D sprite. That sprite is placed by the enclosing
 * offset, an optional followed bone and an alignment matrix.
 */
#include "scene/effects/sprite_track.h"

#include <cmath>

#include "core/base/named_at.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "scene/clock/traversal_context.h"
#include "scene/effects/alpha_byte.h"
#include "scene/instances/model_instance.h"

namespace {

// Rows of a matrix, for the alignment tables.
Mat4 Rows(const float (&r)[4][4]) {
  Mat4 m;
  for (int i = 0; i < 4; ++i) {
    // r[i] becomes row i of the matrix.
    for (int j = 0; j < 4; ++j) m.m[i][j] = r[i][j];
  }
  return m;
}

// The matrix that turns the sprite's frame, anchored at (px, py), into the placement's space.
// False for no alignment.
bool AlignmentMatrix(int32_t align, float px, float py, Mat4& out) {
  switch (align) {
    case kAlignVertical:
    case kAlignXAxis:
    case kAlignYAxis:
      // The vertical and both axis alignments share one matrix: the frame's Y row goes to -Z,
      // standing the sprite up, and the translation row moves the anchor to the origin; anchor
      // (16, 32) gives translation (-16, 0, 32).
      out = Rows({{1, 0, 0, 0}, {0, 0, -1, 0}, {0, 1, 0, 0}, {-px, 0, py, 1}});
      return true;
    case kAlignGround:
      // Ground keeps the frame flat as drawn, shifted only so the anchor lands on the origin.
      out = Rows({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-px, -py, 0, 1}});
      return true;
    case kAlignCamera: {
      const Mat4 v = g_render_interface ? g_render_interface->GetView() : Mat4::Identity();
      // The first call, at the origin, only supplies the facing basis; rows 0 and 1 scaled by -px
      // and -py give the anchor's offset in it, which the second call uses as the position.
      const Mat4 facing = Mat4::FacingView(v, Vec3{});
      out = Mat4::FacingView(v, facing.Row(0) * -px + facing.Row(1) * -py);
      return true;
    }
    default:
      // Any other value draws with the placement alone.
      return false;
  }
}

}  // namespace

void JAnmSprite::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindFloat(info, "StartAngle", &JAnmSprite::start_angle_);
  BindFloat(info, "EndAngle", &JAnmSprite::end_angle_);
  BindStringAccessor(info, "Package", &JAnmSprite::GetPackage, &JAnmSprite::SetPackage);
  BindInt(info, "StartFrame", &JAnmSprite::start_frame_);
  BindInt(info, "NumFrames", &JAnmSprite::num_frames_);
  BindFloat(info, "FPS", &JAnmSprite::fps_);
  BindVec2(info, "Pivot", &JAnmSprite::pivot_);
  BindBool(info, "Mirrored", &JAnmSprite::mirrored_);
  BindBool(info, "Backwards", &JAnmSprite::backwards_);
  BindBool(info, "AlwaysCache", &JAnmSprite::always_cache_);
  BindBool(info, "Filter", &JAnmSprite::filter_);
  BindDword(info, "Color", &JAnmSprite::color_);
  BindFloatAccessor(info, "Transparency", &JAnmSprite::GetTransparency, &JAnmSprite::SetTransparency);
  BindBool(info, "Screenspace", &JAnmSprite::screenspace_);
  BindFloat(info, "Scale", &JAnmSprite::scale_);
  BindVec3(info, "Position", &JAnmSprite::position_);
  BindFloat(info, "Rotation", &JAnmSprite::rotation_);
  BindFloatAccessor(info, "PosX", &JAnmSprite::GetPosX, &JAnmSprite::SetPosX);
  BindFloatAccessor(info, "PosY", &JAnmSprite::GetPosY, &JAnmSprite::SetPosY);
  BindFloatAccessor(info, "PosZ", &JAnmSprite::GetPosZ, &JAnmSprite::SetPosZ);
  BindBool(info, "BlendFrames", &JAnmSprite::blend_frames_);
  BindStringAccessor(info, "Attachinstance", &JAnmSprite::GetAttachInstance, &JAnmSprite::SetAttachInstance);
  BindStringAccessor(info, "Attachbone", &JAnmSprite::GetAttachBone, &JAnmSprite::SetAttachBone);
  BindEnum<SpriteAlignmentEnum>(info, "Align", &JAnmSprite::align_);
}

void JAnmSprite::SetPackage(const char* name) {
  package_ = name;
  package_named_at_ = NamedHere();
}

int32_t JAnmSprite::LoadPack(bool always_cache) {
  const NamedAt named(package_named_at_);
  return g_draw_interface->LoadSpritePack(package_.c_str(), nullptr, always_cache);
}

void JAnmSprite::SetTransparency(float alpha) {
  color_ = (color_ & 0x00ffffffu) | (AlphaByte(alpha) << 24);
}

int32_t JAnmSprite::RunLength() {
  // A non-negative NumFrames overrides the pack's count; otherwise the pack's own count is used,
  // or 0 without a draw server.
  if (num_frames_ >= 0) return num_frames_;
  return g_draw_interface ? g_draw_interface->GetNumFrames(pack_) : 0;
}

void JAnmSprite::OnPlay() {
  // The pack is loaded with the AlwaysCache setting only if it is not loaded yet.
  if (pack_ < 0 && g_draw_interface) pack_ = LoadPack(always_cache_);
  const int32_t n = RunLength();
  // A run without frames or speed has no length to take.
  if (duration_ == 0.0f && n > 0 && fps_ > 0.0f) duration_ = static_cast<float>(n) / fps_;
}

int32_t JAnmSprite::FrameAt(float t) {
  const int32_t n = RunLength();
  if (n <= 0) return -1;
  int32_t index = 0;
  if (fps_ > 0.0f) {
    // 10 frames at 5 FPS give a 2-second run; at t = 2.7 the fmod is 0.7, position 3.5, index 3,
    // unless the run is not looped, when floor(1.35) = 1 pins it to the last frame, 9.
    const float run = static_cast<float>(n) / fps_;
    // Held inside the run: a time before it, rounding at its end, a time that is no number.
    const float position = std::fmod(t, run) * fps_;
    const float last = static_cast<float>(n - 1);
    index = position > 0.0f ? static_cast<int32_t>(position < last ? position : last) : 0;
    if ((std::floor(t / run) >= 1.0f && !looped_) || !IsPlaying()) index = n - 1;
  }
  // Backwards mirrors the index, so 0 becomes n - 1; with FPS 0 or less the index stays 0 before
  // this.
  if (backwards_) index = n - 1 - index;
  // StartFrame offsets the index into the pack.
  return start_frame_ + index;
}

bool JAnmSprite::InAngleRange(float a) const {
  // Up to 360 the range is [start, end); beyond that it wraps, so start 300 and end 420 accept 300
  // to 360 and 0 up to 60.
  if (end_angle_ <= 360.0f) return start_angle_ <= a && a < end_angle_;
  return (start_angle_ <= a && a <= 360.0f) || (0.0f <= a && a < end_angle_ - 360.0f);
}

void JAnmSprite::PreRender() {
  JAnimation::PreRender();
  const TraversalContext& top = CurrentContext();
  // Outside the angle range nothing happens, not even the stop of a finished run.
  if (!InAngleRange(top.Angle) || !g_draw_interface) return;
  // A pack that OnPlay did not load is loaded here without AlwaysCache.
  if (pack_ == -1) pack_ = LoadPack(false);
  const float t = GetCurTime();
  // The stop comes before the Skipping test, so a skipped one-shot still ends once its time is
  // past.
  if (t > duration_ && !looped_ && IsPlaying()) Stop();
  if (top.Skipping) return;
  const int32_t frame = FrameAt(t);
  // With no frames nothing is drawn and frame_ keeps its last value.
  if (frame < 0) return;
  frame_ = frame;
  const float s = scale_ * top.Scale;
  // Filtering is on only when the combined scale differs from 1; Scale 2 under an enclosing 0.5
  // draws unfiltered.
  const bool filtered = filter_ && !IsNearZero(s - 1.0f);
  g_draw_interface->SetLinearFilter(filtered);
  if (screenspace_) {
    DrawOnScreen(s, filtered);
  } else {
    DrawInScene(s);
  }
}

void JAnmSprite::DrawOnScreen(float s, bool filtered) {
  const TraversalContext& top = CurrentContext();
  const float x = position_.x + top.Offset.x;
  const float y = position_.y + top.Offset.y;
  const float w = static_cast<float>(g_draw_interface->GetFrameWidth(pack_, frame_));
  const float h = static_cast<float>(g_draw_interface->GetFrameHeight(pack_, frame_));
  // The corner is the position minus the scaled pivot, so x 100 with pivot 8 at scale 2 gives 84;
  // all four values are floored to whole pixels.
  const Rect rect{std::floor(x - pivot_.x * s), std::floor(y - pivot_.y * s), std::floor(w * s), std::floor(h * s)};
  // The half-texel inset covers only these filtered draws and is switched back off after them.
  if (filtered) g_draw_interface->SetHalfTexelInset(true);
  // BlendFrames draws the same frame twice.
  const int32_t draws = blend_frames_ ? 2 : 1;
  for (int32_t i = 0; i < draws; ++i) {
    g_draw_interface->DrawSprite(rect, pack_, frame_, color_, DegToRad(rotation_), mirrored_);
  }
  if (filtered) g_draw_interface->SetHalfTexelInset(false);
  g_draw_interface->Flush();
}

void JAnmSprite::DrawInScene(float s) {
  // Scene sprites test and write depth, and these states are set again for every draw.
  g_draw_interface->SetZTest(true);
  g_draw_interface->SetZWrite(true);
  const Vec3 p = CurrentContext().Offset + position_;
  Mat4 placement;  // uniform scale s, then the move to p, then the followed bone
  placement.SetScaleRotTrans(s, Mat3::Identity(), p);
  if (!attach_.Empty()) {
    Mat4 bone = attach_.World(this);
    if (align_ == kAlignCamera) {  // facing the camera: the bone's rotation is left out
      Vec3 scale, t;
      Mat3 r;
      // Scale and translation survive the recompose, and an identity rotation replaces the bone's.
      bone.Decompose(scale, r, t);
      bone = Mat4::Compose(scale, Mat3::Identity(), t);
    }
    placement = Mat4::Multiply(placement, bone);
  }
  const Vec2 hotspot = g_draw_interface->GetFrameHotspot(pack_, frame_);
  Mat4 align;
  // The frame's hotspot plus Pivot is the anchor; as the first factor, the alignment acts on the
  // frame before the scale, move and bone do.
  if (AlignmentMatrix(align_, hotspot.x + pivot_.x, hotspot.y + pivot_.y, align)) {
    placement = Mat4::Multiply(align, placement);
  }
  g_draw_interface->DrawSprite3D(placement, pack_, frame_, color_);
}
