/*
 * Queues 2-D and 3-D primitives as finished vertices, each tagged with a state key, and draws them
 * in batches through the render interface. Every primitive call goes through QueuePrimitive and
 * NextItem, which flushes a full queue first. Flush orders the items by key, cuts runs of equal
 * keys into batches, and hands each to DrawBatch, which binds texture and presets and calls
 * Submit. Flush and DrawBatch share keys_, items_, order_, count_ and batch_key_. The buffer and
 * presets exist only after Init has run with a render interface, and page counts and pixel memory
 * size can change only before Init.
 */
#include "render/draw/draw_server.h"

#include <algorithm>
#include <cstring>
#include <numeric>

#include "core/interfaces/render_interface.h"

namespace {

// The presets in lookup order; JDrawServer::Preset numbers them.
constexpr const char* kPresetLookup[] = {"base_sprite",   "blend_additive", "enablez",   "zwritedisable",
                                         "ts0_linfilter", "ts0_mod2x",      "ts0_mod4x", "ts0_notex"};

// Keys here carry no page bits and no Sprite bit, so DrawBatch binds no texture for them. For
// example kFillRectKey is 0x1 | 0x4 = 0x5.
constexpr uint32_t kFillRectKey = DrawKey::ScreenSpace | DrawKey::Quad;
constexpr uint32_t kLine2DKey = DrawKey::ScreenSpace | DrawKey::Line;
constexpr uint32_t kLine3DKey = DrawKey::Line;
constexpr uint32_t kTriangle2DKey = DrawKey::ScreenSpace | DrawKey::Triangle;
constexpr uint32_t kTriangle3DKey = DrawKey::Triangle;

// Triangle is tested before Line, and PrimitiveOf tests them in the same order, so the vertex
// count and primitive type of a key always agree.
int32_t VerticesOf(uint32_t key) {
  if (key & DrawKey::Triangle) return 3;
  if (key & DrawKey::Line) return 2;
  return 4;  // quads and sprite pieces
}

int32_t PrimitiveOf(uint32_t key) {
  if (key & DrawKey::Triangle) return kTriangleList;
  if (key & DrawKey::Line) return kLineList;
  return kQuadList;
}

}  // namespace

JDrawServer::JDrawServer() {
  // The destructor clears the global only while it still points here, so a server published later
  // stays published.
  g_draw_interface = this;
  SetName("draw");
}

JDrawServer::~JDrawServer() {
  // The render server may have gone first; then there is no list to leave (the listener base
  // asks only a render server that is still published).
  if (g_render_interface) g_render_interface->RemoveListener(this);
  // Drops the reference packs_ holds on each pack.
  for (JSpritePack* pack : packs_) pack->Release();  // the children's references go with the tree
  packs_.clear();
  if (g_draw_interface == static_cast<DrawInterface*>(this)) g_draw_interface = nullptr;
}

void JDrawServer::Describe(ClassInfo& info) { info.SetBaseClassName("object"); }

void JDrawServer::Init() {
  // Set before the render check, so the page-count and pixel-memory setters are locked even when
  // Init returns early without a render interface.
  initialised_ = true;
  RenderInterface* render = g_render_interface;
  if (!render) return;
  render->AddListener(this);
  CreateAtlasPages();
  dynamic_buffer_ = render->CreateVertexBuffer(kDynamicBufferName, kDynamicBufferBytes, false);
  // Filled by index, so the Preset enum must list presets in kPresetLookup's order.
  for (int32_t i = 0; i < kPresetCount; ++i) presets_[static_cast<size_t>(i)] = render->GetShader(kPresetLookup[i]);
  if (!pixel_memory_) {
    // A negative size clamps to 0, yet at least one byte is allocated so the pointer is non-null;
    // pixel_memory_bytes_ keeps the clamped size, 0 included. The contents start uninitialised.
    pixel_memory_bytes_ = std::max(pixel_memory_size_, 0);
    pixel_memory_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(std::max(pixel_memory_bytes_, 1)));
  }
}

void JDrawServer::OnFrame() {
  // Queued items already hold transformed vertices, so resetting the transform after the flush
  // affects only items queued later.
  Flush();
  SetTransform(Mat4::Identity());
  ++frame_counter_;
  sprites_this_frame_ = 0;
  flushes_this_frame_ = 0;
}

void JDrawServer::SetTransform(const Mat4& transform) {
  transform_ = transform;
  // Cached so QueuePrimitive can skip the per-vertex multiply.
  transform_is_identity_ = transform == Mat4::Identity();
}

void JDrawServer::SetAtlasPageCounts(int32_t pages, int32_t pages_16_bit) {
  // Ignored after Init, because CreateAtlasPages has already used the counts.
  if (initialised_) return;
  page_count_ = pages;
  page_count_16_bit_ = pages_16_bit;
}

