#pragma once
// The click road. JAreaControl is a character controller whose hit area is a polygon,
// Contour, in absolute screen coordinates: a left press inside it sends the character there
// along a route that stays inside the polygon, and the game cursor shows "walk" while the
// pointer is over it. JHotSpot is an invisible polygon button, as a rule under an area:
// releasing it sends the character to its anchor (its PivotAbs) through the nearest
// controller above it, and when the character gets there the hot spot emits "OnCharIn"
// (once a call; a passive one whenever the character is there). Nothing here logs.
#include <cstdint>

#include "core/math/geometry2d.h"
#include "game/character/character.h"
#include "window/widgets/buttons.h"

class JAreaControl : public JCharControl {
  ENGINE_CLASS(JAreaControl)

  void Describe(ClassInfo& info) override;
  // The controller's walk, then "walk" for the cursor while hovered, "default" once the
  // pointer has left.
  void PreRender() override;
  bool HitTest(int32_t x, int32_t y) override;  // inside Contour
  // A left press walks there, unless it picks up a glyph lying behind the area (drawn
  // before it, so that the character stands in front); not handled.
  void OnMouse(MouseEvent* event) override;
  void RenderBounds() override;
  // The route inside Contour from the character to the point replaces the path; a walk under
  // way heads for its first point at once. False, nothing changed, when either end lies
  // outside the polygon; a character standing outside every walkable area of the page (the
  // nearest location above) goes first onto this one's nearest edge. The clear flag is not used.
  bool WalkTo(const Vec3& point, bool clear, float final_dir) override;

  PolyLine2 contour_;

 private:
  int32_t gizmo_pack_ = -2;  // "quest_base", loaded at the first gizmo; -2: not yet
  bool showed_walk_ = false;  // hovered at the last visit
};

class JHotSpot : public JPolyButton {
  ENGINE_CLASS(JHotSpot)

  static constexpr float kNearAnchor = 5.0f;

  void Describe(ClassInfo& info) override;
  void PreRender() override;  // the arrival check; draws nothing
  void OnUnpressed() override;  // sends the character to the anchor
  void RenderBounds() override;

  // Hot spot slot, after those of JButton: the arrival hook, empty here.
  virtual void oncharin() {}

  JCharControl* NearestController() const;  // the first controller up the parent chain

  bool passive_ = false;
  bool attract_char_ = false;
  float direction_ = 0.0f;  // degrees, taken on arrival
};

JAreaControl* AsAreaControl(JObject* object);
JHotSpot* AsHotSpot(JObject* object);
