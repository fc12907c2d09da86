#pragma once
// The render device: one GL 2.1 compatibility context on an SDL window, driven like a
// fixed-function device of the engine's own kind. It owns the back buffer and its depth-stencil
// buffer, presents frames, and keeps every render, texture-stage, transform and light state.
//
// Conventions it promises callers:
// - Matrices are the engine's: row vectors, translation in the fourth row, clip depth 0..1.
// - Pixel rectangles, viewports and transformed (screen) vertices count from the top left of
//   the render target; pixel centres lie on integer coordinates, so a screen quad from (-0.5,
//   -0.5) to (w - 0.5, h - 0.5) maps texel centres to pixel centres; edges on pixel centres
//   include the left and top and exclude the right and bottom.
// - Texture coordinates (0, 0) are the top left texel of level 0, for loaded textures and for
//   render targets alike.
// - The device can be lost (tests inject it): then frames present nothing, DeviceNotReset
//   follows once it may be reset, and Reset needs every Default-pool resource released first.
//   A reset returns every state to its default, like a newly created device.
// Main thread only; the device makes its context current when created and reset.
#include <cstdint>
#include <memory>
#include <unordered_set>

#include "platform/gpu/gpu_resources.h"
#include "platform/gpu/gpu_types.h"

struct SDL_Window;

namespace platform {

struct GpuPresentParams {
  SDL_Window* window = nullptr;  // made with SDL_WINDOW_OPENGL; its drawable is the back buffer
  bool windowed = true;
  bool vsync = false;
};

enum class DeviceState : uint8_t { Operational, Lost, NotReset };

struct GpuClear {
  static constexpr uint32_t Target = 1;
  static constexpr uint32_t Depth = 2;
  static constexpr uint32_t Stencil = 4;
};

constexpr uint32_t kMaxTextureStages = 8;
constexpr uint32_t kMaxStreams = 16;  // vertex streams a buffer can be bound to

// Sets the SDL GL attributes the device wants (GL 2.1, double buffer, 24-bit depth, 8-bit
// stencil); call before creating the window.
void PrepareGpuWindowAttributes();

class GpuDevice {
 public:
  struct Impl;

  // Opens the device on the window. Null with the reason in `result` when it cannot.
  static std::unique_ptr<GpuDevice> Create(const GpuPresentParams& params, GpuResult* result = nullptr);
  ~GpuDevice();
  GpuDevice(const GpuDevice&) = delete;
  GpuDevice& operator=(const GpuDevice&) = delete;

  // Frame and device state.
  DeviceState State() const;
  GpuResult TestCooperativeLevel() const;  // Ok, DeviceLost or DeviceNotReset
  GpuResult Reset(const GpuPresentParams& params);  // back to Operational; see the header note
  GpuResult Present();       // swaps the back buffer; DeviceLost while the device is lost
  void InjectLoss();         // the device is lost until InjectRecovery
  void InjectRecovery();     // a lost device becomes ready to be reset
  GpuResult BeginScene();    // draws happen between BeginScene and EndScene
  GpuResult EndScene();
  GpuResult Clear(uint32_t flags, uint32_t argb, float depth, uint32_t stencil);  // the viewport only
  uint32_t BackBufferWidth() const;
  uint32_t BackBufferHeight() const;
  const GpuPresentParams& PresentParams() const;

  // Capabilities.
  bool HasCompressedTextures() const;    // DXT texels go to GL as they are
  void DisableCompressedTextures();      // decode DXT on the CPU from now on
  bool HasRenderTargets() const;         // framebuffer objects are there
  uint32_t TextureStageCount() const;

  // Viewport, transforms and light.
  GpuResult SetViewport(const GpuViewport& viewport);  // must lie inside the render target
  const GpuViewport& Viewport() const;
  void SetTransform(GpuTransform which, const float* m16);
  const float* Transform(GpuTransform which) const;
  GpuResult SetTextureTransform(uint32_t stage, const float* m16);
  void SetLight(const DirectionalLight& light);
  void EnableLight(bool on);

