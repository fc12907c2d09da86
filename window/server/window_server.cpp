/*
 * Owns the platform window and the loop that drives it: Init loads settings and takes the instance
 * lock, then adopts or opens a window; Run takes messages first and renders frames between them
 * while the window is active or AlwaysUpdate is set. WindowProc turns platform messages into key,
 * mouse and wheel events for the server's own hooks, with pointer pixels mapped to the frame size
 * noted when the window was made. Capture and focus are kept as handles and changed through
 * setters that run the widgets' hooks. Service exposes all this to the rest of the program as
 * g_window_interface.
 */
#include "window/server/window_server.h"

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

#include "core/base/log.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/sound_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "platform/system/stop_signals.h"
#include "platform/window/window.h"
#include "platform/window/window_geometry.h"

namespace {

// Set by the constructor and cleared by the destructor only while it still points at that server,
// so destroying an older server never clears a newer one's registration.
JWindowServer* g_window_server = nullptr;

platform::FloatRect ToFloatRect(const Rect& r) { return {r.Left, r.Top, r.Width, r.Height}; }
Rect FromFloatRect(const platform::FloatRect& r) { return {r.left, r.top, r.width, r.height}; }

// The one button a move reports: of those held, right wins over middle over left.
int32_t MoveButton(int32_t held) {
  // The held value is a bit mask, so each button constant acts as a flag here.
  if (held & kMouseRight) return kMouseRight;
  if (held & kMouseMiddle) return kMouseMiddle;
  if (held & kMouseLeft) return kMouseLeft;
  return kMouseNone;
}

// WindowProc calls this only for the four mouse kinds, so every kind not listed is a move.
int32_t MouseTypeOf(platform::MessageKind kind) {
  switch (kind) {
    case platform::MessageKind::ButtonDown: return kMouseDown;
    case platform::MessageKind::ButtonUp: return kMouseUp;
    case platform::MessageKind::DoubleClick: return kMouseDoubleClick;
    default: return kMouseMove;
  }
}

}  // namespace

// Forwards each WindowInterface call to the server it was made with; it holds a reference, so it
// lives in service_ and dies with the server.
class JWindowServer::Service final : public WindowInterface {
 public:
  explicit Service(JWindowServer& server) : server_(server) {}

  Vec2 GetMousePos() override { return server_.GetMousePos(); }
  void SetMousePos(const Vec2& pos) override { server_.SetMousePos(pos); }
  WindowHandle GetWindowHandle() override { return server_.GetWindowHandle(); }
  void SetWindowHandle(WindowHandle handle) override { server_.SetWindowHandle(handle); }
  Rect GetExtents() override { return server_.GetAbsoluteExtents(); }
  int32_t GetScreenMode() override { return server_.GetScreenMode(); }
  bool DestroyWindow() override { return server_.DestroyMainWindow(); }
  bool CreateMainWindow(int32_t screen_mode) override { return server_.CreateMainWindow(screen_mode); }
  void Exit() override { server_.Exit(); }
  JWidget* GetCapture() override { return server_.GetCaptureWidget(); }
  JWidget* GetFocus() override { return server_.GetFocusWidget(); }
  void SetCapture(JWidget* widget) override { server_.SetCaptureWidget(widget); }
  void SetFocus(JWidget* widget) override { server_.SetFocusWidget(widget); }

 private:
  JWindowServer& server_;
};

// The last server constructed becomes g_window_interface and g_window_server.
JWindowServer::JWindowServer() : service_(std::make_unique<Service>(*this)) {
  SetExtents({0, 0, 800, 600});
  SetName("wnd");
  g_window_interface = service_.get();
  g_window_server = this;
}

// The pacer stops before the window is closed, and the globals are cleared only if they still
// refer to this server.
JWindowServer::~JWindowServer() {
  pacer_.Stop();
  window_.reset();
  if (g_window_interface == service_.get()) g_window_interface = nullptr;
  if (g_window_server == this) g_window_server = nullptr;
}

JWindowServer* JWindowServer::Instance() { return g_window_server; }

