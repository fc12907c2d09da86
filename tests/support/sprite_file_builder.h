#pragma once
// Builds "tspr" sprite-pack files for tests: frames of square tiles whose pixels come from a
// colour function of the frame pixel, written in the frame's pixel format (A8R8G8B8 as
// 32-bit values, A4R4G4B4 as the function's low 16 bits).
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct TestSpriteTile {
  uint16_t x = 0, y = 0, side = 0;
};

struct TestSpriteFrame {
  uint16_t width = 0, height = 0, format = 1;
  uint16_t rect_x = 0, rect_y = 0, rect_w = 0, rect_h = 0;
  uint16_t flags = 0;  // 0x1 border, 0x2 overlay
  uint16_t hotspot_x = 0, hotspot_y = 0, point2_x = 0, point2_y = 0;
  std::vector<TestSpriteTile> tiles;
  std::function<uint32_t(int x, int y)> colour = [](int, int) { return 0xffffffffu; };
};

// A frame of w x h pixels in one colour, covered by square tiles of `side`.
inline TestSpriteFrame SolidSpriteFrame(uint16_t w, uint16_t h, uint32_t argb, uint16_t side = 64) {
  TestSpriteFrame frame;
  frame.width = frame.rect_w = w;
  frame.height = frame.rect_h = h;
  for (uint16_t y = 0; y < h; y = static_cast<uint16_t>(y + side)) {
    for (uint16_t x = 0; x < w; x = static_cast<uint16_t>(x + side)) frame.tiles.push_back({x, y, side});
  }
  frame.colour = [argb](int, int) { return argb; };
  return frame;
}

inline std::string BuildSpritePack(const std::vector<TestSpriteFrame>& frames) {
  std::string bytes;
  auto u16 = [&bytes](uint32_t v) {
    bytes.push_back(static_cast<char>(v & 0xff));
    bytes.push_back(static_cast<char>((v >> 8) & 0xff));
  };
  u16(0), u16(0), u16(static_cast<uint32_t>(frames.size())), u16(0), u16(0), u16(0), u16(0);
  for (const TestSpriteFrame& f : frames) {
    for (uint16_t v : {f.width, f.height, f.format, f.rect_x, f.rect_y, f.rect_w, f.rect_h, f.flags,
                       static_cast<uint16_t>(f.tiles.size()), f.hotspot_x, f.hotspot_y, f.point2_x, f.point2_y}) {
      u16(v);
    }
    for (const TestSpriteTile& t : f.tiles) u16(t.x), u16(t.y), u16(t.side), u16(0);
  }
  for (const TestSpriteFrame& f : frames) {
    const int border = (f.flags & 0x1) ? 1 : 0;
    for (const TestSpriteTile& t : f.tiles) {
      const int w = std::max(0, std::min<int>(t.side, f.rect_x + f.rect_w - t.x)) + 2 * border;
      const int h = std::max(0, std::min<int>(t.side, f.rect_y + f.rect_h - t.y)) + 2 * border;
      for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
          const uint32_t c = f.colour(t.x + column - border, t.y + row - border);
          u16(c & 0xffff);
          if (f.format != 0) u16(c >> 16);
        }
      }
    }
  }
  return bytes;
}
