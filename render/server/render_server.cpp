/*
 * Owns one GPU device and puts integer handles in front of its resources. Textures, vertex and
 * index buffers, vertex declarations and shaders each live in a vector, and a handle is an index
 * into it. Records keep their name, description and size after their device object is dropped, so
 * a handle stays valid across a device loss. ReleaseDeviceResources and RecreateDeviceResources
 * refill each record in place, and a buffer's generation rises each time it is recreated or
 * discarded, which tells CacheData callers to upload again. Transforms and the viewport are cached
 * and sent to the device again after a reset. Registered listeners hear of every presented frame
 * and every successful reset.
 */
#include "render/server/render_server.h"

#include <algorithm>
#include <cstring>

#include "core/base/inline_string.h"
#include "core/base/log.h"
#include "core/base/named_at.h"
#include "core/files/stream.h"
#include "core/interfaces/file_interface.h"
#include "core/interfaces/persist_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "platform/gpu/gpu_pixels.h"
#include "platform/images/image_file.h"
#include "platform/window/messages.h"
#include "platform/window/virtual_keys.h"
#include "platform/window/window.h"
#include "render/server/pixel_format.h"

using platform::GpuResult;

namespace {

// The shared quad index buffer is found by this name, so its entry is reused whenever
// CreateQuadIndexBuffer runs again.
constexpr const char* kQuadIndexName = "QuadIndexBuffer";
constexpr int32_t kWindowMode = 1;      // ScreenMode Window
constexpr int32_t kDesktopMode = 2;     // ScreenMode Desktop
constexpr int32_t kFullscreenMode = 3;  // ScreenMode Fullscreen

// Any pool code other than system memory or default becomes the managed pool.
platform::GpuPool ToGpuPool(uint32_t pool) {
  switch (pool) {
    case kPoolSystemMemory: return platform::GpuPool::SystemMemory;
    case kPoolDefault: return platform::GpuPool::Default;
    default: return platform::GpuPool::Managed;
  }
}

uint32_t FromGpuPool(platform::GpuPool pool) {
  switch (pool) {
    case platform::GpuPool::Default: return kPoolDefault;
    case platform::GpuPool::SystemMemory: return kPoolSystemMemory;
    default: return kPoolManaged;
  }
}

// kDepthD16 and any unknown code both become D16.
platform::GpuDepthFormat ToGpuDepth(uint32_t format) {
  switch (format) {
    case kDepthD16Lockable: return platform::GpuDepthFormat::D16Lockable;
    case kDepthD32: return platform::GpuDepthFormat::D32;
    case kDepthD15S1: return platform::GpuDepthFormat::D15S1;
    case kDepthD24S8: return platform::GpuDepthFormat::D24S8;
    default: return platform::GpuDepthFormat::D16;
  }
}

// The cast relies on the engine's codes from kPointList to kTriangleFan having the device's
// primitive numbers.
platform::GpuPrimitive ToGpuPrimitive(int32_t type) {
  if (type >= kPointList && type <= kTriangleFan) return static_cast<platform::GpuPrimitive>(type);
  return platform::GpuPrimitive::TriangleList;  // QuadList and anything else
}

// The device's vertex format for a layout: the elements it draws with, at their offsets.
platform::VertexFormat FormatOf(const VertexLayout& layout) {
  // Fields for usages the layout does not list keep their default values from VertexFormat.
  platform::VertexFormat format;
  format.stride = layout.stride;
  for (int32_t i = 0; i < layout.count; ++i) {
    const VertexElement& e = layout.elements[i];
    const auto offset = static_cast<int32_t>(e.offset);
    switch (e.usage) {
      case VertexUsage::Position: format.position = offset; break;
      case VertexUsage::Transformed: format.transformed = offset; break;
      case VertexUsage::Normal: format.normal = offset; break;
      case VertexUsage::Diffuse: format.diffuse = offset; break;
      case VertexUsage::Specular: format.specular = offset; break;
      default:
        // Texture-coordinate usages are single bits, TexCoord0 shifted by the set number. uv_count
        // becomes one past the highest set seen, so sets 0 and 2 give 3. A usage matching no shift
        // is ignored.
        for (uint32_t k = 0; k < platform::VertexFormat::kMaxUvSets; ++k) {
          if (e.usage == (VertexUsage::TexCoord0 << k)) {
            format.uv[k] = offset;
            format.uv_count = std::max(format.uv_count, k + 1);
          }
        }
        break;
    }
  }
  return format;
}

// Converts 0xAARRGGBB to the device colour's r, g, b, a floats: 0x80FF0000 gives (1, 0, 0, about
// 0.502).
platform::GpuColor ColorFromARGB(uint32_t argb) {
  return {static_cast<float>((argb >> 16) & 255) / 255.0f, static_cast<float>((argb >> 8) & 255) / 255.0f,
          static_cast<float>(argb & 255) / 255.0f, static_cast<float>(argb >> 24) / 255.0f};
}

// A rectangle in texels, each edge truncated to an integer; false when an edge is not a number
// an integer can hold.
bool ToGpuRect(const Rect& rect, platform::GpuRect* out) {
  // The right and bottom edges are computed as Left + Width and Top + Height.
  const float edges[4] = {rect.Left, rect.Top, rect.Left + rect.Width, rect.Top + rect.Height};
  int32_t texels[4];
  for (int i = 0; i < 4; ++i) {
    // The negated range test also refuses NaN. The open bounds keep the cast defined, and the cast
    // truncates toward zero, so -0.5 becomes 0.
    if (!(edges[i] > -2147483648.0f && edges[i] < 2147483648.0f)) return false;
    texels[i] = static_cast<int32_t>(edges[i]);
  }
  *out = platform::GpuRect{texels[0], texels[1], texels[2], texels[3]};
  return true;
}

// A name that fits a texture description; logs and refuses one that does not.
bool FitsTextureName(const char* name) {
  // Null and empty names are refused without a log.
  if (!name || !name[0]) return false;
  // kNameSize counts the terminator, so at most kNameSize - 1 characters fit.
  if (std::strlen(name) >= TextureDesc::kNameSize) {
    LogError("Texture name too long (%zu characters): %.40s...", std::strlen(name), name);
    return false;
  }
  return true;
}

// Empty and unknown-size streams give false. It is true only when one Read returns every byte.
bool ReadWholeFile(InStream& in, std::vector<uint8_t>& out) {
  if (in.Size() <= 0) return false;
  out.resize(static_cast<size_t>(in.Size()));
  return in.Read(out.data(), in.Size()) == in.Size();
}

template <class Table>
bool InTable(const Table& table, int32_t handle) {
  // Negative handles, -1 among them, and handles past the end are not in the table.
  return handle >= 0 && static_cast<size_t>(handle) < table.size();
}

}  // namespace

