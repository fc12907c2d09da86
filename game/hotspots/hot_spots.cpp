#include "game/hotspots/hot_spots.h"

#include <algorithm>
#include <cmath>

#include "core/interfaces/draw_interface.h"
#include "core/members/value_types_3d.h"
#include "core/objects/object_lookup.h"
#include "game/glyphs/glyph.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "scene/widgets/pixels.h"

namespace {

constexpr uint32_t kContourColour = 0xff00ee00;
constexpr uint32_t kAnchorFill = 0xffeeee00;
constexpr uint32_t kAnchorLine = 0xff000000;

JQuestGame* Game() { return JQuestGame::Instance(); }

// The hot spot and every widget above it are enabled.
bool AllEnabled(const JObject* object) {
  for (; object; object = object->GetParent()) {
    if (AsWidget(const_cast<JObject*>(object)) && !object->IsEnabled()) return false;
  }
  return true;
}

}  // namespace

JAreaControl* AsAreaControl(JObject* object) { return ObjectCast<JAreaControl>(object); }
JHotSpot* AsHotSpot(JObject* object) { return ObjectCast<JHotSpot>(object); }

// ---- JAreaControl ----------------------------------------------------------------------

void JAreaControl::Describe(ClassInfo& info) {
  info.SetBaseClassName("charcontrol");
  BindPolyLine2(info, "Contour", &JAreaControl::contour_);
}

namespace {

// The point of the outline nearest to one outside it, a pixel inside the polygon; false when
// no such point is found (a polygon thinner than that there).
bool EntryPoint(const PolyLine2& contour, const Vec2& outside, Vec2& entry) {
  const int32_t nearest = contour.NearestEdge(outside, true);
  if (nearest < 0) return false;
  const Segment2 edge = contour.Edge(nearest);
  const Vec2 along = edge.b - edge.a;
  const float length_sq = along.x * along.x + along.y * along.y;
  if (length_sq <= 0.0f) return false;
  const Vec2 to = outside - edge.a;
  const float t = std::clamp((to.x * along.x + to.y * along.y) / length_sq, 0.0f, 1.0f);
  const Vec2 on = edge.a + along * t;
  const float length = std::sqrt(length_sq);
  const Vec2 normal{-along.y / length, along.x / length};
  for (const Vec2& candidate : {on + normal, on - normal}) {
    if (contour.Contains(candidate)) {
      entry = candidate;
      return true;
    }
  }
  return false;
}

// The page the area lies on: its nearest location, else the outermost object above it.
JObject* PageOf(JObject* area) {
  JObject* page = area;
  for (JObject* up = area->GetParent(); up; up = up->GetParent()) {
    page = up;
    if (AsLocation(up)) break;
  }
  return page;
}

// The point lies in none of the walkable areas of the page the area lies on, and there is one.
bool OutsideEveryArea(JAreaControl& area, const Vec2& point) {
  bool has_area = false;
  ObjectTreeIterator walk(PageOf(&area));
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    const JAreaControl* other = AsAreaControl(object);
    if (!other || other->contour_.Count() < 3) continue;
    if (other->contour_.Contains(point)) return false;
    has_area = true;
  }
  return has_area;
}

}  // namespace

bool JAreaControl::WalkTo(const Vec3& point, bool /*clear*/, float final_dir) {
  JCharacter* character = Character();
  if (!character) return false;
  const Vec3 from = character->GetPosition();
  Vec2 start{from.x, from.y};
  // A character put outside every walkable area of the page (a door's CharPos off them) walks
  // first onto this one's edge; on the ground (Is3D) it is put there, as a point off the areas
  // may show no ground (above the horizon) to walk from. One standing on another area stays
  // there: the route below fails.
  const bool outside = contour_.Count() >= 3 && !contour_.Contains(start) && OutsideEveryArea(*this, start);
  if (outside && !EntryPoint(contour_, start, start)) return false;
  PolyLine2 route;
  if (!contour_.RouteAround({start, {point.x, point.y}}, route) || route.Count() == 0) return false;
  if (outside && is_3d_) {
    character->SetPosition({start.x, start.y, 0.0f});
    character->prev_pos_ = character->GetPosition();
  }
  ClearPath();
  for (const Vec2& p : route.points) JCharControl::WalkTo({p.x, p.y, 0.0f}, false, final_dir);
  if (move_state_ != kMoveIdle) {
    StartNextPathPoint();
    cur_time_ = 0.0f;  // the new segment starts from where the character stands, at its start
  }
  return true;
}

namespace {

// A glyph that a left press at the point picks up or lets go, among the siblings before the
// widget: they hear the press after it.
bool PressPicksGlyphBehind(const JWidget* widget, int32_t x, int32_t y) {
  const JObject* parent = widget->GetParent();
  if (!parent) return false;
  for (int32_t i = 0; i < parent->NumChildren() && parent->GetChild(i) != widget; ++i) {
    JGlyph* glyph = AsGlyph(parent->GetChild(i));
    if (glyph && glyph->IsVisible() && glyph->IsEnabled() && glyph->TakesPress() && glyph->HitTest(x, y)) return true;
  }
  return false;
}

}  // namespace

