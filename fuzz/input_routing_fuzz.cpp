// Arbitrary input through the window procedure into the routing, on a widget tree whose
// hooks do what the input says: handle the event, remove or destroy widgets (themselves
// included), hide them, move them to another parent, take or drop the focus and the capture,
// claim a drag, show or close a dialog. Between records the GUI pass runs. Nothing may touch
// a destroyed widget.
//
// Input: records of 4 bytes: kind, button or key, x, y. The bytes after the records' start
// also drive the hooks: each hook takes the next byte as its action. A key-down record with
// bit 0x40 of its kind is text of no key press instead, its character the other three bytes
// (a code point, or none): an edit box among the widgets, which may have the focus, takes it
// into its UTF-8 text, which starts with characters of every length and bytes of none.
#include <cstddef>
#include <cstdint>

#include "core/objects/class_registry.h"
#include "platform/window/messages.h"
#include "window/dialogs/dialog.h"
#include "window/server/window_server.h"
#include "window/window_module.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_next = 0;
JWindowServer* g_server = nullptr;

uint8_t Take() { return g_next < g_size ? g_data[g_next++] : 0; }

// Counts down a pre-order walk; the widget where the count reaches zero.
void WidgetTreeWalk(JObject* object, int32_t& index, JWidget*& found) {
  for (int32_t i = 0; i < object->NumChildren() && !found; ++i) {
    JObject* child = object->GetChild(i);
    if (JWidget* widget = AsWidget(child); widget && index-- == 0) found = widget;
    WidgetTreeWalk(child, index, found);
  }
}

// Any widget of the tree (or null), chosen by a byte.
JWidget* Pick(uint8_t byte) {
  int32_t index = byte % 16;
  JWidget* found = nullptr;
  WidgetTreeWalk(g_server, index, found);
  return found;
}

void Act(JWidget* self) {
  const uint8_t action = Take();
  JWidget* other = Pick(Take());
  switch (action % 12) {
    case 0: break;
    case 1:
      if (JObject* parent = self->GetParent()) parent->RemoveChild(self);
      break;
    case 2:
      if (other && other->GetParent() && other != g_server) other->GetParent()->RemoveChild(other);
      break;
    case 3: self->SetVisible(false); break;
    case 4: self->SetFocus(true); break;
    case 5: self->SetCapture(action & 0x80); break;
    case 6:
      if (other && other != self && !other->IsDescendantOf(self) && self->GetParent()) {
        KeepAlive hold(self);
        self->GetParent()->RemoveChild(self);
        other->AddChild(self);
      }
      break;
    case 7: g_server->Drag().owner = self; break;
    case 8:
      if (JDialog* dialog = AsDialog(other)) (action & 0x80) ? dialog->Show() : dialog->Close();
      break;
    case 9: self->SetEnabled(false); break;
    case 10:
      if (other) {
        other->SetVisible(true);
        other->SetEnabled(true);
      }
      break;
    default: self->SetMemberText("Draggable", "true"); break;
  }
}

class FuzzWidget : public JWidget {
 public:
  void OnMouse(MouseEvent* event) override {
    Act(this);
    if (Take() & 1) event->handled = true;
  }
  void OnKey(KeyEvent* event) override {
    Act(this);
    if (Take() & 1) event->handled = true;
  }
  void OnWheel(WheelEvent* event) override {
    Act(this);
    if (Take() & 1) event->handled = true;
  }
  void OnDrag(DragState* drag) override {
    JWidget::OnDrag(drag);
    if (drag->state == kDragStart && (Take() & 1)) drag->source = this;
    Act(this);
  }
  void OnFocusChanged(bool) override { Act(this); }
  void OnHoverStart() override { Act(this); }
  void PreRender() override { Act(this); }
};

void Build(JObject* parent, int depth) {
  for (int i = 0; i < 2; ++i) {
    auto* widget = new FuzzWidget;
    widget->SetExtents({static_cast<float>(i * 40), static_cast<float>(depth * 20), 120, 90});
    widget->SetMemberText("Focusable", "true");
    parent->AddChild(widget);
    if (depth < 2) Build(widget, depth + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = [] {
    RegisterClassOf<JObject>("JObject");
    RegisterWindowClasses();
    return true;
  }();
  (void)registered;
  g_data = data;
  g_size = size;
  g_next = 0;
  auto* server = static_cast<JWindowServer*>(ClassRegistry::Instance().CreateObject("windowserver"));
  server->AddRef();
  g_server = server;
  auto* dialog = static_cast<JDialog*>(ClassRegistry::Instance().CreateObject("dialog"));
  dialog->SetExtents({10, 10, 200, 150});
  dialog->SetMemberText("Focusable", "true");
  dialog->SetDefaultFocus("widget01");
  server->AddChild(dialog);
  Build(dialog, 1);
  Build(server, 1);
  auto* edit = static_cast<JWidget*>(ClassRegistry::Instance().CreateObject("editbox"));
  edit->SetExtents({0, 100, 120, 20});
  edit->SetText("Zo\xC3\xAB \xE2\x82\xAC\xF0\x9F\x98\x80 \xFF\xC3 end");
  server->AddChild(edit);

  using platform::MessageKind;
  static constexpr MessageKind kKinds[] = {MessageKind::MouseMove, MessageKind::ButtonDown, MessageKind::ButtonUp,
                                           MessageKind::DoubleClick, MessageKind::Wheel,    MessageKind::KeyDown,
                                           MessageKind::KeyUp};
  for (size_t record = 0; record + 4 <= size && record < 4 * 64; record += 4) {
    const uint8_t kind = data[record];
    if (kind % 8 == 7) {
      server->UpdateGui();
      continue;
    }
    platform::Message message;
    message.kind = kKinds[kind % 8];
    message.button = 1 << (data[record + 1] % 3);
    message.virtual_key = data[record + 1];
    message.character = data[record + 1];
    if (message.kind == MessageKind::KeyDown && (kind & 0x40)) {
      message.kind = MessageKind::Character;
      message.character = data[record + 1] | data[record + 2] << 8 | (data[record + 3] & 0x1F) << 16;
    }
    message.wheel_delta = (kind & 0x80) ? 120 : -120;
    message.x = data[record + 2];
    message.y = data[record + 3];
    server->WindowProc(message);
  }
  g_server = nullptr;
  server->Release();
  return 0;
}
