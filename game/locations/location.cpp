#include "game/locations/location.h"

#include <string>
#include <utility>

#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/file_path.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_3d.h"
#include "core/objects/core_object.h"
#include "core/objects/object_lookup.h"
#include "game/hotspots/hot_spots.h"
#include "game/quest/quest_game.h"
#include "platform/system/random.h"
#include "scene/effects/skip_tracks.h"

namespace {

constexpr uint32_t kBlank = 0xff000000;
constexpr float kSameVector = 1e-10f;
constexpr Vec3 kInsideArea{-1.0f, -1.0f, -1.0f};  // CharPos: somewhere in the page's walkable area

}  // namespace

JLocation* AsLocation(JObject* object) { return ObjectCast<JLocation>(object); }
JSetLocation* AsSetLocation(JObject* object) { return ObjectCast<JSetLocation>(object); }

JLocation* FindLocation(const char* name, JObject* context) {
  return AsLocation(FindObjectOfClass("location", name, context));
}

JSetLocation* FindSetLocation(const char* name, JObject* context) {
  return AsSetLocation(FindObjectOfClass("setlocation", name, context));
}

// ---- JLocation -------------------------------------------------------------------------

JLocation::JLocation() {
  SetFocusable(false);
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
  projection_.SetPerspectiveFov(DegToRad(camera_fov_), kNear, kFar, 4.0f / 3.0f);  // until it has a size
}

void JLocation::Describe(ClassInfo& info) {
  info.SetBaseClassName("dialog");
  BindFloat(info, "CameraFOV", &JLocation::camera_fov_);
  BindFloat(info, "CameraTilt", &JLocation::camera_tilt_);
  BindFloat(info, "CameraDist", &JLocation::camera_dist_);
  BindDword(info, "ShadowColor", &JLocation::shadow_color_);
  BindVec3(info, "LightDir", &JLocation::light_dir_);
}

void JLocation::Init() {
  SetXAlign(kXAlignParent);
  SetYAlign(kYAlignParent);
}

Mat4 JLocation::ProjectionMatrix() {
  const Rect r = GetAbsoluteExtents();
  Mat4 built;
  if (r.Height > 0.0f && r.Width > 0.0f &&
      built.SetPerspectiveFov(DegToRad(camera_fov_), kNear, kFar, r.Width / r.Height)) {
    projection_ = built;
  }
  return projection_;
}

Mat4 JLocation::CameraMatrix() const {
  Mat3 basis;
  basis.SetRow(0, {1.0f, 0.0f, 0.0f});
  basis.SetRow(1, {0.0f, 0.0f, 1.0f});
  basis.SetRow(2, {0.0f, -1.0f, 0.0f});
  const Mat3 rows = Mat3::Multiply(basis, Mat3::FromAxisAngle({1.0f, 0.0f, 0.0f}, DegToRad(camera_tilt_)));
  return Mat4::FromAxes(rows.Row(0), rows.Row(1), rows.Row(2), rows.Row(2) * -camera_dist_);
}

Mat4 JLocation::ViewMatrix() const {
  Mat4 view;
  view.Invert(CameraMatrix());  // rows of a rotation: always invertible
  return view;
}

void JLocation::ApplyCamera() {
  const Mat4 projection = ProjectionMatrix();
  if (!g_render_interface) return;
  g_render_interface->SetProjection(projection);
  g_render_interface->SetView(ViewMatrix());
  g_render_interface->SetViewport(GetAbsoluteExtents());
}

void JLocation::PreRender() {
  ApplyCamera();
  if (!g_model_interface) return;
  g_model_interface->SetShadowColor(shadow_color_);
  Vec3 direction = light_dir_;
  direction.Normalize();
  g_model_interface->SetLightDirection(direction);
}

void JLocation::OnShown() {
  KeepAlive hold(this);
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.Current(); object; object = walk.Next()) object->LoadResources();
  if (!named_no_area_) NameMissingWalkableArea();
}

// The character is drawn by the walking control of the page it is on: a page without one
// shows no character.
void JLocation::NameMissingWalkableArea() {
  const JQuestGame* game = JQuestGame::Instance();
  const JCharacter* walker = game ? game->Character() : nullptr;
  const JObject* up = GetParent();
  while (up && up != game) up = up->GetParent();
  if (!walker || !up) return;  // a page of no game, or of a game without a character
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    if (AsCharControl(object)) return;
  }
  named_no_area_ = true;
  const std::string file = g_persist_interface ? g_persist_interface->LoadedFrom(this) : std::string();
  const std::string in = file.empty() ? std::string() : std::string(" (") + FilePath(file.c_str()).NameExt() + ")";
  LogWarning("The character <%s> is not shown on <%s>: the page has no walkable area (an areacontrol)%s",
             walker->GetName(), GetName(), in.c_str());
}

void JLocation::OnClosed() {
  KeepAlive hold(this);
  // Walks on a page end with it: the next visit does not go on with a walk of the last one.
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    if (JCharControl* controller = AsCharControl(object)) controller->LetGo();
  }
  if (JQuestGame* game = JQuestGame::Instance()) game->FinishSoundTracks();
  if (fade_in_.IsEmpty()) fade_in_.Set(FindAnimation("LocationFadeIn", this));
  if (auto* fade = ObjectCast<JAnimation>(fade_in_.Get())) fade->Play();
}

// ---- JSetLocation ----------------------------------------------------------------------

JSetLocation::JSetLocation() = default;

void JSetLocation::Describe(ClassInfo& info) {
  info.SetBaseClassName("animation");
  BindStringAccessor(info, "Location", &JSetLocation::GetLocation, &JSetLocation::SetLocation);
  BindFloat(info, "CharDir", &JSetLocation::char_dir_);
  BindVec3(info, "CharPos", &JSetLocation::char_pos_);
  BindString(info, "Delegate", &JSetLocation::delegate_);
}

