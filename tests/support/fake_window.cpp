/*
 * Records window calls into the shared call list and keeps their effects in public fields. The
 * object is g_window_interface from construction until destruction restores the previous one.
 */
#include "support/fake_window.h"

#include <algorithm>
#include <string>

FakeWindow::FakeWindow(CallList* shared) : CallRecorder(shared), previous_(g_window_interface) {
  g_window_interface = this;
}
FakeWindow::~FakeWindow() { g_window_interface = previous_; }

void FakeWindow::SetMousePos(const Vec2& pos) {
  Note("SetMousePos " + std::to_string(static_cast<int>(pos.x)) + " " + std::to_string(static_cast<int>(pos.y)));
  mouse = pos;
}
void FakeWindow::SetWindowHandle(WindowHandle handle) { Note("SetWindowHandle " + std::to_string(handle)); }
bool FakeWindow::DestroyWindow() {
  Note("DestroyWindow");
  // Answers whether a window was open before the call, so a second DestroyWindow returns false.
  const bool was_open = window_open;
  window_open = false;
  return was_open;
}
bool FakeWindow::CreateMainWindow(int32_t mode) {
  Note("CreateMainWindow " + std::to_string(mode));
  // Creating while a window is open fails and leaves screen_mode unchanged.
  if (window_open) return false;
  screen_mode = mode;
  window_open = true;
  return true;
}
void FakeWindow::Exit() { Note("Exit"); }

void FakeWindow::SetCapture(JWidget* widget) {
  Note("SetCapture " + std::to_string(Number(widget)));
  capture = widget;
}
void FakeWindow::SetFocus(JWidget* widget) {
  Note("SetFocus " + std::to_string(Number(widget)));
  focus = widget;
}

int FakeWindow::Number(const JWidget* widget) {
  if (!widget) return 0;
  auto found = std::find(seen_.begin(), seen_.end(), widget);
  // Numbers are positions in seen_ plus one, which leaves 0 for null: widgets A, B, A give 1, 2,
  // 1.
  if (found != seen_.end()) return static_cast<int>(found - seen_.begin()) + 1;
  seen_.push_back(widget);
  return static_cast<int>(seen_.size());
}
