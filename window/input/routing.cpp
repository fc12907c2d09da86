// The window server's input routing: the three operations the window procedure calls with
// each input record. Mouse events go to the capture widget, then the focus widget, then the
// top-level widgets from the front, each of the first two only when every widget above it
// takes the event (a dialog just shown refuses the rest of a click begun before it, on
// every path into its subtree); wheel and key events go to the capture and focus
// subtrees and then to every visible widget in front-most order. The widgets behind the one
// that takes a mouse event are no longer under the pointer, and hear it leave them (a panel's
// shade over a page ends the hover of what lies on the page). An event reaches each
// widget at most once, and every hook runs while its widget holds a count, so handlers may
// take widgets out of the tree or destroy them.
#include <cmath>
#include <vector>

#include "core/objects/object_lookup.h"
#include "core/objects/weak_handle.h"
#include "window/input/child_walk.h"
#include "window/server/window_server.h"

namespace {

// The object is root or lies below it.
bool InSubtree(const JObject* object, const JObject* root) {
  return root && object && (object == root || object->IsDescendantOf(root));
}

bool Held(const std::vector<WeakHandle>& offered, const JObject* object) {
  for (const WeakHandle& handle : offered) {
    if (handle.Get() == object) return true;
  }
  return false;
}

// Every widget above this one, up to the server, takes the mouse event (JWidget::TakesMouse,
// which the dispatch asks of the widget itself).
bool AncestorsTakeMouse(const JWidget* widget, const JObject* server, const MouseEvent& event) {
  for (JObject* up = widget->GetParent(); up && up != server; up = up->GetParent()) {
    JWidget* above = AsWidget(up);
    if (!above) continue;
    KeepAlive hold(above);
    if (!above->TakesMouse(event)) return false;
  }
  return true;
}

// Offers a wheel event to a subtree: its root first (unless it is the window server), then
// every all-visible widget below it in front-most order, leaving out what lies in skip's
// subtree, until one handles it.
void WheelToSubtree(JWidget* root, const JObject* server, const WeakHandle& skip, WheelEvent* event) {
  if (!root) return;
  KeepAlive hold(root);
  if (root != server) root->OnWheel(event);
  WidgetTreeIterator walk(root);
  for (JObject* node = walk.First(); node && !event->handled; node = walk.Next()) {
    JWidget* widget = AsWidget(node);
    if (!widget || !VisibleWithAncestors(widget) || InSubtree(widget, skip.Get())) continue;
    KeepAlive hold_node(widget);
    widget->OnWheel(event);
  }
}

}  // namespace

void JWindowServer::ResetDrag() {
  drag_.owner = nullptr;
  drag_.source = nullptr;
  drag_.button = kMouseNone;
  drag_.state = kDragNone;
  drag_.part = -1;
}

void JWindowServer::RouteMouse(MouseEvent* event) {
  if (!event) return;
  DragState& drag = drag_;
  const Vec2 point{static_cast<float>(event->x), static_cast<float>(event->y)};
  if (drag.state == kDragStart || drag.state == kDragDrop) ResetDrag();
  if (event->type == kMouseDown) {
    drag.start = drag.current = drag.previous = point;
    drag.button = event->button;
  }
  drag.previous = drag.current;
  drag.current = point;
  drag.handled = false;
  // Every release is a drop, whether a drag was on or not.
  if (event->type == kMouseUp || (event->button == kMouseNone && drag.state != kDragNone)) drag.state = kDragDrop;
  if (drag.button != kMouseNone && drag.state == kDragNone &&
      std::hypot(point.x - drag.start.x, point.y - drag.start.y) >= drag_start_dist_) {
    drag.state = kDragStart;
    drag.owner = nullptr;
    drag.source = nullptr;
  }
  mouse_x_ = point.x;
  mouse_y_ = point.y;

  MouseRoute route;
  JWidget* capture = GetCaptureWidget();
  route.capture.Set(capture);
  if (capture && AncestorsTakeMouse(capture, this, *event)) {
    capture->DispatchMouse(event, &drag, &route);
    if (event->handled) return;
    route.offered[0].Assign(route.capture);  // the handle: a handler may have destroyed it
  } else if (capture && event->type == kMouseUp) {
    // A press under way when its page showed ends with its click, which the page does not
    // take: the press is called off instead of holding the capture on.
    capture->LoseCapture();
  }
  JWidget* focus = GetFocusWidget();
  if (focus && !InSubtree(focus, route.offered[0].Get()) && AncestorsTakeMouse(focus, this, *event)) {
    const WeakHandle focus_held(focus);
    focus->DispatchMouse(event, &drag, &route);
    if (event->handled) return;
    route.offered[1].Assign(focus_held);
  }
  ChildWalk top_level(this, ChildWalk::Order::LastToFirst);
  while (JObject* child = top_level.Next()) {
    if (JWidget* widget = AsWidget(child)) {
      widget->DispatchMouse(event, &drag, &route);
      if (event->handled) {
        EndHoverBehind(top_level, &route);
        break;
      }
    }
  }

  // The owner and the source hear a drop, and the source a move, unless they heard it in
  // the dispatch already.
  if (drag.state == kDragDrop) {
    if (JWidget* owner = drag.owner; owner && !route.HeardDrag(owner)) {
      KeepAlive hold(owner);
      route.heard_drag.emplace_back(owner);
      owner->OnDrag(&drag);
    }
    if (JWidget* source = drag.source) {
      KeepAlive hold(source);
      if (!route.HeardDrag(source)) source->OnDrag(&drag);
      if (JWidget* still = drag.source) still->SetBeingDragged(false);
    }
  } else if (drag.state == kDragging) {
    if (JWidget* source = drag.source; source && !route.HeardDrag(source)) {
      KeepAlive hold(source);
      source->OnDrag(&drag);
    }
  }
}

