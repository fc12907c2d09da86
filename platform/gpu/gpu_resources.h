#pragma once
// Device resources: textures (2-D and cube, with mip levels), depth-stencil surfaces, and
// vertex and index buffers. Each is made by a GpuDevice and owned by whoever asked for it;
// destroying one unbinds it from the device. Textures keep a CPU copy of every level that
// locks write into and unlocks upload from; buffers live in CPU memory that draws read
// directly. A resource outliving its device turns inert: its operations fail with InvalidCall.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu_types.h"

namespace platform {

class GpuDevice;

class GpuResource {
 public:
  GpuResource(const GpuResource&) = delete;
  GpuResource& operator=(const GpuResource&) = delete;
  virtual ~GpuResource();

  GpuPool Pool() const { return pool_; }
  bool IsOrphaned() const { return device_ == nullptr; }  // its device is gone

 protected:
  GpuResource(GpuDevice* device, GpuPool pool);
  virtual void Orphan() { device_ = nullptr; }  // the device is going; forget GL objects
  GpuDevice* device_;

 private:
  friend class GpuDevice;
  GpuPool pool_;
};

struct LockedRect {
  uint8_t* bits = nullptr;  // the first byte of the locked rectangle
  uint32_t pitch = 0;       // bytes from one row (of 4x4 blocks when compressed) to the next
};

// Sampling parameters last given to the GL texture object, so draws set only what changed.
struct SamplerParams {
  uint32_t min_filter = 0;
  uint32_t mag_filter = 0;
  uint32_t wrap[3] = {0, 0, 0};
  uint32_t border = 0;
  float lod_bias = 0.0f;
  bool operator==(const SamplerParams&) const = default;
};

class GpuTexture final : public GpuResource {
 public:
  ~GpuTexture() override;

  GpuTextureKind Kind() const { return kind_; }
  GpuFormat Format() const { return format_; }
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  uint32_t Levels() const { return levels_; }
  uint32_t LevelWidth(uint32_t level) const;
  uint32_t LevelHeight(uint32_t level) const;
  bool IsRenderTarget() const { return render_target_; }
  uint32_t FaceCount() const { return kind_ == GpuTextureKind::Cube ? kCubeFaceCount : 1; }

  // Locks a rectangle of a level (null: all of it) for reading and writing. Compressed
  // formats lock whole 4x4 blocks: the rectangle's corners lie on the block grid or the edge.
  GpuResult Lock(uint32_t level, const GpuRect* rect, LockedRect* out, CubeFace face = CubeFace::PositiveX);
  GpuResult Unlock(uint32_t level, CubeFace face = CubeFace::PositiveX);  // uploads what was locked
  GpuResult GenerateMips();  // refills levels 1.. of every face from level 0 with a box filter
  // The current texels of a level (what was rendered, for a render target), tightly packed.
  GpuResult ReadLevel(uint32_t level, CubeFace face, std::vector<uint8_t>* out);

 private:
  friend class GpuDevice;
  struct Level {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
    std::vector<uint8_t> texels;
    bool locked = false;
    GpuRect lock_rect;
  };

  GpuTexture(GpuDevice* device, GpuTextureKind kind, uint32_t width, uint32_t height, uint32_t levels,
             GpuFormat format, GpuPool pool, bool render_target);
  GpuResult CreateGlObject(bool compressed_supported);  // false when GL refused
  void Orphan() override;
  Level* FindLevel(uint32_t level, CubeFace face);
  void Upload(uint32_t level, uint32_t face, const GpuRect& rect);
  void FetchRendered();  // brings a render target's GL texels into the CPU copy
  uint32_t GlTarget() const;
  uint32_t GlFaceTarget(uint32_t face) const;

  GpuTextureKind kind_;
  GpuFormat format_;
  uint32_t width_;
  uint32_t height_;
  uint32_t levels_;
  bool render_target_;
  bool decode_on_upload_ = false;  // compressed texels are decoded for GL without S3TC
  bool rendered_ = false;          // GL holds texels newer than the CPU copy
  uint32_t gl_name_ = 0;
  SamplerParams sampler_;
  std::vector<Level> levels_data_;  // face-major: face * levels + level
};

class GpuDepthSurface final : public GpuResource {
 public:
  ~GpuDepthSurface() override;
  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  GpuDepthFormat Format() const { return format_; }
  bool HasStencil() const { return format_ == GpuDepthFormat::D24S8 || format_ == GpuDepthFormat::D15S1; }

 private:
  friend class GpuDevice;
  GpuDepthSurface(GpuDevice* device, uint32_t width, uint32_t height, GpuDepthFormat format);
  void Orphan() override;

  uint32_t width_;
  uint32_t height_;
  GpuDepthFormat format_;
  uint32_t gl_renderbuffer_ = 0;
};

// Buffer lock flags. Discard lets the whole buffer be replaced; NoOverwrite promises not to
// touch what earlier draws of the frame use. Both only matter for dynamic buffers.
struct GpuLock {
  static constexpr uint32_t None = 0;
  static constexpr uint32_t Discard = 1;
  static constexpr uint32_t NoOverwrite = 2;
};

class GpuBuffer : public GpuResource {
 public:
  uint32_t Size() const { return static_cast<uint32_t>(bytes_.size()); }
  bool IsDynamic() const { return dynamic_; }
  bool IsLocked() const { return locked_; }
  // Locks `bytes` bytes from `offset` (0 bytes: to the end); one lock at a time.
  GpuResult Lock(uint32_t offset, uint32_t bytes, uint32_t flags, void** out);
  GpuResult Unlock();
  const uint8_t* Data() const { return bytes_.data(); }

 protected:
  GpuBuffer(GpuDevice* device, uint32_t bytes, bool dynamic);

 private:
  std::vector<uint8_t> bytes_;
  bool dynamic_;
  bool locked_ = false;
};

class GpuVertexBuffer final : public GpuBuffer {
  friend class GpuDevice;
  using GpuBuffer::GpuBuffer;
};

class GpuIndexBuffer final : public GpuBuffer {  // 16-bit indices
  friend class GpuDevice;
  using GpuBuffer::GpuBuffer;
};

}  // namespace platform
