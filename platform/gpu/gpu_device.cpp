/*
 * Runs a fixed-function OpenGL device of version 2.1 or later on an SDL window behind calls that
 * return result codes. Create makes the context, probes extensions and framebuffer entry points,
 * and calls Reset, which sizes the back buffer and loads default states. A device moves between
 * Operational, Lost and NotReset. While it is not Operational, draws and clears that pass
 * validation return Ok without touching GL, Present reports loss, and Reset is refused while Lost
 * or while any Default-pool resource lives. Render states reach GL as they are set, while texture
 * stages and matrices are marked stale and applied by Draw just before the next GL draw call.
 */
#include "platform/gpu/gpu_device.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "platform/gpu/gpu_device_impl.h"
#include "platform/gpu/gpu_pixels.h"

namespace platform {
namespace {

// True only for a whole-word match in the space-separated list. For "GL_EXT_foo" in "GL_EXT_foobar
// GL_EXT_foo", the hit at offset 0 fails the end test because 'b' follows it, so the search moves
// past it and matches at offset 14. A null list matches nothing.
bool HasExtension(const char* list, const char* name) {
  if (!list) return false;
  const size_t length = std::strlen(name);
  for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += length) {
    const bool starts = p == list || p[-1] == ' ';
    const bool ends = p[length] == ' ' || p[length] == '\0';
    if (starts && ends) return true;
  }
  return false;
}

// Stores the value through the optional out-pointer and hands it back, so a caller can report and
// test in one expression, as MakeTexture does.
GpuResult Report(GpuResult* out, GpuResult value) {
  if (out) *out = value;
  return value;
}

// Gives the vertex or index count for a number of primitives: 4 triangles take 12 as a list and 6
// as a strip or fan, and 3 lines take 6 as a list and 4 as a strip.
uint32_t VerticesOf(GpuPrimitive type, uint32_t primitives) {
  switch (type) {
    case GpuPrimitive::PointList: return primitives;
    case GpuPrimitive::LineList: return primitives * 2;
    case GpuPrimitive::LineStrip: return primitives + 1;
    case GpuPrimitive::TriangleList: return primitives * 3;
    case GpuPrimitive::TriangleStrip:
    case GpuPrimitive::TriangleFan: return primitives + 2;
  }
  return 0;
}

GLenum GlMode(GpuPrimitive type) {
  switch (type) {
    case GpuPrimitive::PointList: return GL_POINTS;
    case GpuPrimitive::LineList: return GL_LINES;
    case GpuPrimitive::LineStrip: return GL_LINE_STRIP;
    case GpuPrimitive::TriangleList: return GL_TRIANGLES;
    case GpuPrimitive::TriangleStrip: return GL_TRIANGLE_STRIP;
    case GpuPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
  }
  // Reached only by values outside the enum, which IsPrimitive keeps away from the draw calls.
  return GL_TRIANGLES;
}

// A software GL (Mesa's llvmpipe here) allocates the blocks it bins a frame's triangles into,
// and its vertex buffers, as it draws, and frees them when the frame is done. glibc hands the
// top of the heap back to the kernel at such a free and the next frame faults every page of it
// in again (with a TLB shoot-down across the rasteriser's threads each time the heap shrinks):
// that cost more than the drawing itself. The process keeps what a frame used instead: the
// heap is trimmed only when more than 64 MiB at its top lie free, and blocks up to 32 MiB come
// from the heap rather than from mappings of their own. Set once, before the first context.
void KeepFrameMemory() {
#if defined(__GLIBC__)
  // A function-local static set by a lambda, so the two mallopt calls run on the first call only,
  // however many devices are created.
  static const bool kept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
    return true;
  }();
  (void)kept;
#endif
}

// Accepts only the span from PointList to TriangleFan, so an integer cast to GpuPrimitive outside
// it is turned away before VerticesOf or GlMode sees it.
bool IsPrimitive(GpuPrimitive type) {
  return type >= GpuPrimitive::PointList && type <= GpuPrimitive::TriangleFan;
}

}  // namespace

// SDL reads these attributes when a context is created, so Create sets them before
// SDL_GL_CreateContext.
void PrepareGpuWindowAttributes() {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 2);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

// Each entry point is looked up under its core name when core is set. If that fails and ext is
// set, it is looked up under the same name with EXT appended, e.g. glBindFramebuffer and then
// glBindFramebufferEXT.
bool FramebufferApi::Load(bool core, bool ext) {
  auto load = [core, ext](auto& slot, const char* name) {
    char ext_name[64];
    std::snprintf(ext_name, sizeof(ext_name), "%sEXT", name);
    void* p = core ? SDL_GL_GetProcAddress(name) : nullptr;
    if (!p && ext) p = SDL_GL_GetProcAddress(ext_name);
    // Casts the address to the slot's own function-pointer type, whatever that member is declared
    // as.
    slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(p);
    return p != nullptr;
  };
  bool ok = load(GenFramebuffers, "glGenFramebuffers");
  // Each load sits to the left of && ok, so every entry point is still looked up after one has
  // failed; the other order would stop at the first failure.
  ok = load(DeleteFramebuffers, "glDeleteFramebuffers") && ok;
  ok = load(BindFramebuffer, "glBindFramebuffer") && ok;
  ok = load(FramebufferTexture2D, "glFramebufferTexture2D") && ok;
  ok = load(FramebufferRenderbuffer, "glFramebufferRenderbuffer") && ok;
  ok = load(CheckFramebufferStatus, "glCheckFramebufferStatus") && ok;
  ok = load(GenRenderbuffers, "glGenRenderbuffers") && ok;
  ok = load(DeleteRenderbuffers, "glDeleteRenderbuffers") && ok;
  ok = load(BindRenderbuffer, "glBindRenderbuffer") && ok;
  ok = load(RenderbufferStorage, "glRenderbufferStorage") && ok;
  // If any of the ten required entry points is missing, every slot is reset, so no partly loaded
  // table remains.
  if (!ok) {
    *this = FramebufferApi{};
    return false;
  }
  // The blit is optional: its absence does not fail the load, and MakeOwnBackBuffer checks for it
  // separately.
  load(BlitFramebuffer, "glBlitFramebuffer");
  return true;
}

// ---- the device's own back buffer ---------------------------------------------------------

void GpuDevice::Impl::BindBackBuffer() const {
  // back_framebuffer is 0, the window's framebuffer, unless Present has made one of the device's
  // own.
  if (fbo.Loaded()) fbo.BindFramebuffer(GL_FRAMEBUFFER, back_framebuffer);
}