// Ok and any unlisted code give an empty string, so the result can always follow a %s in a log
// message.
const char* DescribeGpuError(GpuResult result) {
  switch (result) {
    case GpuResult::OutOfMemory: return "Direct3D could not allocate sufficient memory to complete the call.";
    case GpuResult::Fail: return "An undetermined error occurred inside the Direct3D subsystem.";
    case GpuResult::InvalidArg: return "An invalid parameter was passed to the returning function.";
    case GpuResult::InvalidCall: return "The method call is invalid. Method's parameter may have an invalid value.";
    case GpuResult::NotAvailable: return "This device does not support the queried technique.";
    case GpuResult::WrongFormat: return "The pixel format of the texture surface is not valid.";
    case GpuResult::DeviceLost:
      return "The device is lost and cannot be restored at the current time.Rendering is not possible.";
    case GpuResult::DeviceNotReset: return "The device cannot be reset.";
    default: return "";
  }
}

// Construction installs this server as the global render interface.
JRenderServer::JRenderServer() {
  g_render_interface = this;
  SetName("render");
}

// Device objects are released before the shaders, and each shader gives back the one reference
// GetShader or ReloadShaders took. The global is cleared only if it still points here.
JRenderServer::~JRenderServer() {
  ReleaseDevice();
  for (JObject* shader : shaders_) {
    if (shader) shader->Release();
  }
  if (g_render_interface == static_cast<RenderInterface*>(this)) g_render_interface = nullptr;
}

// FPS has a getter and no setter, so it can only be read.
void JRenderServer::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindIntAccessor(info, "FPS", &JRenderServer::GetFPS, nullptr);
  BindBoolAccessor(info, "fullscreen", &JRenderServer::IsFullscreen, &JRenderServer::SetFullscreen);
  BindBoolAccessor(info, "WireFrame", &JRenderServer::GetWireFrame, &JRenderServer::SetWireFrame);
  BindMethod(info, "ReloadResources", &JRenderServer::ReloadResources);
}

// ---- device ------------------------------------------------------------------------------

bool JRenderServer::CreateDevice() {
  // The window handle is refreshed even when a device already exists; a second call then returns
  // true without other effect.
  window_ = g_window_interface ? g_window_interface->GetWindowHandle() : 0;
  if (device_) return true;
  SetName("render");
  LogInfo("Creating d3d8 render device...");
  platform::Window* window = platform::Window::FromId(window_);
  // A missing handle, an unknown window or one without a native handle all end here.
  if (!window_ || !window || !window->Native()) {
    // A window server without a window has said why (it could not open or adopt one, or another
    // instance runs): the same cause is not told twice.
    if (!g_window_interface || window_) LogError("Could not initialize d3d8.");
    return false;
  }
  const int32_t mode = g_window_interface->GetScreenMode();
  params_ = platform::GpuPresentParams{};
  params_.window = window->Native();
  // Window and Desktop modes both run windowed; Fullscreen, or any other mode, takes the display.
  params_.windowed = mode == kWindowMode || mode == kDesktopMode;
  params_.vsync = true;  // the first device waits for the display, windowed or not
  stencil_present_ = true;
  LogInfo("Creating d3d8 render device...");
  GpuResult result = GpuResult::Fail;
  // One more attempt follows a failure; result keeps the last failure for the error message.
  device_ = platform::GpuDevice::Create(params_, &result);
  if (!device_) {
    LogWarning("Could not create render device. Switching to software vertex processing.");
    device_ = platform::GpuDevice::Create(params_, &result);
  }
  if (!device_) {
    LogError("Could not create render device. %s", DescribeGpuError(result));
    return false;
  }
  LogInfo("Render device created OK.");
  status_ = DeviceStatus::Ready;
  // -1 means no texture: drawing goes to the back buffer without a separate depth surface.
  render_target_ = depth_target_ = -1;
  current_declaration_ = -1;
  viewport_ =
      Rect{0.0f, 0.0f, static_cast<float>(device_->BackBufferWidth()), static_cast<float>(device_->BackBufferHeight())};
  // Every built-in vertex type is registered once. RegisterVertexDeclaration returns the existing
  // entry for a layout it already holds.
  for (int32_t type = 0; type < kVertexTypeCount; ++type) {
    VertexLayout layout;
    layout.Build(type);
    RegisterVertexDeclaration(layout);
  }
  CreateQuadIndexBuffer();
  return true;
}

void JRenderServer::CreateQuadIndexBuffer() {
  // Finds the entry when it holds its buffer, and fills it again after a device release.
  quad_index_buffer_ = CreateIndexBuffer(kQuadIndexName, kQuadIndexBytes, true);
  void* bits = LockIndexBuffer(quad_index_buffer_, 0, kQuadIndexBytes);
  if (!bits) {
    LogError("JRenderServer: Could not create internal quad index buffer.");
    return;
  }
  // Twelve bytes are six 16-bit indices, the two triangles of one quad, so this is the number of
  // quads the buffer can index.
  platform::FillQuadIndices(static_cast<uint16_t*>(bits), kQuadIndexBytes / 12);
  UnlockIndexBuffer(quad_index_buffer_);
}

// Every pool is released here, managed ones too, but the records stay, so the handles and names
// survive for a later device.
void JRenderServer::ReleaseDevice() {
  if (!device_) return;
  LogInfo("Releasing d3d8 render device...");
  for (TextureRecord& record : textures_) {
    record.texture.reset();
    record.surface.reset();
  }
  for (VertexBufferRecord& record : vertex_buffers_) record.buffer.reset();
  for (IndexBufferRecord& record : index_buffers_) record.buffer.reset();
  // Any device object still alive after the tables are emptied is held somewhere outside these
  // tables.
  if (device_->LiveResourceCount() > 0) LogError("Render device was not released properly.");
  device_.reset();
  status_ = DeviceStatus::None;
}

// True only in the Ready state. A lost device gives false until TestCooperativeLevel stops
// reporting the loss.
bool JRenderServer::CheckDevice() {
  if (!device_) return false;
  if (status_ == DeviceStatus::Ready) return true;
  const GpuResult level = device_->TestCooperativeLevel();
  if (level == GpuResult::DeviceLost) return false;
  // A pending reset is tried again on every check, even when the device itself reports nothing
  // wrong.
  if (level == GpuResult::DeviceNotReset || status_ == DeviceStatus::ResetPending) {
    ResetDevice();
    return false;  // the next check finds the device ready
  }
  // The device reports no loss and no reset is pending (status Lost): it is usable again without a
  // reset.
  status_ = DeviceStatus::Ready;
  return true;
}

// Only default-pool textures are dropped, because managed ones survive a reset. Every vertex and
// index buffer goes, whatever its pool. Forgetting the current declaration and targets makes the
// next SetStreamSource send its format again and leaves drawing on the back buffer.
void JRenderServer::ReleaseDeviceResources() {
  for (TextureRecord& record : textures_) {
    if (record.desc.pool != kPoolDefault) continue;
    record.texture.reset();
    record.surface.reset();
  }
  for (VertexBufferRecord& record : vertex_buffers_) record.buffer.reset();
  for (IndexBufferRecord& record : index_buffers_) record.buffer.reset();
  current_declaration_ = -1;
  render_target_ = depth_target_ = -1;
}

