// The window server's GUI pass: its whole part of the frame's tree walk. It walks the widget
// tree in drawing order (parents before children, children in order, so later ones lie on
// top), leaves the focused widget's subtree for a second walk that draws it last and
// unclipped, limits the viewport to widgets that ask for it, and then chooses the cursor.
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/objects/object_lookup.h"
#include "window/input/child_walk.h"
#include "window/server/window_server.h"

namespace {

// Sets the viewport after drawing what is queued under the one in force, so that queued
// items are cut at the edges they were drawn for.
void ChangeViewport(const Rect& viewport) {
  if (g_draw_interface) g_draw_interface->Flush();
  g_render_interface->SetViewport(viewport);
}

// The last widget in drawing order below object, among those shown and enabled, that names a
// cursor and is under the point.
void FindCursorWidget(JObject* object, int32_t x, int32_t y, JWidget*& candidate) {
  for (int32_t i = 0; i < object->NumChildren(); ++i) {
    JObject* child = object->GetChild(i);
    if (!child->IsVisible() || !child->IsEnabled()) continue;
    if (JWidget* widget = AsWidget(child); widget && !widget->Cursor().Empty() && widget->HitTest(x, y)) {
      candidate = widget;
    }
    FindCursorWidget(child, x, y, candidate);
  }
}

}  // namespace

void JWindowServer::UpdateGui() {
  if (g_render_interface) g_render_interface->SetViewport(GetAbsoluteExtents());
  if (JWidget* focus = GetFocusWidget(); focus && !VisibleWithAncestors(focus)) focus->SetFocus(false);
  if (JWidget* capture = GetCaptureWidget(); capture && !VisibleWithAncestors(capture)) capture->LoseCapture();
  EmitAll();
  DrawWidgetTree(this, false);
  if (JWidget* focus = GetFocusWidget()) {
    KeepAlive hold(focus);
    DrawWidgetTree(focus, true);
  }
  ChooseCursor();
}

void JWindowServer::DrawWidgetTree(JObject* object, bool focus_pass) {
  if (!object || !object->IsVisible()) return;
  JWidget* widget = AsWidget(object);
  if (!focus_pass && widget && widget->HasFocus()) return;  // drawn last, in the focus pass
  bool clipped = false;
  Rect saved_viewport;
  if (object != this) {
    if (object->IsSignalSink()) object->PullAll();
    if (widget) {
      if (widget->ClipsToExtents() && g_render_interface) {
        saved_viewport = g_render_interface->GetViewport();
        clipped = true;
        ChangeViewport(widget->GetAbsoluteExtents());
      }
      widget->Realign();
    }
    object->PreRender();
  }
  if (GetDrawBounds() && !object->GetDrawBounds()) object->RenderBounds();
  // The children present when the walk got here, each once: a hook may remove or destroy
  // itself or siblings, and the walk goes on after the visited child wherever it stands now;
  // when the visited child left, at the sibling that followed it (only its address is
  // compared: it may have died), else in the place it left. Children added on the way wait
  // for the next frame.
  int32_t end = object->NumChildren();
  for (int32_t i = 0; i < end && i < object->NumChildren();) {
    JObject* child = object->GetChild(i);
    const JObject* following = object->GetChild(i + 1);
    KeepAlive hold(child);
    DrawWidgetTree(child, focus_pass);
    int32_t next = ChildPosition(object, child, i);
    if (next >= 0) {
      ++next;
    } else {
      next = following ? ChildPosition(object, following, i) : -1;
      if (next < 0) next = i;
    }
    end += next - (i + 1);
    i = next;
  }
  if (object != this) object->PostRender();
  if (clipped && g_render_interface) ChangeViewport(saved_viewport);
}

void JWindowServer::ChooseCursor() {
  JWidget* candidate = nullptr;
  const Vec2 mouse = GetMousePos();
  FindCursorWidget(this, static_cast<int32_t>(mouse.x), static_cast<int32_t>(mouse.y), candidate);
  SetCursor(candidate ? candidate->Cursor().c_str() : "default");
}
