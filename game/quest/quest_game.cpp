#include "game/quest/quest_game.h"

#include <cstdio>
#include <string>
#include <unordered_set>

#include "core/base/log.h"
#include "core/files/file_path.h"
#include "core/interfaces/lua_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/sound_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/core_object.h"
#include "core/objects/object_lookup.h"
#include "game/character/character.h"
#include "game/locations/location.h"
#include "game/quest/save_root.h"
#include "scene/clock/traversal_context.h"
#include "scene/effects/sound_track.h"
#include "scene/widgets/game_cursor.h"
#include "window/widgets/buttons.h"

namespace {

JQuestGame* g_instance = nullptr;

}  // namespace

JCursor* FindCursor(const char* name, JObject* context) {
  return ObjectCast<JCursor>(FindObjectOfClass("cursor", name, context));
}

JSwitch* FindSwitch(const char* name, JObject* context) {
  return ObjectCast<JSwitch>(FindObjectOfClass("switch", name, context));
}

JQuestGame* AsQuestGame(JObject* object) { return ObjectCast<JQuestGame>(object); }
JQuestSettings* AsQuestSettings(JObject* object) { return ObjectCast<JQuestSettings>(object); }

// ---- JQuestGame ------------------------------------------------------------------------

JQuestGame::JQuestGame() {
  // The registry makes the prototype after it set the class's descriptor: that one is no game.
  const bool prototype = class_info_ && !class_info_->Prototype();
  if (!prototype) g_instance = this;
}

JQuestGame::~JQuestGame() {
  if (g_instance == this) g_instance = nullptr;
}

JQuestGame* JQuestGame::Instance() { return g_instance; }

void JQuestGame::NameInstance(JQuestGame* game) { g_instance = game; }

void JQuestGame::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindString(info, "GameTitle", &JQuestGame::game_title_);
  BindString(info, "CurLocation", &JQuestGame::cur_location_);
  BindStringAccessor(info, "Character", &JQuestGame::GetCharacter, &JQuestGame::SetCharacter);
  BindArgBoolAccessor(info, "SaveGameExists", &JQuestGame::SaveGameExists, nullptr);
  BindString(info, "CharName", &JQuestGame::char_name_);
  BindArgStringAccessor(info, "SaveGameText", &JQuestGame::SaveGameText, nullptr);
  BindString(info, "SaveRoot", &JQuestGame::save_root_);
  BindMethod(info, "StartNewGame", &JQuestGame::StartNewGame);
  BindMethod(info, "Quit", &JQuestGame::Quit);
  BindArgMethod(info, "Load", &JQuestGame::Load);
  BindArgMethod(info, "Save", &JQuestGame::Save);
  BindMethod(info, "Pause", &JQuestGame::Pause);
  BindMethod(info, "TogglePause", &JQuestGame::TogglePause);
  BindMethod(info, "Unpause", &JQuestGame::Unpause);
  BindMethod(info, "OnInit", &JQuestGame::OnInit);
  BindMethod(info, "ReloadCurLocation", &JQuestGame::ReloadCurLocation);
  BindMethod(info, "OnChangeLocation", &JQuestGame::OnChangeLocation);
  BindMethod(info, "HideCurLocation", &JQuestGame::HideCurLocation);
  BindMethod(info, "ShowCurLocation", &JQuestGame::ShowCurLocation);
  BindMethod(info, "CloseCurLocation", &JQuestGame::CloseCurLocation);
  // The members' order numbers them in binary records, save slots among them: a member added
  // here would move the number of every widget and object member after it. The paused flag
  // is no member (a slot keeps it after its tree).
}

JLocation* JQuestGame::CurrentLocation() const { return AsLocation(current_.Get()); }
JSwitch* JQuestGame::Locations() const { return ObjectCast<JSwitch>(locations_.Get()); }
JCursor* JQuestGame::Cursor() const { return ObjectCast<JCursor>(cursor_.Get()); }
JCharacter* JQuestGame::Character() const { return AsCharacter(character_.Get()); }