void JRenderServer::RecreateDeviceResources() {
  for (size_t i = 0; i < vertex_buffers_.size(); ++i) {
    const VertexBufferRecord& r = vertex_buffers_[i];
    // CreateBuffer finds each entry by its name and makes a new buffer of the recorded size in it.
    // Its generation rises, so callers of CacheData upload their data again.
    CreateVertexBuffer(r.name.c_str(), static_cast<int32_t>(r.size), !r.dynamic);
  }
  for (size_t i = 0; i < index_buffers_.size(); ++i) {
    const IndexBufferRecord& r = index_buffers_[i];
    CreateIndexBuffer(r.name.c_str(), static_cast<int32_t>(r.size), !r.dynamic);
  }
  // Each entry in place by its index: names need not be unique (or given) for these.
  for (size_t i = 0; i < textures_.size(); ++i) {
    TextureRecord& record = textures_[i];
    // Entries from other pools, and ones that still hold an object, are left as they are.
    if (record.desc.pool != kPoolDefault || record.texture || record.surface) continue;
    if (record.depth_entry) {
      record.surface =
          device_->CreateDepthSurface(record.desc.width, record.desc.height, ToGpuDepth(record.desc.depth_format));
    } else {
      // FillTexture assigns its desc argument to this same record, so it is given a copy, not the
      // record's own description.
      const TextureDesc desc = record.desc;
      FillTexture(i, desc);
    }
  }
  // The quad buffer's indices were lost with the buffer and are written again.
  CreateQuadIndexBuffer();
}

// The order matters: device objects are released before Reset can succeed, and recreated,
// re-transformed and marked Ready before listeners hear of the reset.
bool JRenderServer::ResetDevice() {
  ReleaseDeviceResources();
  // A window lost in a failed SetFullscreen leaves params_.window null, and the reset is left
  // pending.
  if (!params_.window || device_->Reset(params_) != GpuResult::Ok) {
    status_ = DeviceStatus::ResetPending;  // a dead device is never reported ready
    return false;
  }
  RecreateDeviceResources();
  ApplyCachedTransforms();
  status_ = DeviceStatus::Ready;
  // Listeners are called from a copy, so one may add or remove listeners during the call. Each one
  // is checked to be still registered before it is called.
  const std::vector<RenderListener*> listeners = listeners_;
  for (RenderListener* listener : listeners) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) listener->OnDeviceReset();
  }
  return true;
}

// A reset returns every device state to its default; the cached transforms and viewport are
// what callers read back, so the device gets them again.
void JRenderServer::ApplyCachedTransforms() {
  device_->SetTransform(platform::GpuTransform::View, &view_.m[0][0]);
  device_->SetTransform(platform::GpuTransform::World, &world_.m[0][0]);
  device_->SetTransform(platform::GpuTransform::Projection, &projection_.m[0][0]);
  device_->SetTextureTransform(0, &texture_transform_.m[0][0]);
  // viewport_ first becomes the whole back buffer. If the saved viewport no longer fits the new
  // buffer, SetViewport leaves it unchanged and the whole buffer stays in use.
  const Rect viewport = viewport_;
  viewport_ =
      Rect{0.0f, 0.0f, static_cast<float>(device_->BackBufferWidth()), static_cast<float>(device_->BackBufferHeight())};
  SetViewport(viewport);
  // Solid fill is the device default after a reset, so only wire frame needs setting again.
  if (wire_frame_) device_->SetRenderState(platform::RenderState::FillMode, platform::FillMode::Wireframe);
}

bool JRenderServer::IsFullscreen() const { return !params_.windowed; }

void JRenderServer::SetFullscreen(bool fullscreen) {
  // Does nothing without a device or window server, or when the mode would not change.
  if (fullscreen == IsFullscreen() || !device_ || !g_window_interface) return;
  // The device lets go of the window's resources before the window goes.
  ReleaseDeviceResources();
  g_window_interface->DestroyWindow();
  // Cleared first, so a failed CreateMainWindow leaves ResetDevice to fail and mark the reset
  // pending.
  params_.window = nullptr;
  params_.windowed = !fullscreen;
  params_.vsync = fullscreen;  // after a toggle only the fullscreen device waits for the display
  if (g_window_interface->CreateMainWindow(fullscreen ? kFullscreenMode : kWindowMode)) {
    window_ = g_window_interface->GetWindowHandle();
    platform::Window* window = platform::Window::FromId(window_);
    params_.window = window ? window->Native() : nullptr;
  }
  ResetDevice();
}

// The flag is kept even without a device; ApplyCachedTransforms and ApplyShader apply it again
// later.
void JRenderServer::SetWireFrame(bool on) {
  wire_frame_ = on;
  if (device_) {
    device_->SetRenderState(platform::RenderState::FillMode,
                            on ? platform::FillMode::Wireframe : platform::FillMode::Solid);
  }
}

// ---- frame ---------------------------------------------------------------------------------

void JRenderServer::Present() {
  if (!device_) return;
  // Counted before the status check, so frames skipped while the device is lost still count.
  ++frame_count_;
  if (status_ != DeviceStatus::Ready) return;  // the window may be gone until the reset succeeds
  // A lost device is marked Lost, and CheckDevice then polls it until it can be reset.
  if (device_->Present() == GpuResult::DeviceLost) {
    status_ = DeviceStatus::Lost;
    return;
  }
  // Ctrl+Q reloads the shaders on every presented frame while both keys are held.
  if (platform::IsKeyDown(platform::kVkControl) && platform::IsKeyDown('Q')) ReloadShaders();
  UpdateFrameRate();
  const std::vector<RenderListener*> listeners = listeners_;
  for (RenderListener* listener : listeners) {
    if (std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) listener->OnFrame();
  }
}

void JRenderServer::UpdateFrameRate() {
  if (!fps_started_) {
    fps_started_ = true;
    fps_clock_.Reset();  // the first frame starts the clock: device creation is not counted
  }
  ++fps_frames_;
  const float elapsed = fps_clock_.Seconds(true);
  // The rate is measured over at least half a second: 31 frames in 0.52 s give about 59.6.
  if (elapsed > 0.5f) {
    fps_ = static_cast<float>(fps_frames_) / elapsed;
    fps_frames_ = 0;
    fps_clock_.Reset();
  }
}

void JRenderServer::Clear(uint32_t argb) {
  if (!device_) return;
  uint32_t flags = platform::GpuClear::Target;
  // Depth is cleared when drawing to the back buffer or when a depth surface is bound. A render
  // target without one gets no depth clear.
  if (!device_->RenderTarget() || device_->DepthTarget()) flags |= platform::GpuClear::Depth;
  // Stencil is cleared only when the device was set up with stencil and the current target has
  // stencil bits.
  if (stencil_present_ && device_->TargetHasStencil()) flags |= platform::GpuClear::Stencil;
  device_->Clear(flags, argb, 1.0f, 0);
}

