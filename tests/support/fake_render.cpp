/*
 * Records render calls into the shared call list and answers from public fields that a test fills
 * in. Constructing installs the object as g_render_interface, and destruction restores the
 * previous one. Named resources get handles equal to their positions in shaders, vertex_buffers,
 * textures and index_buffers, and later calls check a handle against the current size of the
 * matching vector.
 */
#include "support/fake_render.h"

#include <algorithm>
#include <cstdio>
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
void FakeRender::SetAmbient(uint32_t argb) { Note("SetAmbient " + HexText(argb)); }
int32_t FakeRender::AddPointLight(const Vec3& p, float radius, float falloff, uint32_t diffuse, uint32_t specular,
                                  bool per_pixel) {
  char text[160];
  std::snprintf(text, sizeof text, "AddPointLight %g %g %g %g %g %x %x %d", p.x, p.y, p.z, radius, falloff, diffuse,
                specular, per_pixel ? 1 : 0);
  Note(text);
  // The call is noted, but the answer is -1 whatever the input.
  return -1;
}
void FakeRender::SetDirectionalLight(const Vec3& d, uint32_t diffuse, uint32_t specular) {
  char text[128];
  std::snprintf(text, sizeof text, "SetDirectionalLight %g %g %g %x %x", d.x, d.y, d.z, diffuse, specular);
  Note(text);
}
int32_t FakeRender::GetRenderTarget(int32_t* depth) {
  // When given, the depth out-parameter is set to -1 as well.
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
  // Null and empty names get no handle and are not recorded.
  if (!name || !*name) return -1;
  const auto found = std::find(shaders.begin(), shaders.end(), name);
  // A repeated name gets its first handle, so handles stay stable: asking for a, b, a gives 0, 1,
  // 0.
  if (found != shaders.end()) return static_cast<int32_t>(found - shaders.begin());
  shaders.emplace_back(name);
  return static_cast<int32_t>(shaders.size()) - 1;
}
namespace {

// GetShader adds names as they are asked for, but this search never adds one, so a handle exists
// only if the test listed the name beforehand.
int32_t IndexOfName(const std::vector<std::string>& names, const char* name) {
  if (!name) return -1;
  const auto found = std::find(names.begin(), names.end(), name);
  return found == names.end() ? -1 : static_cast<int32_t>(found - names.begin());
}

}  // namespace

int32_t FakeRender::LoadTexture(const char* name) { return IndexOfName(textures, name); }
int32_t FakeRender::FindVertexBuffer(const char* name) { return IndexOfName(vertex_buffers, name); }
int32_t FakeRender::FindIndexBuffer(const char* name) { return IndexOfName(index_buffers, name); }

int32_t FakeRender::CreateVertexBuffer(const char* name, int32_t bytes, bool) {
  // A null name or a non-positive size is rejected and the size is otherwise ignored; an existing
  // name returns its old index rather than a second entry.
  if (!name || bytes <= 0) return -1;
  const auto found = std::find(vertex_buffers.begin(), vertex_buffers.end(), name);
  if (found != vertex_buffers.end()) return static_cast<int32_t>(found - vertex_buffers.begin());
  vertex_buffers.emplace_back(name);
  return static_cast<int32_t>(vertex_buffers.size()) - 1;
}
bool FakeRender::SetStreamSource(int32_t buffer, int32_t declaration, int32_t stream) {
  Note("SetStreamSource " + std::to_string(buffer) + " " + std::to_string(declaration) + " " + std::to_string(stream));
  // The call is noted even for a bad buffer; the answer says whether the handle is a known vertex
  // buffer.
  return buffer >= 0 && buffer < static_cast<int32_t>(vertex_buffers.size());
}
bool FakeRender::CacheVertexData(int32_t buffer, const void* data, int32_t bytes, int32_t stride, int32_t* generation,
                                 int32_t* offset) {
  if (buffer < 0 || buffer >= static_cast<int32_t>(vertex_buffers.size()) || !data || bytes < 0 || stride <= 0 ||
      !generation || !offset) {
    return false;
  }
  // Rounds the running offset up to a multiple of the stride so each block starts on a vertex
  // boundary: after 10 bytes, stride 12 gives offset 12, and the offset then becomes 12 plus
  // bytes.
  write_offset_ = (write_offset_ + stride - 1) / stride * stride;
  *offset = write_offset_;
  *generation = 1;
  write_offset_ += bytes;
  const auto* bytes_in = static_cast<const uint8_t*>(data);
  // Only the latest block's bytes are kept in cached; earlier ones are replaced, while
  // write_offset_ keeps growing.
  cached.assign(bytes_in, bytes_in + bytes);
  return true;
}
bool FakeRender::CacheIndexData(int32_t buffer, const void*, int32_t bytes, int32_t* generation, int32_t* offset) {
  if (buffer < 0 || buffer >= static_cast<int32_t>(index_buffers.size()) || !generation || !offset) return false;
  // A generation of 1 that the caller already holds counts as still valid, so the call neither
  // notes anything nor touches the offset.
  if (*generation == 1) return true;  // still there
  Note("CacheIndexData " + std::to_string(buffer) + " " + std::to_string(bytes));
  *generation = 1;
  *offset = 0;
  return true;
}
void FakeRender::ApplyShader(int32_t shader) {
  const bool known = shader >= 0 && shader < static_cast<int32_t>(shaders.size());
  // A handle outside the shaders vector is noted as -1 instead of indexing past the end.
  Note("ApplyShader " + (known ? shaders[static_cast<size_t>(shader)] : std::string("-1")));
}