void JQuestGame::PlaceCharacter(const Vec3& point, float degrees) {
  JCharacter* character = Character();
  if (!character) return;
  character->SetPosition(point);
  character->prev_pos_ = point;
  character->SetDir(degrees);
  character->EndWalks();
}

Vec3 JQuestGame::GetCharacterPosition() const {
  const JCharacter* character = Character();
  return character ? character->GetPosition() : Vec3{};
}

void JQuestGame::SetCurrent(JObject* active) {
  JObject* page = AsLocation(active);
  if (page != current_.Get()) current_.Set(page);
}

void JQuestGame::ResolveGameObjects() {
  JCursor* cursor = FindCursor("GameCursor", this);
  JObject* loaded = nullptr;
  if (!cursor && g_persist_interface) {
    loaded = g_persist_interface->Load("GameCursor", nullptr);
    cursor = ObjectCast<JCursor>(loaded);
    if (loaded && !cursor) {
      loaded->Release();
      loaded = nullptr;
    }
  }
  cursor_.Set(cursor);
  character_.Set(FindCharacter(char_name_.c_str(), this));
  JSwitch* locations = FindSwitch("Locations", this);
  if (!locations) {
    locations = new JSwitch;
    locations->SetName("Locations");
    AddChild(locations);
  }
  locations_.Set(locations);
  SetCurrent(locations->GetActiveChild());
  // A loaded cursor is kept as the last child, after a switch made here, to lie over the pages.
  if (loaded) AddChild(loaded);
}

void JQuestGame::Init() {
  KeepAlive hold(this);
  ResolveGameObjects();
  Emit("OnInit");
  if (JSwitch* locations = Locations()) {
    for (int32_t i = 0; i < locations->NumChildren(); ++i) {
      if (JObject* page = locations->GetChild(i)) page->SetVisible(false);
    }
  }
}

void JQuestGame::SetCurLocation(const char* name) {
  JSwitch* locations = Locations();
  if (!locations) return;
  KeepAlive hold(this);  // the pages' hooks and the signals may take the game out of the tree
  locations->SetActive(name);
  if (JLocation* current = CurrentLocation()) {
    if (name && current->Name().EqualsNoCase(name)) return;
    current->Close();
  }
  if (JSwitch* still = Locations()) SetCurrent(still->GetActiveChild());
  if (JLocation* current = CurrentLocation()) {
    current->Show();
    cur_location_ = current->GetName();
  }
  Emit("CurLocation");
  Emit("OnChangeLocation");
}

bool JQuestGame::StartNewGame() {
  if (!g_persist_interface) return false;
  KeepAlive hold(this);
  const InlineString name = Name();  // the load renames the game as its file says
  const InlineString waiting_title = game_title_;  // what the title's Load and options read by
  if (!g_persist_interface->Load(name.c_str(), this)) {
    LogError("Could not start a new game: the game's object file <%s> does not load", name.c_str());
    return false;
  }
  NameOtherTitle(waiting_title);
  InitTree();
  const InlineString start = cur_location_;
  SetCurLocation(start.c_str());
  // A change to this page waiting for its first visit (the delegate's file naming it too)
  // finds it shown already: its OnShow runs once.
  if (const JLocation* first = CurrentLocation()) {
    ObjectTreeIterator walk(this);
    for (JObject* object = walk.Current(); object; object = walk.Next()) {
      if (JSetLocation* track = AsSetLocation(object)) track->NoteFirstPageShown(*first);
    }
  }
  // A file that names no first page shows one by a track of its own (an AutoPlay
  // setlocation) at the first frame; only a page that was named and not shown failed.
  if (!start.Empty() && !CurrentLocation()) {
    LogError("Could not start a new game: its first page <%s> does not load", start.c_str());
    return false;
  }
  return true;
}

