#pragma once
// What the engine needs of the render server: the device check that says whether a frame may
// be drawn, the clears, presenting the frame, the viewport and transforms, textures and render
// targets, vertex and index buffers with their data caches, vertex declarations, the draw
// call, shaders, the ambient colour and the one directional light. Resources are handles: indices into
// tables that only grow, -1 for none; a released resource keeps its entry and its name, so
// creating that name again fills the same handle. A bad handle makes an operation do nothing
// and return false, null or -1; so does every resource operation while there is no device.
//
// The render server publishes itself in g_render_interface when constructed and clears it
// when destroyed; until then the global is null and callers skip their render calls.
#include <cstdint>

#include "core/interfaces/render_types.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"

class RenderListener;

class RenderInterface {
 public:
  virtual ~RenderInterface() = default;

  // Device and frame.
  virtual bool IsDeviceReady() = 0;                 // a device has been created
  virtual Rect GetViewport() = 0;                   // the current viewport (x, y, width, height)
  virtual void SetViewport(const Rect& viewport) = 0;  // clipped to the target; tiny results ignored
  virtual void Present() = 0;                       // shows the frame drawn since the last one
  virtual bool CheckDevice() = 0;                   // true when a frame may be drawn now; restores a lost device
  virtual void Clear(uint32_t argb) = 0;            // colour target to argb, depth 1, stencil 0
  virtual void ClearDepth(bool depth, bool stencil) = 0;  // stencil only where the device has one
  virtual void ShowCursor(bool show) = 0;           // the system cursor, when it changes
  virtual int32_t GetFPS() = 0;                     // frames per second, truncated
  virtual int32_t GetFrameCount() = 0;              // Present calls so far
  virtual void AddListener(RenderListener* listener) = 0;     // once; told in list order
  virtual void RemoveListener(RenderListener* listener) = 0;  // the first entry equal to it

  // Transforms (row vectors, translation in the fourth row); getters give the cached values.
  virtual void SetView(const Mat4& view) = 0;
  virtual void SetWorld(const Mat4& world) = 0;
  virtual void SetProjection(const Mat4& projection) = 0;
  virtual void SetTextureTransform(const Mat4& transform) = 0;  // texture stage 0
  virtual void SetTextureFactor(uint32_t argb) = 0;
  virtual Mat4 GetView() = 0;
  virtual Mat4 GetWorld() = 0;
  virtual Mat4 GetProjection() = 0;
  virtual Mat4 GetTextureTransform() = 0;

  // Textures and render targets.
  // An entry of that name, or the file of that name; a file not found is named once when a
  // NamedAt says where the name was written (a model's material does).
  virtual int32_t LoadTexture(const char* name) = 0;
  virtual void SetTexture(int32_t texture, int32_t stage) = 0;  // a bad handle unbinds the stage
  virtual void ReleaseTexture(int32_t texture) = 0;          // the entry stays, width and height 0
  virtual int32_t CreateTexture(const TextureDesc& desc) = 0;  // by the description's name
  virtual bool GetTextureDesc(int32_t texture, TextureDesc* desc) = 0;
  // Locks the rectangle of a level; the pitch (bytes a row) goes to `pitch` when given.
  virtual void* LockTexture(int32_t texture, const Rect& rect, int32_t level, int32_t* pitch) = 0;
  virtual bool UnlockTexture(int32_t texture, int32_t level) = 0;
  // Rectangles of level 0 to the same places (at most 256; count 0: the whole level).
  virtual bool CopyTextureRects(int32_t dest, int32_t source, const Rect* rects, int32_t count) = 0;
  virtual int32_t CreateRenderTarget(const char* name, int32_t width, int32_t height, int32_t format) = 0;
  virtual int32_t CreateDepthStencilSurface(const char* name, int32_t width, int32_t height,
                                            int32_t depth_format) = 0;
  virtual bool SetRenderTarget(int32_t texture, int32_t depth) = 0;  // a bad texture: the back buffer
  virtual int32_t GetRenderTarget(int32_t* depth) = 0;                // -1: the back buffer
  virtual bool SaveTexture(int32_t texture, const char* file_name) = 0;  // ".bmp", ".tga", else DDS
  virtual void ReloadResources() = 0;                                 // nothing to do

