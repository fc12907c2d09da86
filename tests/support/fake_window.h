#pragma once
// A recording stand-in for the window server: while it lives it is the published
// WindowInterface (the one before it comes back when it dies) and notes every call that
// changes something: "SetMousePos x y", "SetWindowHandle n", "DestroyWindow",
// "CreateMainWindow mode", "Exit", "SetCapture n", "SetFocus n" (n: the widget's number in
// the order the fake first saw it, from 1; 0 for none).
// It keeps the pointer position, the extents and the focus and capture widgets as plain
// pointers (a test keeps them alive while they are set), and tells no widget about focus
// changes.
#include <cstdint>
#include <vector>

#include "core/interfaces/window_interface.h"
#include "support/call_recorder.h"

class FakeWindow : public WindowInterface, public CallRecorder {
 public:
  explicit FakeWindow(CallList* shared = nullptr);
  ~FakeWindow() override;

  Vec2 GetMousePos() override { return mouse; }
  void SetMousePos(const Vec2& pos) override;
  WindowHandle GetWindowHandle() override { return window_open ? 1u : 0u; }
  void SetWindowHandle(WindowHandle handle) override;
  Rect GetExtents() override { return extents; }
  int32_t GetScreenMode() override { return screen_mode; }
  bool DestroyWindow() override;
  bool CreateMainWindow(int32_t mode) override;
  void Exit() override;
  JWidget* GetCapture() override { return capture; }
  JWidget* GetFocus() override { return focus; }
  void SetCapture(JWidget* widget) override;
  void SetFocus(JWidget* widget) override;

  Vec2 mouse;
  Rect extents{0, 0, 800, 600};
  int32_t screen_mode = 2;
  bool window_open = true;
  JWidget* capture = nullptr;  // as last set
  JWidget* focus = nullptr;

 private:
  int Number(const JWidget* widget);  // 1, 2, ... by first appearance; 0 for null

  WindowInterface* previous_;
  std::vector<const JWidget*> seen_;
};