// The title screen finds the slots by its waiting game's title, the game saves by its file's:
// two titles are two folders, and the title's Load finds none of the saves. Named once a pair.
void JQuestGame::NameOtherTitle(const InlineString& waiting_title) const {
  if (waiting_title == game_title_) return;
  static std::unordered_set<std::string> named;
  const std::string pair = std::string(waiting_title.c_str()) + '\n' + game_title_.c_str();
  if (!named.insert(pair).second) return;
  const std::string file = g_persist_interface ? g_persist_interface->LoadedFrom(this) : std::string();
  LogWarning("The game <%s> started by the title has GameTitle \"%s\", and its file%s%s says \"%s\": the game saves "
             "under the file's title, and the title's Load looks under its own",
             GetName(), waiting_title.c_str(), file.empty() ? "" : " ", file.empty() ? "" : FilePath(file.c_str()).NameExt(),
             game_title_.c_str());
}

void JQuestGame::ReloadCurLocation() {
  JLocation* current = CurrentLocation();
  if (!current || !g_persist_interface) return;
  KeepAlive hold(this);
  if (g_lua_interface) g_lua_interface->ReloadAllScripts();
  const InlineString name = current->Name();
  g_persist_interface->Load(name.c_str(), current);
  if (!current_.IsEmpty()) current->InitTree();
  JSwitch* locations = Locations();
  if (!locations) return;
  locations->SetActive(name.c_str());
  SetCurrent(locations->GetActiveChild());
  if (JLocation* shown = CurrentLocation()) shown->Show();
}

void JQuestGame::HideCurLocation() {
  if (JLocation* current = CurrentLocation()) current->SetVisible(false);
}

void JQuestGame::ShowCurLocation() {
  if (JLocation* current = CurrentLocation()) current->SetVisible(true);
}

void JQuestGame::CloseCurLocation() {
  if (JLocation* current = CurrentLocation()) current->Close();
}

void JQuestGame::SetPaused(bool paused) {
  paused_ = paused;
  if (g_sound_interface) g_sound_interface->PauseAll(paused);
  // A press under way in the game is called off: a stone dragged goes back, a button held
  // comes up unclicked.
  if (paused) CallOffCapture(this);
}

void JQuestGame::Pause() { SetPaused(true); }
void JQuestGame::Unpause() { SetPaused(false); }
void JQuestGame::TogglePause() { SetPaused(!paused_); }

void JQuestGame::Quit() {
  if (g_window_interface) g_window_interface->Exit();
}

void JQuestGame::SetCharacter(const char* name) {
  character_.Set(FindCharacter(name, this));
  char_name_ = name ? name : "";
}

bool JQuestGame::SetCursorState(const char* state) {
  JCursor* cursor = Cursor();
  if (!cursor) return false;
  if (!TextEqualsNoCase(cursor->GetActive(), state ? state : "")) cursor->SetActive(state);
  return true;
}

void JQuestGame::SetCursorVisible(bool on) {
  if (JCursor* cursor = Cursor()) cursor->SetVisible(on);
}

void JQuestGame::FinishSoundTracks() {
  KeepAlive hold(this);
  ObjectTreeIterator walk(this);
  for (JObject* object = walk.Current(); object;) {
    JObject* next = walk.Next();  // past it first: stopping may change what lies below it
    if (auto* sound = ObjectCast<JAnmSound>(object); sound && sound->IsPlaying()) {
      sound->Stop();
      if (sound->auto_play_) sound->SetVisible(true);
    }
    object = next;
  }
}

bool JQuestGame::GetSaveRoot(std::string& out) const { return MakeSaveRoot(game_title_.c_str(), out); }

bool JQuestGame::GetSaveSlotPath(std::string& out, int32_t slot, bool report) const {
  if (!MakeSaveRoot(game_title_.c_str(), out, report)) return false;
  char name[32];
  std::snprintf(name, sizeof(name), "/save%02d.sav", slot);
  out += name;
  return true;
}

void JQuestGame::PreRender() {
  TraversalContext& context = PushContext();
  const double step = static_cast<float>(context.DeltaTime);  // the step is kept in single precision
  context.Reset();
  context.DeltaTime = paused_ ? 0.0 : step;
}

void JQuestGame::PostRender() { PopContext(); }

// ---- JQuestState -----------------------------------------------------------------------

void JQuestState::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindString(info, "CharName", &JQuestState::char_name_);
}