// Builds a framebuffer at back_width by back_height, the size Reset took, with an RGBA8 colour
// renderbuffer and one packed depth-stencil renderbuffer attached as both depth and stencil. It
// needs the blit because the frame reaches the window only through a blit. The framebuffer is left
// bound on success.
bool GpuDevice::Impl::MakeOwnBackBuffer() {
  if (!fbo.Loaded() || !fbo.BlitFramebuffer) return false;
  const auto w = static_cast<GLsizei>(back_width), h = static_cast<GLsizei>(back_height);
  // Clears errors left by earlier calls, so the glGetError below reports only the calls made here.
  ClearGlErrors();
  fbo.GenFramebuffers(1, &back_framebuffer);
  fbo.GenRenderbuffers(1, &back_colour);
  fbo.GenRenderbuffers(1, &back_depth);
  fbo.BindRenderbuffer(GL_RENDERBUFFER, back_colour);
  fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
  fbo.BindRenderbuffer(GL_RENDERBUFFER, back_depth);
  fbo.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
  fbo.BindRenderbuffer(GL_RENDERBUFFER, 0);
  fbo.BindFramebuffer(GL_FRAMEBUFFER, back_framebuffer);
  fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, back_colour);
  fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, back_depth);
  fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, back_depth);
  const bool complete = fbo.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  if (!complete || glGetError() != GL_NO_ERROR) {
    DropOwnBackBuffer();
    return false;
  }
  return true;
}

// Binds the window's framebuffer before deleting, so no deleted name stays bound, and zeroes the
// names so BindBackBuffer and Present see no own back buffer.
void GpuDevice::Impl::DropOwnBackBuffer() {
  if (!back_framebuffer) return;
  fbo.BindFramebuffer(GL_FRAMEBUFFER, 0);
  fbo.DeleteFramebuffers(1, &back_framebuffer);
  fbo.DeleteRenderbuffers(1, &back_colour);
  fbo.DeleteRenderbuffers(1, &back_depth);
  back_framebuffer = back_colour = back_depth = 0;
}

// Reads from 0,0 to back_width,back_height and writes from 0,0 to width,height, so a destination
// of another size is scaled: 800×600 into 1024×768 stretches by 1.28 each way.
void GpuDevice::Impl::Blit(GLuint from, GLuint to, int width, int height, GLenum filter) {
  fbo.BindFramebuffer(GL_READ_FRAMEBUFFER, from);
  fbo.BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);  // a blit writes only what the mask lets through
  fbo.BlitFramebuffer(0, 0, back_width, back_height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, filter);
  ApplyRenderState(RenderState::ColorWriteEnable);
}

