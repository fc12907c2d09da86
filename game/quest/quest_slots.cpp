// JQuestGame's save slots and JQuestSettings with its options file.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/log.h"
#include "core/files/stream.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/signal_interface.h"
#include "core/interfaces/sound_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/objectfiles/binary_object.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "core/objects/object_lookup.h"
#include "core/signals/signal_server.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "game/save/options_file.h"
#include "game/save/slot_file.h"
#include "platform/files/files.h"
#include "window/widgets/buttons.h"

namespace {

// A bad options or slot file is reported once for each file and content, however often it is
// read (the game's start and the title screen both read the options, the title screen and the
// Save panel list the slots at every showing): the path and a hash of the bad content reported
// last. A file read well since, or changed, is reported again when it is bad.
std::unordered_map<std::string, size_t>& ReportedFileFaults() {
  static std::unordered_map<std::string, size_t> reported;
  return reported;
}

// Whether the fault of the file at the path, told by its content (or by its reason for a file
// that cannot be read), is one not said yet: a file is named once for each content it has.
bool IsNewFileFault(const std::string& path, std::string_view content_or_reason) {
  const size_t content = std::hash<std::string_view>{}(content_or_reason);
  const auto [at, added] = ReportedFileFaults().emplace(path, content);
  if (!added && at->second == content) return false;
  at->second = content;
  return true;
}

// The key a slot that cannot be read is remembered by, beside the faults of its content.
std::string UnreadableKey(const std::string& path) { return path + " (unreadable)"; }

void NameUnreadableSlot(const std::string& path, const std::string& why) {
  if (IsNewFileFault(UnreadableKey(path), why)) LogError("Could not read save game %s: %s", path.c_str(), why.c_str());
}

// Opens the slot's file for reading; false when there is none or it is there but cannot be
// read (`unreadable`, named once until it opens again).
bool OpenSlot(const std::string& path, platform::File& file, bool& unreadable) {
  const int error = file.OpenReadReason(path.c_str());
  unreadable = error != 0 && error != ENOENT;
  if (unreadable) {
    NameUnreadableSlot(path, UnreadableReason(error));
  } else {
    ReportedFileFaults().erase(UnreadableKey(path));
  }
  return error == 0;
}

// A game cursor read from a slot, that of the check's scratch tree too, moves the pointer to
// where it stood at the save; the player's pointer is no part of the game and is put back.
class PointerKept {
 public:
  PointerKept() : at_(g_window_interface ? g_window_interface->GetMousePos() : Vec2{}) {}
  ~PointerKept() {
    if (g_window_interface && g_window_interface->GetMousePos() != at_) g_window_interface->SetMousePos(at_);
  }
  PointerKept(const PointerKept&) = delete;
  PointerKept& operator=(const PointerKept&) = delete;

 private:
  Vec2 at_;
};

// The page a game is on: the active child of its pages switch, else the name it was to show.
const char* PageName(const JSwitch* pages, const JQuestGame* game) {
  const JObject* active = pages ? pages->GetActiveChild() : nullptr;
  return active ? active->GetName() : game ? game->GetCurLocation() : "";
}

// A slot's tree shows a page when it is loaded: the active child of its "Locations" switch
// must be a location page. A tree without that switch (SaveRoot names another part of the
// game) leaves the page as it is.
std::string PageFault(JObject& tree) {
  JSwitch* pages = nullptr;
  for (ObjectTreeIterator walk(&tree); walk.Current() && !pages; walk.Next()) {
    JSwitch* candidate = ObjectCast<JSwitch>(walk.Current());
    if (candidate && candidate->Name().EqualsNoCase("Locations")) pages = candidate;
  }
  if (!pages || AsLocation(pages->GetActiveChild())) return "";
  return std::string("its page <") + PageName(pages, AsQuestGame(&tree)) + "> cannot be shown";
}

// Whether a slot of that number can be: slots are numbered from 0. A number below (the Tag
// of -1 that a Save or Load button has when it is given none) is refused, with a line naming
// the widget that asked, once for each widget and deed.
bool IsSlotNumber(int32_t slot, const char* deed) {
  if (slot >= 0) return true;
  static std::unordered_set<std::string> reported;
  InlineString asker;
  const JObject* sender = g_signal_server ? g_signal_server->CurrentSender() : nullptr;
  if (sender) sender->GetFullPath(asker);
  if (!reported.insert(std::string(deed) + " " + asker.c_str()).second) return false;
  if (sender) {
    // The line that connected it says where to give it one.
    const char* member = std::string_view(deed) == "save" ? "Save" : "Load";
    const std::string where = g_persist_interface ? g_persist_interface->WhereConnected(sender, member) : std::string();
    LogError("Could not %s the game: slot %d is no slot, slots are numbered from 0; <%s> asked for it: give it a Tag "
             "with the slot's number%s",
             deed, static_cast<int>(slot), asker.c_str(), where.empty() ? "" : (" (" + where + ")").c_str());
  } else {
    LogError("Could not %s the game: slot %d is no slot, slots are numbered from 0", deed, static_cast<int>(slot));
  }
  return false;
}

}  // namespace

