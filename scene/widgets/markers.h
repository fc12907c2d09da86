#pragma once
// Points placed on the screen or in the world. JSensor is a circular hit area around its
// Position; JLocator is a marker drawn with a sprite that can be dragged with the mouse. Both
// keep Position in screen pixels while ScreenSpace is set and in world units otherwise;
// switching converts it through the render server's current view, projection and viewport
// (a matrix without an inverse leaves Position as it was). Pixel tests truncate the
// position (TruncateToInt).
#include <cstdint>
#include <string>

#include "core/math/math3d.h"
#include "window/base/widget.h"

// Screen pixels from the world (to_screen) or back, through the current view, projection and
// viewport; the point unchanged without a render server or an invertible matrix.
Vec3 ConvertScreenSpace(const Vec3& point, bool to_screen);

// What the sensor and the locator share: the point and the space it is in.
class ScreenPointWidget : public JWidget {
 public:
  bool GetScreenSpace() const { return screen_space_; }
  void SetScreenSpace(bool on);  // an unchanged value does nothing; otherwise converts Position
  Vec3 GetPosition() const { return position_; }
  void SetPosition(const Vec3& position) { position_ = position; }
  float GetPosX() const { return position_.x; }
  void SetPosX(float value) { position_.x = value; }
  float GetPosY() const { return position_.y; }
  void SetPosY(float value) { position_.y = value; }
  float GetPosZ() const { return position_.z; }
  void SetPosZ(float value) { position_.z = value; }

 protected:
  // Squared distance from (x, y) to the truncated position, in integers.
  int64_t DistanceSq(int32_t x, int32_t y) const;
  // Binds the three components under the names given.
  static void BindComponents(ClassInfo& info, const char* x, const char* y, const char* z);

  Vec3 position_;
  bool screen_space_ = true;
};

class JSensor : public ScreenPointWidget {
  ENGINE_CLASS(JSensor)

  void Describe(ClassInfo& info) override;
  bool HitTest(int32_t x, int32_t y) override;  // inside the circle of Radius around Position

  const char* GetAttachInstance() const { return attach_instance_.c_str(); }
  void SetAttachInstance(const char* name) { attach_instance_ = name ? name : ""; }
  const char* GetAttachBone() const { return attach_bone_.c_str(); }
  void SetAttachBone(const char* name) { attach_bone_ = name ? name : ""; }

  float radius_ = 1.0f;  // pixels

 private:
  std::string attach_instance_;  // kept for the sensor's users; not followed here
  std::string attach_bone_;
};

class JLocator : public ScreenPointWidget {
  ENGINE_CLASS(JLocator)

  JLocator();  // aligned to its parent on both axes
  void Describe(ClassInfo& info) override;
  bool HitTest(int32_t x, int32_t y) override;  // near Position, only while bounds are drawn
  void OnDrag(DragState* drag) override;        // takes the drag and follows the pointer
  void RenderBounds() override;                 // the marker sprite

  float rotation_ = 0.0f;       // kept; the marker is drawn unrotated
  Vec3 dir_{0.0f, 0.0f, 1.0f};  // kept; not used here
};
