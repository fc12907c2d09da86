/*
 * Implements device resources on top of GL fixed-function calls. Each texture keeps a CPU byte
 * vector for every face and level. Lock returns a pointer into that copy, Unlock sends the locked
 * rectangle to GL through Upload, and GenerateMips rebuilds the lower levels from level 0 with
 * BoxFilterLevel. A render target sets rendered_, so the next read of level 0 first pulls the GL
 * texels back through FetchRendered. When S3TC is unavailable, compressed formats are decoded to
 * A8R8G8B8 on every upload. Buffers are plain byte vectors guarded by a single lock flag. Every
 * resource registers with its device when built and is forgotten by it when destroyed, unless it
 * was orphaned first.
 */
#include "platform/gpu/gpu_resources.h"

#include <cstring>

#include "platform/gpu/gpu_device_impl.h"
#include "platform/gpu/gpu_pixels.h"

namespace platform {

// Gives the internal format, client format and type that glTexImage2D needs for each uncompressed
// format. Compressed and unknown formats return false and leave *out untouched. X1R5G5B5 and
// X8R8G8B8 upload BGRA client data into RGB internal storage, so their unused alpha bits are
// dropped. V8U8's two bytes per texel arrive in GL as luminance and alpha.
bool GlLayoutOf(GpuFormat format, GlTexelLayout* out) {
  switch (format) {
    case GpuFormat::A4R4G4B4: *out = {GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV}; return true;
    case GpuFormat::A8R8G8B8: *out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case GpuFormat::R5G6B5: *out = {GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5}; return true;
    case GpuFormat::R8G8B8: *out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE}; return true;
    case GpuFormat::A8: *out = {GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE}; return true;
    case GpuFormat::X1R5G5B5: *out = {GL_RGB5, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV}; return true;
    case GpuFormat::X8R8G8B8: *out = {GL_RGB8, GL_BGRA, GL_UNSIGNED_BYTE}; return true;
    case GpuFormat::V8U8: *out = {GL_LUMINANCE8_ALPHA8, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE}; return true;
    default: return false;
  }
}

// Returns 0 for any format other than the three DXT formats. Callers only use it after
// IsCompressedFormat has returned true.
GLenum GlCompressedFormatOf(GpuFormat format) {
  switch (format) {
    case GpuFormat::Dxt1: return GL_COMPRESSED_RGBA_S3TC_DXT1_EXT;
    case GpuFormat::Dxt3: return GL_COMPRESSED_RGBA_S3TC_DXT3_EXT;
    case GpuFormat::Dxt5: return GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
    default: return 0;
  }
}

// ---- resource bookkeeping -----------------------------------------------------------------

GpuResource::GpuResource(GpuDevice* device, GpuPool pool) : device_(device), pool_(pool) {
  // Registering here is what lets the device orphan this resource later, when the device goes away
  // first.
  device_->Register(this);
}

GpuResource::~GpuResource() {
  // An orphaned resource has no device left to tell, so it skips Forget.
  if (device_) device_->Forget(this);
}

// ---- textures -------------------------------------------------------------------------------

GpuTexture::GpuTexture(GpuDevice* device, GpuTextureKind kind, uint32_t width, uint32_t height, uint32_t levels,
                       GpuFormat format, GpuPool pool, bool render_target)
    : GpuResource(device, pool),
      kind_(kind),
      format_(format),
      width_(width),
      height_(height),
      levels_(levels),
      render_target_(render_target) {
  // Storage is face-major. For a cube texture with 3 levels, face 2 level 1 is at index 2 * 3 + 1
  // = 7.
  levels_data_.resize(static_cast<size_t>(FaceCount()) * levels);
  for (uint32_t face = 0; face < FaceCount(); ++face) {
    for (uint32_t level = 0; level < levels; ++level) {
      Level& l = levels_data_[face * levels + level];
      // MipSide never returns less than 1. For a 256x64 texture with 9 levels, level 7 is 2x1 and
      // level 8 is 1x1.
      l.width = MipSide(width, level);
      l.height = MipSide(height, level);
      l.pitch = FormatRowPitch(format, l.width);
      // Each level starts zero-filled. Its size comes from FormatLevelBytes, which uses the same
      // rows and pitch that Lock and Upload use to index it.
      l.texels.assign(FormatLevelBytes(format, l.width, l.height), 0);
    }
  }
}

GpuTexture::~GpuTexture() {
  // Orphan has already zeroed gl_name_, so no GL call is made after the device is gone.
  if (device_ && gl_name_) glDeleteTextures(1, &gl_name_);
}

