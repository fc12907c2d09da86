#include "support/fake_render.h"

#include <algorithm>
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
void FakeRender::ShowCursor(bool show) { Note(std::string("ShowCursor ") + (show ? "1" : "0")); }
void FakeRender::AddListener(RenderListener*) { Note("AddListener"); }
void FakeRender::RemoveListener(RenderListener*) { Note("RemoveListener"); }
void FakeRender::SetView(const Mat4& m) {
  Note("SetView");
  view = m;
}
void FakeRender::SetWorld(const Mat4& m) {
  Note("SetWorld");
  world = m;
}
void FakeRender::SetProjection(const Mat4& m) {
  Note("SetProjection");
  projection = m;
}
void FakeRender::SetTextureTransform(const Mat4& m) {
  Note("SetTextureTransform");
  texture_transform = m;
}
void FakeRender::SetTexture(int32_t texture, int32_t stage) {
  Note("SetTexture " + std::to_string(texture) + " " + std::to_string(stage));
}
int32_t FakeRender::GetRenderTarget(int32_t* depth) {
  if (depth) *depth = -1;
  return -1;
}
bool FakeRender::Draw(int32_t start_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count,
                      int32_t primitive_type) {
  Note("Draw " + std::to_string(start_index) + " " + std::to_string(index_count) + " " + std::to_string(first_vertex) +
       " " + std::to_string(vertex_count) + " " + std::to_string(primitive_type));
  return true;
}
int32_t FakeRender::GetShader(const char* name) {
  if (!name || !*name) return -1;
  const auto found = std::find(shaders.begin(), shaders.end(), name);
  if (found != shaders.end()) return static_cast<int32_t>(found - shaders.begin());
  shaders.emplace_back(name);
  return static_cast<int32_t>(shaders.size()) - 1;
}
void FakeRender::ApplyShader(int32_t shader) {
  const bool known = shader >= 0 && shader < static_cast<int32_t>(shaders.size());
  Note("ApplyShader " + (known ? shaders[static_cast<size_t>(shader)] : std::string("-1")));
}
