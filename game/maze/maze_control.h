#pragma once
// JMazeControl: a character controller for mazes whose corridors are JPath poly-lines among
// its descendants (open lines, in the controller's screen coordinates). An arrow key held
// while the character stands, or a left press, gives a direction; the controller picks the
// corridor segment within 10 units of the character that points most nearly that way (or
// most nearly against it, to walk the corridor backwards) and queues the rest of that
// corridor, to its end or back to its start, as the character's path. Held keys choose
// again at every point reached; a key tapped so quickly that it was up again before the
// frame looked counts as held for that one look. Nothing here logs.
#include "game/character/character.h"

class JMazeControl : public JCharControl {
  ENGINE_CLASS(JMazeControl)

  static constexpr float kReach = 10.0f;  // a corridor this near is a candidate; an end this near is no walk

  void Describe(ClassInfo& info) override;
  // The controller's walk; then, standing, the arrow keys held (right, down, left, up: the
  // last held wins) each choose a corridor.
  void PreRender() override;
  void OnMouse(MouseEvent* event) override;  // a left press chooses toward the click; not handled
  void OnKey(KeyEvent* event) override;      // notes an arrow pressed for the next look; not handled

  // Replaces the path by the corridor nearest the direction (degrees on the screen: 0 right,
  // 90 down). False, the path left empty, when no corridor near the character leads that way.
  bool MoveAlongBestPath(float degrees);

 private:
  uint32_t pressed_ = 0;  // the arrows (bits in the order polled) pressed since the last look
};