// Colour, depth and stencil: the frame goes on as it stood in the window's framebuffer.
void GpuDevice::Impl::CopyWindowFrame() {
  Blit(0, back_framebuffer, back_width, back_height, GL_NEAREST);
  glDepthMask(GL_TRUE);  // write masks hold for blits too
  glStencilMask(0xffffffffu);
  // GL accepts only GL_NEAREST when depth or stencil bits are blitted.
  fbo.BlitFramebuffer(0, 0, back_width, back_height, 0, 0, back_width, back_height,
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
  ClearGlErrors();  // a driver that cannot copy them leaves them as a new buffer has them
  // Restores the depth and stencil write masks the render states ask for, after they were forced
  // open above.
  ApplyRenderState(RenderState::ZWriteEnable);
  ApplyRenderState(RenderState::StencilWriteMask);
}

void GpuDevice::Impl::StretchToWindow(int width, int height) { Blit(back_framebuffer, 0, width, height, GL_LINEAR); }

// ---- creation and the device state machine -------------------------------------------

GpuDevice::GpuDevice(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Checks the window first, then sets the attributes and the memory tuning, then makes the context,
// which SDL makes current, so the GL queries below can run. A window without SDL_WINDOW_OPENGL
// gives InvalidArg; no context, or GL below 2.1, gives NotAvailable.
std::unique_ptr<GpuDevice> GpuDevice::Create(const GpuPresentParams& params, GpuResult* result) {
  if (!params.window || (SDL_GetWindowFlags(params.window) & SDL_WINDOW_OPENGL) == 0) {
    Report(result, GpuResult::InvalidArg);
    return nullptr;
  }
  PrepareGpuWindowAttributes();
  KeepFrameMemory();
  SDL_GLContext context = SDL_GL_CreateContext(params.window);
  if (!context) {
    Report(result, GpuResult::NotAvailable);
    return nullptr;
  }
  int major = 0, minor = 0;
  const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  // GL_VERSION starts with major.minor, so 2.1 gives 21 and 3.0 gives 30. A version that does not
  // parse, or falls below 21, has its context deleted before the call fails.
  if (!version || std::sscanf(version, "%d.%d", &major, &minor) != 2 || major * 10 + minor < 21) {
    SDL_GL_DeleteContext(context);
    Report(result, GpuResult::NotAvailable);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  Impl& d = *impl;
  d.context = context;
  d.params = params;
  const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const int level = major * 10 + minor;
  d.has_s3tc = HasExtension(extensions, "GL_EXT_texture_compression_s3tc");
  // BGRA vertex colour arrays are core from GL 3.2 and otherwise need one of two extensions;
  // without them Draw converts colours to RGBA.
  d.has_bgra_arrays = level >= 32 || HasExtension(extensions, "GL_ARB_vertex_array_bgra") ||
                      HasExtension(extensions, "GL_EXT_vertex_array_bgra");
  d.has_mirror_once = HasExtension(extensions, "GL_EXT_texture_mirror_clamp") ||
                      HasExtension(extensions, "GL_ATI_texture_mirror_once") ||
                      HasExtension(extensions, "GL_ARB_texture_mirror_clamp_to_edge");
  // Starts at 1 so a failed query still gives one stage; the count is then clamped to
  // 1..kMaxTextureStages.
  GLint units = 1;
  glGetIntegerv(GL_MAX_TEXTURE_UNITS, &units);
  d.stage_count = static_cast<uint32_t>(std::clamp<GLint>(units, 1, kMaxTextureStages));
  // Uses core framebuffer objects from GL 3.0 or the ARB extension, else the EXT entry points.
  // Without either, the device has no render targets and framebuffer stays 0.
  if (d.fbo.Load(level >= 30 || HasExtension(extensions, "GL_ARB_framebuffer_object"),
                 HasExtension(extensions, "GL_EXT_framebuffer_object"))) {
    // The single framebuffer that SetRenderTarget attaches texture targets to.
    d.fbo.GenFramebuffers(1, &d.framebuffer);
  }
  glGenTextures(1, &d.white_texture);
  glBindTexture(GL_TEXTURE_2D, d.white_texture);
  const uint8_t white[4] = {255, 255, 255, 255};
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glBindTexture(GL_TEXTURE_2D, 0);
  // Alignment 1 lets rows of any byte length go up and come back unpadded. A row 5 texels wide at
  // 3 bytes a texel is 15 bytes, which the default alignment of 4 would pad to 16.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  std::unique_ptr<GpuDevice> device(new GpuDevice(std::move(impl)));
  device->Reset(params);  // sizes, swap interval and default states; nothing can block it yet
  Report(result, GpuResult::Ok);
  return device;
}

// Each still-live resource is orphaned before the device's own GL objects go. The context is
// deleted last, after the GL deletions that need it.
GpuDevice::~GpuDevice() {
  for (GpuResource* resource : live_) resource->Orphan();
  Impl& d = *impl_;
  d.DropOwnBackBuffer();
  if (d.framebuffer) d.fbo.DeleteFramebuffers(1, &d.framebuffer);
  glDeleteTextures(1, &d.white_texture);
  SDL_GL_DeleteContext(d.context);
}

DeviceState GpuDevice::State() const { return impl_->state; }

GpuResult GpuDevice::TestCooperativeLevel() const {
  switch (impl_->state) {
    case DeviceState::Lost: return GpuResult::DeviceLost;
    case DeviceState::NotReset: return GpuResult::DeviceNotReset;
    default: return GpuResult::Ok;
  }
}

// InjectLoss and InjectRecovery drive the state machine by hand: Lost, then NotReset once
// recovered, then Operational after a successful Reset.
void GpuDevice::InjectLoss() { impl_->state = DeviceState::Lost; }

void GpuDevice::InjectRecovery() {
  // Only a lost device recovers; from any other state nothing changes.
  if (impl_->state == DeviceState::Lost) impl_->state = DeviceState::NotReset;
}

// Refused while Lost, refused for a window without GL, and refused with InvalidCall while any
// Default-pool resource lives. On success the context is made current on the window and the back
// buffer takes the drawable's pixel size. The target, viewport, scene flag and render states
// return to their defaults.
GpuResult GpuDevice::Reset(const GpuPresentParams& params) {
  Impl& d = *impl_;
  if (d.state == DeviceState::Lost) return GpuResult::DeviceLost;
  if (!params.window || (SDL_GetWindowFlags(params.window) & SDL_WINDOW_OPENGL) == 0) return GpuResult::InvalidArg;
  if (LiveDefaultPoolCount() > 0) return GpuResult::InvalidCall;
  if (SDL_GL_MakeCurrent(params.window, d.context) != 0) return GpuResult::Fail;
  d.params = params;
  SDL_GL_SetSwapInterval(params.vsync ? 1 : 0);
  SDL_GL_GetDrawableSize(params.window, &d.back_width, &d.back_height);
  d.DropOwnBackBuffer();  // the back buffer takes the drawable's size again
  d.BindBackBuffer();
  d.target = nullptr;
  d.depth_target = nullptr;
  d.target_width = static_cast<uint32_t>(d.back_width);
  d.target_height = static_cast<uint32_t>(d.back_height);
  d.viewport = GpuViewport{0, 0, d.target_width, d.target_height, 0.0f, 1.0f};
  d.in_scene = false;
  d.ResetStates();
  d.ApplyAllStates();
  d.state = DeviceState::Operational;
  return GpuResult::Ok;
}

GpuResult GpuDevice::Present() {
  Impl& d = *impl_;
  // Any state but Operational gives DeviceLost, NotReset included.
  if (d.state != DeviceState::Operational) return GpuResult::DeviceLost;
  if (d.in_scene) return GpuResult::InvalidCall;
  // A window resized since the device took its size shows the frame stretched over its
  // drawable, until a reset takes the new size. From the first frame presented at another
  // size on, frames are drawn into a back buffer of the device's own at the old size.
  int width = 0, height = 0;
  SDL_GL_GetDrawableSize(d.params.window, &width, &height);
  // The own back buffer is made once, at the first present after the drawable's size changes. If
  // making it fails, frames are swapped unscaled as before.
  if (!d.back_framebuffer && (width != d.back_width || height != d.back_height) && d.MakeOwnBackBuffer()) {
    d.CopyWindowFrame();  // this frame was drawn into the window's own
  }
  // A drawable with a zero side gets no stretch.
  if (d.back_framebuffer && width > 0 && height > 0) d.StretchToWindow(width, height);
  SDL_GL_SwapWindow(d.params.window);
  // The blit left the window's framebuffer bound for drawing, so drawing returns to the texture
  // target's framebuffer or to the device's own back buffer.
  if (d.back_framebuffer) {
    if (d.TargetIsTexture()) {
      d.fbo.BindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    } else {
      d.BindBackBuffer();
    }
  }
  return GpuResult::Ok;
}

GpuResult GpuDevice::BeginScene() {
  // Scenes only set a flag: draws need one open, Present needs none open, and a second BeginScene
  // or EndScene in a row fails.
  if (impl_->in_scene) return GpuResult::InvalidCall;
  impl_->in_scene = true;
  return GpuResult::Ok;
}

GpuResult GpuDevice::EndScene() {
  if (!impl_->in_scene) return GpuResult::InvalidCall;
  impl_->in_scene = false;
  return GpuResult::Ok;
}

GpuResult GpuDevice::Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil) {
  Impl& d = *impl_;
  // Checks run in order: flags must be a non-zero mix of Target, Depth and Stencil, depth needs
  // the back buffer or a depth target, and stencil needs stencil bits. Only then does a device
  // that is not Operational return Ok without clearing.
  if (flags == 0 || (flags & ~(GpuClear::Target | GpuClear::Depth | GpuClear::Stencil)) != 0) return GpuResult::InvalidArg;
  const bool has_depth = !d.TargetIsTexture() || d.depth_target != nullptr;
  if ((flags & GpuClear::Depth) && !has_depth) return GpuResult::InvalidCall;
  if ((flags & GpuClear::Stencil) && !TargetHasStencil()) return GpuResult::InvalidCall;
  if (d.state != DeviceState::Operational) return GpuResult::Ok;
  GLbitfield mask = 0;
  if (flags & GpuClear::Target) {
    mask |= GL_COLOR_BUFFER_BIT;
    // Unpacks ARGB: 0x80FF0000 gives red 1, green 0, blue 0 and alpha 128/255, about 0.502.
    glClearColor(static_cast<float>((argb >> 16) & 255) / 255.0f, static_cast<float>((argb >> 8) & 255) / 255.0f,
                 static_cast<float>(argb & 255) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    // glClear obeys the write masks, so each cleared buffer's mask is opened here and set back
    // from the render states after the clear.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  }
  if (flags & GpuClear::Depth) {
    mask |= GL_DEPTH_BUFFER_BIT;
    glClearDepth(std::clamp(depth, 0.0f, 1.0f));
    glDepthMask(GL_TRUE);
  }
  if (flags & GpuClear::Stencil) {
    mask |= GL_STENCIL_BUFFER_BIT;
    glClearStencil(static_cast<GLint>(stencil));
    glStencilMask(0xffffffffu);
  }
  // A clear covers the viewport only, whatever the write masks say; a whole target clears
  // without the scissor, which drivers do fastest.
  const GpuViewport& v = d.viewport;
  const bool whole = v.x == 0 && v.y == 0 && v.width == d.target_width && v.height == d.target_height;
  if (!whole) {
    // Window rows count from the bottom and the engine's from the top. On a 600-row target, a
    // viewport at y 100 that is 200 rows high is scissored from row 300; texture targets keep y as
    // given.
    const GLint y = d.TargetIsTexture() ? static_cast<GLint>(v.y) : static_cast<GLint>(d.target_height - v.y - v.height);
    glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
    glEnable(GL_SCISSOR_TEST);
  }
  glClear(mask);
  glDisable(GL_SCISSOR_TEST);
  d.ApplyRenderState(RenderState::ColorWriteEnable);
  d.ApplyRenderState(RenderState::ZWriteEnable);
  d.ApplyRenderState(RenderState::StencilWriteMask);
  // Marks the target texture as drawn into by GL.
  if (d.target) d.target->rendered_ = true;
  return GpuResult::Ok;
}

uint32_t GpuDevice::BackBufferWidth() const { return static_cast<uint32_t>(impl_->back_width); }
uint32_t GpuDevice::BackBufferHeight() const { return static_cast<uint32_t>(impl_->back_height); }
const GpuPresentParams& GpuDevice::PresentParams() const { return impl_->params; }

bool GpuDevice::HasCompressedTextures() const { return impl_->has_s3tc; }
// Textures made after this call pass false for has_s3tc to CreateGlObject.
void GpuDevice::DisableCompressedTextures() { impl_->has_s3tc = false; }
bool GpuDevice::HasRenderTargets() const { return impl_->fbo.Loaded(); }
uint32_t GpuDevice::TextureStageCount() const { return impl_->stage_count; }

// ---- viewport, transforms, light and states -------------------------------------------

GpuResult GpuDevice::SetViewport(const GpuViewport& viewport) {
  Impl& d = *impl_;
  // Sums are taken in 64 bits so that x plus width cannot wrap: x 0xFFFFFFFF with width 2 is
  // 4294967297 rather than 1, and is rejected.
  const uint64_t right = static_cast<uint64_t>(viewport.x) + viewport.width;
  const uint64_t bottom = static_cast<uint64_t>(viewport.y) + viewport.height;
  // The depth test is written as a negated conjunction, so a NaN min_z or max_z fails it too.
  if (viewport.width == 0 || viewport.height == 0 || right > d.target_width || bottom > d.target_height ||
      !(viewport.min_z >= 0.0f && viewport.min_z <= viewport.max_z && viewport.max_z <= 1.0f)) {
    return GpuResult::InvalidArg;
  }
  d.viewport = viewport;
  d.ApplyViewport();
  d.matrices_current = false;
  return GpuResult::Ok;
}

const GpuViewport& GpuDevice::Viewport() const { return impl_->viewport; }

void GpuDevice::SetTransform(GpuTransform which, const float* m16) {
  Impl& d = *impl_;
  // World and View pick their own arrays; any other value selects the projection.
  float* slot = which == GpuTransform::World ? d.world : (which == GpuTransform::View ? d.view : d.projection);
  std::memcpy(slot, m16, 16 * sizeof(float));
  // An object moved needs only the modelview again; the other matrices feed the rest.
  if (which == GpuTransform::World) {
    d.world_current = false;
  } else {
    d.matrices_current = false;
  }
}

const float* GpuDevice::Transform(GpuTransform which) const {
  const Impl& d = *impl_;
  return which == GpuTransform::World ? d.world : (which == GpuTransform::View ? d.view : d.projection);
}

// Texture matrices are loaded with the 3-D matrices and by BeginScreenDraw alike, so both sets are
// marked stale.
GpuResult GpuDevice::SetTextureTransform(uint32_t stage, const float* m16) {
  if (stage >= impl_->stage_count) return GpuResult::InvalidArg;
  std::memcpy(impl_->texture_matrix[stage], m16, 16 * sizeof(float));
  impl_->matrices_current = false;
  impl_->screen_current = false;
  return GpuResult::Ok;
}

// The three colours reach GL at once. The whole light is kept, and the matrices are marked stale
// so the next 3-D draw loads them again.
void GpuDevice::SetLight(const DirectionalLight& light) {
  Impl& d = *impl_;
  d.light = light;
  glLightfv(GL_LIGHT0, GL_DIFFUSE, &light.diffuse.r);
  glLightfv(GL_LIGHT0, GL_SPECULAR, &light.specular.r);
  glLightfv(GL_LIGHT0, GL_AMBIENT, &light.ambient.r);
  d.matrices_current = false;
}

// Only the flag changes; ApplyLighting reads it at each draw.
void GpuDevice::EnableLight(bool on) { impl_->light_enabled = on; }

GpuResult GpuDevice::SetRenderState(RenderState state, uint32_t value) {
  if (!IsValidRenderStateValue(state, value)) return GpuResult::InvalidArg;
  uint32_t& slot = impl_->render_states[static_cast<size_t>(state)];
  if (slot == value) return GpuResult::Ok;  // GL already holds it
  slot = value;
  impl_->ApplyRenderState(state);
  return GpuResult::Ok;
}

uint32_t GpuDevice::GetRenderState(RenderState state) const {
  return state < RenderState::Count ? impl_->render_states[static_cast<size_t>(state)] : 0;
}

// Stage states wait for ApplyStages at the next draw. The coordinate index and transform flags
// also shape the texture matrices, so both matrix sets go stale.
GpuResult GpuDevice::SetStageState(uint32_t stage, StageState state, uint32_t value) {
  Impl& d = *impl_;
  if (stage >= d.stage_count || !IsValidStageStateValue(state, value)) return GpuResult::InvalidArg;
  uint32_t& slot = d.stage_states[stage][static_cast<size_t>(state)];
  if (slot == value) return GpuResult::Ok;  // the stages need not be set again
  slot = value;
  d.stages_current = false;
  if (state == StageState::TexCoordIndex || state == StageState::TransformFlags) {
    d.matrices_current = false;
    d.screen_current = false;
  }
  return GpuResult::Ok;
}

uint32_t GpuDevice::GetStageState(uint32_t stage, StageState state) const {
  // Bounded by kMaxTextureStages rather than stage_count, so stages beyond the hardware still read
  // their stored values.
  if (stage >= kMaxTextureStages || state >= StageState::Count) return 0;
  return impl_->stage_states[stage][static_cast<size_t>(state)];
}

GpuResult GpuDevice::SetTexture(uint32_t stage, GpuTexture* texture) {
  Impl& d = *impl_;
  if (stage >= d.stage_count) return GpuResult::InvalidArg;
  // A system-memory texture has no GL object, since MakeTexture creates none for that pool, so it
  // cannot be bound.
  if (texture && (texture->device_ != this || texture->Pool() == GpuPool::SystemMemory)) return GpuResult::InvalidCall;
  if (d.textures[stage] == texture) return GpuResult::Ok;  // the stages need not be set again
  d.textures[stage] = texture;
  d.stages_current = false;
  return GpuResult::Ok;
}

GpuTexture* GpuDevice::GetTexture(uint32_t stage) const {
  return stage < kMaxTextureStages ? impl_->textures[stage] : nullptr;
}

// ---- resources --------------------------------------------------------------------------

void GpuDevice::Register(GpuResource* resource) { live_.insert(resource); }

// Clears every stage, stream, index and target binding that points at the departing resource. A
// lost colour target sends drawing back to the back buffer; a lost depth target alone keeps the
// colour target without depth.
void GpuDevice::Forget(GpuResource* resource) {
  live_.erase(resource);
  Impl& d = *impl_;
  for (GpuTexture*& t : d.textures) {
    if (t == resource) t = nullptr, d.stages_current = false;
  }
  if (d.stream == resource) d.stream = nullptr;
  for (const GpuVertexBuffer*& other : d.other_streams) {
    if (other == resource) other = nullptr;
  }
  if (d.indices == resource) d.indices = nullptr;
  if (d.target == resource) {
    SetRenderTarget(nullptr, nullptr);
  } else if (d.depth_target == resource) {
    SetRenderTarget(d.target, nullptr);
  }
}

size_t GpuDevice::LiveResourceCount() const { return live_.size(); }

// Walks every live resource; Reset refuses while the count is above zero.
size_t GpuDevice::LiveDefaultPoolCount() const {
  size_t count = 0;
  for (const GpuResource* r : live_) count += r->Pool() == GpuPool::Default ? 1 : 0;
  return count;
}

// A levels value of 0 asks for the full mip chain. Sizes give InvalidArg, and an unknown format,
// or a compressed, R8G8B8 or V8U8 target, gives WrongFormat. A target outside the Default pool
// gives InvalidCall, and one without framebuffer support gives NotAvailable.
std::unique_ptr<GpuTexture> GpuDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels,
                                                     GpuFormat format, GpuPool pool, bool render_target,
                                                     GpuResult* result) {
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide ||
      levels > FullMipCount(width, height)) {
    Report(result, GpuResult::InvalidArg);
    return nullptr;
  }
  if (format == GpuFormat::Unknown ||
      (render_target && (IsCompressedFormat(format) || format == GpuFormat::R8G8B8 || format == GpuFormat::V8U8))) {
    Report(result, GpuResult::WrongFormat);
    return nullptr;
  }
  if (render_target && pool != GpuPool::Default) {
    Report(result, GpuResult::InvalidCall);
    return nullptr;
  }
  if (render_target && !HasRenderTargets()) {
    Report(result, GpuResult::NotAvailable);
    return nullptr;
  }
  return MakeTexture(GpuTextureKind::Texture2D, width, height, levels ? levels : FullMipCount(width, height), format,
                     pool, render_target, result);
}

std::unique_ptr<GpuTexture> GpuDevice::CreateCubeTexture(uint32_t side, uint32_t levels, GpuFormat format,
                                                         GpuPool pool, GpuResult* result) {
  if (side == 0 || side > kMaxTextureSide || levels > FullMipCount(side, side)) {
    Report(result, GpuResult::InvalidArg);
    return nullptr;
  }
  if (format == GpuFormat::Unknown) {
    Report(result, GpuResult::WrongFormat);
    return nullptr;
  }
  return MakeTexture(GpuTextureKind::Cube, side, side, levels ? levels : FullMipCount(side, side), format, pool, false,
                     result);
}

// A failed allocation during construction gives OutOfMemory. Textures outside the system-memory
// pool report CreateGlObject's result, and on failure the texture is destroyed with its
// unique_ptr.
std::unique_ptr<GpuTexture> GpuDevice::MakeTexture(GpuTextureKind kind, uint32_t width, uint32_t height,
                                                   uint32_t levels, GpuFormat format, GpuPool pool,
                                                   bool render_target, GpuResult* result) {
  std::unique_ptr<GpuTexture> texture;
  try {
    texture.reset(new GpuTexture(this, kind, width, height, levels, format, pool, render_target));
  } catch (const std::bad_alloc&) {
    Report(result, GpuResult::OutOfMemory);
    return nullptr;
  }
  const GpuResult made = pool == GpuPool::SystemMemory ? GpuResult::Ok : texture->CreateGlObject(impl_->has_s3tc);
  if (Report(result, made) != GpuResult::Ok) return nullptr;
  return texture;
}

// Storage is 16-bit depth, or 24/8 packed depth-stencil when the format has stencil; D32 is tested
// last and wins with 32-bit depth. Errors are cleared before and read after, so GL_OUT_OF_MEMORY
// maps to OutOfMemory and any other error to Fail.
std::unique_ptr<GpuDepthSurface> GpuDevice::CreateDepthSurface(uint32_t width, uint32_t height, GpuDepthFormat format,
                                                               GpuResult* result) {
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) {
    Report(result, GpuResult::InvalidArg);
    return nullptr;
  }
  if (!HasRenderTargets()) {
    Report(result, GpuResult::NotAvailable);
    return nullptr;
  }
  std::unique_ptr<GpuDepthSurface> surface(new GpuDepthSurface(this, width, height, format));
  const FramebufferApi& fbo = impl_->fbo;
  GLenum storage = GL_DEPTH_COMPONENT16;
  if (surface->HasStencil()) storage = GL_DEPTH24_STENCIL8;
  if (format == GpuDepthFormat::D32) storage = GL_DEPTH_COMPONENT32;
  ClearGlErrors();
  fbo.GenRenderbuffers(1, &surface->gl_renderbuffer_);
  fbo.BindRenderbuffer(GL_RENDERBUFFER, surface->gl_renderbuffer_);
  fbo.RenderbufferStorage(GL_RENDERBUFFER, storage, static_cast<GLsizei>(width), static_cast<GLsizei>(height));
  fbo.BindRenderbuffer(GL_RENDERBUFFER, 0);
  const GLenum error = glGetError();
  if (error != GL_NO_ERROR) {
    Report(result, error == GL_OUT_OF_MEMORY ? GpuResult::OutOfMemory : GpuResult::Fail);
    return nullptr;
  }
  Report(result, GpuResult::Ok);
  return surface;
}

// Zero bytes gives InvalidArg. No GL object is made: Draw passes the bytes to GL from process
// memory as client arrays.
template <class Buffer>
std::unique_ptr<Buffer> GpuDevice::MakeBuffer(uint32_t bytes, bool dynamic, GpuResult* result) {
  if (bytes == 0) {
    Report(result, GpuResult::InvalidArg);
    return nullptr;
  }
  try {
    std::unique_ptr<Buffer> buffer(new Buffer(this, bytes, dynamic));
    Report(result, GpuResult::Ok);
    return buffer;
  } catch (const std::bad_alloc&) {
    Report(result, GpuResult::OutOfMemory);
    return nullptr;
  }
}

std::unique_ptr<GpuVertexBuffer> GpuDevice::CreateVertexBuffer(uint32_t bytes, bool dynamic, GpuResult* result) {
  return MakeBuffer<GpuVertexBuffer>(bytes, dynamic, result);
}

std::unique_ptr<GpuIndexBuffer> GpuDevice::CreateIndexBuffer(uint32_t bytes, bool dynamic, GpuResult* result) {
  return MakeBuffer<GpuIndexBuffer>(bytes, dynamic, result);
}

// Copies level 0 between two distinct textures of this device that share a format, or decodes a
// compressed source into A8R8G8B8. A count of 0 copies the whole destination. Every rectangle is
// checked before any copy, including the 4×4 block grid for compressed sources, so a bad rectangle
// leaves both textures untouched.
GpuResult GpuDevice::CopyTextureRects(GpuTexture* dest, GpuTexture* source, const GpuRect* rects, uint32_t count) {
  if (!dest || !source || dest == source || dest->device_ != this || source->device_ != this) {
    return GpuResult::InvalidCall;
  }
  const bool decode = IsCompressedFormat(source->Format()) && dest->Format() == GpuFormat::A8R8G8B8;
  if (source->Format() != dest->Format() && !decode) return GpuResult::WrongFormat;
  GpuTexture::Level& from = source->levels_data_[0];
  GpuTexture::Level& to = dest->levels_data_[0];
  if (from.locked || to.locked) return GpuResult::InvalidCall;
  const GpuRect whole{0, 0, static_cast<int32_t>(to.width), static_cast<int32_t>(to.height)};
  if (count == 0) {
    rects = &whole;
    count = 1;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const GpuRect& r = rects[i];
    if (!RectInside(r, from.width, from.height) || !RectInside(r, to.width, to.height)) return GpuResult::InvalidArg;
    if (IsCompressedFormat(source->Format()) && !OnBlockGrid(r, from.width, from.height)) return GpuResult::InvalidArg;
  }
  source->FetchRendered();
  dest->FetchRendered();
  std::vector<uint32_t> texels;
  for (uint32_t i = 0; i < count; ++i) {
    const GpuRect& r = rects[i];
    const GpuFormat format = source->Format();
    if (decode) {
      const uint32_t w = static_cast<uint32_t>(r.Width()), h = static_cast<uint32_t>(r.Height());
      texels.resize(static_cast<size_t>(w) * h);
      // Compressed data is addressed in blocks. With 8-byte blocks, a rectangle at left 8, top 4
      // starts one block row down, which is pitch bytes, plus 16 bytes along.
      const uint8_t* src = from.texels.data() + (r.top / 4) * from.pitch + (r.left / 4) * FormatBlockBytes(format);
      DecodeToArgb(format, src, from.pitch, w, h, texels.data());
      for (uint32_t y = 0; y < h; ++y) {
        std::memcpy(to.texels.data() + (r.top + y) * to.pitch + r.left * 4, texels.data() + y * w, w * 4);
      }
    } else {
      // Compressed rows and offsets are counted in block rows and blocks. Both textures share the
      // format, so the same row_bytes and skip serve both.
      const uint32_t rows = IsCompressedFormat(format) ? FormatRows(format, r.Height()) : r.Height();
      const uint32_t row_bytes = FormatRowPitch(format, r.Width());
      const size_t first_row = IsCompressedFormat(format) ? r.top / 4 : r.top;
      const size_t skip = IsCompressedFormat(format) ? (r.left / 4) * FormatBlockBytes(format)
                                                     : static_cast<size_t>(r.left) * FormatBytesPerPixel(format);
      for (uint32_t y = 0; y < rows; ++y) {
        std::memcpy(to.texels.data() + (first_row + y) * to.pitch + skip,
                    from.texels.data() + (first_row + y) * from.pitch + skip, row_bytes);
      }
    }
    dest->Upload(0, 0, r);
  }
  return GpuResult::Ok;
}

// ---- render targets ---------------------------------------------------------------------

GpuResult GpuDevice::SetRenderTarget(GpuTexture* color, GpuDepthSurface* depth) {
  Impl& d = *impl_;
  if (!color && depth) return GpuResult::InvalidArg;
  if (color) {
    if (color->device_ != this || (depth && depth->device_ != this)) return GpuResult::InvalidCall;
    if (!color->IsRenderTarget() || color->Kind() != GpuTextureKind::Texture2D) return GpuResult::InvalidCall;
    if (depth && (depth->Width() < color->Width() || depth->Height() < color->Height())) return GpuResult::InvalidArg;
    d.fbo.BindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    d.fbo.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color->gl_name_, 0);
    const GLuint rb = depth ? depth->gl_renderbuffer_ : 0;
    d.fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rb);
    // The stencil attachment gets the same renderbuffer only when the surface has stencil;
    // otherwise stencil is detached.
    d.fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth && depth->HasStencil() ? rb : 0);
    // An incomplete framebuffer is emptied, and the recursive call with two nulls returns drawing
    // to the back buffer; the caller gets NotAvailable.
    if (d.fbo.CheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      d.fbo.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
      d.fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
      d.fbo.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
      d.target = nullptr;
      d.depth_target = nullptr;
      SetRenderTarget(nullptr, nullptr);
      return GpuResult::NotAvailable;
    }
    color->rendered_ = true;
    d.target_width = color->Width();
    d.target_height = color->Height();
  } else {
    d.BindBackBuffer();
    d.target_width = static_cast<uint32_t>(d.back_width);
    d.target_height = static_cast<uint32_t>(d.back_height);
  }
  d.target = color;
  d.depth_target = depth;
  // Every change of target resets the viewport to the whole new target.
  d.viewport = GpuViewport{0, 0, d.target_width, d.target_height, 0.0f, 1.0f};
  d.ApplyViewport();
  d.ApplyRenderState(RenderState::CullMode);  // the winding turns with the target
  d.matrices_current = false;
  return GpuResult::Ok;
}