// Dropping the name first stops the destructor from deleting a GL object whose context belongs to
// a vanished device.
void GpuTexture::Orphan() {
  gl_name_ = 0;
  GpuResource::Orphan();
}

// A level past the last one reports width 0, and so does LevelHeight.
uint32_t GpuTexture::LevelWidth(uint32_t level) const { return level < levels_ ? MipSide(width_, level) : 0; }
uint32_t GpuTexture::LevelHeight(uint32_t level) const { return level < levels_ ? MipSide(height_, level) : 0; }

uint32_t GpuTexture::GlTarget() const { return kind_ == GpuTextureKind::Cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D; }

uint32_t GpuTexture::GlFaceTarget(uint32_t face) const {
  // The six cube face targets are consecutive GL enums starting at positive X, so adding the face
  // index picks the face.
  return kind_ == GpuTextureKind::Cube ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + face : GL_TEXTURE_2D;
}

// Returns null for a level past the last one, or for a face past FaceCount; a 2-D texture accepts
// only face 0.
GpuTexture::Level* GpuTexture::FindLevel(uint32_t level, CubeFace face) {
  const uint32_t f = static_cast<uint32_t>(face);
  if (level >= levels_ || f >= FaceCount()) return nullptr;
  return &levels_data_[f * levels_ + level];
}

GpuResult GpuTexture::CreateGlObject(bool compressed_supported) {
  GlTexelLayout layout;
  const bool compressed = IsCompressedFormat(format_);
  // This choice is made once, here, and Upload depends on it for the texture's whole life.
  decode_on_upload_ = compressed && !compressed_supported;
  // layout is filled only for uncompressed formats; the compressed paths below never read it.
  if (!compressed && !GlLayoutOf(format_, &layout)) return GpuResult::WrongFormat;
  // Clearing stale errors first means the single glGetError at the end reports only what this
  // creation caused.
  ClearGlErrors();
  const GLenum target = GlTarget();
  glGenTextures(1, &gl_name_);
  glBindTexture(target, gl_name_);
  glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
  // Capping the maximum level at levels - 1 keeps a texture with a short mip chain complete for
  // mipmapped sampling.
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(levels_ - 1));
  for (uint32_t face = 0; face < FaceCount(); ++face) {
    for (uint32_t level = 0; level < levels_; ++level) {
      const Level& l = levels_data_[face * levels_ + level];
      const GLsizei w = static_cast<GLsizei>(l.width), h = static_cast<GLsizei>(l.height);
      if (decode_on_upload_) {
        // Allocates BGRA8 storage with no data; the decoded texels reach GL only through Upload.
        glTexImage2D(GlFaceTarget(face), static_cast<GLint>(level), GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                     nullptr);
      } else if (compressed) {
        // The CPU bytes are already in S3TC layout, so they go to GL unchanged, with their byte
        // count as the image size.
        glCompressedTexImage2D(GlFaceTarget(face), static_cast<GLint>(level), GlCompressedFormatOf(format_), w, h, 0,
                               static_cast<GLsizei>(l.texels.size()), l.texels.data());
      } else {
        glTexImage2D(GlFaceTarget(face), static_cast<GLint>(level), layout.internal_format, w, h, 0, layout.format,
                     layout.type, l.texels.data());
      }
    }
  }
  // Records the sampling state set just below, so ApplyStages compares against what GL really
  // holds.
  sampler_ = SamplerParams{GL_NEAREST, GL_NEAREST, {GL_REPEAT, GL_REPEAT, GL_REPEAT}, 0, 0.0f};
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_REPEAT);
  glBindTexture(target, 0);
  // The texture binding on the active unit was changed here, so the next draw must bind its stages
  // again.
  device_->impl_->stages_current = false;
  // This one check covers every GL call since ClearGlErrors. On failure the GL name is released,
  // so the texture has no GL object.
  const GLenum error = glGetError();
  if (error == GL_NO_ERROR) return GpuResult::Ok;
  glDeleteTextures(1, &gl_name_);
  gl_name_ = 0;
  return error == GL_OUT_OF_MEMORY ? GpuResult::OutOfMemory : GpuResult::Fail;
}

