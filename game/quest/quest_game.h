#pragma once
// JQuestGame: the top object of an adventure game, a widget under which every location page,
// the character and the game's tracks live. It finds the switch of location pages
// ("Locations"), the game cursor ("GameCursor") and the character by name, keeps which
// location is current, switches locations, starts a new game by reading its own object file
// again, pauses the game's time and the sounds, computes the per-user save folder and quits.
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
// JQuestState holds a character name and does nothing; JQuestSettings is the game's settings
// object (its options file comes with the save slots).
#include <cstdint>
#include <string>

#include "core/base/inline_string.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class JCharacter;
class JCursor;
class JLocation;
class JSwitch;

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
  void StartNewGame();      // reads the game's own object file again, initialises it, shows CurLocation
  void ReloadCurLocation();  // authoring aid: the current page read again from its file and shown
  void HideCurLocation();
  void ShowCurLocation();
  void CloseCurLocation();
  void Pause();        // paused; every sound paused (also when already paused)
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

  // The save folder: the user's documents folder, "My Games", GameTitle; created when
  // missing. False (logged) for a title that is empty, holds a separator or is "..", or
  // without a home folder. The slot path adds "save%02d.sav".
  bool GetSaveRoot(std::string& out) const;
  bool GetSaveSlotPath(std::string& out, int32_t slot) const;

  bool IsPaused() const { return paused_; }
  JLocation* CurrentLocation() const;
  JSwitch* Locations() const;
  JCursor* Cursor() const;
  JCharacter* Character() const;
  const char* GetCurLocation() const { return cur_location_.c_str(); }
  const char* GetGameTitle() const { return game_title_.c_str(); }
  void SetGameTitle(const char* title) { game_title_ = title; }

 private:
  void SetPaused(bool paused);
  void SetCurrent(JObject* active);  // the handle follows the switch's active child when it is a page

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
};

// Typed lookups relative to the context object: the object the text "<class>:<name>" finds
// when its class chain holds that class; null otherwise.
JCursor* FindCursor(const char* name, JObject* context);
JSwitch* FindSwitch(const char* name, JObject* context);
JQuestGame* AsQuestGame(JObject* object);
JQuestSettings* AsQuestSettings(JObject* object);
