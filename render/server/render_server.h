#pragma once
// JRenderServer ("renderserver", named "render"): the one renderer. It owns the render device
// on the main window and every device resource (textures, render targets, depth surfaces,
// vertex and index buffers, vertex declarations) and the loaded shaders, publishes RenderInterface, and tells its
// RenderListeners after each presented frame and after a device reset.
//
// Init creates the device on the window that WindowInterface hands out, registers the
// declarations of the nine VertexTypes (declaration i is the layout of VertexType i) and
// fills the "QuadIndexBuffer" that QuadList draws go through. A lost device makes
// CheckDevice false each frame until it can be reset; the reset releases the Default-pool
// resources, resets the device and re-creates them in their own entries (buffer generations
// rise, so holders of cached data upload again). A reset that fails leaves the device lost,
// and the next check tries again. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/known_failures.h"
#include "core/base/utilities.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/objects/object.h"
#include "platform/gpu/gpu_device.h"

// The text of a device result, as the render server's error messages quote it.
const char* DescribeGpuError(platform::GpuResult result);

class JRenderServer : public JObject, public RenderInterface {
  ENGINE_CLASS(JRenderServer)

  static constexpr int32_t kQuadIndexBytes = 0xC0000;  // 65536 quads of six 16-bit indices
  static constexpr int32_t kMaxCopyRects = 256;

  // Where the device stands: none yet, ready to draw, lost, or waiting for a reset that has
  // not succeeded yet.
  enum class DeviceStatus : uint8_t { None, Ready, Lost, ResetPending };

  JRenderServer();            // names itself "render" and becomes the published renderer
  ~JRenderServer() override;  // releases the device; unpublishes itself when still published

  void Describe(ClassInfo& info) override;  // "FPS", "fullscreen", "WireFrame", "ReloadResources"
  void Init() override { CreateDevice(); }
  virtual void ReleaseDevice();  // every resource and the device; entries stay, emptied

  bool CreateDevice();  // false (logged) without a window or when the device cannot be made
  bool IsFullscreen() const;
  void SetFullscreen(bool fullscreen);  // re-creates the main window and resets the device
  bool GetWireFrame() const { return wire_frame_; }
  void SetWireFrame(bool on);
  DeviceStatus Status() const { return status_; }
  platform::GpuDevice* Device() const { return device_.get(); }  // null without a device
  int32_t QuadIndexBuffer() const { return quad_index_buffer_; }

  // RenderInterface.
  bool IsDeviceReady() override { return device_ != nullptr; }
  Rect GetViewport() override { return viewport_; }
  void SetViewport(const Rect& viewport) override;
  void Present() override;
  bool CheckDevice() override;
  void Clear(uint32_t argb) override;
  void ClearDepth(bool depth, bool stencil) override;
  void ShowCursor(bool show) override;
  int32_t GetFPS() override { return static_cast<int32_t>(fps_); }
  int32_t GetFrameCount() override { return frame_count_; }
  void AddListener(RenderListener* listener) override;
  void RemoveListener(RenderListener* listener) override;

  void SetView(const Mat4& view) override;
  void SetWorld(const Mat4& world) override;
  void SetProjection(const Mat4& projection) override;
  void SetTextureTransform(const Mat4& transform) override;
  void SetTextureFactor(uint32_t argb) override;
  Mat4 GetView() override { return view_; }
  Mat4 GetWorld() override { return world_; }
  Mat4 GetProjection() override { return projection_; }
  Mat4 GetTextureTransform() override { return texture_transform_; }

  int32_t LoadTexture(const char* name) override;
  void SetTexture(int32_t texture, int32_t stage) override;
  void ReleaseTexture(int32_t texture) override;
  int32_t CreateTexture(const TextureDesc& desc) override;
  bool GetTextureDesc(int32_t texture, TextureDesc* desc) override;
  void* LockTexture(int32_t texture, const Rect& rect, int32_t level, int32_t* pitch) override;
  bool UnlockTexture(int32_t texture, int32_t level) override;
  bool CopyTextureRects(int32_t dest, int32_t source, const Rect* rects, int32_t count) override;
  int32_t CreateRenderTarget(const char* name, int32_t width, int32_t height, int32_t format) override;
  int32_t CreateDepthStencilSurface(const char* name, int32_t width, int32_t height, int32_t depth_format) override;
  bool SetRenderTarget(int32_t texture, int32_t depth) override;
  int32_t GetRenderTarget(int32_t* depth) override;
  bool SaveTexture(int32_t texture, const char* file_name) override;
  void ReloadResources() override {}

  int32_t CreateVertexBuffer(const char* name, int32_t bytes, bool is_static) override;
  int32_t FindVertexBuffer(const char* name) override;
  void* LockVertexBuffer(int32_t buffer, int32_t offset, int32_t bytes) override;
  bool UnlockVertexBuffer(int32_t buffer) override;
  bool SetStreamSource(int32_t buffer, int32_t declaration, int32_t stream) override;
  int32_t DiscardVertexBuffer(int32_t buffer) override;
  int32_t GetVertexBufferGeneration(int32_t buffer) override;
  bool ReleaseVertexBuffer(int32_t buffer) override;
  int32_t RegisterVertexDeclaration(const VertexLayout& layout) override;
  int32_t CreateIndexBuffer(const char* name, int32_t bytes, bool is_static) override;
  int32_t FindIndexBuffer(const char* name) override;
  void* LockIndexBuffer(int32_t buffer, int32_t offset, int32_t bytes) override;
  bool UnlockIndexBuffer(int32_t buffer) override;
  bool SetIndices(int32_t buffer, int32_t base_vertex) override;
  int32_t DiscardIndexBuffer(int32_t buffer) override;
  int32_t GetIndexBufferGeneration(int32_t buffer) override;
  bool ReleaseIndexBuffer(int32_t buffer) override;
  bool CacheIndexData(int32_t buffer, const void* data, int32_t bytes, int32_t* generation, int32_t* offset) override;
  bool CacheVertexData(int32_t buffer, const void* data, int32_t bytes, int32_t stride, int32_t* generation,
                       int32_t* offset) override;
  bool Draw(int32_t start_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count,
            int32_t primitive_type) override;