GpuTexture* GpuDevice::RenderTarget() const { return impl_->target; }
GpuDepthSurface* GpuDevice::DepthTarget() const { return impl_->depth_target; }

// A texture target has stencil only through its depth surface. Otherwise GL_STENCIL_BITS is asked
// of the back buffer, which is bound first because the query reports on the bound framebuffer.
bool GpuDevice::TargetHasStencil() const {
  const Impl& d = *impl_;
  if (d.TargetIsTexture()) return d.depth_target && d.depth_target->HasStencil();
  GLint bits = 0;
  d.BindBackBuffer();
  glGetIntegerv(GL_STENCIL_BITS, &bits);
  return bits > 0;
}

// ---- drawing ------------------------------------------------------------------------------

GpuResult GpuDevice::SetVertexFormat(const VertexFormat& format) {
  // An invalid format leaves the previous one in place for CheckStream and Draw.
  if (!format.IsValid()) return GpuResult::InvalidArg;
  impl_->format = format;
  return GpuResult::Ok;
}

GpuResult GpuDevice::SetStreamSource(const GpuVertexBuffer* buffer, uint32_t stride) {
  if (buffer && (buffer->device_ != this)) return GpuResult::InvalidCall;
  // A buffer needs a non-zero stride, which is kept for range checks and vertex addressing; a null
  // buffer unbinds stream 0.
  if (buffer && stride == 0) return GpuResult::InvalidArg;
  impl_->stream = buffer;
  impl_->stream_stride = stride;
  return GpuResult::Ok;
}

