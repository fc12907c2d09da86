#pragma once
// JLocation: one page of the adventure, a dialog among the children of the game's
// "Locations" switch, always covering its parent. Every visit, before its children, it sets
// the camera its 3-D children are drawn through (a perspective of CameraFOV degrees across
// the page's width, tilted CameraTilt degrees about the X axis, the eye CameraDist behind the
// origin), the viewport of its rectangle, and the model server's shadow colour and light
// direction; it pushes no context. Showing it resolves the resources of its whole subtree;
// closing it finishes the game's sound tracks and starts its child animation
// "LocationFadeIn", which runs once the page is drawn again.
//
// JSetLocation: the one-shot track that changes location. Unless it hands its parameters to
// its delegate (the JSetLocation its Delegate names, normally one "SetLocationDelegate"
// with AutoPlay), it closes the current page, blanks the screen for the rest of the frame,
// places the character (at CharPos, or inside the new page's walkable area), shows the new
// page and resets the cursor to "default", also when the new page is the one on screen. Only
// a new game's first page, which the game shows itself, is not shown again by a change to it
// that was waiting to play when the game started. A Location that names no page under the
// game is looked up first and logged with the track that asked for it and where its file
// named the page; nothing changes then: the page stays on screen, the character where it is. The track
// ends either way, so a delegate that could not change the page does not try again at every
// visit.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"
#include "window/dialogs/dialog.h"

class JQuestGame;

class JLocation : public JDialog {
  ENGINE_CLASS(JLocation)

  static constexpr float kNear = 0.5f;
  static constexpr float kFar = 1000.0f;

  JLocation();  // not focusable; aligned to its parent on both axes
  void Describe(ClassInfo& info) override;
  void Init() override;       // aligned to the parent again
  void PreRender() override;  // the camera, the shadow colour and the light direction
  // LoadResources over the whole subtree, the page included. A page of a game with a character
  // but without a walkable area (nothing there draws the character) is named once.
  void OnShown() override;
  void OnClosed() override;   // the game's sound tracks finished; "LocationFadeIn" played

  void ApplyCamera();  // projection, view and viewport to the render server
  // The perspective for the aspect of the absolute extents; a rectangle without height, or a
  // field of view that gives none, keeps the last one.
  Mat4 ProjectionMatrix();
  Mat4 CameraMatrix() const;  // camera space to the world: rows R0, R1, R2, then the eye
  Mat4 ViewMatrix() const;    // its inverse

  float camera_fov_ = 40.0f;   // degrees across the page's width
  float camera_tilt_ = 10.0f;  // degrees about the X axis
  float camera_dist_ = 150.0f;
  uint32_t shadow_color_ = 0xffaaaaaa;
  Vec3 light_dir_{0.4f, 0.4f, -0.8f};  // normalised when used

 private:
  void NameMissingWalkableArea();

  Mat4 projection_;  // the last perspective built
  WeakHandle fade_in_;
  bool named_no_area_ = false;  // its want of a walkable area was named
};

class JSetLocation : public JAnimation {
  ENGINE_CLASS(JSetLocation)

  static constexpr float kLowest = -3.4028235e38f;  // CharPos in all three: the character stays

  JSetLocation();
  void Describe(ClassInfo& info) override;
  void Init() override;    // the delegate, unless Delegate names the track itself
  void OnPlay() override;  // hands over to the delegate, or changes the location

  JSetLocation* Delegate() const;
  const char* GetLocation() const { return location_.c_str(); }
  void SetLocation(const char* name);  // "Location": the name, and where an object file named it
  // A new game showed its first page: when this track waits to play (AutoPlay, visible) a
  // change to that page, the change finds it on screen and does not close and show it again.
  void NoteFirstPageShown(const JLocation& page);

  InlineString location_;
  float char_dir_ = 0.0f;  // degrees
  Vec3 char_pos_{kLowest, kLowest, kLowest};  // (-1, -1, -1): inside the page's walkable area
  InlineString delegate_{"SetLocationDelegate"};

 private:
  void ChangeLocation();
  void PlaceInWalkableArea(JLocation& page, JQuestGame& game) const;
  void NamePlaceOutsideAreas(JLocation& page, const std::string& asker);
  std::string Asker() const;  // "the track <path>, named in page.tjml on line 12", for a page not found
  WeakHandle delegate_handle_;
  InlineString location_named_at_;  // where an object file named the page; empty otherwise
  InlineString asked_by_;           // the track that handed this change over, while it is made
  std::unordered_set<std::string> named_outside_;  // the doors that put the character off every area
  bool first_page_shown_ = false;   // see NoteFirstPageShown; ends with the next change
};

// Typed lookups relative to the context object (null: the whole tree), and the class checks.
JLocation* FindLocation(const char* name, JObject* context);
JSetLocation* FindSetLocation(const char* name, JObject* context);
JLocation* AsLocation(JObject* object);
JSetLocation* AsSetLocation(JObject* object);
