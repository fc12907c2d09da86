#pragma once
// JCharacter: the player's character, a widget holding a position, a heading and a state
// name. Each visit it pushes a context for its children with its state name (while it stands
// in the "idle" state, one of its idle variations, chosen at random by their weights for a
// random time each and returning to the plain idle between two), its heading as Angle, its
// position added to Offset and its time in the state as Time; the post-render hook pops it.
// Its time comes from the context's step only, so it freezes while the game is paused.
//
// JCharControl: the controller that walks one character along a queue of points. It turns
// toward each point at RotSpeed and walks (MoveSpeed) or, on a segment longer than
// RunDistance, runs (RunSpeed) to it; a point is reached when both the turn and the distance
// are done, and the next one starts at the following visit. It scales the character by its
// screen height between two horizons, with Is3D works on the ground z = 0 seen through the
// current camera, and draws the character in its own context at its own place in the walk.
// A controller without a character retries the lookup by Char every visit. Of several
// controllers of one character, the one that has it moves and draws it: a controller asked
// for a walk takes it, and one that stands it takes it only from none, or from a controller
// that is not shown; the others leave the character alone. Placing the character
// and closing a page end the walks under way, so a placed character stays where it was put.
//
// JMoveChar: the track that sends the character to a point through a controller (or puts it
// there) and stops on arrival. Nothing here logs.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/math/math3d.h"
#include "core/objects/weak_handle.h"
#include "game/character/vec3_list.h"
#include "scene/timeline/animation.h"
#include "window/base/widget.h"

class JCharControl;
class JHotSpot;

class JCharacter : public JWidget {
  ENGINE_CLASS(JCharacter)

  void Describe(ClassInfo& info) override;
  void PreRender() override;   // pushes the character's context (state, heading, offset, time)
  void PostRender() override;  // pops it
  void RenderBounds() override;

  const char* GetState() const { return state_.c_str(); }
  void SetState(const char* state);  // a different text (any case) restarts CurTime
  float GetDir() const;              // degrees in (-180, 180]
  void SetDir(float degrees);
  const Vec3& GetPosition() const { return position_; }
  void SetPosition(const Vec3& position);  // the old one becomes PrevPos
  // Every controller of the character in its tree ends its walk and stands it where it is:
  // called when the character is put somewhere.
  void EndWalks();
  JCharControl* Holder() const;  // the controller that moves and draws it; null: none yet
  void SetHolder(JCharControl* controller);

  int32_t cur_idle_ = -1;
  float cur_idle_duration_ = 0.0f;
  StringList idle_states_;
  Vec3List idle_param_;  // per variation: shortest and longest seconds, weight
  Vec3 prev_pos_;
  float cur_time_ = 0.0f;

 private:
  void ChooseIdle();

  InlineString state_;
  float cos_ = 1.0f, sin_ = 0.0f;  // the heading
  Vec3 position_;
  WeakHandle holder_;
};

class JCharControl : public JWidget {
  ENGINE_CLASS(JCharControl)

  static constexpr float kMergeDistance = 10.0f;  // a queued point this close to the new one is replaced

  JCharControl();  // aligned to its parent; Cursor "walk"
  void Describe(ClassInfo& info) override;
  void Init() override;        // the character by Char
  void PreRender() override;   // walks, scales, then draws the character in its context
  void PostRender() override;  // pops the context
  void RenderBounds() override;

  // Controller slot, after those of JWidget: queue a point (the clear flag empties the queue
  // first); a point within 10 of the last queued one replaces it. False without a character.
  virtual bool WalkTo(const Vec3& point, bool clear, float final_dir);

  void Stop(const Vec3& point, float dir);  // puts the character there, facing dir; empty queue, Idle
  // The walk under way and the queued points are dropped, the character (when this
  // controller has it) stands in CharState where it is. LetGo also gives the character up,
  // for another controller to take: a page that closes lets its controllers go.
  void EndWalk();
  void LetGo();
  void ClearPath() { path_.clear(); }
  void StartNextPathPoint();  // takes the first queued point as the segment from the character
  // TopScale at TopHorizon to BotScale at BotHorizon by the character's y, not clamped; 1
  // without a character; equal horizons keep the last scale.
  float PerspectiveScale() const;
  // Between screen points and the ground z = 0 through the render server's view and
  // projection in the controller's rectangle. A ray that runs along the ground, or a camera
  // that cannot be inverted, gives false and leaves out as it was.
  bool ScreenToGround(const Vec2& screen, Vec3& out) const;
  bool GroundToScreen(const Vec3& ground, Vec3& out) const;

  JCharacter* Character() const;
  const char* GetChar() const { return char_.c_str(); }
  void SetChar(const char* name);
  int32_t GetMoveState() const { return move_state_; }
  const Vec3List& Path() const { return path_; }
  JHotSpot* CallingHotSpot() const;
  void SetCallingHotSpot(JHotSpot* hot_spot);

  float top_scale_ = 1.0f;
  float bot_scale_ = 1.0f;
  float top_horizon_ = 0.0f;
  float bot_horizon_ = 1024.0f;
  float move_speed_ = 100.0f;
  float rot_speed_ = 360.0f;
  float cur_time_ = 0.0f;
  InlineString char_state_{"idle"};
  Vec3List path_;
  int32_t move_state_ = kMoveIdle;
  Vec3 start_pos_, dest_pos_;
  float start_dir_ = 0.0f, dest_dir_ = 0.0f, dir_delta_ = 0.0f;
  bool is_3d_ = false;
  float run_distance_ = 10000.0f;
  float run_speed_ = 180.0f;

 private:
  void Advance(JCharacter& character);  // one step along the current segment
  bool TakeCharacter(JCharacter& character);  // whether this controller has it at this visit
  bool SegmentEnds(Vec3& a, Vec3& b) const;  // the segment's ends, on the ground with Is3D
  void PlaceOnGround(const JCharacter& character);  // the context's World with Is3D

  InlineString char_;
  WeakHandle character_;
  WeakHandle calling_hot_spot_;
  float final_dir_ = -1.0f;  // taken at the arrival that empties the path; -1: none
  mutable float last_scale_ = 1.0f;  // kept while the horizons give none
  Mat4 ground_world_;                // the last placement on the ground (Is3D)
};

class JMoveChar : public JAnimation {
  ENGINE_CLASS(JMoveChar)

  void Describe(ClassInfo& info) override;
  void Init() override;       // the controller by CharControl
  void OnPlay() override;     // walks (or puts) the character to Position
  void PreRender() override;  // the timeline's hook, then stops within 1 of Position
  void OnStop() override;     // with a Dir: the character put exactly there, facing Dir

  JCharControl* Controller() const;

  bool immediately_ = true;
  bool teleport_ = false;
  InlineString char_control_{"*"};
  Vec3 position_;
  float dir_ = -1.0f;

 private:
  WeakHandle controller_;
};

// Typed lookups relative to the context object, and the class checks.
JCharacter* FindCharacter(const char* name, JObject* context);
JCharControl* FindCharControl(const char* name, JObject* context);
JCharacter* AsCharacter(JObject* object);
JCharControl* AsCharControl(JObject* object);
