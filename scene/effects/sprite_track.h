#pragma once
// JAnmSprite: a track that plays a run of frames of a sprite pack, on the screen (at Position
// plus the context Offset, in pixels) or in the 3-D scene (placed at the context Offset plus
// Position, aligned to the ground, upright or towards the camera). It draws only while the
// context Angle lies in [StartAngle, EndAngle), the range wrapping past 360 when EndAngle is
// above it, and nothing while a skip runs. Played with Duration 0 it lasts one run of the
// frames. A run of no frames draws nothing; a run without a positive FPS stands at its first
// frame.
//
// Scene sprites are placed by the context and Position, then by the world matrix of
// Attachbone of the model instance Attachinstance when one is named (its translation alone
// for sprites facing the camera).
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"
#include "core/members/enum_table.h"
#include "scene/instances/bone_attachment.h"
#include "scene/timeline/animation.h"

enum SpriteAlignment : int32_t {
  kAlignNone = 0,
  kAlignVertical = 1,
  kAlignXAxis = 2,
  kAlignYAxis = 3,
  kAlignGround = 4,
  kAlignCamera = 5,
};

struct SpriteAlignmentEnum {
  static constexpr const char* kName = "enum_SpriteAlignment";
  static constexpr EnumEntry kTable[] = {{"None", kAlignNone},   {"Vertical", kAlignVertical},
                                         {"XAxis", kAlignXAxis}, {"YAxis", kAlignYAxis},
                                         {"Ground", kAlignGround}, {"Camera", kAlignCamera},
                                         {"", -1}};
};

class JAnmSprite : public JAnimation {
  ENGINE_CLASS(JAnmSprite)

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the timeline's hook, then the frame draw
  void OnPlay() override;     // loads the pack; Duration 0 becomes one run

  // The frame shown at time t, or -1 when the run has no frames.
  int32_t FrameAt(float t);
  int32_t CurrentFrame() const { return frame_; }
  int32_t PackIndex() const { return pack_; }

  const char* GetPackage() const { return package_.c_str(); }
  void SetPackage(const char* name);  // also keeps where an object file named it
  float GetTransparency() const { return static_cast<float>(color_ >> 24) / 255.0f; }
  void SetTransparency(float alpha);  // alpha x 255 as the alpha byte, held to 0..255
  float GetPosX() const { return position_.x; }
  void SetPosX(float value) { position_.x = value; }
  float GetPosY() const { return position_.y; }
  void SetPosY(float value) { position_.y = value; }
  float GetPosZ() const { return position_.z; }
  void SetPosZ(float value) { position_.z = value; }
  const char* GetAttachInstance() const { return attach_.instance.c_str(); }
  void SetAttachInstance(const char* name) { attach_.SetInstance(name); }
  const char* GetAttachBone() const { return attach_.bone.c_str(); }
  void SetAttachBone(const char* name) { attach_.SetBone(name); }

  float start_angle_ = 0.0f;  // degrees
  float end_angle_ = 360.0f;  // degrees, exclusive; above 360 the range wraps past 0
  InlineString package_;
  int32_t start_frame_ = 0;
  int32_t num_frames_ = -1;   // -1: every frame of the pack
  float fps_ = 10.0f;
  Vec2 pivot_;                // pixel offset of the sprite's anchor
  bool mirrored_ = false;     // screen sprites only
  bool backwards_ = false;
  bool always_cache_ = false;
  bool filter_ = true;        // linear filtering when scaled
  uint32_t color_ = 0xffffffff;
  bool screenspace_ = true;
  float scale_ = 1.0f;        // times the context Scale
  Vec3 position_;             // plus the context Offset
  float rotation_ = 0.0f;     // degrees, screen sprites only
  bool blend_frames_ = false;  // screen sprites are drawn twice
  int32_t align_ = kAlignGround;

 private:
  int32_t RunLength();  // NumFrames, or the pack's frame count while it is negative
  bool InAngleRange(float angle) const;
  void DrawOnScreen(float s, bool filtered);
  void DrawInScene(float s);

  int32_t LoadPack(bool always_cache);  // the pack, named with where it was written when missing

  BoneAttachment attach_;
  InlineString package_named_at_;  // where an object file named the pack; empty otherwise
  int32_t pack_ = -1;
  int32_t frame_ = 0;
};
