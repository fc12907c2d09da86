#pragma once
// A recording stand-in for the draw server: while it lives it is the published DrawInterface
// (the one before it comes back when it dies) and notes every call: "DrawRect x y w h
// ffffff00", "LoadSpritePack name 1" (the always-cache flag), "GetFrameHeight pack frame",
// "Flush". Pack handles and frame heights are answered from settable tables.
#include <cstdint>
#include <map>
#include <string>

#include "core/interfaces/draw_interface.h"
#include "support/call_recorder.h"

class FakeDraw : public DrawInterface, public CallRecorder {
 public:
  explicit FakeDraw(CallList* shared = nullptr);
  ~FakeDraw() override;

  void DrawRect(const Rect& rect, uint32_t argb) override;
  int32_t LoadSpritePack(const char* name, SpritePixelCallback callback, bool always_cache) override;
  int32_t GetFrameHeight(int32_t pack, int32_t frame) override;
  void Flush() override;

  std::map<std::string, int32_t> packs;      // name -> handle; others give -1
  std::map<int32_t, int32_t> frame_heights;  // pack -> height of every frame; others give 0

 private:
  DrawInterface* previous_;
};