MemberNumbering JQuestGame::PausedMemberNumbering() {
  // The flag's member belongs to no class: a descriptor of its own keeps it for the run.
  static ClassInfo keeper;
  static const Member* const paused = BindBool(keeper, "Paused", &JQuestGame::paused_);
  MemberNumbering numbering;
  numbering.info = class_info_;
  if (!class_info_) return numbering;
  const auto own = static_cast<int32_t>(class_info_->Members().size());
  for (int32_t i = 0; i < class_info_->NumMembersDeep(); ++i) {
    if (i == own) numbering.members.push_back(paused);
    numbering.members.push_back(class_info_->MemberAt(i));
  }
  return numbering;
}

JObject* JQuestGame::SaveTree() {
  JObject* named = save_root_.Empty() ? nullptr : ClassRegistry::Instance().FindObject(save_root_.c_str(), nullptr, nullptr);
  return named ? named : this;
}

bool JQuestGame::Save(int32_t slot) {
  if (!IsSlotNumber(slot, "save")) return false;
  std::string path;
  if (!GetSaveSlotPath(path, slot)) return false;
  if (!CurrentLocation()) {  // a slot of it could never be played again
    LogError("Could not save the game into %s: its page <%s> did not load; the slot there is kept as it was",
             path.c_str(), PageName(Locations(), this));
    return false;
  }
  KeepAlive hold(this);
  JQuestSettings* settings = AsQuestSettings(ClassRegistry::Instance().FindObject("gamesettings", nullptr, this));
  MemOutStream bytes;
  if (!ComposeSlot(bytes, settings ? settings->GetText() : "", SaveTree(), paused_)) {
    LogError("Could not save the game into %s: its tree cannot be written", path.c_str());
    return false;
  }
  if (!ReplaceFile(path, bytes.Block(), static_cast<size_t>(bytes.Used()))) return false;
  ReportedFileFaults().erase(path);
  ReportedFileFaults().erase(UnreadableKey(path));  // a slot there that could not be read is gone
  Emit("SaveGameExists");
  Emit("SaveGameText");
  return true;
}