void JRenderServer::ClearDepth(bool depth, bool stencil) {
  if (!device_) return;
  uint32_t flags = 0;
  if (depth && (!device_->RenderTarget() || device_->DepthTarget())) flags |= platform::GpuClear::Depth;
  if (stencil && stencil_present_ && device_->TargetHasStencil()) flags |= platform::GpuClear::Stencil;
  // With nothing to clear, the device is not called.
  if (flags) device_->Clear(flags, 0, 1.0f, 0);
}

void JRenderServer::ShowCursor(bool show) {
  // Only a change reaches the platform call.
  if (show == cursor_shown_) return;
  platform::ShowCursor(show);
  cursor_shown_ = show;
}

void JRenderServer::AddListener(RenderListener* listener) {
  // Null listeners and ones already registered are ignored.
  if (!listener || std::find(listeners_.begin(), listeners_.end(), listener) != listeners_.end()) return;
  listeners_.push_back(listener);
}

void JRenderServer::RemoveListener(RenderListener* listener) {
  const auto found = std::find(listeners_.begin(), listeners_.end(), listener);
  if (found != listeners_.end()) listeners_.erase(found);
}

// ---- viewport, transforms, light ------------------------------------------------------------

void JRenderServer::SetViewport(const Rect& viewport) {
  Rect clipped = viewport;
  if (device_) {
    // The viewport is clipped to the bound render target's size, or to the back buffer when none
    // is bound.
    const TextureRecord* target = FindTexture(render_target_);
    const float width = static_cast<float>(target ? target->desc.width : device_->BackBufferWidth());
    const float height = static_cast<float>(target ? target->desc.height : device_->BackBufferHeight());
    clipped.Intersect(Rect{0.0f, 0.0f, width, height});
  }
  // A result under one pixel wide or high, or NaN, is refused, and the previous viewport stays.
  // Without a device only this check applies, and the value is stored for ApplyCachedTransforms.
  if (!(clipped.Width >= 1.0f) || !(clipped.Height >= 1.0f)) return;
  viewport_ = clipped;
  if (!device_) return;
  platform::GpuViewport vp;
  // The device takes whole pixels; the float edges are truncated.
  vp.x = static_cast<uint32_t>(clipped.Left);
  vp.y = static_cast<uint32_t>(clipped.Top);
  vp.width = static_cast<uint32_t>(clipped.Width);
  vp.height = static_cast<uint32_t>(clipped.Height);
  device_->SetViewport(vp);
}

void JRenderServer::SetView(const Mat4& view) {
  // Cached even without a device, so ApplyCachedTransforms can send it after a reset.
  view_ = view;
  if (device_) device_->SetTransform(platform::GpuTransform::View, &view_.m[0][0]);
}

void JRenderServer::SetWorld(const Mat4& world) {
  world_ = world;
  if (device_) device_->SetTransform(platform::GpuTransform::World, &world_.m[0][0]);
}

void JRenderServer::SetProjection(const Mat4& projection) {
  projection_ = projection;
  if (device_) device_->SetTransform(platform::GpuTransform::Projection, &projection_.m[0][0]);
}

void JRenderServer::SetTextureTransform(const Mat4& transform) {
  texture_transform_ = transform;
  if (device_) device_->SetTextureTransform(0, &texture_transform_.m[0][0]);
}

void JRenderServer::SetTextureFactor(uint32_t argb) {
  if (device_) device_->SetRenderState(platform::RenderState::TextureFactor, argb);
}

void JRenderServer::SetAmbient(uint32_t argb) {
  ambient_ = argb;
  if (device_) device_->SetRenderState(platform::RenderState::Ambient, argb);
}

void JRenderServer::SetDirectionalLight(const Vec3& direction, uint32_t diffuse, uint32_t specular) {
  if (!device_) return;
  Vec3 d = direction;
  // The light direction is normalised here, so callers may pass any length.
  d.Normalize();
  platform::DirectionalLight light;
  light.diffuse = ColorFromARGB(diffuse);
  light.specular = ColorFromARGB(specular);
  // The light adds no ambient of its own; ambient comes from SetAmbient.
  light.ambient = platform::GpuColor{0.0f, 0.0f, 0.0f, 1.0f};
  light.direction[0] = d.x;
  light.direction[1] = d.y;
  light.direction[2] = d.z;
  device_->EnableLight(true);
  device_->SetLight(light);
}

// ---- textures -------------------------------------------------------------------------------

JRenderServer::TextureRecord* JRenderServer::FindTexture(int32_t texture) {
  return InTable(textures_, texture) ? &textures_[static_cast<size_t>(texture)] : nullptr;
}

// A case-insensitive search, where the first match wins. Released entries keep their names, so
// they are still found.
int32_t JRenderServer::FindTextureByName(const char* name) const {
  for (size_t i = 0; i < textures_.size(); ++i) {
    if (TextEqualsNoCase(textures_[i].desc.name, name)) return static_cast<int32_t>(i);
  }
  return -1;
}

// A public load, which warns about a missing file when the caller has named where the name came
// from.
int32_t JRenderServer::LoadTexture(const char* name) { return LoadTextureFile(name, true); }

int32_t JRenderServer::LoadTextureFile(const char* name, bool name_missing) {
  if (!name || !name[0] || !device_) return -1;
  const int32_t found = FindTextureByName(name);
  // An existing entry is returned even if it has been released and holds no texture.
  if (found >= 0) return found;
  // Names that failed before are refused at once, without another file read or log.
  if (failed_textures_.Contains(name) || !FitsTextureName(name) || !g_file_interface) return -1;
  FileInStream in;
  std::vector<uint8_t> bytes;
  const bool opened = g_file_interface->OpenFile(name, "", in);
  if (!opened || !ReadWholeFile(in, bytes)) {
    // Missing: callers fall back to textures of their own. One who said where the name was
    // written has it named; a lookup of a texture made by name (a render target) has not.
    const std::string where = NamedAt::Suffix();
    // With name_missing false, or no recorded place, a missing file is silent, though still
    // remembered as failed.
    if (name_missing && !where.empty()) {
      const std::string why = opened ? "its file could not be read"
                              : in.IsOk() ? "its file is empty" : NotAmongTheMedia(name, nullptr);
      LogWarning("Could not load texture <%s>: %s%s", name, why.c_str(), where.c_str());
    }
    failed_textures_.Add(name);
    return -1;
  }
  GpuResult result = GpuResult::Ok;
  // Created in the managed pool, so it survives device resets and ReleaseDeviceResources leaves it
  // alone.
  auto texture = platform::CreateTextureFromFileInMemory(*device_, bytes.data(), bytes.size(),
                                                         platform::GpuPool::Managed, &result);
  if (!texture) {
    platform::ImageInfo info;
    const char* run_length_fault = platform::DescribeRleBmpFault(bytes.data(), bytes.size());
    // The most specific reason wins: a damaged run-length BMP, then an unrecognised format, then
    // damaged data, then the device's error text.
    const char* reason = run_length_fault ? run_length_fault
                         : !platform::ReadImageInfo(bytes.data(), bytes.size(), &info)
                             ? "it is no BMP, TGA, PNG, JPEG or DDS image the engine reads"
                         : result == GpuResult::InvalidArg ? "its image data is damaged or cut short"
                                                           : DescribeGpuError(result);
    LogError("Could not load texture <%s>: %s", in.Name(), reason);
    failed_textures_.Add(name);
    return -1;
  }
  TextureRecord record;
  record.desc.width = texture->Width();
  record.desc.height = texture->Height();
  record.desc.format = static_cast<uint32_t>(FromGpuFormat(texture->Format()));
  record.desc.pool = FromGpuPool(texture->Pool());
  record.desc.mip_levels = texture->Levels();
  record.desc.SetName(name);
  record.texture = std::move(texture);
  textures_.push_back(std::move(record));
  return static_cast<int32_t>(textures_.size() - 1);
}