void JDrawServer::SetPixelMemorySize(int32_t bytes) {
  if (!initialised_) pixel_memory_size_ = bytes;
}

int32_t JDrawServer::GetStat(int32_t which) {
  switch (which) {
    case kStatPixelBytes: return pixel_memory_used_;
    case kStatSpritesThisFrame: return sprites_this_frame_;
    case kStatFlushesThisFrame: return flushes_this_frame_;
    default: return 0;
  }
}

// ---- queue -------------------------------------------------------------------------------

JDrawServer::ItemVertices& JDrawServer::NextItem(uint32_t key) {
  // The caller must fill the returned slot; until then it holds whatever vertices the slot had
  // before.
  if (count_ >= kQueueSize) Flush();  // which empties the queue, drawn or not
  keys_[static_cast<size_t>(count_)] = key;
  return items_[static_cast<size_t>(count_++)];
}

void JDrawServer::QueuePrimitive(uint32_t key, const Vec3* points, const uint32_t* colours, int32_t count) {
  ItemVertices& item = NextItem(key);
  for (int32_t i = 0; i < count; ++i) {
    Vec4 p{points[i].x, points[i].y, points[i].z, 1.0f};
    // Primitives use the current transform, whether in screen or world space; sprite pieces use
    // their placement matrix instead.
    if (!transform_is_identity_) transform_.TransformVec4(p);
    if (key & DrawKey::ScreenSpace) {
      // Only the first `count` slots of the four are written, and DrawBatch copies only
      // VerticesOf(key) of them.
      item.screen[i] = VertexXYZWDSUV{p.x, p.y, p.z, 1.0f, colours[i], 0, 0.0f, 0.0f};
    } else {
      item.world[i] = VertexXYZDUV2{p.x, p.y, p.z, colours[i], 0.0f, 0.0f, 0.0f, 0.0f};
    }
  }
}

void JDrawServer::QueueSpritePiece(uint32_t key, const SpriteTile& tile, const Mat4& placement, uint32_t argb) {
  ItemVertices& item = NextItem(key);
  const Vec3 corners[4] = {{tile.x0, tile.y0, 0.0f}, {tile.x1, tile.y0, 0.0f}, {tile.x0, tile.y1, 0.0f},
                           {tile.x1, tile.y1, 0.0f}};
  const bool screen = (key & DrawKey::ScreenSpace) != 0;
  // Only screen sprites with HalfTexelInset shrink the UV rectangle, by half a texel (0.5 /
  // kAtlasPageSide) on each side.
  const float inset = screen && (key & DrawKey::HalfTexelInset) ? 0.5f / kAtlasPageSide : 0.0f;
  const float u[4] = {tile.u0 + inset, tile.u1 - inset, tile.u0 + inset, tile.u1 - inset};
  const float v[4] = {tile.v0 + inset, tile.v0 + inset, tile.v1 - inset, tile.v1 - inset};
  for (int32_t i = 0; i < 4; ++i) {
    const Vec3 p = placement.TransformPoint(corners[i]);
    if (screen) {
      // Screen positions shift by half a pixel and z is forced to 0, whatever z the placement
      // gives.
      item.screen[i] = VertexXYZWDSUV{p.x - 0.5f, p.y - 0.5f, 0.0f, 1.0f, argb, 0, u[i], v[i]};
    } else {
      item.world[i] = VertexXYZDUV2{p.x, p.y, p.z, argb, u[i], v[i], 0.0f, 0.0f};
    }
  }
}

void JDrawServer::Flush() {
  // An empty queue makes no render calls and counts no flush.
  if (count_ == 0) return;
  RenderInterface* render = g_render_interface;
  if (!render || !render->IsDeviceReady()) {
    count_ = 0;  // nothing can draw them; kept, the next item would have no room
    return;
  }
  ++flushes_this_frame_;
  // Vertices were transformed when queued, so the world matrix must be identity.
  render->SetWorld(Mat4::Identity());
  const auto order_end = order_.begin() + count_;
  // int16_t indices hold up to 2047, enough for the 2048-item queue.
  std::iota(order_.begin(), order_end, int16_t{0});
  // Items mostly come in runs of one key (a frame of rectangles, a line of text): a queue in
  // order already is drawn as it stands.
  const bool in_order = std::is_sorted(keys_.begin(), keys_.begin() + count_);
  if (!in_order) {
    // std::sort is not stable, so items with equal keys may draw in any order among themselves.
    std::sort(order_.begin(), order_end, [this](int16_t a, int16_t b) {
      return keys_[static_cast<size_t>(a)] < keys_[static_cast<size_t>(b)];
    });
  }
  // A run grows while the key matches and the vertex total is under 8188. For example, 2048 quads
  // of one key make 2047 items (8188 vertices) and then 1. Lines or triangles never reach the
  // limit, since 2048 × 3 < 8188.
  for (int32_t i = 0; i < count_;) {
    // DrawBatch reads batch_key_; it is not passed as an argument.
    batch_key_ = keys_[static_cast<size_t>(order_[static_cast<size_t>(i)])];
    const int32_t per_item = VerticesOf(batch_key_);
    int32_t end = i + 1;
    int32_t vertices = per_item;
    while (end < count_ && keys_[static_cast<size_t>(order_[static_cast<size_t>(end)])] == batch_key_ &&
           vertices < kBatchLimit) {
      ++end;
      vertices += per_item;
    }
    // first and end index order_, not items_.
    DrawBatch(i, end, vertices, in_order);
    i = end;
  }
  count_ = 0;
}