// The accessor bindings run setters when written, so writing MouseX or MouseY moves the real
// pointer through WarpPointer.
void JWindowServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindEnum<ScreenModeEnum>(info, "ScreenMode", &JWindowServer::screen_mode_);
  BindEnum<BitDepthEnum>(info, "BitDepth", &JWindowServer::bit_depth_);
  BindFloatAccessor(info, "FPSCap", &JWindowServer::GetFPSCap, &JWindowServer::SetFPSCap);
  BindBool(info, "HasStencil", &JWindowServer::has_stencil_);
  BindString(info, "DefTrayIcon", &JWindowServer::def_tray_icon_);
  BindInt(info, "DisplayWidth", &JWindowServer::display_width_);
  BindInt(info, "DisplayHeight", &JWindowServer::display_height_);
  BindInt(info, "DisplayFrequency", &JWindowServer::display_frequency_);
  BindBool(info, "AlwaysUpdate", &JWindowServer::always_update_);
  BindFloat(info, "DragStartDist", &JWindowServer::drag_start_dist_);
  BindBool(info, "RunOnce", &JWindowServer::run_once_);
  BindEnum<WindowBorderEnum>(info, "WindowBorder", &JWindowServer::window_border_);
  BindBoolAccessor(info, "TrayMode", &JWindowServer::GetTrayMode, &JWindowServer::SetTrayMode);
  BindMethod(info, "ToggleMinimized", &JWindowServer::ToggleMinimized);
  BindMethod(info, "Exit", &JWindowServer::Exit);
  BindMethod(info, "ReloadWidgets", &JWindowServer::ReloadWidgets);
  BindFloatAccessor(info, "MouseX", &JWindowServer::GetMouseX, &JWindowServer::SetMouseX);
  BindFloatAccessor(info, "MouseY", &JWindowServer::GetMouseY, &JWindowServer::SetMouseY);
}

void JWindowServer::Init() {
  // Loading comes first because it sets run_once_, adopt_handle_ and the screen mode read below;
  // the name is set again afterwards.
  if (g_persist_interface) g_persist_interface->Load("rootwindow", this);
  SetName("wnd");
  // Every instance notes that it runs; only one with RunOnce asks to run alone.
  const auto mode = run_once_ ? platform::InstanceLockMode::Sole : platform::InstanceLockMode::Shared;
  // Busy stops startup only with RunOnce; without it, and on Failed, startup goes on after
  // logging.
  switch (instance_lock_.Acquire(GetText(), mode)) {
    case platform::InstanceLockState::Busy:
      if (!run_once_) break;
      LogInfo("Another instance of <%s> is running; no window is opened", GetText());
      return;
    case platform::InstanceLockState::Failed:
      if (run_once_) {
        LogWarning("Could not check for another instance (lock file %s)", instance_lock_.Path().c_str());
      } else {
        LogInfo("Could not note this instance for RunOnce (lock file %s)", instance_lock_.Path().c_str());
      }
      break;
    case platform::InstanceLockState::Acquired: break;
  }
  // A nonzero adopt_handle_ takes over an existing window instead of opening one.
  if (adopt_handle_ != 0) {
    AdoptWindow();
  } else {
    CreateMainWindow(screen_mode_);
  }
  platform::SetArrowCursor();
}

bool JWindowServer::AdoptWindow() {
  std::string error;
  window_ = platform::Window::Adopt(adopt_handle_, &error);
  if (!window_) {
    LogError("Could not adopt window %u: %s", adopt_handle_, error.c_str());
    // window_failed_ makes Run return kExitWindowFailed when the loop ends without a Quit message.
    window_failed_ = true;
    return false;
  }
  window_failed_ = false;
  NoteFrameSize();
  const platform::PixelRect outer = window_->OuterRect();
  // The extents take the outer size, placed at the origin.
  SetAbsoluteExtents({0, 0, static_cast<float>(outer.width), static_cast<float>(outer.height)});
  return true;
}

bool JWindowServer::CreateMainWindow(int32_t screen_mode) {
  if (HasWindow()) return false;
  // The mode is stored before the attempt, so it stays set even when opening fails.
  screen_mode_ = screen_mode;
  // window_ may hold a window that has closed, which HasWindow already counts as none.
  window_.reset();  // what is left of a closed window
  platform::MainWindowRequest request;
  request.mode = static_cast<platform::ScreenMode>(screen_mode);
  request.border = static_cast<platform::WindowBorder>(window_border_);
  request.x_align = static_cast<platform::XAlign>(GetXAlign());
  request.y_align = static_cast<platform::YAlign>(GetYAlign());
  request.extents = ToFloatRect(GetAbsoluteExtents());
  request.display_width = display_width_;
  request.display_height = display_height_;
  platform::WindowPlacement placement;
  std::string error;
  window_ = platform::OpenMainWindow(request, GetText(), &placement, &error);
  if (!window_) {
    LogError("Could not create the main window: %s", error.c_str());
    window_failed_ = true;
    return false;
  }
  window_failed_ = false;
  NoteFrameSize();
  // The extents become the placement the platform chose, which may differ from the request.
  SetAbsoluteExtents(FromFloatRect(placement.extents));
  Realign();
  return true;
}

bool JWindowServer::DestroyMainWindow() {
  if (!HasWindow()) return false;
  window_.reset();
  return true;
}

// A window object that is no longer open counts as no window.
bool JWindowServer::HasWindow() const { return window_ && window_->IsOpen(); }