  // Fixed-function states; values out of their range give InvalidArg and change nothing.
  GpuResult SetRenderState(RenderState state, uint32_t value);
  template <class E>
    requires std::is_enum_v<E>
  GpuResult SetRenderState(RenderState state, E value) {
    return SetRenderState(state, StateValue(value));
  }
  uint32_t GetRenderState(RenderState state) const;
  GpuResult SetStageState(uint32_t stage, StageState state, uint32_t value);
  template <class E>
    requires std::is_enum_v<E>
  GpuResult SetStageState(uint32_t stage, StageState state, E value) {
    return SetStageState(stage, state, StateValue(value));
  }
  uint32_t GetStageState(uint32_t stage, StageState state) const;
  GpuResult SetTexture(uint32_t stage, GpuTexture* texture);  // null unbinds
  GpuTexture* GetTexture(uint32_t stage) const;

  // Resources. Levels 0 means the full mip chain.
  std::unique_ptr<GpuTexture> CreateTexture(uint32_t width, uint32_t height, uint32_t levels, GpuFormat format,
                                            GpuPool pool, bool render_target, GpuResult* result = nullptr);
  std::unique_ptr<GpuTexture> CreateCubeTexture(uint32_t side, uint32_t levels, GpuFormat format, GpuPool pool,
                                                GpuResult* result = nullptr);
  std::unique_ptr<GpuDepthSurface> CreateDepthSurface(uint32_t width, uint32_t height, GpuDepthFormat format,
                                                      GpuResult* result = nullptr);
  std::unique_ptr<GpuVertexBuffer> CreateVertexBuffer(uint32_t bytes, bool dynamic, GpuResult* result = nullptr);
  std::unique_ptr<GpuIndexBuffer> CreateIndexBuffer(uint32_t bytes, bool dynamic, GpuResult* result = nullptr);
  // Copies rectangles of level 0 of `source` to the same places in level 0 of `dest` (count 0:
  // the whole level). The formats must match, except that DXT copies into A8R8G8B8 decode.
  GpuResult CopyTextureRects(GpuTexture* dest, GpuTexture* source, const GpuRect* rects, uint32_t count);
  size_t LiveResourceCount() const;     // resources made by this device and not yet destroyed
  size_t LiveDefaultPoolCount() const;  // those that block a reset

  // Render target: level 0 of a render-target texture with an optional depth surface, or the
  // back buffer with its own depth-stencil buffer when `color` is null. The viewport becomes
  // the whole target.
  GpuResult SetRenderTarget(GpuTexture* color, GpuDepthSurface* depth);
  GpuTexture* RenderTarget() const;
  GpuDepthSurface* DepthTarget() const;
  bool TargetHasStencil() const;

  // Drawing.
  GpuResult SetVertexFormat(const VertexFormat& format);
  GpuResult SetStreamSource(const GpuVertexBuffer* buffer, uint32_t stride);  // stream 0
  // Binds to any stream below kMaxStreams. Draws read stream 0, the one stream a fixed-function
  // vertex format describes; the others only hold their binding. InvalidArg past the last.
  GpuResult SetStreamSource(uint32_t stream, const GpuVertexBuffer* buffer, uint32_t stride);
  const GpuVertexBuffer* StreamSource(uint32_t stream) const;  // null when unbound or past the last
  GpuResult SetIndices(const GpuIndexBuffer* buffer, uint32_t base_vertex);
  GpuResult DrawPrimitive(GpuPrimitive type, uint32_t start_vertex, uint32_t primitive_count);
  // Indices are relative to the base vertex; they must lie in min_index .. min_index + vertices.
  GpuResult DrawIndexedPrimitive(GpuPrimitive type, uint32_t min_index, uint32_t vertex_count,
                                 uint32_t start_index, uint32_t primitive_count);

 private:
  friend class GpuResource;
  friend class GpuTexture;
  friend class GpuDepthSurface;
  explicit GpuDevice(std::unique_ptr<Impl> impl);
  void Register(GpuResource* resource);
  void Forget(GpuResource* resource);  // a resource is being destroyed
  std::unique_ptr<GpuTexture> MakeTexture(GpuTextureKind kind, uint32_t width, uint32_t height, uint32_t levels,
                                          GpuFormat format, GpuPool pool, bool render_target, GpuResult* result);
  template <class Buffer>
  std::unique_ptr<Buffer> MakeBuffer(uint32_t bytes, bool dynamic, GpuResult* result);

  std::unique_ptr<Impl> impl_;
  std::unordered_set<GpuResource*> live_;
};

}  // namespace platform