void JDrawServer::DrawBatch(int32_t first, int32_t end, int32_t vertices, bool in_order) {
  RenderInterface* render = g_render_interface;
  constexpr int32_t kStride = 32;  // both kinds of vertex
  static_assert(sizeof(VertexXYZWDSUV) == kStride && sizeof(VertexXYZDUV2) == kStride);
  static_assert(sizeof(ItemVertices) == 4 * kStride);
  const int32_t per_item = VerticesOf(batch_key_);
  // The quads of a queue in order lie in it as the buffer takes them; other batches are
  // gathered first.
  void* data = &items_[static_cast<size_t>(order_[static_cast<size_t>(first)])];
  // Only in-order quad batches are already contiguous, at exactly four vertices per item. Lines
  // and triangles leave unused slots, so they are packed into staging_, which holds 2048 items and
  // so fits the largest batch.
  if (per_item != 4 || !in_order) {
    auto* out = reinterpret_cast<uint8_t*>(staging_.data());
    for (int32_t i = first; i < end; ++i, out += per_item * kStride) {
      const ItemVertices& item = items_[static_cast<size_t>(order_[static_cast<size_t>(i)])];
      std::memcpy(out, &item, static_cast<size_t>(per_item * kStride));
    }
    data = staging_.data();
  }
  // Stage 0 takes the texture of the key's atlas page; primitives take none (their preset does
  // not read it).
  const uint32_t page = batch_key_ >> DrawKey::PageShift;
  const bool sprite = (batch_key_ & DrawKey::Sprite) && page < pages_.size();
  render->SetTexture(sprite ? pages_[page].texture : -1, 0);
  ApplyPresets(batch_key_);
  const bool screen = (batch_key_ & DrawKey::ScreenSpace) != 0;
  Submit(data, vertices, screen ? DrawVertexKind::Screen : DrawVertexKind::World, PrimitiveOf(batch_key_));
}

void JDrawServer::ApplyPresets(uint32_t key) {
  RenderInterface* render = g_render_interface;
  auto apply = [&](Preset preset) { render->ApplyShader(presets_[static_cast<size_t>(preset)]); };
  // The base preset is applied for every batch, and the key's flags then add to it.
  apply(kBaseSprite);
  if (key & DrawKey::Additive) apply(kBlendAdditive);
  if (key & (DrawKey::Quad | DrawKey::Line | DrawKey::Triangle)) apply(kNoTexture);
  if (key & DrawKey::Sprite) {
    // When both modulate flags are set, 2x takes precedence.
    if (key & DrawKey::Modulate2x) apply(kModulate2x);
    else if (key & DrawKey::Modulate4x) apply(kModulate4x);
  }
  if (key & DrawKey::LinearFilter) apply(kLinearFilter);
  if (key & DrawKey::ZTest) apply(kEnableZ);
  if (key & DrawKey::NoZWrite) apply(kZWriteDisable);
}

void JDrawServer::Submit(void* vertices, int32_t count, DrawVertexKind kind, int32_t primitive_type) {
  RenderInterface* render = g_render_interface;
  // Returning here skips the hook as well.
  if (!render || count <= 0) return;
  // The hook sees, and may change, the vertices before they are cached. For queued batches these
  // are items_ or staging_.
  if (vertex_hook_) vertex_hook_(vertices, count, kind);
  const int32_t declaration = kind == DrawVertexKind::Screen ? kVertexXYZWDSUV : kVertexXYZDUV2;
  render->SetStreamSource(dynamic_buffer_, declaration, 0);
  int32_t generation = -1;  // never the buffer's: the data is always appended
  int32_t offset = 0;
  constexpr int32_t kStride = 32;
  // Data that could not be placed is not drawn: the buffer holds someone else's vertices there.
  if (!render->CacheVertexData(dynamic_buffer_, vertices, count * kStride, kStride, &generation, &offset)) return;
  // The byte offset converts to a first-vertex index; for example, 6400 / 32 = 200.
  render->Draw(0, 0, offset / kStride, count, primitive_type);
}

