#pragma once
// Reading back what the current GL context drew into its back buffer.
#include <GL/gl.h>

#include <cstdint>
#include <cstring>

// ARGB of a back-buffer pixel of a target `height` pixels high, rows counted from the top.
inline uint32_t ReadBackBufferPixel(int x, int y, int height) {
  uint8_t bgra[4] = {};
  glReadPixels(x, height - 1 - y, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
  uint32_t argb;
  std::memcpy(&argb, bgra, 4);
  return argb;
}
