/*
 * Reads a texture's pixels into memory as four floats per pixel. ReadTexture takes the whole
 * texture or a rectangle clipped to it and resizes the image to that area. If the texture's format
 * has no pixel layout, ReadableTexture first copies it into a temporary A8R8G8B8 texture. The
 * locked rows are then converted one at a time, and the lock and any temporary copy are released
 * before the result is returned.
 */
#include "render/images/float_image.h"

#include <cstdio>
#include <cstring>

#include "core/base/log.h"
#include "core/interfaces/render_interface.h"
#include "render/server/pixel_format.h"

namespace {

constexpr const char* kConversionSuffix = "_color_conversion_ARGB8888";

// The texture the pixels are read from: the texture itself, or for a format without a pixel
// layout a temporary A8R8G8B8 copy of it (`temporary` true); -1 when the copy fails.
int32_t ReadableTexture(RenderInterface& render, int32_t texture, const TextureDesc& desc, bool* temporary) {
  *temporary = false;
  // A format with a pixel layout is read in place, with no copy and no release afterwards.
  if (desc.format != kPixelNone) return texture;
  // The buffer is twice the name size so the suffix fits before SetName checks the length the
  // descriptor allows.
  char name[TextureDesc::kNameSize * 2];
  std::snprintf(name, sizeof name, "%s%s", desc.name, kConversionSuffix);
  TextureDesc copy = desc;
  copy.format = kPixelA8R8G8B8;
  if (!copy.SetName(name)) {
    LogError("Could not read texture <%s>: the name of its conversion copy is too long", desc.name);
    return -1;
  }
  const int32_t converted = render.CreateTexture(copy);
  // `temporary` stays false here, because there is no copy for the caller to release.
  if (converted < 0) return -1;
  *temporary = true;
  if (!render.CopyTextureRects(converted, texture, nullptr, 0)) {
    LogError("Could not copy texture <%s> into <%s>", desc.name, name);
    // The copy was created but never filled, so it is released here, since the caller only
    // receives -1.
    render.ReleaseTexture(converted);
    return -1;
  }
  return converted;
}

}  // namespace

void FloatImage::Clear() {
  pixels_.reset();
  width_ = 0;
  height_ = 0;
}

bool FloatImage::Resize(uint32_t width, uint32_t height) {
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits, but here it is 2^32
  // and is refused.
  const uint64_t count = uint64_t{width} * height;
  if (count >= kMaxPixels) {
    LogError("Could not size a float image to %ux%u pixels", width, height);
    return false;
  }
  // Memory is kept when only the shape changes, for example from 4x8 to 8x4, since both hold 32
  // pixels.
  if (count != uint64_t{width_} * height_) {
    pixels_.reset();
    if (count) pixels_.reset(new float[count * 4]);
  }
  width_ = width;
  height_ = height;
  return true;
}

bool FloatImage::ReadTexture(int32_t texture, const Rect* rect, int32_t level) {
  RenderInterface* render = g_render_interface;
  TextureDesc desc;
  if (texture == -1 || !render || !render->GetTextureDesc(texture, &desc)) return false;
  Rect area{0.0f, 0.0f, static_cast<float>(desc.width), static_cast<float>(desc.height)};
  if (rect) {
    Rect clipped = *rect;
    clipped.Intersect(area);
    area = clipped;
  }
  bool temporary = false;
  const int32_t source = ReadableTexture(*render, texture, desc, &temporary);
  if (source < 0) return false;
  const int32_t source_format = temporary ? kPixelA8R8G8B8 : static_cast<int32_t>(desc.format);
  int32_t pitch = 0;
  const auto* bits = static_cast<const uint8_t*>(render->LockTexture(source, area, level, &pitch));
  bool ok = bits != nullptr;
  // Each row is written at `width` floats-quads apart in the image but read `pitch` bytes apart in
  // the lock, because the texture's rows may be padded.
  if (ok) {
    const auto width = static_cast<uint32_t>(area.Width);
    ok = Resize(width, static_cast<uint32_t>(area.Height));
    // `ok` stops the loop at the first row that fails to convert.
    for (uint32_t row = 0; ok && row < height_; ++row) {
      ok = ConvertPixels(pixels_.get() + size_t{row} * width * 4, kPixelFloatARGB, bits + size_t{row} * pitch,
                         source_format, static_cast<int32_t>(width));
    }
    // The texture is unlocked even when resizing or conversion failed.
    render->UnlockTexture(source, level);
  }
  if (temporary) render->ReleaseTexture(source);
  return ok;
}