void JAreaControl::OnMouse(MouseEvent* event) {
  if (!event || !Character() || event->type != kMouseDown || event->button != kMouseLeft) return;
  if (PressPicksGlyphBehind(this, event->x, event->y)) return;
  WalkTo({static_cast<float>(event->x), static_cast<float>(event->y), 0.0f}, true, -1.0f);
}

bool JAreaControl::HitTest(int32_t x, int32_t y) {
  return contour_.Contains({static_cast<float>(x), static_cast<float>(y)});
}

void JAreaControl::PreRender() {
  JCharControl::PreRender();
  JQuestGame* game = Game();
  if (IsHovered()) {
    if (game) game->SetCursorState("walk");
  } else if (showed_walk_ && game) {
    game->SetCursorState("default");  // the pointer left: "walk" is not left showing elsewhere
  }
  showed_walk_ = IsHovered();
}

void JAreaControl::RenderBounds() {
  if (g_draw_interface) {
    if (gizmo_pack_ == -2) gizmo_pack_ = g_draw_interface->LoadSpritePack("quest_base", nullptr, false);
    const int32_t count = contour_.Count();
    for (int32_t i = 0; i < count; ++i) {
      const Vec2 a = contour_.points[static_cast<size_t>(i)];
      const Vec2 b = contour_.points[static_cast<size_t>((i + 1) % count)];
      g_draw_interface->DrawSpriteAt(a.x - 3, a.y - 3, gizmo_pack_, 1, kContourColour, 0.0f, false);
      DrawPixelLine(*g_draw_interface, a, b, kContourColour);
    }
  }
  JCharControl::RenderBounds();
}

// ---- JHotSpot --------------------------------------------------------------------------

void JHotSpot::Describe(ClassInfo& info) {
  info.SetBaseClassName("polybutton");
  BindBool(info, "passive", &JHotSpot::passive_);
  BindBool(info, "attractchar", &JHotSpot::attract_char_);
  BindFloat(info, "direction", &JHotSpot::direction_);
  BindMethod(info, "oncharin", &JHotSpot::oncharin);
}

JCharControl* JHotSpot::NearestController() const {
  for (JObject* object = GetParent(); object; object = object->GetParent()) {
    if (JCharControl* controller = AsCharControl(object)) return controller;
  }
  return nullptr;
}

void JHotSpot::OnUnpressed() {
  const Vec2 anchor = GetPivotAbs();
  if (JCharControl* controller = NearestController()) {
    KeepAlive hold(controller);
    controller->WalkTo({anchor.x, anchor.y, 0.0f}, true, direction_);
    controller->SetCallingHotSpot(this);
    return;
  }
  if (!attract_char_) return;
  ObjectTreeIterator walk(GetParent());
  JCharControl* controller = nullptr;
  for (JObject* object = walk.Current(); object && !controller; object = walk.Next()) controller = AsCharControl(object);
  JCharacter* character = controller ? controller->Character() : nullptr;
  if (!character) return;
  const Vec3 p = character->GetPosition();
  const Vec2 c = Contour().Centroid();
  Vec3 v{c.x - p.x, c.y - p.y, -p.z};
  v.Normalize();
  controller->WalkTo(p + v, true, direction_);
}

void JHotSpot::PreRender() {
  JCharControl* controller = NearestController();
  if (controller && controller->CallingHotSpot() != this && !passive_) return;
  JQuestGame* game = Game();
  if (!game) return;
  const Vec3 p = game->GetCharacterPosition();
  const Vec2 anchor = GetPivotAbs();
  const bool there = HitTest(TruncateToInt(p.x), TruncateToInt(p.y)) || Vec2::Distance({p.x, p.y}, anchor) < kNearAnchor;
  if (!there || !AllEnabled(this)) return;
  KeepAlive hold(this);
  if (controller) {
    controller->SetCallingHotSpot(nullptr);
    controller->ClearPath();
  }
  Emit("OnCharIn");
  oncharin();
}

void JHotSpot::RenderBounds() {
  DrawGizmo();
  if (!g_draw_interface) return;
  Vec2 at = GetPivotAbs();
  if (const JWidget* parent = ParentWidget()) {
    const Rect r = parent->GetAbsoluteExtents();
    at = at + Vec2{r.Left, r.Top};
  }
  g_draw_interface->FillRect({at.x - 3, at.y - 3, 6, 6}, kAnchorFill);
  g_draw_interface->DrawRect({at.x - 3, at.y - 3, 6, 6}, kAnchorLine);
  g_draw_interface->Flush();
}
