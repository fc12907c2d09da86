#include "support/fake_draw.h"

FakeDraw::FakeDraw(CallList* shared) : CallRecorder(shared), previous_(g_draw_interface) {
  g_draw_interface = this;
}
FakeDraw::~FakeDraw() { g_draw_interface = previous_; }

void FakeDraw::DrawRect(const Rect& rect, uint32_t argb) {
  Note("DrawRect " + RectText(rect.Left, rect.Top, rect.Width, rect.Height) + " " + HexText(argb));
}
int32_t FakeDraw::LoadSpritePack(const char* name, SpritePixelCallback, bool always_cache) {
  const std::string text = name ? name : "";
  Note("LoadSpritePack " + text + (always_cache ? " 1" : " 0"));
  auto found = packs.find(text);
  return found == packs.end() ? -1 : found->second;
}
int32_t FakeDraw::GetFrameHeight(int32_t pack, int32_t frame) {
  Note("GetFrameHeight " + std::to_string(pack) + " " + std::to_string(frame));
  auto found = frame_heights.find(pack);
  return found == frame_heights.end() ? 0 : found->second;
}
void FakeDraw::Flush() { Note("Flush"); }
