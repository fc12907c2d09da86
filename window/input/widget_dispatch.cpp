// JWidget's part of input routing: offering mouse, key and wheel events to a widget and its
// subtree. Every hook runs while the widget holds a count, and child lists are walked with
// ChildWalk, so a handler may remove or destroy any widget, itself included.
#include <algorithm>
#include <vector>

#include "core/objects/weak_handle.h"
#include "window/base/widget.h"
#include "window/input/child_walk.h"

namespace {

// The signal a button event emits in the widget's name; null for a move and unknown values.
const char* ButtonSignal(int32_t type, int32_t button) {
  static constexpr const char* kSignals[4][3] = {
      {"onlbdown", "onmbdown", "onrbdown"},
      {"onlbup", "onmbup", "onrbup"},
      {"onlbclick", "onmbclick", "onrbclick"},
      {"onlbdblclick", "onmbdblclick", "onrbdblclick"},
  };
  int32_t column;
  switch (button) {
    case kMouseLeft: column = 0; break;
    case kMouseMiddle: column = 1; break;
    case kMouseRight: column = 2; break;
    default: return nullptr;
  }
  if (type < kMouseDown || type > kMouseDoubleClick) return nullptr;
  return kSignals[type - kMouseDown][column];
}

bool TakesPart(const JObject* object) { return object->IsVisible() && object->IsEnabled(); }

// The widgets hovered now, in the order they became so (a child before its parent), so that a
// subtree hidden or put behind another lets go of its hover without a walk over all of it.
std::vector<WeakHandle>& HoveredWidgets() {
  static std::vector<WeakHandle> hovered;
  return hovered;
}

// Those hovered now, as widgets; handlers run for each may change the list.
std::vector<WeakHandle> HoveredNow() {
  auto& hovered = HoveredWidgets();
  std::erase_if(hovered, [](const WeakHandle& handle) { return handle.IsEmpty(); });
  return hovered;
}

// A key or wheel event down a subtree: the widget children last first, each with its own
// subtree, until one handles it; then the widget itself when asked.
template <class Event>
void DispatchDown(JWidget* widget, Event* event, void (JWidget::*hook)(Event*), bool include_self) {
  if (!event || !TakesPart(widget)) return;
  KeepAlive hold(widget);
  ChildWalk walk(widget, ChildWalk::Order::LastToFirst);
  while (JObject* child = walk.Next()) {
    if (JWidget* below = AsWidget(child)) {
      DispatchDown(below, event, hook, true);
      if (event->handled) return;
    }
  }
  if (include_self) (widget->*hook)(event);
}

}  // namespace

void JWidget::DispatchMouse(MouseEvent* event, DragState* drag, MouseRoute* route) {
  if (!event || !drag) return;
  if (!IsVisible()) return EndHoverOfSubtree(this);
  if (!IsEnabled()) return;
  if (route && route->WasOffered(this)) return;  // this subtree heard the event already
  KeepAlive hold(this);
  if (!TakesMouse(*event)) return;
  DispatchMouseToChildren(this, event, drag, route);
  if (HitTest(event->x, event->y)) {
    if (!hovered_) {
      Emit("OnHover");
      OnHoverStart();
      SetHovered(true);
    }
    OnMouse(event);
    if (const char* signal = ButtonSignal(event->type, event->button)) Emit(signal);
    if (drag->state != kDragNone && !drag->handled) {
      OnDrag(drag);
      if (route) route->heard_drag.emplace_back(this);
      if (drag->state == kDragStart && (drag->owner == this || drag->source == this)) {
        drag->handled = true;
        drag->state = kDragging;
        const Rect abs = GetAbsoluteExtents();
        drag->grab_offset = {static_cast<float>(event->x) - abs.Left, static_cast<float>(event->y) - abs.Top};
        if (JWidget* source = drag->source) source->being_dragged_ = true;
      }
      if (drag->handled) event->handled = true;
    }
    return;
  }
  // The capture widget hears what happens outside it too, a release above all.
  if (route && route->capture.Get() == this) OnMouse(event);
  EndHover();
}

void JWidget::SetHovered(bool hovered) {
  if (hovered && !hovered_) HoveredWidgets().emplace_back(this);
  if (!hovered && hovered_) {
    std::erase_if(HoveredWidgets(), [this](const WeakHandle& handle) { return handle.Get() == this; });
  }
  hovered_ = hovered;
}

void JWidget::EndHover() {
  if (!hovered_) return;
  KeepAlive hold(this);
  Emit("OnStopHover");
  SetHovered(false);
}

void JWidget::EndHoverOfSubtree(JObject* object) {
  if (!object) return;
  KeepAlive hold(object);
  for (const WeakHandle& handle : HoveredNow()) {
    JObject* hovered = handle.Get();
    JWidget* widget = hovered ? AsWidget(hovered) : nullptr;
    if (widget && (hovered == object || hovered->IsDescendantOf(object))) widget->EndHover();
  }
}

void JWidget::EndHoverBehind(ChildWalk& rest, MouseRoute* route) {
  std::vector<JObject*> behind;
  while (JObject* child = rest.Next()) behind.push_back(child);
  if (behind.empty()) return;
  std::vector<JObject*> chain;
  for (const WeakHandle& handle : HoveredNow()) {
    JObject* hovered = handle.Get();
    JWidget* widget = hovered ? AsWidget(hovered) : nullptr;
    if (!widget) continue;
    // The hovered widget's line of ancestors up to the sibling behind it, if one is.
    chain.clear();
    JObject* at = hovered;
    for (; at && std::find(behind.begin(), behind.end(), at) == behind.end(); at = at->GetParent()) chain.push_back(at);
    if (!at) continue;
    chain.push_back(at);
    // Down from that sibling: a hidden one ends the hover below it; a disabled one, or one the
    // event was offered to already, keeps it.
    bool ends = true;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      if (!(*it)->IsVisible()) break;
      if (!(*it)->IsEnabled() || (route && route->WasOffered(*it))) {
        ends = false;
        break;
      }
    }
    if (ends) widget->EndHover();
  }
}

void JWidget::DispatchMouseToChildren(JObject* object, MouseEvent* event, DragState* drag,
                                      MouseRoute* route) {
  if (!object || !event || !drag) return;
  if (!object->IsVisible()) return EndHoverOfSubtree(object);
  if (!object->IsEnabled()) return;
  KeepAlive hold(object);
  ChildWalk walk(object, ChildWalk::Order::LastToFirst);
  while (JObject* child = walk.Next()) {
    if (JWidget* widget = AsWidget(child)) {
      widget->DispatchMouse(event, drag, route);
      if (event->handled && (drag->state == kDragNone || drag->handled)) return EndHoverBehind(walk, route);
    } else {
      DispatchMouseToChildren(child, event, drag, route);
      if (event->handled) return EndHoverBehind(walk, route);
    }
  }
}

void JWidget::DispatchKey(KeyEvent* event, bool include_self) {
  DispatchDown(this, event, &JWidget::OnKey, include_self);
}

void JWidget::DispatchWheel(WheelEvent* event) { DispatchDown(this, event, &JWidget::OnWheel, true); }