void JDrawServer::DrawVertices3D(const VertexXYZDUV2* vertices, int32_t count, int32_t primitive_type) {
  if (!vertices || count <= 0) return;
  void* data = const_cast<VertexXYZDUV2*>(vertices);
  if (vertex_hook_) {  // the hook may change them; the caller's stay as they are
    // hook_copy_ is reused across calls. It holds count × 32 bytes.
    hook_copy_.assign(reinterpret_cast<const uint8_t*>(vertices),
                      reinterpret_cast<const uint8_t*>(vertices + count));
    data = hook_copy_.data();
  }
  Submit(data, count, DrawVertexKind::World, primitive_type);
}

void JDrawServer::DrawVertices2D(const VertexXYZWDSUV* vertices, int32_t count, int32_t primitive_type) {
  if (!vertices || count <= 0) return;
  void* data = const_cast<VertexXYZWDSUV*>(vertices);
  // Same as DrawVertices3D: the hook works on a copy, so the caller's vertices stay as they are.
  if (vertex_hook_) {
    hook_copy_.assign(reinterpret_cast<const uint8_t*>(vertices),
                      reinterpret_cast<const uint8_t*>(vertices + count));
    data = hook_copy_.data();
  }
  Submit(data, count, DrawVertexKind::Screen, primitive_type);
}

// ---- primitives --------------------------------------------------------------------------

void JDrawServer::FillRect(const Rect& rect, uint32_t argb) {
  const float x1 = rect.Left + rect.Width, y1 = rect.Top + rect.Height;
  // Corners are ordered top-left, top-right, bottom-left, bottom-right, as QueueSpritePiece orders
  // them.
  const Vec3 points[4] = {{rect.Left, rect.Top, 0.0f}, {x1, rect.Top, 0.0f}, {rect.Left, y1, 0.0f}, {x1, y1, 0.0f}};
  const uint32_t colours[4] = {argb, argb, argb, argb};
  QueuePrimitive(kFillRectKey, points, colours, 4);
}

void JDrawServer::DrawRect(const Rect& rect, uint32_t argb) {
  // Edges are truncated toward zero, so Left 10.7 draws at 10. Each of the four lines is its own
  // queued item.
  const auto left = static_cast<int32_t>(rect.Left), top = static_cast<int32_t>(rect.Top);
  const auto right = static_cast<int32_t>(rect.Left + rect.Width);
  const auto bottom = static_cast<int32_t>(rect.Top + rect.Height);
  DrawLine2D(left, top, right, top, argb, argb);
  DrawLine2D(right, top, right, bottom, argb, argb);
  DrawLine2D(right, bottom, left, bottom, argb, argb);
  DrawLine2D(left, bottom, left, top, argb, argb);
}

void JDrawServer::DrawLine3D(const Vec3& p0, const Vec3& p1, uint32_t argb0, uint32_t argb1) {
  const Vec3 points[2] = {p0, p1};
  const uint32_t colours[2] = {argb0, argb1};
  QueuePrimitive(kLine3DKey, points, colours, 2);
}

void JDrawServer::DrawLine2D(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb0, uint32_t argb1) {
  const Vec3 points[2] = {{static_cast<float>(x0), static_cast<float>(y0), 0.0f},
                          {static_cast<float>(x1), static_cast<float>(y1), 0.0f}};
  const uint32_t colours[2] = {argb0, argb1};
  QueuePrimitive(kLine2DKey, points, colours, 2);
}

void JDrawServer::FillQuad3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& p3, uint32_t argb) {
  // Splits the quad into (p0, p1, p2) and (p2, p1, p3), which expects corners ordered as in
  // FillRect.
  FillTriangle3D(p0, p1, p2, argb, argb, argb);
  FillTriangle3D(p2, p1, p3, argb, argb, argb);
}

void JDrawServer::FillTriangle2D(const Vec2& p0, const Vec2& p1, const Vec2& p2, uint32_t argb0, uint32_t argb1,
                                 uint32_t argb2) {
  // 2-D triangles take z = 0.
  const Vec3 points[3] = {{p0.x, p0.y, 0.0f}, {p1.x, p1.y, 0.0f}, {p2.x, p2.y, 0.0f}};
  const uint32_t colours[3] = {argb0, argb1, argb2};
  QueuePrimitive(kTriangle2DKey, points, colours, 3);
}

void JDrawServer::FillTriangle3D(const Vec3& p0, const Vec3& p1, const Vec3& p2, uint32_t argb0, uint32_t argb1,
                                 uint32_t argb2) {
  const Vec3 points[3] = {p0, p1, p2};
  const uint32_t colours[3] = {argb0, argb1, argb2};
  QueuePrimitive(kTriangle3DKey, points, colours, 3);
}