void JRenderServer::SetTexture(int32_t texture, int32_t stage) {
  // Out-of-range stages are ignored.
  if (!device_ || stage < 0 || static_cast<uint32_t>(stage) >= platform::kMaxTextureStages) return;
  const TextureRecord* record = FindTexture(texture);
  // An unknown or released handle, -1 among them, leaves the stage without a texture.
  device_->SetTexture(static_cast<uint32_t>(stage), record ? record->texture.get() : nullptr);
}

void JRenderServer::ReleaseTexture(int32_t texture) {
  TextureRecord* record = FindTexture(texture);
  if (!device_ || !record) return;
  record->texture.reset();  // the device draws to the back buffer when its target goes
  record->surface.reset();
  // The entry and its name stay, so its handle can be filled again by CreateTexture or
  // CreateRenderTarget under that name.
  record->desc.width = 0;
  record->desc.height = 0;
  // Releasing the bound colour target also drops the depth target, as SetRenderTarget with no
  // target would.
  if (texture == render_target_) render_target_ = depth_target_ = -1;
  if (texture == depth_target_) depth_target_ = -1;
}

int32_t JRenderServer::CreateTexture(const TextureDesc& desc) {
  if (!device_) return -1;
  // strnlen stops at kNameSize, so a name without a terminator is never read past the array.
  if (strnlen(desc.name, TextureDesc::kNameSize) >= TextureDesc::kNameSize) {
    LogError("Could not create texture: its name is not terminated.");
    return -1;
  }
  // Returns an existing entry of this name, or one loaded silently from a file of this name,
  // before anything is created.
  int32_t handle = LoadTextureFile(desc.name, false);
  // An entry with a texture is returned as it is; the requested size and format are not checked
  // against it.
  if (handle >= 0 && textures_[static_cast<size_t>(handle)].texture) return handle;
  if (handle < 0) {
    // The name is bound to the new entry at once, so a failed creation tried again by that
    // name fills this entry instead of adding another.
    textures_.emplace_back().desc.SetName(desc.name);
    handle = static_cast<int32_t>(textures_.size() - 1);
  }
  // On failure the new named entry stays empty, and the caller gets -1.
  return FillTexture(static_cast<size_t>(handle), desc) ? handle : -1;
}

bool JRenderServer::FillTexture(size_t index, const TextureDesc& desc) {
  const platform::GpuPool pool = ToGpuPool(desc.pool);
  GpuResult result = GpuResult::Fail;
  auto texture =
      device_->CreateTexture(desc.width, desc.height, desc.mip_levels, ToGpuFormat(static_cast<int32_t>(desc.format)),
                             pool, desc.render_target != 0, &result);
  if (!texture) {
    LogError("Could not reate texture %s (width=%d, height=%d).", desc.name, static_cast<int32_t>(desc.width),
             static_cast<int32_t>(desc.height));
    return false;
  }
  TextureRecord& record = textures_[index];
  record.texture = std::move(texture);
  // The whole requested description is kept, including the name and pool.
  record.desc = desc;
  // Formats the device lacks are made in another; the description says what the texture
  // holds, so callers sizing their writes from it stay inside the locked rows.
  record.desc.format = static_cast<uint32_t>(FromGpuFormat(record.texture->Format()));
  return true;
}

bool JRenderServer::GetTextureDesc(int32_t texture, TextureDesc* desc) {
  const TextureRecord* record = FindTexture(texture);
  if (!device_ || !record || !desc) return false;
  *desc = record->desc;
  return true;
}

void* JRenderServer::LockTexture(int32_t texture, const Rect& rect, int32_t level, int32_t* pitch) {
  TextureRecord* record = FindTexture(texture);
  platform::GpuRect r;
  // Refuses released entries, negative levels and rectangles the conversion cannot hold.
  if (!device_ || !record || !record->texture || level < 0 || !ToGpuRect(rect, &r)) return nullptr;
  platform::LockedRect locked;
  if (record->texture->Lock(static_cast<uint32_t>(level), &r, &locked) != GpuResult::Ok) return nullptr;
  // pitch is optional. The pointer stays usable until UnlockTexture for the same level.
  if (pitch) *pitch = static_cast<int32_t>(locked.pitch);
  return locked.bits;
}

bool JRenderServer::UnlockTexture(int32_t texture, int32_t level) {
  TextureRecord* record = FindTexture(texture);
  if (!device_ || !record || !record->texture || level < 0) return false;
  return record->texture->Unlock(static_cast<uint32_t>(level)) == GpuResult::Ok;
}

bool JRenderServer::CopyTextureRects(int32_t dest, int32_t source, const Rect* rects, int32_t count) {
  TextureRecord* to = FindTexture(dest);
  TextureRecord* from = FindTexture(source);
  if (!device_ || !to || !from || !to->texture || !from->texture || count < 0 || (count > 0 && !rects)) return false;
  // More rectangles than kMaxCopyRects are cut to the first kMaxCopyRects without an error.
  count = std::min(count, kMaxCopyRects);
  platform::GpuRect copies[kMaxCopyRects];
  for (int32_t i = 0; i < count; ++i) {
    if (!ToGpuRect(rects[i], &copies[i])) return false;
  }
  return device_->CopyTextureRects(to->texture.get(), from->texture.get(), copies, static_cast<uint32_t>(count)) ==
         GpuResult::Ok;
}