WindowHandle JWindowServer::GetWindowHandle() const { return HasWindow() ? window_->Id() : 0; }

// Run ends when it takes this Quit message and returns its exit code, 0.
void JWindowServer::Exit() { platform::PostQuit(0); }

JWidget* JWindowServer::GetCaptureWidget() const { return AsWidget(capture_.Get()); }
JWidget* JWindowServer::GetFocusWidget() const { return AsWidget(focus_.Get()); }

// Setting null clears the capture without calling LoseCapture on the widget that held it.
void JWindowServer::SetCaptureWidget(JWidget* widget) {
  JWidget* held = GetCaptureWidget();
  if (widget == held) return;
  if (held && widget) {
    // Taken from the widget that holds it: that widget's press is called off first.
    const WeakHandle wanted(widget);
    // LoseCapture may destroy the wanted widget, so it is read back through its handle; if it is
    // gone, the capture stays as LoseCapture left it.
    held->LoseCapture();
    widget = AsWidget(wanted.Get());
    if (!widget) return;
  }
  capture_.Set(widget);
}

void JWindowServer::SetFocusWidget(JWidget* widget) {
  // A focus hook may take widgets out of the tree (a popup that closes when it loses the
  // focus), so each widget is reached through a weak handle after a hook has run.
  const WeakHandle wanted(widget);
  if (JWidget* old = GetFocusWidget()) {
    const WeakHandle held(old);
    old->OnFocusChanged(false);
    if (JWidget* still = AsWidget(held.Get())) still->SetFocusFlag(false);
  }
  JWidget* target = AsWidget(wanted.Get());
  // Skipped when a hook has already moved the focus to the target.
  if (target != GetFocusWidget()) focus_.Set(target);
  if (JWidget* focus = GetFocusWidget()) {
    const WeakHandle held(focus);
    focus->OnFocusChanged(true);
    // A hook that passed the focus on (a dialog to one of its controls) leaves the flag to
    // the widget that holds it now.
    if (JWidget* still = AsWidget(held.Get()); still && still == GetFocusWidget()) still->SetFocusFlag(true);
  }
}

// Without a window only the stored position changes.
void JWindowServer::SetMousePos(const Vec2& pos) {
  mouse_x_ = pos.x;
  mouse_y_ = pos.y;
  WarpPointer();
}

void JWindowServer::SetMouseX(float x) {
  mouse_x_ = x;
  WarpPointer();
}

void JWindowServer::SetMouseY(float y) {
  mouse_y_ = y;
  WarpPointer();
}

// Coordinates go from frame units to window pixels; put_ records the pixel pair, the grids and the
// exact float point, so the move this warp produces maps back to, say, 100.7 rather than a
// truncated value.
void JWindowServer::WarpPointer() {
  if (!HasWindow()) return;
  const PointerGrids grids = Grids();
  const int32_t x = platform::ScalePixel(platform::TruncateToPixels(mouse_x_), grids.frame_width, grids.window_width);
  const int32_t y = platform::ScalePixel(platform::TruncateToPixels(mouse_y_), grids.frame_height, grids.window_height);
  put_ = {x, y, grids, {mouse_x_, mouse_y_}, true};
  window_->WarpPointer(x, y);
}

// The render device takes the window's size when it is made on it, right after.
void JWindowServer::NoteFrameSize() {
  // Called only after window_ is set; the client size at creation stays the frame size, and later
  // resizes differ from it.
  const platform::PixelRect client = window_->ClientRect();
  frame_width_ = client.width;
  frame_height_ = client.height;
}

JWindowServer::PointerGrids JWindowServer::Grids() const {
  // A value-initialized PointerGrids when there is no window or either size is not positive.
  if (!HasWindow() || frame_width_ <= 0 || frame_height_ <= 0) return {};
  const platform::PixelRect client = window_->ClientRect();
  if (client.width <= 0 || client.height <= 0) return {};
  return {client.width, client.height, frame_width_, frame_height_};
}

Vec2 JWindowServer::FromWindowPixels(int32_t x, int32_t y) const {
  const PointerGrids grids = Grids();
  // Only an exact match of pixels and grids reuses the recorded point; any other pixel is scaled
  // from the window grid to the frame grid.
  if (put_.set && put_.x == x && put_.y == y && put_.grids == grids) return put_.point;
  return {static_cast<float>(platform::ScalePixel(x, grids.window_width, grids.frame_width)),
          static_cast<float>(platform::ScalePixel(y, grids.window_height, grids.frame_height))};
}

void JWindowServer::ReloadWidgets() {
  // NumChildren is read again on each pass, and each child is held while its load and InitTree
  // run.
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JObject* child = GetChild(i);
    KeepAlive hold(child);
    if (g_persist_interface) g_persist_interface->Load(child->GetName(), child);
    child->InitTree();
  }
}

