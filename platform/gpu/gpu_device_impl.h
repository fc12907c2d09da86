#pragma once
// Inside the render device (not for other layers): the GL headers, the framebuffer-object
// entry points resolved at creation (core names first, then the EXT ones), the GL texel
// layout of each format, and the device's state record.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>
#include <SDL2/SDL.h>

#include <vector>

#include "platform/gpu/gpu_device.h"

namespace platform {

// Engine pixel centres lie on integer coordinates, GL's on halves: positions move by half a
// pixel less this much, so that edges through pixel centres keep the left and top pixels.
// One step of GL's 8-bit sub-pixel grid: enough to leave a centre, too little to be seen in
// filtered texels.
constexpr float kHalfPixelBias = 1.0f / 256.0f;

struct FramebufferApi {
  PFNGLGENFRAMEBUFFERSPROC GenFramebuffers = nullptr;
  PFNGLDELETEFRAMEBUFFERSPROC DeleteFramebuffers = nullptr;
  PFNGLBINDFRAMEBUFFERPROC BindFramebuffer = nullptr;
  PFNGLFRAMEBUFFERTEXTURE2DPROC FramebufferTexture2D = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC FramebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC CheckFramebufferStatus = nullptr;
  PFNGLGENRENDERBUFFERSPROC GenRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC DeleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC BindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC RenderbufferStorage = nullptr;
  PFNGLBLITFRAMEBUFFERPROC BlitFramebuffer = nullptr;  // optional: null without framebuffer blits

  bool Load(bool core, bool ext);  // true when every entry point but the optional ones was found
  bool Loaded() const { return GenFramebuffers != nullptr; }
};

// How texels of a format travel to GL and back (uncompressed formats).
struct GlTexelLayout {
  GLint internal_format = 0;
  GLenum format = 0;
  GLenum type = 0;
};
bool GlLayoutOf(GpuFormat format, GlTexelLayout* out);
GLenum GlCompressedFormatOf(GpuFormat format);  // 0 when not compressed

struct GpuDevice::Impl {
  SDL_GLContext context = nullptr;
  GpuPresentParams params;
  DeviceState state = DeviceState::Operational;
  bool in_scene = false;
  int back_width = 0;
  int back_height = 0;

  // Capabilities found at creation.
  bool has_s3tc = false;
  bool has_bgra_arrays = false;
  bool has_mirror_once = false;
  uint32_t stage_count = 1;
  FramebufferApi fbo;
  GLuint framebuffer = 0;
  GLuint white_texture = 0;  // bound to stages that compute without a texture

  // The back buffer of its own, once the window's drawable no longer has the device's size:
  // frames are drawn into it at the device's size and Present stretches it over the drawable.
  GLuint back_framebuffer = 0;  // 0: the window's own framebuffer is the back buffer
  GLuint back_colour = 0;
  GLuint back_depth = 0;

  // Render target.
  GpuTexture* target = nullptr;
  GpuDepthSurface* depth_target = nullptr;
  uint32_t target_width = 0;
  uint32_t target_height = 0;
  GpuViewport viewport;

  // Transforms, light, states.
  float world[16];
  float view[16];
  float projection[16];
  float texture_matrix[kMaxTextureStages][16];
  DirectionalLight light;
  bool light_enabled = false;
  uint32_t render_states[static_cast<size_t>(RenderState::Count)];
  uint32_t stage_states[kMaxTextureStages][static_cast<size_t>(StageState::Count)];
  GpuTexture* textures[kMaxTextureStages] = {};

  // Vertex input.
  VertexFormat format;
  const GpuVertexBuffer* stream = nullptr;
  uint32_t stream_stride = 0;
  const GpuVertexBuffer* other_streams[kMaxStreams - 1] = {};  // streams 1 and up: bound, never read
  const GpuIndexBuffer* indices = nullptr;
  uint32_t base_vertex = 0;

  // What GL holds, so draws set only what changed.
  bool matrices_current = false;  // the modelview and projection stacks hold the engine's matrices
  bool world_current = false;     // with them, the modelview holds view times the current world
  bool screen_current = false;    // both hold the screen matrix of this target, over current texture matrices
  uint32_t screen_width = 0, screen_height = 0;  // the target the screen matrix was made for
  bool screen_flip = false;
  bool lighting_known = false;    // GL's lighting and material tracking are as lighting_key says
  uint32_t coord_arrays = ~0u;    // stages whose coordinate array may be on (all when unknown)
  uint32_t lighting_key = 0;
  bool stages_current = false;
  std::vector<float> screen_positions;   // transformed vertices divided by their w, where it is not 1
  std::vector<uint8_t> colours;          // RGBA copies when GL cannot read BGRA arrays

  bool TargetIsTexture() const { return target != nullptr; }
  void BindBackBuffer() const;  // the framebuffer that draws reach without a render target
  bool MakeOwnBackBuffer();     // false when GL cannot give one; the window's stays
  void DropOwnBackBuffer();
  void CopyWindowFrame();                       // the window's frame into the own back buffer
  void StretchToWindow(int width, int height);  // the own back buffer over the drawable
  // The back buffer's size from framebuffer `from` onto width x height of `to`.
  void Blit(GLuint from, GLuint to, int width, int height, GLenum filter);
  void ResetStates();           // the defaults of a new device
  void ApplyAllStates();        // pushes every cached state to GL
  void ApplyRenderState(RenderState state);
  void ApplyViewport();
  void ApplyStages();           // texture units, combiners, samplers, coordinate sources
  void ApplyMatrices();         // modelview, projection, light direction
  void ApplyWorld();            // the modelview alone, once only the world matrix moved
  void ApplyLighting();         // lighting and material tracking for the current format
  bool FogOn() const;           // GL's fog is enabled by the render states
  bool BeginScreenDraw();       // see the definition
  void EndScreenDraw(bool widened);
  void ApplyClientArrays(const uint8_t* origin, const float* screen, const uint8_t* colours);
  // Draws `count` vertices from `first` (relative to `origin`), through `indices` when given.
  void Draw(GLenum mode, const uint8_t* origin, uint32_t first, uint32_t count, const uint16_t* indices,
            uint32_t index_count);
};

// Drops errors left by earlier calls, so the next glGetError speaks of what follows.
inline void ClearGlErrors() {
  for (int i = 0; i < 32 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

// A rectangle that is not empty and lies inside width x height.
inline bool RectInside(const GpuRect& r, uint32_t width, uint32_t height) {
  return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
         static_cast<uint32_t>(r.right) <= width && static_cast<uint32_t>(r.bottom) <= height;
}

// Corners on the 4x4 block grid of a compressed level, or on its edge.
inline bool OnBlockGrid(const GpuRect& r, uint32_t width, uint32_t height) {
  auto edge = [](int32_t v, uint32_t limit) { return v % 4 == 0 || static_cast<uint32_t>(v) == limit; };
  return r.left % 4 == 0 && r.top % 4 == 0 && edge(r.right, width) && edge(r.bottom, height);
}

// Values accepted by each render and stage state (false: out of range).
bool IsValidRenderStateValue(RenderState state, uint32_t value);
bool IsValidStageStateValue(StageState state, uint32_t value);

}  // namespace platform