GpuResult GpuDevice::SetStreamSource(uint32_t stream, const GpuVertexBuffer* buffer, uint32_t stride) {
  if (stream >= kMaxStreams) return GpuResult::InvalidArg;
  // Stream 0 is the one drawn from. For the other streams only the buffer is kept, and the stride
  // is checked but not stored.
  if (stream == 0) return SetStreamSource(buffer, stride);
  if (buffer && (buffer->device_ != this)) return GpuResult::InvalidCall;
  if (buffer && stride == 0) return GpuResult::InvalidArg;
  impl_->other_streams[stream - 1] = buffer;
  return GpuResult::Ok;
}

const GpuVertexBuffer* GpuDevice::StreamSource(uint32_t stream) const {
  if (stream >= kMaxStreams) return nullptr;
  return stream == 0 ? impl_->stream : impl_->other_streams[stream - 1];
}

GpuResult GpuDevice::SetIndices(const GpuIndexBuffer* buffer, uint32_t base_vertex) {
  if (buffer && buffer->device_ != this) return GpuResult::InvalidCall;
  impl_->indices = buffer;
  // base_vertex is the vertex where index 0 lies. It is added before the range checks and before
  // drawing.
  impl_->base_vertex = base_vertex;
  return GpuResult::Ok;
}

namespace {

// Checks that `vertices` vertices from `first` lie in the stream with its format.
GpuResult CheckStream(const GpuDevice::Impl& d, uint64_t first, uint64_t vertices) {
  if (!d.in_scene) return GpuResult::InvalidCall;
  if (!d.stream || !d.format.IsValid() || d.format.stride > d.stream_stride) return GpuResult::InvalidCall;
  // The byte end is computed in 64 bits: with stride 24, first 10 and 6 vertices, 384 bytes of the
  // stream are needed.
  if ((first + vertices) * d.stream_stride > d.stream->Size()) return GpuResult::InvalidArg;
  return GpuResult::Ok;
}

// Transformed vertices with w = 1 throughout (all 2-D drawing) are drawn from the stream
// itself, through the screen matrix; any other w is divided out on the CPU first:
// (x, y, z) / w' and w', w' = 1 / w, into clip coordinates that the same matrix maps.
bool ScreenVerticesAllUnitW(const GpuDevice::Impl& d, const uint8_t* origin, uint32_t first, uint32_t count) {
  // Each vertex's w is the float 12 bytes after its position. memcpy reads it whatever the
  // alignment.
  const uint8_t* in = origin + static_cast<size_t>(first) * d.stream_stride + d.format.transformed + 12;
  bool unit = true;
  for (uint32_t i = 0; i < count; ++i, in += d.stream_stride) {
    float w;
    std::memcpy(&w, in, sizeof(w));
    unit &= w == 1.0f;
  }
  return unit;
}

void DivideScreenVertices(GpuDevice::Impl& d, const uint8_t* origin, uint32_t first, uint32_t count) {
  // Results go to the slots of their own vertex numbers, so indices address them as in the stream.
  // For example, (400, 300, 0.5, 2) becomes (200, 150, 0.25, 0.5). A w that is not positive, or
  // not finite, counts as 1.
  d.screen_positions.resize(static_cast<size_t>(first + count) * 4);
  const uint8_t* in = origin + static_cast<size_t>(first) * d.stream_stride + d.format.transformed;
  float* out = d.screen_positions.data() + static_cast<size_t>(first) * 4;
  for (uint32_t i = 0; i < count; ++i, in += d.stream_stride, out += 4) {
    float v[4];
    std::memcpy(v, in, sizeof(v));
    const float w = (v[3] > 0.0f && std::isfinite(v[3])) ? 1.0f / v[3] : 1.0f;
    out[0] = v[0] * w, out[1] = v[1] * w, out[2] = v[2] * w, out[3] = w;
  }
}

// RGBA copies of the diffuse colours, for GL without BGRA arrays.
void ConvertColours(GpuDevice::Impl& d, const uint8_t* origin, uint32_t first, uint32_t count) {
  d.colours.resize(static_cast<size_t>(first + count) * 4);
  for (uint32_t i = first; i < first + count; ++i) {
    const uint8_t* c = origin + static_cast<size_t>(i) * d.stream_stride + d.format.diffuse;
    uint8_t* out = &d.colours[static_cast<size_t>(i) * 4];
    // The stream holds each colour as B, G, R, A bytes, so bytes 0 and 2 swap; results sit at
    // their own vertex numbers.
    out[0] = c[2], out[1] = c[1], out[2] = c[0], out[3] = c[3];
  }
}

}  // namespace

