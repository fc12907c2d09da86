#pragma once
// JQuestGame: the top object of an adventure game, a widget under which every location page,
// the character and the game's tracks live. It finds the switch of location pages
// ("Locations"), the game cursor ("GameCursor") and the character by name, keeps which
// location is current, switches locations, starts a new game by reading its own object file
// again, pauses the game's time and the sounds, computes the per-user save folder and quits.
// A pause calls off the press under way in the game: the rest of that click acts on nothing.
//
// Each visit it pushes a fresh traversal context for its subtree (screen space, identity
// world) whose time step is 0 while the game is paused, and pops it after the children: every
// animation and walk below it freezes while paused, while input still reaches its widgets.
//
// Its references to the switch, the cursor, the character and the current location are weak
// handles: deleting any of them leaves the game without it. A cursor it had to load from the
// "GameCursor" object file becomes its last child, so it is drawn over the pages and dies
// with the game. Without a switch, cursor, character or current location the operations that
// need one do nothing. JQuestGame::Instance names the game most recently constructed (never a
// class prototype) until that game dies. Main thread only.
//
// Save slots: Save writes the description (the Text of the JQuestSettings "gamesettings" under
// the game) and the tree of the object SaveRoot names (else the game's) into "save%02d.sav"
// of the save folder; the slot is the int argument, a connected widget's Tag. A slot on the
// disk is only ever replaced whole, and never by a game on no page (its page did not load),
// which could not be played again. Load checks the whole slot, the page it would show among
// it, before the game changes, then
// finishes the game's sound tracks, rebuilds the tree from the slot (the pointer stays where it
// is, wherever the slot's game cursor stood), initialises the game and shows the page that was
// current; a slot that does not check leaves the game as it was. The paused flag is no member,
// so no object file holds it (a game read from its own file starts running); a slot keeps it
// after its tree: a loaded game is paused exactly when it was saved paused, with its sounds
// paused or resumed to match. A slot of the builds that bound the flag as the member "Paused"
// after the game's own (which moved every later member's number) loads too, by their
// numbering (PausedMemberNumbering), paused when it was saved so.
// Each failure is a false answer and one error line naming the file (for a slot that cannot be
// read, once however often it is listed or loaded); a slot whose end is damaged loads its tree
// with one warning. After a save the game
// emits "SaveGameExists" and "SaveGameText", so widgets fed from them show the new slot.
//
// JQuestState holds a character name and does nothing. JQuestSettings holds the options: the
// sound and music volumes and mutes (applied to the sound server's groups 0 and 1 as they are
// set), a detail tier nothing reads, and a text (the save description). They are kept in
// "options.ini" in the save folder of JQuestGame::Instance, read at Init and by Load, written
// by Save the way a slot is.
#include <cstdint>
#include <string>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "game/save/options_file.h"
#include "window/base/widget.h"

class JCharacter;
class JCursor;
class JLocation;
class JSwitch;
struct MemberNumbering;

class JQuestGame : public JWidget {
  ENGINE_CLASS(JQuestGame)

  JQuestGame();   // CharName "Char"; becomes the Instance unless it is the class prototype
  ~JQuestGame() override;  // the Instance no longer names it

  static JQuestGame* Instance();  // the latest constructed live game, or null

  void Describe(ClassInfo& info) override;
  void Init() override;        // resolves the game objects, emits "OnInit", hides every page
  void PreRender() override;   // pushes the game's context (time step 0 while paused)
  void PostRender() override;  // pops it

  void ResolveGameObjects();            // cursor, character, the "Locations" switch, the current page
  void SetCurLocation(const char* name);  // null: close the current page and show none
  // Reads the game's own object file again, initialises it and shows CurLocation; false, with
  // one error line, when the file or the page it names does not load (the game then shows no
  // page). A file that names none starts without one, for a track of its own to show; a track
  // waiting to show the page named (the delegate's file naming it too) does not show it again.
  bool StartNewGame();
  void ReloadCurLocation();  // authoring aid: the current page read again from its file and shown
  void HideCurLocation();
  void ShowCurLocation();
  void CloseCurLocation();
  void Pause();        // paused; every sound paused, a press under way called off (also when already paused)
  void Unpause();      // running; every sound resumed
  void TogglePause();
  void Quit();         // ends the frame loop with exit code 0
  void OnInit() { Init(); }
  void OnChangeLocation() {}  // the signal object files connect to

  const char* GetCharacter() const { return char_name_.c_str(); }
  void SetCharacter(const char* name);  // resolves the character, then stores the name
  bool SetCursorState(const char* state);  // false without a cursor
  void SetCursorVisible(bool on);
  void FinishSoundTracks();  // every playing sound track under the game stopped; AutoPlay ones shown
  void PlaceCharacter(const Vec3& point, float degrees);  // Position and PrevPos, then Dir
  Vec3 GetCharacterPosition() const;  // (0, 0, 0) without a character

