#pragma once
// The input records that the window procedure builds from window messages and hands to the
// widgets, and the one drag record the window server keeps for the whole program. A widget
// that consumes an event sets its handled flag, which stops the routing.
#include <cstdint>
#include <vector>

#include "core/math/geometry2d.h"
#include "core/objects/weak_handle.h"

class JWidget;

// A widget held weakly: it reads as null once the widget has been destroyed, so a record
// that outlives a widget never calls it. Assigned and compared like a plain pointer.
class WeakWidget {
 public:
  WeakWidget() = default;
  WeakWidget(JWidget* widget) { *this = widget; }  // NOLINT: stands in for a plain pointer
  WeakWidget& operator=(JWidget* widget);

  JWidget* Get() const;
  operator JWidget*() const { return Get(); }  // NOLINT
  JWidget* operator->() const { return Get(); }

 private:
  WeakHandle handle_;
};

enum MouseButton : int32_t { kMouseNone = 0, kMouseLeft = 1, kMouseMiddle = 2, kMouseRight = 4 };
enum MouseEventType : int32_t {
  kMouseDown = 1,
  kMouseUp = 2,
  kMouseClick = 3,  // never produced by the window procedure
  kMouseDoubleClick = 4,
  kMouseMove = 5,
};
enum KeyEventType : int32_t { kKeyDown = 1, kKeyUp = 2 };

struct MouseEvent {
  bool handled = false;
  int32_t button = kMouseNone;  // 1 left, 2 middle, 4 right, 0 none
  int32_t type = kMouseMove;    // MouseEventType
  int32_t x = 0;                // client pixels
  int32_t y = 0;
};

struct WheelEvent {
  bool handled = false;
  int32_t delta = 0;  // as the system reports it: positive away from the user
};

struct KeyEvent {
  bool handled = false;
  int32_t type = kKeyDown;  // KeyEventType
  int32_t character = 0;    // the character typed with a key-down; 0 when none and for key-up
  int32_t virtual_key = 0;  // Windows virtual-key code
};

enum DragPhase : int32_t { kDragNone = 0, kDragging = 1, kDragStart = 2, kDragDrop = 3 };

struct DragState {
  bool handled = false;         // a widget took the drag in the current event
  Vec2 start;                   // pointer at the last button-down
  Vec2 grab_offset;             // pointer minus the dragged widget's absolute top-left
  Vec2 current;                 // pointer of the current event
  Vec2 previous;                // pointer of the previous event
  int32_t button = kMouseNone;  // button of the last button-down; 0 after a reset
  int32_t state = kDragNone;    // DragPhase
  WeakWidget owner;             // a widget that claimed the drag as its handler
  WeakWidget source;            // the widget being dragged
  int32_t part = -1;            // which part of the owner is dragged, the owner's choice
};

// What one routed mouse event has been through, handed down the dispatch by the window
// server: the subtrees it was offered to already, so that no widget hears it twice, the
// capture widget, which hears it (JWidget::OnMouse) even where the pointer is outside it,
// and the widgets whose JWidget::OnDrag ran for it, so the drag owner and source are told
// of a move or a drop once.
struct MouseRoute {
  WeakHandle capture;
  WeakHandle offered[2];
  std::vector<WeakHandle> heard_drag;

  bool WasOffered(const JObject* object) const {
    return object && (offered[0].Get() == object || offered[1].Get() == object);
  }
  bool HeardDrag(const JObject* object) const {
    for (const WeakHandle& handle : heard_drag) {
      if (handle.Get() == object) return true;
    }
    return false;
  }
};