// Screen vertices are drawn under the screen matrix (an identity modelview), over the whole
// target, without fog; what they cover is clipped to the viewport. The matrices stay loaded
// for the next screen draw on the same target;
// the viewport, scissor and fog go back at once. True when the viewport was widened.
bool GpuDevice::Impl::BeginScreenDraw() {
  const bool flip = TargetIsTexture();
  // Rebuilt only when stale, or when the target's size or orientation has changed since the matrix
  // was loaded.
  if (!screen_current || screen_width != target_width || screen_height != target_height || screen_flip != flip) {
    ApplyMatrices();  // the texture stages' matrices and coordinate sources
    // Pixels to clip coordinates, with the engine's pixel centres and the target's row order
    // (y grows downwards on the screen and upwards in a texture target); depth 0..1 to -1..1.
    const float sx = 2.0f / static_cast<float>(target_width);
    const float sy = 2.0f / static_cast<float>(target_height);
    const float shift = 0.5f - kHalfPixelBias;
    const float y_scale = flip ? sy : -sy;
    const float y_base = flip ? -1.0f : 1.0f;
    // Column-major, as glLoadMatrixf takes it: x maps to (x + shift)·sx − 1, y to y_base + (y +
    // shift)·y_scale, and z to 2z − 1. On an 800×600 window target, sx is 0.0025 and y_scale is
    // −1/300, so row 0 lands just below +1, the top edge.
    const GLfloat m[16] = {sx,  0.0f, 0.0f, 0.0f, 0.0f, y_scale, 0.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f,
                           shift * sx - 1.0f, y_base + shift * y_scale, -1.0f, 1.0f};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(m);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Screen drawing replaced the 3-D matrices, so the next 3-D draw reloads them.
    matrices_current = false;
    screen_current = true;
    screen_width = target_width;
    screen_height = target_height;
    screen_flip = flip;
  }
  if (FogOn()) glDisable(GL_FOG);
  const GpuViewport& v = viewport;
  const bool whole = v.x == 0 && v.y == 0 && v.width == target_width && v.height == target_height;
  // A whole-target viewport with the full depth range already suits screen drawing. Otherwise the
  // viewport widens to the whole target and the scissor clips to the real viewport, with y flipped
  // for the window as in Clear.
  if (whole && v.min_z == 0.0f && v.max_z == 1.0f) return false;
  glViewport(0, 0, static_cast<GLsizei>(target_width), static_cast<GLsizei>(target_height));
  glDepthRange(0.0, 1.0);
  if (!whole) {
    const GLint y = TargetIsTexture() ? static_cast<GLint>(v.y) : static_cast<GLint>(target_height - v.y - v.height);
    glScissor(static_cast<GLint>(v.x), y, static_cast<GLsizei>(v.width), static_cast<GLsizei>(v.height));
    glEnable(GL_SCISSOR_TEST);
  }
  return true;
}