// Frames render the whole tree from its topmost object, not only the server's subtree.
JObject* JWindowServer::TreeRoot() {
  JObject* root = this;
  while (root->GetParent()) root = root->GetParent();
  return root;
}

void JWindowServer::Idle(int32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void JWindowServer::WaitForPacer() {
  // When the pacer did not start, one pacer period is slept instead.
  if (pacer_.Running()) {
    pacer_.WaitForFrame();
  } else {
    Idle(PacerPeriodMs());
  }
}

int32_t JWindowServer::Run() {
  if (!pacer_.Start(GetFPSCap())) LogError("Could not start the frame pacer; frames are paced by sleeping");
  platform::Message message;
  // A Quit already queued is taken here, so the loop never starts and its exit code is returned.
  bool quit = platform::PeekMessage(message) && message.kind == platform::MessageKind::Quit;
  if (quit) platform::TakeMessage(message);
  // A stop asked from outside (TERM, HUP) ends the loop as a closed window does.
  while (!quit && HasWindow() && !platform::StopRequested()) {
    if (platform::TakeMessage(message)) {
      if (message.kind == platform::MessageKind::Quit) {
        quit = true;
      } else {
        // The continue skips the frame and the wait, so queued messages are drained before the
        // next frame.
        WindowProc(message);  // messages go first: no frame, no wait
      }
      continue;
    }
    // A failed frame idles kIdleMs on top of the pacer wait.
    if (active_ || always_update_) {
      if (!RunFrame()) Idle(kIdleMs);
    } else {
      Idle(kIdleMs);
    }
    Log::Instance().SayHeld();  // what a place held back is counted while the frames run
    WaitForPacer();
  }
  pacer_.Stop();
  // message still holds the Quit that ended the loop.
  if (quit) return message.exit_code;
  // Otherwise the window closed or a stop was asked; the result reports whether the last open or
  // adopt failed.
  return window_failed_ ? kExitWindowFailed : 0;
}

bool JWindowServer::RunFrame() {
  // A failed device check skips the whole frame, and Run then idles.
  if (g_render_interface && !g_render_interface->CheckDevice()) return false;
  if (g_render_interface) {
    g_render_interface->Clear(kClearColor);
    g_render_interface->ClearDepth(true, true);
  }
  TreeRoot()->RenderTree();
  if (g_sound_interface) g_sound_interface->Update();
  if (g_draw_interface) g_draw_interface->Flush();
  if (g_render_interface) g_render_interface->Present();
  return true;
}

// Run takes Quit itself, so every other kind arrives here.
void JWindowServer::WindowProc(const platform::Message& message) {
  using platform::MessageKind;
  switch (message.kind) {
    // Paint redraws only when both interfaces exist, without the device check RunFrame makes.
    case MessageKind::Paint:
      if (g_render_interface && g_draw_interface) {
        g_render_interface->Clear(kClearColor);
        g_render_interface->ClearDepth(true, true);
        TreeRoot()->RenderTree();
        g_draw_interface->Flush();
        g_render_interface->Present();
      }
      break;
    // Close does not destroy the window; Run ends through the Quit message with code 0.
    case MessageKind::Close: platform::PostQuit(0); break;
    // active_ decides in Run whether frames render without AlwaysUpdate.
    case MessageKind::Activate: active_ = message.active; break;
    case MessageKind::KeyDown:
    case MessageKind::KeyUp: {
      const bool down = message.kind == MessageKind::KeyDown;
      // A release carries character 0.
      KeyEvent event{false, down ? kKeyDown : kKeyUp, down ? message.character : 0, message.virtual_key};
      OnKey(&event);
      break;
    }
    case MessageKind::MouseMove:
    case MessageKind::ButtonDown:
    case MessageKind::ButtonUp:
    case MessageKind::DoubleClick: {
      const bool move = message.kind == MessageKind::MouseMove;
      // Window pixels become frame units, then are truncated to whole numbers for the event.
      const Vec2 at = FromWindowPixels(message.x, message.y);
      // A move reports one button chosen from the held mask; the others report the message's
      // button.
      MouseEvent event{false, move ? MoveButton(message.button) : message.button, MouseTypeOf(message.kind),
                       static_cast<int32_t>(at.x), static_cast<int32_t>(at.y)};
      OnMouse(&event);
      break;
    }
    case MessageKind::Wheel: {
      WheelEvent event{false, message.wheel_delta};
      OnWheel(&event);
      break;
    }
    case MessageKind::Character: {  // text of no key press (an input method's): typed all the same
      // Virtual key 0: no key produced this text.
      KeyEvent event{false, kKeyDown, message.character, 0};
      OnKey(&event);
      break;
    }
    // Run takes Quit before it reaches here, so nothing happens.
    case MessageKind::Quit: break;
  }
}