void JSetLocation::SetLocation(const char* name) {
  location_ = name;
  location_named_at_ = NamedHere();
}

std::string JSetLocation::Asker() const {
  InlineString path;
  GetFullPath(path);
  std::string text = std::string("the track <") + path.c_str() + ">";
  if (!location_named_at_.Empty()) text += std::string(", ") + location_named_at_.c_str();
  return text;
}

void JSetLocation::NoteFirstPageShown(const JLocation& page) {
  if (IsVisible() && auto_play_ && !IsPlaying() && location_.EqualsNoCase(page.GetName())) first_page_shown_ = true;
}

JSetLocation* JSetLocation::Delegate() const { return AsSetLocation(delegate_handle_.Get()); }

void JSetLocation::Init() {
  JSetLocation* found = Name().EqualsNoCase(delegate_.c_str()) ? nullptr : FindSetLocation(delegate_.c_str(), nullptr);
  delegate_handle_.Set(found);
}

void JSetLocation::OnPlay() {
  KeepAlive hold(this);
  JSetLocation* delegate = Delegate();
  if (delegate && delegate != this) {
    delegate->char_dir_ = char_dir_;
    delegate->char_pos_ = char_pos_;
    delegate->location_ = location_;
    delegate->asked_by_ = Asker().c_str();  // named, should the page not be in the list
    delegate->first_page_shown_ = std::exchange(first_page_shown_, false);
    delegate->SetVisible(true);  // an AutoPlay delegate starts at its next visit
    Stop();
    return;
  }
  ChangeLocation();
}

// The character put in each walkable area of the page in turn, so the last one wins: at the
// area's centroid when that lies inside it, else on one of its corners.
void JSetLocation::PlaceInWalkableArea(JLocation& page, JQuestGame& game) const {
  ObjectTreeIterator walk(&page);
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    const JAreaControl* area = AsAreaControl(object);
    if (!area || area->contour_.Count() == 0) continue;  // no corner to choose from
    const PolyLine2& contour = area->contour_;
    Vec2 point = contour.Centroid();
    if (!contour.Contains(point)) point = contour.points[static_cast<size_t>(platform::Random() % contour.Count())];
    game.PlaceCharacter({point.x, point.y, 0.0f}, char_dir_);
  }
}

// A page with walkable areas on which CharPos lies in none: the character stands where a
// click on an area walks it first onto the area's edge. Named once for each door.
void JSetLocation::NamePlaceOutsideAreas(JLocation& page, const std::string& asker) {
  bool has_area = false;
  ObjectTreeIterator walk(&page);
  for (JObject* object = walk.Current(); object; object = walk.Next()) {
    const JAreaControl* area = AsAreaControl(object);
    if (!area || area->contour_.Count() < 3) continue;
    if (area->contour_.Contains({char_pos_.x, char_pos_.y})) return;
    has_area = true;
  }
  if (!has_area || !named_outside_.insert(asker).second) return;
  LogWarning("The character put at {%g, %g, %g} on <%s> stands outside every walkable area of the page (%s)",
             static_cast<double>(char_pos_.x), static_cast<double>(char_pos_.y), static_cast<double>(char_pos_.z),
             page.GetName(), asker.c_str());
}

void JSetLocation::ChangeLocation() {
  JQuestGame* game = JQuestGame::Instance();
  const std::string asker = asked_by_.Empty() ? Asker() : std::string(asked_by_.c_str());
  asked_by_ = "";
  bool shown_already = std::exchange(first_page_shown_, false);
  JLocation* next = nullptr;
  if (!location_.Empty()) {
    // Looked up before anything changes: a page that is not in the game's list (a typo) leaves
    // the page on screen and the character where it is.
    next = FindLocation(location_.c_str(), game);
    if (!next) {
      // A page in the list whose file built nothing is not missing from the list.
      const std::string why = g_persist_interface ? g_persist_interface->WhyNotLoaded(location_.c_str()) : std::string();
      if (!why.empty()) {
        LogError("Could not set current location: %s: %s (%s)", location_.c_str(), why.c_str(), asker.c_str());
      } else {
        LogError("Could not set current location: %s. Please, ensure, that it is in location list. (%s)",
                 location_.c_str(), asker.c_str());
      }
      SetVisible(false);
      Stop();
      return;
    }
    // A new game's first page, which StartNewGame showed before this change came to play,
    // is not closed and shown again; any other change to the page on screen shows it anew.
    shown_already = shown_already && game && next == game->CurrentLocation() && next->IsVisible();
    if (!shown_already) {
      if (game) game->SetCurLocation(nullptr);
      if (g_draw_interface && g_window_interface) {
        g_draw_interface->Flush();
        g_draw_interface->FillRect(g_window_interface->GetExtents(), kBlank);
        g_draw_interface->Flush();
      }
    }
  }
  if (game) {
    if (next && Vec3::NearEqual(char_pos_, kInsideArea, kSameVector)) {
      PlaceInWalkableArea(*next, *game);
    } else if (!Vec3::NearEqual(char_pos_, {kLowest, kLowest, kLowest}, kSameVector) &&
               !Vec3::NearEqual(char_pos_, kInsideArea, kSameVector)) {  // no page to search: no place
      game->PlaceCharacter(char_pos_, char_dir_);
      if (next) NamePlaceOutsideAreas(*next, asker);
    }
    if (next && !shown_already) game->SetCurLocation(location_.c_str());
    game->SetCursorState("default");
  }
  SetVisible(false);
  Stop();
}