  // Vertex and index buffers. Generations rise by one on every creation and discard.
  virtual int32_t CreateVertexBuffer(const char* name, int32_t bytes, bool is_static) = 0;
  virtual int32_t FindVertexBuffer(const char* name) = 0;
  virtual void* LockVertexBuffer(int32_t buffer, int32_t offset, int32_t bytes) = 0;
  virtual bool UnlockVertexBuffer(int32_t buffer) = 0;
  virtual bool SetStreamSource(int32_t buffer, int32_t declaration, int32_t stream) = 0;
  virtual int32_t DiscardVertexBuffer(int32_t buffer) = 0;   // the new generation, -1 on failure
  virtual int32_t GetVertexBufferGeneration(int32_t buffer) = 0;
  virtual bool ReleaseVertexBuffer(int32_t buffer) = 0;
  virtual int32_t RegisterVertexDeclaration(const VertexLayout& layout) = 0;  // an equal one's handle, else new
  virtual int32_t CreateIndexBuffer(const char* name, int32_t bytes, bool is_static) = 0;  // 16-bit indices
  virtual int32_t FindIndexBuffer(const char* name) = 0;
  virtual void* LockIndexBuffer(int32_t buffer, int32_t offset, int32_t bytes) = 0;
  virtual bool UnlockIndexBuffer(int32_t buffer) = 0;
  virtual bool SetIndices(int32_t buffer, int32_t base_vertex) = 0;
  virtual int32_t DiscardIndexBuffer(int32_t buffer) = 0;
  virtual int32_t GetIndexBufferGeneration(int32_t buffer) = 0;
  virtual bool ReleaseIndexBuffer(int32_t buffer) = 0;
  // Appends data to a buffer unless the caller's generation says it is still there; the caller
  // keeps the (generation, offset) pair it receives. False when it cannot be cached.
  virtual bool CacheIndexData(int32_t buffer, const void* data, int32_t bytes, int32_t* generation,
                              int32_t* offset) = 0;
  virtual bool CacheVertexData(int32_t buffer, const void* data, int32_t bytes, int32_t stride,
                               int32_t* generation, int32_t* offset) = 0;
  // One scene per call; index count 0 draws without indices. QuadList draws whole quads
  // through the quad index buffer.
  virtual bool Draw(int32_t start_index, int32_t index_count, int32_t first_vertex, int32_t vertex_count,
                    int32_t primitive_type) = 0;

  // Shaders: objects of class "Shader" (device state written as data), loaded once by name and
  // kept for the server's life; while Ctrl and Q are held they are read again every frame.
  virtual int32_t GetShader(const char* name) = 0;  // a loaded one of that name, else its file; -1
  virtual int32_t GetShaderConstant(int32_t shader, const char* name) = 0;  // none exist: -1
  // Reserved slots for shader constants; they do nothing and answer false.
  virtual bool ShaderReservedA(int32_t shader, int32_t constant, const void* value) = 0;
  virtual bool ShaderReservedB(int32_t shader, int32_t constant, const void* values, int32_t count,
                               int32_t first, int32_t flags) = 0;
  virtual bool ShaderReservedC(int32_t shader, int32_t constant, const void* value) = 0;
  virtual void ApplyShader(int32_t shader) = 0;  // runs it; then wireframe fill while WireFrame is on

  // Light.
  virtual void SetAmbient(uint32_t argb) = 0;
  // Point lights are not drawn by this renderer: nothing happens and the answer is -1.
  virtual int32_t AddPointLight(const Vec3& position, float radius, float falloff, uint32_t diffuse,
                                uint32_t specular, bool per_pixel) = 0;
  virtual void SetDirectionalLight(const Vec3& direction, uint32_t diffuse, uint32_t specular) = 0;
};

extern RenderInterface* g_render_interface;  // null until the render server exists

// Told by the render server after every presented frame and after a device reset (its
// resources already re-created). A listener removes itself when destroyed.
class RenderListener {
 public:
  virtual ~RenderListener() {
    if (g_render_interface) g_render_interface->RemoveListener(this);
  }
  virtual void OnFrame() = 0;
  virtual void OnDeviceReset() = 0;
};