// Restores the scissor, viewport and fog; the screen matrices stay loaded.
void GpuDevice::Impl::EndScreenDraw(bool widened) {
  if (widened) {
    glDisable(GL_SCISSOR_TEST);
    ApplyViewport();
  }
  if (FogOn()) glEnable(GL_FOG);
}

// Stages come first, then divided positions, converted colours, matrices and lighting, so every
// array is in place before the GL draw. A 3-D draw reloads all matrices when they are stale, and
// otherwise only the world matrix when that alone changed.
void GpuDevice::Impl::Draw(GLenum mode, const uint8_t* origin, uint32_t first, uint32_t count,
                           const uint16_t* indices, uint32_t index_count) {
  Impl& d = *this;
  if (!d.stages_current) d.ApplyStages();
  const bool screen = d.format.transformed != VertexFormat::kAbsent;
  bool widened = false;
  // The w check runs before BeginScreenDraw so the divided copy exists when the arrays are set.
  const bool divided = screen && !ScreenVerticesAllUnitW(d, origin, first, count);
  if (divided) DivideScreenVertices(d, origin, first, count);
  if (screen) {
    widened = d.BeginScreenDraw();
  } else if (!d.matrices_current) {
    d.ApplyMatrices();
  } else if (!d.world_current) {
    d.ApplyWorld();
  }
  const bool copy_colours = !d.has_bgra_arrays && d.format.diffuse != VertexFormat::kAbsent;
  if (copy_colours) ConvertColours(d, origin, first, count);
  d.ApplyLighting();
  d.ApplyClientArrays(origin, divided ? d.screen_positions.data() : nullptr, copy_colours ? d.colours.data() : nullptr);
  if (indices) {
    // The range first to first + count − 1 tells GL which index values occur. Index values count
    // from base_vertex, where origin points.
    glDrawRangeElements(mode, first, first + count - 1, static_cast<GLsizei>(index_count), GL_UNSIGNED_SHORT, indices);
  } else {
    // origin already points at the start vertex, so the arrays are drawn from 0.
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));
  }
  if (screen) d.EndScreenDraw(widened);
  if (d.target) d.target->rendered_ = true;
}