int32_t JRenderServer::CreateRenderTarget(const char* name, int32_t width, int32_t height, int32_t format) {
  if (!device_ || (name && name[0] && !FitsTextureName(name))) return -1;  // unnamed ones are allowed
  // For a null or empty name this gives -1, so unnamed targets always get a new entry. A named one
  // may be found or loaded from a file.
  const int32_t found = LoadTextureFile(name, false);
  // A released entry of that name is filled again in its own place.
  if (found >= 0 && (textures_[static_cast<size_t>(found)].texture || textures_[static_cast<size_t>(found)].surface)) {
    return found;
  }
  GpuResult result = GpuResult::InvalidArg;
  std::unique_ptr<platform::GpuTexture> texture;
  // A size of zero or less never reaches the device and is logged with the InvalidArg text.
  if (width > 0 && height > 0) {
    texture = device_->CreateTexture(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1,
                                     ToGpuFormat(format), platform::GpuPool::Default, true, &result);
  }
  if (!texture) {
    LogError("Could not create render target texture %dx%d. %s", width, height, DescribeGpuError(result));
    return -1;
  }
  TextureRecord record;
  record.desc.width = texture->Width();
  record.desc.height = texture->Height();
  record.desc.mip_levels = 1;
  record.desc.render_target = 1;
  record.desc.pool = FromGpuPool(texture->Pool());
  record.desc.format = static_cast<uint32_t>(FromGpuFormat(texture->Format()));  // what it really holds
  record.desc.SetName(name);
  record.texture = std::move(texture);
  // A released entry of this name is refilled in its own place, so handles held to it stay valid.
  if (found >= 0) {
    textures_[static_cast<size_t>(found)] = std::move(record);
    return found;
  }
  textures_.push_back(std::move(record));
  return static_cast<int32_t>(textures_.size() - 1);
}

int32_t JRenderServer::CreateDepthStencilSurface(const char* name, int32_t width, int32_t height,
                                                 int32_t depth_format) {
  // Depth surfaces are never looked up by name; each call adds a new entry.
  if (!device_ || (name && name[0] && !FitsTextureName(name))) return -1;  // unnamed ones are allowed
  GpuResult result = GpuResult::InvalidArg;
  std::unique_ptr<platform::GpuDepthSurface> surface;
  if (width > 0 && height > 0) {
    surface = device_->CreateDepthSurface(static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                                          ToGpuDepth(static_cast<uint32_t>(depth_format)), &result);
  }
  if (!surface) {
    LogError("Could not create depth stencil surface %dx%d. %s", width, height, DescribeGpuError(result));
    return -1;
  }
  TextureRecord record;
  record.desc.width = surface->Width();
  record.desc.height = surface->Height();
  record.desc.pool = FromGpuPool(surface->Pool());
  // The entry holds no pixels. depth_format and depth_entry let RecreateDeviceResources make the
  // surface again.
  record.desc.format = kPixelNone;
  record.desc.depth_format = static_cast<uint32_t>(depth_format);
  record.desc.SetName(name);
  record.depth_entry = true;
  record.surface = std::move(surface);
  textures_.push_back(std::move(record));
  return static_cast<int32_t>(textures_.size() - 1);
}

bool JRenderServer::SetRenderTarget(int32_t texture, int32_t depth) {
  if (!device_) return false;
  TextureRecord* target = FindTexture(texture);
  // A released entry cannot be a target.
  if (target && !target->texture) return false;
  GpuResult result;
  if (target) {
    TextureRecord* depth_record = FindTexture(depth);
    // A depth handle that is unknown, or that holds no surface, binds no depth surface.
    platform::GpuDepthSurface* surface = depth_record ? depth_record->surface.get() : nullptr;
    result = device_->SetRenderTarget(target->texture.get(), surface);
    if (result == GpuResult::Ok) {
      render_target_ = texture;
      // The cached handles change only when the device accepted the target.
      depth_target_ = surface ? depth : -1;
    }
  } else {
    // An unknown handle, -1 included, goes back to the back buffer.
    result = device_->SetRenderTarget(nullptr, nullptr);
    render_target_ = depth_target_ = -1;
  }
  return result == GpuResult::Ok;
}

int32_t JRenderServer::GetRenderTarget(int32_t* depth) {
  if (depth) *depth = depth_target_;
  return render_target_;
}

bool JRenderServer::SaveTexture(int32_t texture, const char* file_name) {
  TextureRecord* record = FindTexture(texture);
  if (!device_ || !record || !record->texture || !file_name) return false;
  const size_t length = std::strlen(file_name);
  // Only the last four characters are compared, case-sensitively: "shot.tga" is saved as TGA,
  // while "shot.TGA" or "shot.png" is saved as DDS.
  const char* extension = length >= 4 ? file_name + length - 4 : "";
  platform::ImageFileFormat format = platform::ImageFileFormat::Dds;
  if (std::strcmp(extension, ".bmp") == 0) format = platform::ImageFileFormat::Bmp;
  if (std::strcmp(extension, ".tga") == 0) format = platform::ImageFileFormat::Tga;
  return platform::SaveTextureToFile(*record->texture, file_name, format);
}

// ---- buffers --------------------------------------------------------------------------------

JRenderServer::VertexBufferRecord* JRenderServer::FindVertex(int32_t buffer) {
  return InTable(vertex_buffers_, buffer) ? &vertex_buffers_[static_cast<size_t>(buffer)] : nullptr;
}

JRenderServer::IndexBufferRecord* JRenderServer::FindIndex(int32_t buffer) {
  return InTable(index_buffers_, buffer) ? &index_buffers_[static_cast<size_t>(buffer)] : nullptr;
}

template <class Record>
int32_t JRenderServer::CreateBuffer(std::vector<Record>& table, const char* name, int32_t bytes, bool is_static) {
  // Lookup is by name, case-insensitive. An entry that still has its buffer is returned unchanged,
  // even if the size or pool differ from this request.
  if (!device_ || !name || bytes <= 0) return -1;
  int32_t handle = -1;
  for (size_t i = 0; i < table.size() && handle < 0; ++i) {
    if (TextEqualsNoCase(table[i].name.c_str(), name)) handle = static_cast<int32_t>(i);
  }
  if (handle >= 0 && table[static_cast<size_t>(handle)].buffer) return handle;
  if (handle < 0) {
    table.emplace_back();
    table.back().name = name;
    handle = static_cast<int32_t>(table.size() - 1);
  }
  Record& record = table[static_cast<size_t>(handle)];
  if constexpr (std::is_same_v<Record, VertexBufferRecord>) {
    record.buffer = device_->CreateVertexBuffer(static_cast<uint32_t>(bytes), !is_static);
  } else {
    record.buffer = device_->CreateIndexBuffer(static_cast<uint32_t>(bytes), !is_static);
  }
  // The named entry stays without a buffer, and a later call by that name fills it.
  if (!record.buffer) return -1;
  // Every new buffer gets a new generation, so data cached in an earlier one is uploaded again.
  ++record.generation;
  record.write_offset = 0;
  record.dynamic = !is_static;
  record.size = static_cast<uint32_t>(bytes);
  return handle;
}