void GpuTexture::Upload(uint32_t level, uint32_t face, const GpuRect& rect) {
  if (!gl_name_) return;
  // Level and face are used as given. Unlock passes values that FindLevel has already checked, and
  // GenerateMips passes its own loop bounds.
  const Level& l = levels_data_[face * levels_ + level];
  const GLenum target = GlFaceTarget(face);
  const GLint lv = static_cast<GLint>(level);
  glBindTexture(GlTarget(), gl_name_);
  // The CPU copy is compressed in this case, so rect is ignored and the whole level is decoded and
  // sent again.
  if (decode_on_upload_) {
    std::vector<uint32_t> texels(static_cast<size_t>(l.width) * l.height);
    DecodeToArgb(format_, l.texels.data(), l.pitch, l.width, l.height, texels.data());
    glTexSubImage2D(target, lv, 0, 0, static_cast<GLsizei>(l.width), static_cast<GLsizei>(l.height), GL_BGRA,
                    GL_UNSIGNED_BYTE, texels.data());
  } else if (IsCompressedFormat(format_)) {
    // The whole compressed level is specified again, also ignoring rect.
    glCompressedTexImage2D(target, lv, GlCompressedFormatOf(format_), static_cast<GLsizei>(l.width),
                           static_cast<GLsizei>(l.height), 0, static_cast<GLsizei>(l.texels.size()), l.texels.data());
  } else {
    GlTexelLayout layout;
    GlLayoutOf(format_, &layout);
    // A row length equal to the level width makes GL step whole rows of the CPU copy while reading
    // only the rectangle's columns. For a 64-wide A8R8G8B8 level with rect left 8 and top 2, first
    // lies 2 * 256 + 8 * 4 = 544 bytes in. The reset to 0 afterwards keeps other uploads tightly
    // packed.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(l.width));
    const uint8_t* first = l.texels.data() + static_cast<size_t>(rect.top) * l.pitch +
                           static_cast<size_t>(rect.left) * FormatBytesPerPixel(format_);
    glTexSubImage2D(target, lv, rect.left, rect.top, rect.Width(), rect.Height(), layout.format, layout.type, first);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  }
  glBindTexture(GlTarget(), 0);
  device_->impl_->stages_current = false;
}