bool JQuestGame::Load(int32_t slot) {
  if (!IsSlotNumber(slot, "load")) return false;
  std::string path;
  if (!GetSaveSlotPath(path, slot)) return false;
  KeepAlive hold(this);
  const PointerKept pointer;
  JObject* target = SaveTree();
  KeepAlive hold_target(target);
  std::vector<uint8_t> bytes;
  std::string unreadable;
  if (!ReadWholeFile(path.c_str(), bytes, &unreadable) && !unreadable.empty()) {
    NameUnreadableSlot(path, unreadable);  // the listing may have named it already
    return false;
  }  // a missing file has no magic
  // The check builds the slot's objects and drops them again, a game among them.
  const WeakHandle named(Instance());
  SlotTree tree;
  const MemberNumbering paused_member = PausedMemberNumbering();
  const bool checked = CheckSlot(bytes, path.c_str(), target->GetClassInfo(), tree, PageFault, {&paused_member});
  NameInstance(AsQuestGame(named.Get()));
  if (!checked) return false;

  CallOffCapture(this);  // a stone dragged goes back before the slot's places are read
  current_.Set(nullptr);
  FinishSoundTracks();
  // A slot holds the pause it was saved with, as it holds the pause panel a game may show; one
  // of a build that bound "Paused" sets the flag as it reads, when it was saved paused.
  paused_ = tree.paused;
  const JObject* loaded = LoadSlotTree(bytes, tree, path.c_str(), target);
  SetPaused(paused_);  // the sounds as the loaded flag has them
  ResolveGameObjects();
  InitTree();
  if (!loaded) {
    LogError("Could not load save game %s: it stopped part way, the game holds what was read", path.c_str());
    return false;
  }
  if (JLocation* current = CurrentLocation()) {
    current->SetVisible(true);
    current->SkipClickUnderWay();  // the click that chose the slot does not act on its page
  }
  return true;
}

bool JQuestGame::SaveGameExists(int32_t slot) const {
  std::string path;
  if (slot < 0 || !GetSaveSlotPath(path, slot, false)) return false;
  platform::File file;
  bool unreadable = false;
  if (OpenSlot(path, file, unreadable)) return file.Size() > 0;
  return unreadable;  // there, never taken for an empty slot
}

InlineString JQuestGame::SaveGameText(int32_t slot) const {
  std::string path;
  if (slot < 0 || !GetSaveSlotPath(path, slot, false)) return {};
  FileInStream in(path.c_str());
  if (!in.IsOk()) {
    platform::File file;
    bool unreadable = false;
    OpenSlot(path, file, unreadable);
    return unreadable ? InlineString("Could not be read") : InlineString();  // the log says why
  }
  const SlotHead head = ReadSlotHead(in);
  return head.fault == SlotFault::None ? InlineString(head.description.c_str()) : InlineString();
}

// ---- JQuestSettings --------------------------------------------------------------------

void JQuestSettings::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindMethod(info, "Load", &JQuestSettings::Load);
  BindMethod(info, "Save", &JQuestSettings::Save);
  BindBoolAccessor(info, "PlayMusic", &JQuestSettings::GetPlayMusic, &JQuestSettings::SetPlayMusic);
  BindBoolAccessor(info, "PlaySounds", &JQuestSettings::GetPlaySounds, &JQuestSettings::SetPlaySounds);
  BindFloatAccessor(info, "MusicVolume", &JQuestSettings::GetMusicVolume, &JQuestSettings::SetMusicVolume);
  BindFloatAccessor(info, "SoundVolume", &JQuestSettings::GetSoundVolume, &JQuestSettings::SetSoundVolume);
  BindIntAccessor(info, "Tier", &JQuestSettings::GetTier, &JQuestSettings::SetTier);
  BindStringAccessor(info, "Text", &JQuestSettings::GetText, &JQuestSettings::SetText);
}

void JQuestSettings::SetPlayMusic(bool on) {
  if (g_sound_interface) g_sound_interface->SetGroupMute(1, !on);
  options_.play_music = on;
}

void JQuestSettings::SetPlaySounds(bool on) {
  if (g_sound_interface) g_sound_interface->SetGroupMute(0, !on);
  options_.play_sounds = on;
}

void JQuestSettings::SetMusicVolume(float volume) { SetGroupVolume(1, "music", volume, options_.music_volume); }

void JQuestSettings::SetSoundVolume(float volume) { SetGroupVolume(0, "sound", volume, options_.sound_volume); }

