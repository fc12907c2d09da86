/*
 * Keeps a marker on a poly-line in step with the path. Every way of moving the marker ends in
 * SetMarkerT, which clamps the fraction and fills in the position and direction from the path, so
 * the three stay consistent.
 */
#include "scene/widgets/path.h"

#include <algorithm>

#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"

void JPath::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindAccessor<ValueTraits<PolyLine2>>(info, "Path", &JPath::GetPath, &JPath::SetPath);
  BindBool(info, "Smooth", &JPath::smooth_);
  BindFloatAccessor(info, "MarkerT", &JPath::GetMarkerT, &JPath::SetMarkerT);
  BindVec2Accessor(info, "MarkerPos", &JPath::GetMarkerPos, &JPath::SetMarkerPos);
  BindVec2Accessor(info, "MarkerDir", &JPath::GetMarkerDir, nullptr);
  BindFloatAccessor(info, "Length:d", &JPath::GetLength, nullptr);
  BindFloatAccessor(info, "MarkerPosX:d", &JPath::GetMarkerPosX, nullptr);
  BindFloatAccessor(info, "MarkerPosY:d", &JPath::GetMarkerPosY, nullptr);
}

void JPath::SetPath(const PolyLine2& path) {
  path_ = path;
  // Places the marker again at the same fraction of the new path, so a marker at 0.5 stays halfway
  // along.
  SetMarkerT(marker_t_);
}

void JPath::SetMarkerT(float fraction) {
  marker_t_ = std::clamp(fraction, 0.0f, 1.0f);
  // Passes the last direction in and keeps whatever PointAt leaves there.
  Vec2 direction = marker_dir_;
  marker_pos_ = path_.PointAt(marker_t_, false, &direction);
  marker_dir_ = direction;
}

// Snaps to the nearest point of the path, so MarkerPos reads back that point, not the one given.
void JPath::SetMarkerPos(const Vec2& point) { SetMarkerT(path_.ClosestFraction(point, false)); }
