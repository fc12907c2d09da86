#pragma once
// JAnimation, the timeline object and the base of every track. A track is played and stopped
// by name ("Play", "Stop"), keeps its own clock scaled by Tempo, hands its subtree a scaled
// time step through a pushed TraversalContext, ends after its Duration or when its children
// are done, loops, and starts its child tracks one after another or, for Parallel children,
// together with the next sequential one. Visibility doubles as activity: a track that does
// not play is hidden and so not visited by the frame walk (AutoPlay tracks stay visible).
//
// Promises: every visit pushes one context in PreRender and pops it in PostRender, also when a
// hook stops or restarts the track; a restart of a playing sequence never has two of its
// sequential children playing at once; a looped track whose children all end inside its own
// Play, and a track played again from inside its own Play (a call track in it that plays it),
// wait for the next visit to run again instead of recursing. Nothing is logged.
#include <cstdint>

#include "core/objects/object.h"

// Which child a run starts with (the values of "enum_JAnimMode").
enum AnimPlayMode : int32_t { kPlayAll = 0, kPlayRandom = 1, kPlayOne = 2 };

class JAnimation : public JObject {
  ENGINE_CLASS(JAnimation)

  JAnimation();  // hidden until played
  void Describe(ClassInfo& info) override;
  void PreRender() override;
  void PostRender() override;

  // The two track hooks: after Playing is set and before the children start; after the
  // children were stopped.
  virtual void OnPlay() {}
  virtual void OnStop() {}

  void Play();       // starts a run; a playing track that is not Reentrant ignores it
  void Stop();       // ends a run; a stopped track ignores it
  void SkipChild();  // CurChild + 1; past the last child: back to 0 when Looped, else Stop
  void StartNextChildren();               // the next sequential child and the parallel ones before it
  void OnChildStopped(JAnimation* child);  // called by a child's Stop

  bool IsPlaying() const { return playing_; }
  float GetCurTime() const { return playing_ ? cur_time_ : start_time_; }
  void SetCurTime(float time) { cur_time_ = time; }
  bool IsPaused() const { return paused_; }
  void SetPaused(bool paused) { paused_ = paused; }
  int32_t CurChild() const { return cur_child_; }
  int32_t CurLoop() const { return cur_loop_; }
  int32_t LoopsDone() const { return loops_done_; }  // runs ended by looping since the last outside Play

  // Public so that tracks and tests set them as object files do.
  bool reentrant_ = true;     // a Play while playing restarts; false: ignored
  bool looped_ = false;       // starts again at its end
  bool parallel_ = false;     // read by the parent: starts with the following children
  bool auto_play_ = false;    // starts itself when visited and not playing; stays visible
  float duration_ = 0.0f;     // seconds of context Time; 0 or less: ends with the children
  float min_duration_ = 0.0f;  // with max: when either is not 0, each Play draws Duration
  float max_duration_ = 0.0f;
  float start_time_ = 0.0f;   // CurTime at a run that does not follow a Stop
  int32_t n_loops_ = 0;       // runs of a Looped track before it stops; 0: endless
  int32_t play_mode_ = kPlayAll;
  bool playing_ = false;      // a plain field: set from a file it starts nothing
  float cur_time_ = 0.0f;
  int32_t cur_child_ = 0;     // index of the next child to start
  int32_t cur_loop_ = 0;      // + 1 by every Stop, 0 by every Play
  int32_t wrap_ = 1;          // stored and saved only
  bool paused_ = false;
  float tempo_ = 1.0f;
  InlineString state_;        // when set, runs only while the context StateName equals it

 private:
  void StartRun();  // Play without resetting the loop counter: the loop paths restart through it
  bool LoopEnded();             // counts one loop; true when NLoops says the track is done
  bool HasPlayingSequentialChild(const JAnimation* except) const;

  int32_t loops_done_ = 0;
  int32_t play_depth_ = 0;           // Play calls of this track under way
  bool restart_pending_ = false;     // a loop that ended inside Play runs again at the next visit
  bool replay_pending_ = false;      // played again inside its own Play: runs at the next visit
};