// What the settings take is what their file gives back, and the file holds volumes from 0 to
// 1: one beyond (a script's 1.2, a slider pushed past its end) is held at the nearer end, as
// loud or as quiet as the group goes; one that is no number has no nearer end and is refused.
void JQuestSettings::SetGroupVolume(int32_t group, const char* which, float volume, float& kept) {
  if (std::isnan(volume)) {
    LogError("Could not set the %s volume: it is not a number; it stays %g", which, static_cast<double>(kept));
    return;
  }
  volume = std::clamp(volume, 0.0f, 1.0f);
  if (g_sound_interface) g_sound_interface->SetGroupVolume(group, volume);
  kept = volume;
}

void JQuestSettings::SetTier(int32_t tier) { options_.tier = tier; }

void JQuestSettings::SetText(const char* text) {
  options_.text = text ? text : "";
  Emit("Text");
}

std::string JQuestSettings::OptionsPath() const {
  std::string root;
  const JQuestGame* game = JQuestGame::Instance();
  if (!game || !game->GetSaveRoot(root)) return "";
  return root + "/options.ini";
}

bool JQuestSettings::Load() {
  const std::string path = OptionsPath();
  if (path.empty()) return true;
  std::vector<uint8_t> bytes;
  std::string unreadable;
  unreadable_path_.clear();
  if (!ReadWholeFile(path.c_str(), bytes, &unreadable)) {
    if (unreadable.empty()) return true;  // none yet: the first save makes it
    // A folder, a pipe, a link to a device or to itself, a file not ours to read.
    if (IsNewFileFault(path, "unreadable: " + unreadable)) {
      LogError("Could not read the options file %s: %s; the settings are kept as they were", path.c_str(),
               unreadable.c_str());
    }
    unreadable_path_ = path;
    unread_options_ = options_;
    return false;
  }
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  MemInStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
  std::string why;
  std::string note;
  if (bytes.empty() || !ReadOptions(in, options_, &why, &note)) {
    if (IsNewFileFault(path, content)) {
      LogError("Invalid options file %s: %s; the settings are kept as they were", path.c_str(),
               bytes.empty() ? "it is empty" : why.c_str());
    }
    return false;
  }
  ReportedFileFaults().erase(path + " (kept)");  // read well: a later refusal to save is said again
  if (note.empty()) {
    ReportedFileFaults().erase(path);
  } else if (IsNewFileFault(path, content)) {
    LogWarning("Options file %s: %s; the next save writes the options as they are taken", path.c_str(), note.c_str());
  }
  KeepAlive hold(this);
  for (const char* signal : {"MusicVolume", "SoundVolume", "PlayMusic", "PlaySounds", "Tier", "Text"}) Emit(signal);
  if (g_sound_interface) {
    g_sound_interface->SetGroupVolume(0, options_.sound_volume);
    g_sound_interface->SetGroupVolume(1, options_.music_volume);
    g_sound_interface->SetGroupMute(0, !options_.play_sounds);
    g_sound_interface->SetGroupMute(1, !options_.play_music);
  }
  if (g_signal_interface) g_signal_interface->ResolveConnections(this);
  return true;
}

bool JQuestSettings::Save() {
  if (!JQuestGame::Instance()) {
    LogError("Could not save the options: there is no game to give the save folder");
    return false;
  }
  const std::string path = OptionsPath();
  if (path.empty()) return false;  // the save folder said why
  // A file there that could not be read is replaced by options the player set, never by the
  // ones that were in force unchanged.
  if (path == unreadable_path_ && options_ == unread_options_) {
    if (IsNewFileFault(path + " (kept)", "kept")) {  // beside the fault its Load named
      LogError("Could not save the options into %s: the file there could not be read and no option changed; it is kept "
               "as it was", path.c_str());
    }
    return false;
  }
  MemOutStream bytes;
  ComposeOptions(bytes, options_);
  if (!ReplaceFile(path, bytes.Block(), static_cast<size_t>(bytes.Used()))) return false;
  unreadable_path_.clear();
  ReportedFileFaults().erase(path);
  ReportedFileFaults().erase(path + " (kept)");
  if (g_signal_interface) g_signal_interface->ResolveConnections(this);
  return true;
}