template <class Record>
void* JRenderServer::LockBuffer(Record* record, int32_t offset, int32_t bytes) {
  if (!device_ || !record || !record->buffer || offset < 0 || bytes < 0) return nullptr;
  void* bits = nullptr;
  // Dynamic buffers lock with NoOverwrite, so the device need not wait for draws that read other
  // ranges.
  const uint32_t flags = record->dynamic ? platform::GpuLock::NoOverwrite : platform::GpuLock::None;
  if (record->buffer->Lock(static_cast<uint32_t>(offset), static_cast<uint32_t>(bytes), flags, &bits) !=
      GpuResult::Ok) {
    return nullptr;
  }
  // The next CacheData appends after the locked range.
  record->write_offset = static_cast<uint32_t>(offset) + static_cast<uint32_t>(bytes);
  return bits;
}

template <class Record>
int32_t JRenderServer::DiscardBuffer(Record* record) {
  if (!device_ || !record || !record->buffer) return -1;
  void* bits = nullptr;
  // Locking the whole buffer (offset and size 0) with Discard gives the device a fresh buffer; the
  // lock is only for that and is released at once.
  if (record->buffer->Lock(0, 0, platform::GpuLock::Discard, &bits) != GpuResult::Ok) return -1;
  record->buffer->Unlock();
  record->write_offset = 0;
  // The generation rises, so every cached range handed out before is known to be gone.
  return static_cast<int32_t>(++record->generation);
}

int32_t JRenderServer::CreateVertexBuffer(const char* name, int32_t bytes, bool is_static) {
  return CreateBuffer(vertex_buffers_, name, bytes, is_static);
}