// Only level 0 of a 2-D target is read back, because rendering fills only that level.
void GpuTexture::FetchRendered() {
  if (!rendered_ || !gl_name_ || !device_) return;
  GlTexelLayout layout;
  // Formats without an uncompressed layout skip the readback, but rendered_ is still recomputed
  // below.
  if (GlLayoutOf(format_, &layout)) {
    glBindTexture(GL_TEXTURE_2D, gl_name_);
    glGetTexImage(GL_TEXTURE_2D, 0, layout.format, layout.type, levels_data_[0].texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    device_->impl_->stages_current = false;
  }
  // The flag stays set while this texture is still the device's target, because later draws may
  // change the GL texels again.
  rendered_ = device_->impl_->target == this;  // still drawn into: fetch again next time
}

GpuResult GpuTexture::Lock(uint32_t level, const GpuRect* rect, LockedRect* out, CubeFace face) {
  if (!device_) return GpuResult::InvalidCall;
  Level* l = FindLevel(level, face);
  if (!l || !out) return GpuResult::InvalidArg;
  if (l->locked) return GpuResult::InvalidCall;
  // A null rect locks the whole level.
  const GpuRect r = rect ? *rect : GpuRect{0, 0, static_cast<int32_t>(l->width), static_cast<int32_t>(l->height)};
  if (!RectInside(r, l->width, l->height)) return GpuResult::InvalidArg;
  const bool compressed = IsCompressedFormat(format_);
  // A compressed lock must cover whole 4x4 blocks, since the pointer returned below addresses
  // block rows.
  if (compressed && !OnBlockGrid(r, l->width, l->height)) return GpuResult::InvalidArg;
  // Pulls rendered texels back first, so the caller reads and edits what was drawn.
  if (level == 0) FetchRendered();
  l->locked = true;
  l->lock_rect = r;
  out->pitch = l->pitch;
  // For DXT1, with 8-byte blocks, a 64-wide level has a pitch of 16 * 8 = 128. A rect at top 8,
  // left 12 then starts at 2 * 128 + 3 * 8 = 280 bytes.
  const size_t offset = compressed ? static_cast<size_t>(r.top / 4) * l->pitch +
                                         static_cast<size_t>(r.left / 4) * FormatBlockBytes(format_)
                                   : static_cast<size_t>(r.top) * l->pitch +
                                         static_cast<size_t>(r.left) * FormatBytesPerPixel(format_);
  out->bits = l->texels.data() + offset;
  return GpuResult::Ok;
}

GpuResult GpuTexture::Unlock(uint32_t level, CubeFace face) {
  if (!device_) return GpuResult::InvalidCall;
  Level* l = FindLevel(level, face);
  if (!l) return GpuResult::InvalidArg;
  if (!l->locked) return GpuResult::InvalidCall;
  // The lock is cleared before Upload runs. The rectangle saved by Lock is what gets sent.
  l->locked = false;
  Upload(level, static_cast<uint32_t>(face), l->lock_rect);
  return GpuResult::Ok;
}

GpuResult GpuTexture::GenerateMips() {
  if (!device_) return GpuResult::InvalidCall;
  // Box filtering works on uncompressed texels only, so compressed textures are refused.
  if (IsCompressedFormat(format_)) return GpuResult::WrongFormat;
  for (const Level& l : levels_data_) {
    // A locked level makes the call fail, so texels a caller is still writing are neither filtered
    // nor overwritten.
    if (l.locked) return GpuResult::InvalidCall;
  }
  // Level 0 must hold the rendered content before it is filtered.
  FetchRendered();
  for (uint32_t face = 0; face < FaceCount(); ++face) {
    // Each level is filtered from the level just above it, which was itself refreshed on the
    // previous pass, so the whole chain follows level 0.
    for (uint32_t level = 1; level < levels_; ++level) {
      const Level& from = levels_data_[face * levels_ + level - 1];
      Level& to = levels_data_[face * levels_ + level];
      // BoxFilterLevel expects tightly packed rows. This works because each level's pitch came
      // from FormatRowPitch.
      BoxFilterLevel(format_, from.texels.data(), from.width, from.height, to.texels.data());
      Upload(level, face, GpuRect{0, 0, static_cast<int32_t>(to.width), static_cast<int32_t>(to.height)});
    }
  }
  return GpuResult::Ok;
}

GpuResult GpuTexture::ReadLevel(uint32_t level, CubeFace face, std::vector<uint8_t>* out) {
  if (!device_) return GpuResult::InvalidCall;
  Level* l = FindLevel(level, face);
  if (!l || !out) return GpuResult::InvalidArg;
  // Like Lock, a read of level 0 brings rendered texels in first. The whole byte vector is copied,
  // blocks included for compressed formats.
  if (level == 0) FetchRendered();
  *out = l->texels;
  return GpuResult::Ok;
}

// ---- depth surfaces ---------------------------------------------------------------------------

GpuDepthSurface::GpuDepthSurface(GpuDevice* device, uint32_t width, uint32_t height, GpuDepthFormat format)
    : GpuResource(device, GpuPool::Default), width_(width), height_(height), format_(format) {}

GpuDepthSurface::~GpuDepthSurface() {
  // Renderbuffers are deleted through the device's framebuffer entry points, and only while that
  // device still exists.
  if (device_ && gl_renderbuffer_) device_->impl_->fbo.DeleteRenderbuffers(1, &gl_renderbuffer_);
}

void GpuDepthSurface::Orphan() {
  gl_renderbuffer_ = 0;
  GpuResource::Orphan();
}

// ---- buffers ------------------------------------------------------------------------------------

GpuBuffer::GpuBuffer(GpuDevice* device, uint32_t bytes, bool dynamic)
    : GpuResource(device, GpuPool::Default), bytes_(bytes, 0), dynamic_(dynamic) {}

GpuResult GpuBuffer::Lock(uint32_t offset, uint32_t bytes, uint32_t flags, void** out) {
  if (!device_ || locked_) return GpuResult::InvalidCall;
  // Only Discard and NoOverwrite are accepted as flags. Because offset must lie inside the buffer,
  // an empty buffer can never be locked.
  if (!out || (flags & ~(GpuLock::Discard | GpuLock::NoOverwrite)) != 0 || offset >= Size()) {
    return GpuResult::InvalidArg;
  }
  // With 0 bytes the lock runs to the end: Size 1024 and offset 256 give 768 bytes.
  if (bytes == 0) bytes = Size() - offset;
  // The sum is taken in 64 bits so it cannot wrap. Offset 100 with bytes 0xFFFFFFF0 would wrap to
  // a small value in 32 bits and pass the check.
  if (static_cast<uint64_t>(offset) + bytes > Size()) return GpuResult::InvalidArg;
  // CPU memory: draws read it when they are issued, so neither flag needs a fence.
  *out = bytes_.data() + offset;
  // Only this flag changes on lock and unlock, because the memory is the vector itself.
  locked_ = true;
  return GpuResult::Ok;
}

GpuResult GpuBuffer::Unlock() {
  if (!device_ || !locked_) return GpuResult::InvalidCall;
  locked_ = false;
  return GpuResult::Ok;
}

}  // namespace platform
