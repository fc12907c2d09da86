#include "support/fake_render.h"

#include <string>

FakeRender::FakeRender(CallList* shared) : CallRecorder(shared), previous_(g_render_interface) {
  g_render_interface = this;
}
FakeRender::~FakeRender() { g_render_interface = previous_; }

bool FakeRender::IsDeviceReady() {
  Note("IsDeviceReady");
  return device_ok;
}
Rect FakeRender::GetViewport() {
  Note("GetViewport");
  return viewport;
}
void FakeRender::SetViewport(const Rect& rect) {
  Note("SetViewport " + RectText(rect.Left, rect.Top, rect.Width, rect.Height));
  viewport = rect;
}
void FakeRender::Present() { Note("Present"); }
bool FakeRender::CheckDevice() {
  Note("CheckDevice");
  return device_ok;
}
void FakeRender::Clear(uint32_t argb) { Note("Clear " + HexText(argb)); }
void FakeRender::ClearDepth(bool depth, bool stencil) {
  Note(std::string("ClearDepth ") + (depth ? "1" : "0") + (stencil ? " 1" : " 0"));
}
