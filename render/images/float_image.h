#pragma once
// FloatImage: an image of FloatARGB pixels (four floats a pixel, A, R, G, B, row after row) in
// memory, into which a texture, or a rectangle of one, is read through the render interface.
// A texture whose format has no pixel layout (a compressed one) is read through a temporary
// A8R8G8B8 copy named after it with "_color_conversion_ARGB8888"; that entry stays in the
// texture table and is filled again on the next read. A read that cannot convert the texture's
// pixels fails: it never reports pixels it did not write.
#include <cstdint>
#include <memory>

#include "core/math/geometry2d.h"

class FloatImage {
 public:
  static constexpr uint64_t kMaxPixels = 0x10000000;  // an image this large or larger is refused

  FloatImage() = default;

  void Clear();  // no pixels, 0 x 0
  // Gives the image the size; the pixel memory stays when the pixel count does not change,
  // else it is allocated anew (contents undefined). False (image unchanged) for kMaxPixels or
  // more pixels.
  bool Resize(uint32_t width, uint32_t height);
  // Reads the rectangle (the whole texture when null, else clipped to it) of the mip level.
  // False for the handle -1, a texture the render interface does not describe, lock or copy,
  // or pixels that do not convert to FloatARGB.
  bool ReadTexture(int32_t texture, const Rect* rect, int32_t level);

  uint32_t Width() const { return width_; }
  uint32_t Height() const { return height_; }
  const float* Pixels() const { return pixels_.get(); }  // null when empty
  const float* Pixel(uint32_t x, uint32_t y) const { return pixels_.get() + (size_t{y} * width_ + x) * 4; }

 private:
  std::unique_ptr<float[]> pixels_;
  uint32_t width_ = 0;
  uint32_t height_ = 0;
};