int32_t JRenderServer::FindVertexBuffer(const char* name) {
  // Gives -1 without a device or name.
  for (size_t i = 0; device_ && name && i < vertex_buffers_.size(); ++i) {
    if (TextEqualsNoCase(vertex_buffers_[i].name.c_str(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

void* JRenderServer::LockVertexBuffer(int32_t buffer, int32_t offset, int32_t bytes) {
  return LockBuffer(FindVertex(buffer), offset, bytes);
}

bool JRenderServer::UnlockVertexBuffer(int32_t buffer) {
  VertexBufferRecord* record = FindVertex(buffer);
  return device_ && record && record->buffer && record->buffer->Unlock() == GpuResult::Ok;
}

bool JRenderServer::SetStreamSource(int32_t buffer, int32_t declaration, int32_t stream) {
  VertexBufferRecord* record = FindVertex(buffer);
  if (!device_ || !record || !record->buffer || !InTable(declarations_, declaration) || stream < 0 ||
      stream >= static_cast<int32_t>(platform::kMaxStreams)) {
    return false;
  }
  const VertexDeclaration& decl = declarations_[static_cast<size_t>(declaration)];
  // A stride of zero is refused.
  if (decl.layout.stride == 0) return false;
  // The vertex format is sent only when the declaration changes. ReleaseDeviceResources resets it
  // to -1, so it is sent again after a reset.
  if (declaration != current_declaration_) {
    if (device_->SetVertexFormat(decl.format) != GpuResult::Ok) return false;
    current_declaration_ = declaration;
  }
  return device_->SetStreamSource(static_cast<uint32_t>(stream), record->buffer.get(), decl.layout.stride) == GpuResult::Ok;
}

int32_t JRenderServer::DiscardVertexBuffer(int32_t buffer) { return DiscardBuffer(FindVertex(buffer)); }

int32_t JRenderServer::GetVertexBufferGeneration(int32_t buffer) {
  const VertexBufferRecord* record = FindVertex(buffer);
  return device_ && record ? static_cast<int32_t>(record->generation) : -1;
}

bool JRenderServer::ReleaseVertexBuffer(int32_t buffer) {
  VertexBufferRecord* record = FindVertex(buffer);
  if (!device_ || !record) return false;
  // The entry, its name and its size stay, for re-creation by name.
  record->buffer.reset();
  return true;
}

int32_t JRenderServer::RegisterVertexDeclaration(const VertexLayout& layout) {
  // Equal layouts share one index, so the same layout registered twice gives the same handle.
  for (size_t i = 0; i < declarations_.size(); ++i) {
    if (declarations_[i].layout.SameDeclaration(layout)) return static_cast<int32_t>(i);
  }
  VertexDeclaration decl;
  decl.layout = layout;
  decl.fvf = DeclarationToFVF(layout);
  decl.format = FormatOf(layout);
  declarations_.push_back(decl);
  return static_cast<int32_t>(declarations_.size() - 1);
}

int32_t JRenderServer::CreateIndexBuffer(const char* name, int32_t bytes, bool is_static) {
  return CreateBuffer(index_buffers_, name, bytes, is_static);
}

int32_t JRenderServer::FindIndexBuffer(const char* name) {
  for (size_t i = 0; device_ && name && i < index_buffers_.size(); ++i) {
    if (TextEqualsNoCase(index_buffers_[i].name.c_str(), name)) return static_cast<int32_t>(i);
  }
  return -1;
}

void* JRenderServer::LockIndexBuffer(int32_t buffer, int32_t offset, int32_t bytes) {
  return LockBuffer(FindIndex(buffer), offset, bytes);
}

bool JRenderServer::UnlockIndexBuffer(int32_t buffer) {
  IndexBufferRecord* record = FindIndex(buffer);
  return device_ && record && record->buffer && record->buffer->Unlock() == GpuResult::Ok;
}

bool JRenderServer::SetIndices(int32_t buffer, int32_t base_vertex) {
  IndexBufferRecord* record = FindIndex(buffer);
  if (!device_ || !record || !record->buffer || base_vertex < 0) return false;
  // The base vertex is added by the device to every index read.
  return device_->SetIndices(record->buffer.get(), static_cast<uint32_t>(base_vertex)) == GpuResult::Ok;
}

int32_t JRenderServer::DiscardIndexBuffer(int32_t buffer) { return DiscardBuffer(FindIndex(buffer)); }

int32_t JRenderServer::GetIndexBufferGeneration(int32_t buffer) {
  const IndexBufferRecord* record = FindIndex(buffer);
  return device_ && record ? static_cast<int32_t>(record->generation) : -1;
}

bool JRenderServer::ReleaseIndexBuffer(int32_t buffer) {
  IndexBufferRecord* record = FindIndex(buffer);
  if (!device_ || !record) return false;
  record->buffer.reset();
  return true;
}

template <class Record>
bool JRenderServer::CacheData(Record* record, int32_t handle, const void* data, int32_t bytes, int32_t stride,
                              int32_t* generation, int32_t* offset, const char* kind) {
  if (!device_ || !record || !record->buffer || !generation || !offset || bytes < 0 || (bytes > 0 && !data)) {
    return false;
  }
  // A matching generation means the data is still at *offset, and nothing is written.
  if (*generation == static_cast<int32_t>(record->generation)) return true;  // still where the caller put it
  const uint64_t slack = stride > 0 ? static_cast<uint64_t>(stride) : 0;
  // The stride slack covers the padding of rounding up. If bytes, slack and the used part do not
  // fit, the buffer is discarded and filling starts again at 0 under a generation no earlier
  // caller holds.
  if (record->size < static_cast<uint64_t>(bytes) + slack + record->write_offset) {
    DiscardBuffer(record);
    ++record->generation;
    record->write_offset = 0;
  }
  // Data larger than the whole buffer can never fit.
  if (record->size < static_cast<uint64_t>(bytes)) {
    LogError("Could not cache %d bytes in %s buffer %s", bytes, kind, record->name.c_str());
    return false;
  }
  uint32_t at = record->write_offset;
  // Rounds up to the stride. With write_offset 100, stride 24 and 48 bytes, at becomes 120, the
  // data fills 120..168, and write_offset becomes 168.
  if (stride > 0)
    at = (at + static_cast<uint32_t>(stride) - 1) / static_cast<uint32_t>(stride) * static_cast<uint32_t>(stride);
  *offset = static_cast<int32_t>(at);
  *generation = static_cast<int32_t>(record->generation);
  // An empty upload gets an offset and generation without a lock.
  if (bytes == 0) return true;
  void* bits = LockBuffer(record, static_cast<int32_t>(at), bytes);
  if (!bits) {
    if (stride > 0) LogError("Could not lock vertex buffer, id:%d", handle);
    return false;
  }
  std::memcpy(bits, data, static_cast<size_t>(bytes));
  record->buffer->Unlock();
  return true;
}

bool JRenderServer::CacheVertexData(int32_t buffer, const void* data, int32_t bytes, int32_t stride,
                                    int32_t* generation, int32_t* offset) {
  // Vertex data needs a positive stride for alignment. Index data passes 0 to CacheData and is not
  // aligned.
  if (stride <= 0) {
    LogError("Could not cache %d bytes in vertex buffer %d: the stride is %d.", bytes, buffer, stride);
    return false;
  }
  return CacheData(FindVertex(buffer), buffer, data, bytes, stride, generation, offset, "vertex");
}

bool JRenderServer::CacheIndexData(int32_t buffer, const void* data, int32_t bytes, int32_t* generation,
                                   int32_t* offset) {
  return CacheData(FindIndex(buffer), buffer, data, bytes, 0, generation, offset, "index");
}

// ---- drawing --------------------------------------------------------------------------------

bool JRenderServer::Draw(int32_t start_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count,
                         int32_t primitive_type) {
  if (!device_ || vertex_count <= 0 || start_index < 0 || index_count < 0 || first_vertex < 0) return false;
  // Counted from the indices for an indexed draw, or else from the vertices.
  int32_t primitives = PrimitiveCount(primitive_type, index_count != 0 ? index_count : vertex_count);
  const platform::GpuPrimitive type = ToGpuPrimitive(primitive_type);
  bool indexed = index_count != 0;
  // A quad list is drawn as indexed triangles through the shared quad buffer, with first_vertex as
  // its base vertex. 10 vertices become 8, which gives 4 triangles, two quads.
  if (primitive_type == kQuadList) {
    // Whole quads only: a trailing partial quad would index vertices the caller never gave.
    vertex_count -= vertex_count % 4;
    if (!SetIndices(quad_index_buffer_, first_vertex)) return false;
    indexed = true;
    start_index = 0;
    primitives = vertex_count / 2;
  }
  if (primitives <= 0) return false;
  // Each draw is its own scene: a failed BeginScene draws nothing, and EndScene runs even when the
  // draw failed.
  if (device_->BeginScene() != GpuResult::Ok) return false;
  const GpuResult drawn =
      indexed ? device_->DrawIndexedPrimitive(type, 0, static_cast<uint32_t>(vertex_count),
                                              static_cast<uint32_t>(start_index), static_cast<uint32_t>(primitives))
              : device_->DrawPrimitive(type, static_cast<uint32_t>(first_vertex), static_cast<uint32_t>(primitives));
  const GpuResult ended = device_->EndScene();
  return drawn == GpuResult::Ok && ended == GpuResult::Ok;
}

// ---- shaders -------------------------------------------------------------------------------

namespace {

bool IsShader(const JObject* object) { return IsOfClassNamed(object, "Shader"); }

}  // namespace

JObject* JRenderServer::ShaderAt(int32_t shader) const {
  // Null for a handle out of range.
  return shader >= 0 && shader < NumShaders() ? shaders_[static_cast<size_t>(shader)] : nullptr;
}

int32_t JRenderServer::GetShader(const char* name) {
  if (!name || !*name) return -1;
  for (size_t i = 0; i < shaders_.size(); ++i) {
    // A case-insensitive search for a shader already loaded.
    if (shaders_[i] && TextEqualsNoCase(shaders_[i]->GetName(), name)) return static_cast<int32_t>(i);
  }
  if (failed_shaders_.Contains(name)) return -1;  // reported when it failed
  JObject* loaded = g_persist_interface ? g_persist_interface->Load(name, nullptr) : nullptr;
  if (!loaded) {
    failed_shaders_.Add(name);  // the persist server said why
    return -1;
  }
  // The list owns one reference to each shader; the destructor or ReloadShaders gives it back.
  loaded->AddRef();
  if (!IsShader(loaded)) {
    LogError("Could not load shader <%s>: its file holds a <%s>", name, loaded->GetClassName());
    loaded->Release();  // nobody else holds what was built for this request
    failed_shaders_.Add(name);
    return -1;
  }
  loaded->SetName(name);
  // Listed before it is initialised: shaders that name each other (as fallbacks) find each
  // other instead of loading each other without end.
  shaders_.push_back(loaded);
  const int32_t handle = NumShaders() - 1;
  loaded->InitTree();
  return handle;
}

// Each shader is read again from the file of its name into itself. A read that fails, or that
// gives something other than a Shader, keeps the shader as it was, so a file saved half-edited
// does not take the shader away from everything drawing with it.
void JRenderServer::ReloadShaders() {
  if (!g_persist_interface) return;
  // By index, and the entry read again after each load: a shader's setters or Init may ask for
  // shaders not loaded yet, which grows the list.
  for (size_t i = 0; i < shaders_.size(); ++i) {
    JObject* shader = shaders_[i];
    if (!shader) continue;
    const InlineString name = shader->Name();
    // The persist server reads the file into the existing shader, or returns a different object.
    JObject* loaded = g_persist_interface->Load(name.c_str(), shader);
    if (!loaded) continue;
    if (loaded != shader) {
      loaded->AddRef();
      if (!IsShader(loaded)) {
        loaded->Release();
        continue;
      }
      // The old shader's reference is given back only once its replacement is known to be a
      // Shader.
      shader->Release();
      shader = shaders_[i] = loaded;
    }
    shader->SetName(name.c_str());  // the file's own name for its root would lose the file
    shader->InitTree();
  }
}

void JRenderServer::ApplyShader(int32_t shader) {
  JObject* object = ShaderAt(shader);
  if (!object) return;
  // The wire frame fill is set after PreRender, so it is the last fill mode set before drawing.
  object->PreRender();
  if (wire_frame_ && device_) {
    device_->SetRenderState(platform::RenderState::FillMode, platform::FillMode::Wireframe);
  }
}
