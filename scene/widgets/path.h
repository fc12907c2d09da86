#pragma once
// JPath: an open 2-D poly-line with a marker on it. The marker is placed by a fraction of
// the path's length (MarkerT, clamped to [0, 1]) or snapped to the point of the path nearest
// to a given point (MarkerPos), and knows the path's unit direction where it stands. An empty
// path has length 0 and puts the marker at the origin.
#include "core/math/geometry2d.h"
#include "core/objects/object.h"

class JPath : public JObject {
  ENGINE_CLASS(JPath)

  void Describe(ClassInfo& info) override;

  PolyLine2 GetPath() const { return path_; }     // a copy of the points
  void SetPath(const PolyLine2& path);            // replaces the points, places the marker again
  float GetMarkerT() const { return marker_t_; }
  void SetMarkerT(float fraction);                // clamped to [0, 1]
  Vec2 GetMarkerPos() const { return marker_pos_; }
  void SetMarkerPos(const Vec2& point);           // the closest point of the path
  Vec2 GetMarkerDir() const { return marker_dir_; }
  float GetLength() const { return path_.Length(false); }
  float GetMarkerPosX() const { return marker_pos_.x; }
  float GetMarkerPosY() const { return marker_pos_.y; }

  bool smooth_ = false;  // kept for the path's users; the path itself stays straight

 private:
  PolyLine2 path_;
  float marker_t_ = 0.0f;
  Vec2 marker_pos_;
  Vec2 marker_dir_{0.0f, 1.0f};
};