void JWindowServer::RouteWheel(WheelEvent* event) {
  if (!event) return;
  // Handles, not pointers: any hook on the way may destroy the capture or focus widget.
  const WeakHandle capture(GetCaptureWidget());
  const WeakHandle focus(GetFocusWidget());
  const WeakHandle none;
  WheelToSubtree(AsWidget(capture.Get()), this, none, event);
  if (event->handled) return;
  if (JWidget* widget = AsWidget(focus.Get()); widget && !InSubtree(widget, capture.Get())) {
    WheelToSubtree(widget, this, capture, event);
    if (event->handled) return;
  }
  WidgetTreeIterator walk(this);
  for (JObject* node = walk.First(); node && !event->handled; node = walk.Next()) {
    JWidget* widget = AsWidget(node);
    if (!widget || !VisibleWithAncestors(widget) || InSubtree(widget, focus.Get()) || InSubtree(widget, capture.Get())) continue;
    KeepAlive hold(widget);
    widget->OnWheel(event);
  }
}

void JWindowServer::RouteKey(KeyEvent* event) {
  if (!event) return;
  const WeakHandle focus(GetFocusWidget());
  std::vector<WeakHandle> ancestors;  // the focus widget's ancestors that heard the key
  if (JWidget* widget = AsWidget(focus.Get())) {
    // 1. The focus widget's subtree, the focus widget itself left out.
    WidgetTreeIterator walk(widget);
    for (JObject* node = walk.First(); node && !event->handled; node = walk.Next()) {
      JWidget* below = AsWidget(node);
      if (!below || !VisibleWithAncestors(below)) continue;
      KeepAlive hold(below);
      below->OnKey(event);
    }
    if (event->handled) return;
    // 2. Its widget ancestors, nearest first, up to the window server.
    JObject* up = focus.Get() ? focus.Get()->GetParent() : nullptr;
    while (JWidget* ancestor = AsWidget(up)) {
      if (ancestor == this) break;
      KeepAlive hold(ancestor);
      ancestors.emplace_back(ancestor);
      ancestor->OnKey(event);
      if (event->handled) return;
      up = ancestor->GetParent();
    }
  }
  // 3. Every visible widget in front-most order, the focus widget in its place.
  WidgetTreeIterator walk(this);
  for (JObject* node = walk.First(); node && !event->handled; node = walk.Next()) {
    JWidget* widget = AsWidget(node);
    if (!widget || !VisibleWithAncestors(widget)) continue;
    if ((focus.Get() && widget->IsDescendantOf(focus.Get())) || Held(ancestors, widget)) continue;
    widget->AddRef();
    widget->OnKey(event);
    if (widget->RefCount() < 2) {  // taken out of the tree by its own handler: routing ends
      widget->Release();
      return;
    }
    widget->Release();
  }
}
