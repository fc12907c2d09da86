#pragma once
// JWindowServer ("windowserver", named "wnd"): the reflected object that owns the program's
// one main window and its message pump. It publishes WindowInterface, holds the pointer
// position, the focus and capture widgets (weakly: a destroyed widget simply stops being
// either) and the drag record, and is the root of the widget tree: its Extents are the
// window's client area, and the boot object's tree and the "rootwindow" widgets are its
// children.
//
// Init loads "rootwindow" into the server, then opens the main window in its screen mode,
// adopts a window handed over by handle, or, with RunOnce, declines to open a second
// instance. Every instance, RunOnce or not, holds its title's instance lock while the server
// lives, so one with RunOnce sees any other; one without RunOnce starts whatever the lock
// says, and even when the lock file cannot be used. Run drives the paced frame loop: pending messages always go first (each is
// handed to WindowProc, which turns input into MouseEvent, WheelEvent and KeyEvent records
// for the input hooks), then, while the program is active or AlwaysUpdate is set, one frame
// per pacer period: device check, clears, the tree walk from the root of the tree, the sound
// update, the draw flush and the present. The pacer is stopped and joined before Run
// returns. A window that cannot be created or adopted is an error, and Run then ends with
// exit code 1; a declined second instance ends with 0.
//
// The window server's own part of the tree walk is the GUI pass (UpdateGui, gui_pass.cpp): it
// walks the widget tree in drawing order, the focused widget's subtree last, and chooses the
// cursor. The input records reach the widgets through RouteMouse, RouteWheel and RouteKey
// (window/input/routing.cpp): capture, focus, then the top-level widgets. Main thread only;
// the pacer thread shares only its event, the frame-rate cap and its stop flag.
#include <cstdint>
#include <memory>

#include "core/interfaces/window_interface.h"
#include "core/members/enum_table.h"
#include "core/objects/weak_handle.h"
#include "platform/system/frame_pacer.h"
#include "platform/window/instance_lock.h"
#include "platform/window/messages.h"
#include "window/input/input_events.h"
#include "window/base/widget.h"

namespace platform {
class Window;
}

enum JScreenMode : int32_t { kScreenUnknown = 0, kScreenWindow, kScreenDesktop, kScreenFullscreen, kScreenExclusive };
enum JWindowBorder : int32_t { kBorderNone = 0, kBorderFixed, kBorderSized };

struct ScreenModeEnum {
  static constexpr const char* kName = "enum_JScreenMode";
  static constexpr EnumEntry kTable[] = {{"Unknown", kScreenUnknown},       {"Window", kScreenWindow},
                                         {"Desktop", kScreenDesktop},       {"Fullscreen", kScreenFullscreen},
                                         {"Exclusive", kScreenExclusive}, {"", -1}};
};
struct BitDepthEnum {
  static constexpr const char* kName = "enum_JBitDepth";
  static constexpr EnumEntry kTable[] = {{"Unknown", 0}, {"bpp16", 16}, {"bpp32", 32}, {"", -1}};
};
struct WindowBorderEnum {
  static constexpr const char* kName = "enum_JWindowBorder";
  static constexpr EnumEntry kTable[] = {{"None", kBorderNone}, {"Fixed", kBorderFixed}, {"Sized", kBorderSized},
                                         {"", -1}};
};

class JWindowServer : public JWidget {
  ENGINE_CLASS(JWindowServer)

  static constexpr int32_t kIdleMs = 100;           // the wait while inactive or the device is lost
  static constexpr uint32_t kClearColor = 0xff000000;
  static constexpr int32_t kExitWindowFailed = 1;   // Run's result when no window could be made

  JWindowServer();   // publishes the server and its interface; opens nothing
  ~JWindowServer() override;  // stops the pacer, closes the window, withdraws the interface

  static JWindowServer* Instance();  // the latest constructed window server, or null

  void Describe(ClassInfo& info) override;
  void PreRender() override { UpdateGui(); }
  void Init() override;
  void RenderTree() override { Tick(); }
  void OnMouse(MouseEvent* event) override { RouteMouse(event); }
  void OnWheel(WheelEvent* event) override { RouteWheel(event); }
  void OnKey(KeyEvent* event) override { RouteKey(event); }

  // The frame loop; the result is the program's exit code (0 when a stop was asked from
  // outside, platform::StopRequested).
  int32_t Run();
  bool RunFrame();   // one frame in order; false (nothing drawn) when the device is not ready
  void Tick() { PreRender(); }  // the server's whole part of the tree walk: no child walk
  void UpdateGui();  // the GUI pass
  void DrawWidgetTree(JObject* object, bool focus_pass);  // one object and its subtree
  void WindowProc(const platform::Message& message);      // one message from the pump

