#pragma once
// A recording stand-in for the render server: while it lives it is the published
// RenderInterface (the one before it comes back when it dies) and notes every call:
// "IsDeviceReady", "GetViewport", "SetViewport x y w h", "Present", "CheckDevice",
// "Clear ff000000", "ClearDepth 1 1" (depth, stencil), "ShowCursor 1", "AddListener",
// "RemoveListener", "SetAmbient ff333333", "AddPointLight x y z radius falloff diffuse specular
// per_pixel" (answering -1), "SetDirectionalLight x y z diffuse specular", "SetView", "SetWorld", "SetProjection", "SetTextureTransform",
// "SetTexture t s", "Draw start count first vertices type", "ApplyShader name" (a bad handle:
// "ApplyShader -1"), "SetStreamSource buffer declaration stream". GetShader and
// CreateVertexBuffer hand out a handle per distinct name, without a note; CacheVertexData
// appends to such a buffer (an offset rounded up to the stride, generation 1) and keeps the
// bytes of the last call; CacheIndexData, for a buffer FindIndexBuffer finds, answers true and
// copies (noting "CacheIndexData buffer bytes", offset 0, generation 1) unless the caller's
// generation is already 1 (else false). LoadTexture, FindVertexBuffer and FindIndexBuffer find
// the names listed in textures, vertex_buffers and index_buffers (handle = index), without a
// note; else -1.
// Matrices are kept as set; every other resource operation fails (-1,
// null or false) without a note.
#include <cstdint>
#include <string>
#include <vector>

#include "core/interfaces/render_interface.h"
#include "support/call_recorder.h"

class FakeRender : public RenderInterface, public CallRecorder {
 public:
  explicit FakeRender(CallList* shared = nullptr);
  ~FakeRender() override;

  bool IsDeviceReady() override;
  Rect GetViewport() override;
  void SetViewport(const Rect& viewport) override;
  void Present() override;
  bool CheckDevice() override;
  void Clear(uint32_t argb) override;
  void ClearDepth(bool depth, bool stencil) override;
  void ShowCursor(bool show) override;
  int32_t GetFPS() override { return 0; }
  int32_t GetFrameCount() override { return frame_count; }
  void AddListener(RenderListener* listener) override;
  void RemoveListener(RenderListener* listener) override;

  void SetView(const Mat4& m) override;
  void SetWorld(const Mat4& m) override;
  void SetProjection(const Mat4& m) override;
  void SetTextureTransform(const Mat4& m) override;
  void SetTextureFactor(uint32_t) override {}
  Mat4 GetView() override { return view; }
  Mat4 GetWorld() override { return world; }
  Mat4 GetProjection() override { return projection; }
  Mat4 GetTextureTransform() override { return texture_transform; }

  int32_t LoadTexture(const char* name) override;
  void SetTexture(int32_t texture, int32_t stage) override;
  void ReleaseTexture(int32_t) override {}
  int32_t CreateTexture(const TextureDesc&) override { return -1; }
  bool GetTextureDesc(int32_t, TextureDesc*) override { return false; }
  void* LockTexture(int32_t, const Rect&, int32_t, int32_t*) override { return nullptr; }
  bool UnlockTexture(int32_t, int32_t) override { return false; }
  bool CopyTextureRects(int32_t, int32_t, const Rect*, int32_t) override { return false; }
  int32_t CreateRenderTarget(const char*, int32_t, int32_t, int32_t) override { return -1; }
  int32_t CreateDepthStencilSurface(const char*, int32_t, int32_t, int32_t) override { return -1; }
  bool SetRenderTarget(int32_t, int32_t) override { return false; }
  int32_t GetRenderTarget(int32_t* depth) override;
  bool SaveTexture(int32_t, const char*) override { return false; }
  void ReloadResources() override {}

  int32_t CreateVertexBuffer(const char* name, int32_t bytes, bool is_static) override;
  int32_t FindVertexBuffer(const char* name) override;
  void* LockVertexBuffer(int32_t, int32_t, int32_t) override { return nullptr; }
  bool UnlockVertexBuffer(int32_t) override { return false; }
  bool SetStreamSource(int32_t buffer, int32_t declaration, int32_t stream) override;
  int32_t DiscardVertexBuffer(int32_t) override { return -1; }
  int32_t GetVertexBufferGeneration(int32_t) override { return -1; }
  bool ReleaseVertexBuffer(int32_t) override { return false; }
  int32_t RegisterVertexDeclaration(const VertexLayout&) override { return -1; }
  int32_t CreateIndexBuffer(const char*, int32_t, bool) override { return -1; }
  int32_t FindIndexBuffer(const char* name) override;
  void* LockIndexBuffer(int32_t, int32_t, int32_t) override { return nullptr; }
  bool UnlockIndexBuffer(int32_t) override { return false; }
  bool SetIndices(int32_t, int32_t) override { return false; }
  int32_t DiscardIndexBuffer(int32_t) override { return -1; }
  int32_t GetIndexBufferGeneration(int32_t) override { return -1; }
  bool ReleaseIndexBuffer(int32_t) override { return false; }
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

  void SetAmbient(uint32_t argb) override;
  int32_t AddPointLight(const Vec3& position, float radius, float falloff, uint32_t diffuse, uint32_t specular,
                        bool per_pixel) override;
  void SetDirectionalLight(const Vec3& direction, uint32_t diffuse, uint32_t specular) override;

  bool device_ok = true;          // the answer of CheckDevice and IsDeviceReady
  Rect viewport{0, 0, 800, 600};  // set by SetViewport as given
  int32_t frame_count = 0;        // the answer of GetFrameCount
  Mat4 view, world, projection, texture_transform;  // as last set
  std::vector<std::string> shaders;  // the names asked of GetShader; the handle is the index
  std::vector<std::string> vertex_buffers;  // the names given to CreateVertexBuffer; likewise
  std::vector<uint8_t> cached;       // the bytes of the last CacheVertexData
  std::vector<std::string> textures;       // the names LoadTexture finds; the handle is the index
  std::vector<std::string> index_buffers;  // the names FindIndexBuffer finds; likewise

 private:
  RenderInterface* previous_;
  int32_t write_offset_ = 0;  // bytes appended by CacheVertexData
};