  int32_t GetShader(const char* name) override;
  int32_t GetShaderConstant(int32_t, const char*) override { return -1; }
  bool ShaderReservedA(int32_t, int32_t, const void*) override { return false; }
  bool ShaderReservedB(int32_t, int32_t, const void*, int32_t, int32_t, int32_t) override { return false; }
  bool ShaderReservedC(int32_t, int32_t, const void*) override { return false; }
  void ApplyShader(int32_t shader) override;
  int32_t NumShaders() const { return static_cast<int32_t>(shaders_.size()); }
  JObject* ShaderAt(int32_t shader) const;  // null for a bad handle

  void SetAmbient(uint32_t argb) override;
  int32_t AddPointLight(const Vec3&, float, float, uint32_t, uint32_t, bool) override { return -1; }
  void SetDirectionalLight(const Vec3& direction, uint32_t diffuse, uint32_t specular) override;

 private:
  struct TextureRecord {
    std::unique_ptr<platform::GpuTexture> texture;
    std::unique_ptr<platform::GpuDepthSurface> surface;  // depth-stencil entries only
    TextureDesc desc;
    bool depth_entry = false;  // made by CreateDepthStencilSurface
  };
  template <class Buffer>
  struct BufferRecord {
    std::unique_ptr<Buffer> buffer;
    std::string name;
    uint32_t generation = 0;    // +1 on every creation and discard
    uint32_t write_offset = 0;  // bytes
    bool dynamic = false;
    uint32_t size = 0;          // bytes
  };
  using VertexBufferRecord = BufferRecord<platform::GpuVertexBuffer>;
  using IndexBufferRecord = BufferRecord<platform::GpuIndexBuffer>;
  struct VertexDeclaration {
    VertexLayout layout;
    uint32_t fvf = 0;
    platform::VertexFormat format;
  };

  TextureRecord* FindTexture(int32_t texture);
  int32_t FindTextureByName(const char* name) const;
  // LoadTexture's work; a missing file is named (once) only when asked and its caller said
  // where the name was written (a material of a model does).
  int32_t LoadTextureFile(const char* name, bool name_missing);
  VertexBufferRecord* FindVertex(int32_t buffer);
  IndexBufferRecord* FindIndex(int32_t buffer);
  template <class Record>
  int32_t CreateBuffer(std::vector<Record>& table, const char* name, int32_t bytes, bool is_static);
  template <class Record>
  void* LockBuffer(Record* record, int32_t offset, int32_t bytes);
  template <class Record>
  int32_t DiscardBuffer(Record* record);
  // The cache step shared by vertex data (stride > 0) and index data (stride 0).
  template <class Record>
  bool CacheData(Record* record, int32_t handle, const void* data, int32_t bytes, int32_t stride,
                 int32_t* generation, int32_t* offset, const char* kind);
  bool FillTexture(size_t index, const TextureDesc& desc);  // a new texture into that entry; logged
  void CreateQuadIndexBuffer();
  void ReleaseDeviceResources();
  void RecreateDeviceResources();
  bool ResetDevice();  // release, reset, re-create, tell listeners; false leaves the reset pending
  void ApplyCachedTransforms();
  void ReloadShaders();  // each shader read again from its file, in place
  void UpdateFrameRate();

  Rect viewport_{0.0f, 0.0f, 800.0f, 600.0f};
  std::unique_ptr<platform::GpuDevice> device_;
  platform::GpuPresentParams params_;
  WindowHandle window_ = 0;
  DeviceStatus status_ = DeviceStatus::None;
  int32_t frame_count_ = 0;
  float fps_ = 0.0f;
  int32_t fps_frames_ = 0;
  bool fps_started_ = false;
  Stopwatch fps_clock_;
  bool cursor_shown_ = true;
  bool wire_frame_ = false;
  bool stencil_present_ = false;
  Mat4 view_, projection_, world_, texture_transform_;
  int32_t render_target_ = -1;
  int32_t depth_target_ = -1;
  std::vector<TextureRecord> textures_;
  std::vector<VertexDeclaration> declarations_;
  std::vector<VertexBufferRecord> vertex_buffers_;
  std::vector<IndexBufferRecord> index_buffers_;
  std::vector<JObject*> shaders_;  // each holds a count; loaded once, kept until the server goes
  KnownFailures failed_textures_;  // files that are missing or did not load: not read again
  KnownFailures failed_shaders_;
  std::vector<RenderListener*> listeners_;
  int32_t current_declaration_ = -1;  // the declaration whose format the device has; -1 none
  int32_t quad_index_buffer_ = -1;
  uint32_t ambient_ = 0;
};