  // Input hooks of the server. Mouse events update the pointer position.
  void RouteMouse(MouseEvent* event);
  void RouteWheel(WheelEvent* event);
  void RouteKey(KeyEvent* event);

  void ReloadWidgets();  // each child loaded again from the file of its name, then initialised

  // The operations of WindowInterface.
  Vec2 GetMousePos() const { return {mouse_x_, mouse_y_}; }
  void SetMousePos(const Vec2& pos);  // client pixels; the system pointer follows
  WindowHandle GetWindowHandle() const;
  void SetWindowHandle(WindowHandle handle) { adopt_handle_ = handle; }
  int32_t GetScreenMode() const { return screen_mode_; }
  bool DestroyMainWindow();
  bool CreateMainWindow(int32_t screen_mode);
  void Exit();  // posts the quit message with code 0
  JWidget* GetCaptureWidget() const;
  JWidget* GetFocusWidget() const;
  void SetCaptureWidget(JWidget* widget);
  void SetFocusWidget(JWidget* widget);  // the old focus widget loses it, the new one gains it

  bool HasWindow() const;                 // a main window is open
  platform::Window* MainWindow() const { return window_.get(); }
  bool IsActive() const { return active_; }
  DragState& Drag() { return drag_; }

  float GetFPSCap() const { return pacer_.FpsCap(); }
  void SetFPSCap(float fps) { pacer_.SetFpsCap(fps); }  // taken at the pacer's next period
  int32_t PacerPeriodMs() const { return platform::PacerPeriodMs(GetFPSCap()); }
  bool PacerRunning() const { return pacer_.Running(); }  // only while Run runs
  float GetMouseX() const { return mouse_x_; }
  void SetMouseX(float x);
  float GetMouseY() const { return mouse_y_; }
  void SetMouseY(float y);
  bool GetTrayMode() const { return tray_mode_; }
  void SetTrayMode(bool) {}   // nothing sets the tray mode
  void ToggleMinimized() {}

 protected:
  // Waits while no frame can be drawn (inactive, device not ready, no pacer).
  virtual void Idle(int32_t ms);

 private:
  class Service;  // the published WindowInterface

  JObject* TreeRoot();     // the outermost ancestor: the core in a running program
  void ResetDrag();        // no owner, source or button; state none, part -1
  void ChooseCursor();     // Cursor: the last hovered widget's in drawing order, or "default"
  void WaitForPacer();
  void WarpPointer();      // the system pointer to (MouseX, MouseY)
  bool AdoptWindow();
  // A window resized after it opened shows the frame, drawn at the size it opened with,
  // stretched over it; pointer positions go between the window's pixels and the frame's.
  struct PointerGrids {
    int32_t window_width = 1, window_height = 1;  // the client area now
    int32_t frame_width = 1, frame_height = 1;    // as it opened; both the same while either is unknown
    bool operator==(const PointerGrids&) const = default;
  };
  PointerGrids Grids() const;
  Vec2 FromWindowPixels(int32_t x, int32_t y) const;
  void NoteFrameSize();  // the window's client size now is the frame's

  // Reflected settings.
  int32_t screen_mode_ = kScreenDesktop;
  int32_t bit_depth_ = 16;  // stored and saved only
  bool has_stencil_ = false;
  InlineString def_tray_icon_;
  int32_t display_width_ = -1;   // client width in Window mode; window width in the full-screen modes
  int32_t display_height_ = -1;
  int32_t display_frequency_ = -1;
  bool always_update_ = false;
  float drag_start_dist_ = 2.0f;  // pointer travel with a button held that starts a drag
  bool run_once_ = false;
  int32_t window_border_ = kBorderSized;
  bool tray_mode_ = false;
  float mouse_x_ = 0.0f;  // client pixels, as the frame is drawn
  float mouse_y_ = 0.0f;
  // Where the program last put the pointer: a window smaller than the frame has fewer pixels,
  // so the window pixel it went to reads back as the point put, not as a neighbour.
  struct PointerPut {
    int32_t x = 0, y = 0;  // window pixels
    PointerGrids grids;
    Vec2 point;
    bool set = false;
  };
  PointerPut put_;

  std::unique_ptr<Service> service_;
  std::unique_ptr<platform::Window> window_;
  int32_t frame_width_ = 0, frame_height_ = 0;  // the window's client size when it opened
  WindowHandle adopt_handle_ = 0;  // a window of another program to adopt; 0 for none
  bool window_failed_ = false;     // the last attempt to open or adopt a window failed
  bool active_ = true;             // written only by activation messages
  platform::FramePacer pacer_;
  platform::InstanceLock instance_lock_;
  WeakHandle focus_;
  WeakHandle capture_;
  DragState drag_;
};