GpuResult GpuDevice::DrawPrimitive(GpuPrimitive type, uint32_t start_vertex, uint32_t primitive_count) {
  Impl& d = *impl_;
  if (!IsPrimitive(type) || primitive_count == 0) return GpuResult::InvalidArg;
  const uint32_t vertices = VerticesOf(type, primitive_count);
  const GpuResult ok = CheckStream(d, start_vertex, vertices);
  // When the device is not Operational, a call that passed validation returns Ok without drawing.
  if (ok != GpuResult::Ok || d.state != DeviceState::Operational) return ok;
  const uint8_t* origin = d.stream->Data() + static_cast<size_t>(start_vertex) * d.stream_stride;
  d.Draw(GlMode(type), origin, 0, vertices, nullptr, 0);
  return GpuResult::Ok;
}

// Indices are 16-bit, 2 bytes each. Every index must lie from min_index to min_index +
// vertex_count − 1: with min_index 4 and vertex_count 8, index 12 is rejected because 12 − 4 is 8.
GpuResult GpuDevice::DrawIndexedPrimitive(GpuPrimitive type, uint32_t min_index, uint32_t vertex_count,
                                          uint32_t start_index, uint32_t primitive_count) {
  Impl& d = *impl_;
  if (!IsPrimitive(type) || primitive_count == 0 || vertex_count == 0) return GpuResult::InvalidArg;
  const GpuResult ok = CheckStream(d, static_cast<uint64_t>(d.base_vertex) + min_index, vertex_count);
  if (ok != GpuResult::Ok) return ok;
  if (!d.indices) return GpuResult::InvalidCall;
  const uint32_t index_count = VerticesOf(type, primitive_count);
  if ((static_cast<uint64_t>(start_index) + index_count) * 2 > d.indices->Size()) return GpuResult::InvalidArg;
  const uint16_t* indices = reinterpret_cast<const uint16_t*>(d.indices->Data()) + start_index;
  // The lowest and highest index decide (a loop without an early exit, which compilers
  // vectorise: draws of many quads check tens of thousands of indices).
  uint16_t lowest = 0xffff, highest = 0;
  for (uint32_t i = 0; i < index_count; ++i) {
    lowest = std::min(lowest, indices[i]);
    highest = std::max(highest, indices[i]);
  }
  // A lowest index below min_index is caught first, so highest − min_index never wraps when it is
  // tested.
  if (index_count > 0 && (lowest < min_index || highest - min_index >= vertex_count)) return GpuResult::InvalidArg;
  if (d.state != DeviceState::Operational) return GpuResult::Ok;
  const uint8_t* origin = d.stream->Data() + static_cast<size_t>(d.base_vertex) * d.stream_stride;
  d.Draw(GlMode(type), origin, min_index, vertex_count, indices, index_count);
  return GpuResult::Ok;
}

}  // namespace platform