  // The save folder: the user's documents folder, "My Games", GameTitle (none when it is
  // empty); created when missing. False (logged unless report is false) for a title that holds
  // a separator or is "." or "..", or without a home folder. The slot path adds "save%02d.sav".
  bool GetSaveRoot(std::string& out) const;
  bool GetSaveSlotPath(std::string& out, int32_t slot, bool report = true) const;

  bool Save(int32_t slot);  // false (logged) without a current page or when not written whole; the old one kept
  bool Load(int32_t slot);  // false (logged) when the slot does not load; the game as it was
  // The slot's file holds at least a byte, or is there but cannot be read (never an empty slot).
  bool SaveGameExists(int32_t slot) const;
  // Its description; empty unless its head reads. A slot there that cannot be read answers
  // "Could not be read", and is named in the log with why, once for each file and reason.
  InlineString SaveGameText(int32_t slot) const;
  JObject* SaveTree();  // the object SaveRoot names (without a context), else the game
  // The game's members as the builds that bound "Paused" numbered them in slots: the game's
  // own, "Paused" (a bool), then the widget's and the object's.
  static MemberNumbering PausedMemberNumbering();

  bool IsPaused() const { return paused_; }
  JLocation* CurrentLocation() const;
  JSwitch* Locations() const;
  JCursor* Cursor() const;
  JCharacter* Character() const;
  const char* GetCurLocation() const { return cur_location_.c_str(); }
  const char* GetGameTitle() const { return game_title_.c_str(); }
  void SetGameTitle(const char* title) { game_title_ = title; }

 private:
  void NameOtherTitle(const InlineString& waiting_title) const;  // a file's GameTitle unlike the title's
  void SetPaused(bool paused);
  void SetCurrent(JObject* active);  // the handle follows the switch's active child when it is a page
  static void NameInstance(JQuestGame* game);  // Instance again after a slot check built and dropped games

  InlineString game_title_;
  InlineString cur_location_;
  InlineString char_name_{"Char"};
  InlineString save_root_;  // the object whose tree a save slot holds; empty: the game
  bool paused_ = false;
  WeakHandle current_;    // the current JLocation
  WeakHandle locations_;  // the "Locations" switch
  WeakHandle cursor_;     // the game cursor
  WeakHandle character_;  // the character
};

class JQuestState : public JObject {
  ENGINE_CLASS(JQuestState)

  void Describe(ClassInfo& info) override;

  InlineString char_name_;
};

class JQuestSettings : public JObject {
  ENGINE_CLASS(JQuestSettings)

  void Describe(ClassInfo& info) override;
  void Init() override { Load(); }
  // Reads "options.ini", emits the six values' signals, applies them to the sound server and
  // resolves the object's connections. A missing file changes nothing (true); an empty one,
  // one that lies about its fields or one that is there but cannot be read (a folder, a pipe,
  // a link to a device or to itself, no permission) is refused with an error line, once for
  // each file and content (false).
  bool Load();
  // False (logged) when the file was not written; the old one kept. A file the last Load could
  // not read is replaced only once an option changed since.
  bool Save();

  bool GetPlayMusic() const { return options_.play_music; }
  void SetPlayMusic(bool on);  // group 1 muted when off, at once
  bool GetPlaySounds() const { return options_.play_sounds; }
  void SetPlaySounds(bool on);  // group 0
  float GetMusicVolume() const { return options_.music_volume; }
  void SetMusicVolume(float volume);  // group 1; held within 0 to 1, a NaN refused (logged)
  float GetSoundVolume() const { return options_.sound_volume; }
  void SetSoundVolume(float volume);  // group 0, the same
  int32_t GetTier() const { return options_.tier; }
  void SetTier(int32_t tier);  // any tier: a game's Options may offer more than three
  const char* GetText() const { return options_.text.c_str(); }
  void SetText(const char* text);  // emits "Text"
  const OptionsRecord& Options() const { return options_; }

 private:
  std::string OptionsPath() const;  // empty without a game or save folder
  void SetGroupVolume(int32_t group, const char* which, float volume, float& kept);

  OptionsRecord options_;
  std::string unreadable_path_;    // the options file the last Load found there but could not read
  OptionsRecord unread_options_;   // the options in force at that Load
};

// Typed lookups relative to the context object: the object the text "<class>:<name>" finds
// when its class chain holds that class; null otherwise.
JCursor* FindCursor(const char* name, JObject* context);
JSwitch* FindSwitch(const char* name, JObject* context);
JQuestGame* AsQuestGame(JObject* object);
JQuestSettings* AsQuestSettings(JObject* object);
