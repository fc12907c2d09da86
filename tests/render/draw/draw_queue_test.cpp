// The draw server on the recording render stand-in: Init's order, the queue sorted by state key
// and drawn one batch per key run, flushes of a full queue and with a lost device, the
// transform, the per-frame reset, the shapes' item counts and the listener's lifetime.
#include "render/draw/draw_server.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/fake_render.h"

namespace {

// Vertices passed to the hook, collected by kind; being global they outlive each test, so SetUp
// clears them.
std::vector<VertexXYZWDSUV> g_screen;  // the vertices the hook saw, by kind
std::vector<VertexXYZDUV2> g_world;

// The vertex hook: it copies the count vertices, cast by their kind, onto the matching global
// list.
void RecordVertices(void* vertices, int32_t count, DrawVertexKind kind) {
  if (kind == DrawVertexKind::Screen) {
    const auto* v = static_cast<const VertexXYZWDSUV*>(vertices);
    g_screen.insert(g_screen.end(), v, v + count);
  } else {
    const auto* v = static_cast<const VertexXYZDUV2*>(vertices);
    g_world.insert(g_world.end(), v, v + count);
  }
}

// render_ is declared before draw_, so it is built first and destroyed last; the lifetime test
// covers the opposite order.
class DrawQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    g_screen.clear();
    g_world.clear();
    draw_.Init();
    // Init's own calls are dropped so each test sees only the calls it causes.
    render_.calls.clear();
  }
  // The noted calls that begin with the text.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& call : render_.Calls()) {
      // rfind from position 0 only matches at the start, making this a prefix test.
      if (call.rfind(prefix, 0) == 0) out.push_back(call);
    }
    return out;
  }

  FakeRender render_;
  JDrawServer draw_;
};

TEST_F(DrawQueue, InitListensMakesTheDynamicBufferAndLooksUpThePresetsInOrder) {
  FakeRender render;
  JDrawServer draw;
  draw.Init();
  EXPECT_EQ(render.Calls(), (std::vector<std::string>{"AddListener"}));
  EXPECT_EQ(render.vertex_buffers, (std::vector<std::string>{"DrawSystemDynamic"}));
  EXPECT_EQ(render.shaders, (std::vector<std::string>{"base_sprite", "blend_additive", "enablez", "zwritedisable",
                                                      "ts0_linfilter", "ts0_mod2x", "ts0_mod4x", "ts0_notex"}));
  // Init makes this server the global draw interface.
  EXPECT_EQ(g_draw_interface, &draw);
  EXPECT_STREQ(draw.GetName(), "draw");
}

TEST_F(DrawQueue, AMixedQueueDrawsInKeyOrderOneBatchPerKeyRun) {
  draw_.DrawLine2D(0, 0, 5, 5, 1, 1);                                     // 0x9
  draw_.FillRect(Rect{0, 0, 4, 4}, 2);                                    // 0x5
  draw_.FillTriangle3D(Vec3{}, Vec3{1, 0, 0}, Vec3{0, 1, 0}, 3, 3, 3);    // 0x10
  draw_.DrawLine3D(Vec3{}, Vec3{1, 1, 1}, 4, 4);                          // 0x8
  draw_.FillTriangle2D(Vec2{}, Vec2{1, 0}, Vec2{0, 1}, 5, 5, 5);          // 0x11
  draw_.FillRect(Rect{4, 4, 4, 4}, 6);                                    // 0x5
  draw_.DrawLine3D(Vec3{}, Vec3{2, 2, 2}, 7, 7);                          // 0x8
  draw_.Flush();
  EXPECT_EQ(draw_.QueuedItems(), 0);
  // Each batch appended after the one before: first vertex = bytes so far / 32.
  EXPECT_EQ(Calls("Draw "), (std::vector<std::string>{"Draw 0 0 0 8 7", "Draw 0 0 8 4 2", "Draw 0 0 12 2 2",
                                                      "Draw 0 0 14 3 4", "Draw 0 0 17 3 4"}));
  // Screen batches (0x5, 0x9, 0x11) bind stream 2 and world batches (0x8, 0x10) bind stream 1,
  // switching at every change of kind.
  EXPECT_EQ(Calls("SetStreamSource"), (std::vector<std::string>{"SetStreamSource 0 2 0", "SetStreamSource 0 1 0",
                                                                "SetStreamSource 0 2 0", "SetStreamSource 0 1 0",
                                                                "SetStreamSource 0 2 0"}));
  // Every primitive batch: no texture, the base preset, then the untextured one.
  EXPECT_EQ(Calls("SetTexture").size(), 5u);
  // The two rectangles were queued apart yet share one batch, because equal keys merge after
  // sorting.
  EXPECT_EQ(render_.Count("ApplyShader base_sprite"), 5);
  EXPECT_EQ(render_.Count("ApplyShader ts0_notex"), 5);
  // A flush checks the device first and sets the world transform next.
  EXPECT_EQ(render_.Calls().front(), "IsDeviceReady");
  EXPECT_EQ(render_.Calls()[1], "SetWorld");
  EXPECT_EQ(draw_.GetStat(kStatFlushesThisFrame), 1);

  render_.calls.clear();
  draw_.Flush();  // empty: nothing at all
  EXPECT_TRUE(render_.Calls().empty());
}

TEST_F(DrawQueue, TheItemAfterAFullQueueFlushesItAndBatchesAreCutBelow8192Vertices) {
  for (int i = 0; i < JDrawServer::kQueueSize; ++i) draw_.FillRect(Rect{0, 0, 1, 1}, 0xffffffff);
  // A queue of exactly kQueueSize items is held without drawing.
  EXPECT_TRUE(Calls("Draw ").empty());
  draw_.FillRect(Rect{0, 0, 1, 1}, 0xffffffff);
  // The flushed rectangles hold 8192 vertices; a batch stays below 8192, so it is cut at 8188, the
  // largest multiple of four below it, and no quad is split.
  EXPECT_EQ(Calls("Draw "), (std::vector<std::string>{"Draw 0 0 0 8188 7", "Draw 0 0 8188 4 7"}));
  EXPECT_EQ(draw_.QueuedItems(), 1);
}

TEST_F(DrawQueue, ItemsQueuedWhileTheDeviceIsLostAreDroppedNotDrawn) {
  render_.device_ok = false;
  for (int i = 0; i < 3000; ++i) {
    draw_.DrawLine2D(0, 0, i, i, 0xff000000, 0xff000000);
    // Even with the device lost, the full-queue flush empties the queue, so it never grows past
    // kQueueSize.
    ASSERT_LE(draw_.QueuedItems(), JDrawServer::kQueueSize);
  }
  draw_.Flush();
  EXPECT_EQ(draw_.QueuedItems(), 0);
  render_.device_ok = true;
  draw_.Flush();
  // Items dropped while the device was lost are not drawn once it returns, and no flush is
  // counted.
  EXPECT_TRUE(Calls("Draw ").empty());
  EXPECT_EQ(draw_.GetStat(kStatFlushesThisFrame), 0);
}

TEST_F(DrawQueue, TheTransformMovesPrimitivesOnceAndOnFrameResetsIt) {
  draw_.SetVertexHook(RecordVertices);
  Mat4 move;
  // The translation (10, 20) in the matrix's fourth row.
  move.m[3][0] = 10.0f;
  move.m[3][1] = 20.0f;
  draw_.SetTransform(move);
  draw_.DrawLine2D(1, 2, 3, 4, 0xff00ff00, 0xff0000ff);
  draw_.DrawLine3D(Vec3{1, 1, 1}, Vec3{2, 2, 2}, 0xffffffff, 0xffffffff);
  draw_.Flush();
  ASSERT_EQ(g_screen.size(), 2u);
  // The 2-D line's first point (1,2) moved to (11,22), with z 0, rhw 1 and its own end colour.
  EXPECT_EQ(g_screen[0].x, 11.0f);
  EXPECT_EQ(g_screen[0].y, 22.0f);
  EXPECT_EQ(g_screen[0].z, 0.0f);
  EXPECT_EQ(g_screen[0].rhw, 1.0f);
  EXPECT_EQ(g_screen[0].diffuse, 0xff00ff00u);
  EXPECT_EQ(g_screen[1].x, 13.0f);
  EXPECT_EQ(g_screen[1].diffuse, 0xff0000ffu);
  ASSERT_EQ(g_world.size(), 2u);
  // The 3-D line's end (2,2,2) moved by the same translation to (12,22,2), moved once and not
  // twice.
  EXPECT_EQ(g_world[1].x, 12.0f);
  EXPECT_EQ(g_world[1].y, 22.0f);
  EXPECT_EQ(g_world[1].z, 2.0f);

  // OnFrame flushes, resets the transform and the per-frame counters, counts the frame.
  draw_.DrawLine2D(0, 0, 1, 1, 0, 0);
  g_screen.clear();
  draw_.OnFrame();
  ASSERT_EQ(g_screen.size(), 2u);  // queued under the old transform
  // The line from (0,0) was queued under the translation, so it lands at x 10.
  EXPECT_EQ(g_screen[0].x, 10.0f);
  EXPECT_EQ(draw_.Transform(), Mat4::Identity());
  EXPECT_EQ(draw_.FrameCounter(), 1u);
  EXPECT_EQ(draw_.GetStat(kStatFlushesThisFrame), 0);
  EXPECT_EQ(draw_.GetStat(7), 0);
  g_screen.clear();
  draw_.DrawLine2D(0, 0, 1, 1, 0, 0);
  draw_.Flush();
  ASSERT_EQ(g_screen.size(), 2u);
  // After OnFrame the transform is the identity, so the same line stays at x 0.
  EXPECT_EQ(g_screen[0].x, 0.0f);
}

TEST_F(DrawQueue, DrawRectTruncatesItsCornersAndDrawVerticesDrawsAtOnce) {
  draw_.SetVertexHook(RecordVertices);
  draw_.DrawRect(Rect{1.5f, 2.5f, 3.2f, 4.9f}, 0xffffffff);
  draw_.Flush();
  // Four segments of two vertices each.
  ASSERT_EQ(g_screen.size(), 8u);
  // Each corner truncated: 1.5 becomes 1, 2.5 becomes 2, 1.5 + 3.2 = 4.7 becomes 4, 2.5 + 4.9 =
  // 7.4 becomes 7.
  const float expected[8][2] = {{1, 2}, {4, 2}, {4, 2}, {4, 7}, {4, 7}, {1, 7}, {1, 7}, {1, 2}};
  // Equal keys may come in any order: compare as a set of segments.
  std::vector<std::string> seen, wanted;
  for (int i = 0; i < 8; i += 2) {
    seen.push_back(std::to_string(g_screen[i].x) + "," + std::to_string(g_screen[i].y) + "-" +
                   std::to_string(g_screen[i + 1].x) + "," + std::to_string(g_screen[i + 1].y));
    wanted.push_back(std::to_string(expected[i][0]) + "," + std::to_string(expected[i][1]) + "-" +
                     std::to_string(expected[i + 1][0]) + "," + std::to_string(expected[i + 1][1]));
  }
  std::sort(seen.begin(), seen.end());
  std::sort(wanted.begin(), wanted.end());
  EXPECT_EQ(seen, wanted);

  render_.calls.clear();
  g_screen.clear();
  const VertexXYZWDSUV quad[4] = {};
  draw_.FillRect(Rect{0, 0, 1, 1}, 0);  // stays queued: DrawVertices2D does not flush
  draw_.DrawVertices2D(quad, 4, kQuadList);
  // Only a stream bind and a draw, with no device check or world set; it starts at vertex 8, after
  // the outline's eight vertices already in the dynamic buffer.
  EXPECT_EQ(render_.Calls(), (std::vector<std::string>{"SetStreamSource 0 2 0", "Draw 0 0 8 4 7"}));
  EXPECT_EQ(g_screen.size(), 4u);
  EXPECT_EQ(draw_.QueuedItems(), 1);
}

// A shape named for run, and the items it should leave in the queue.
struct ShapeCase {
  const char* what;
  int32_t items;
};

TEST_F(DrawQueue, ShapesQueueTheirEdgesAndFacesAndRefuseTooFewSegments) {
  const Aabb box{Vec3{0, 0, 0}, Vec3{1, 1, 1}};
  Frustum frustum;
  // Corners from the bits of the index, a box 1 by 2 by 4.
  for (int32_t i = 0; i < Frustum::kCornerCount; ++i) frustum.corners[i] = Vec3{float(i & 1), float(i & 2), float(i & 4)};
  auto run = [&](const std::string& what) {
    if (what == "aabb lines") draw_.DrawAABB(box, 0xffffffff, 0);
    if (what == "aabb faces") draw_.DrawAABB(box, 0, 0xffffffff);
    if (what == "aabb nothing") draw_.DrawAABB(box, 0, 0);
    if (what == "box without colour") draw_.DrawBox(frustum, 0, 0);
    if (what == "box filled") draw_.DrawBox(frustum, 0, 0xff00ff00);
    if (what == "sphere 2") draw_.DrawSphere(Vec3{}, 1.0f, 0xffffffff, 0xffffffff, 2);
    if (what == "sphere -4") draw_.DrawSphere(Vec3{}, 1.0f, 0xffffffff, 0xffffffff, -4);
    if (what == "sphere 4") draw_.DrawSphere(Vec3{}, 1.0f, 0xffffffff, 0xffffffff, 4);
    if (what == "sector 0") draw_.DrawSphereSector(Vec3{}, 1.0f, 0, 90, 0, 90, 0xffffffff, 0xffffffff, 0);
    if (what == "sector 8") draw_.DrawSphereSector(Vec3{}, 1.0f, 0, 90, 0, 90, 0xffffffff, 0xffffffff, 8);
    if (what == "cylinder 0") draw_.DrawCylinder(Vec3{}, 1.0f, 1.0f, 0xffffffff, 0xffffffff, true, 0);
    if (what == "cylinder 3 caps") draw_.DrawCylinder(Vec3{}, 1.0f, 1.0f, 0xffffffff, 0xffffffff, true, 3);
    if (what == "cylinder 3 lines") draw_.DrawCylinder(Vec3{}, 1.0f, 1.0f, 0xffffffff, 0, false, 3);
  };
  const ShapeCase cases[] = {
      {"aabb lines", 12},       {"aabb faces", 12},  {"aabb nothing", 0}, {"box without colour", 12},
      {"box filled", 24},       {"sphere 2", 0},     {"sphere -4", 0},
      {"sphere 4", 8 * 4},      // 4 x 2 cells, two edges and two triangles each
      {"sector 0", 0},          {"sector 8", 4 * 4},  // 2 x 2 cells of 45 degrees
      {"cylinder 0", 0},        {"cylinder 3 caps", 3 * (6 + 2 + 2)}, {"cylinder 3 lines", 3 * 4},
  };
  for (const ShapeCase& c : cases) {
    // Flushing first leaves only the current shape's items in the queue.
    draw_.Flush();
    run(c.what);
    EXPECT_EQ(draw_.QueuedItems(), c.items) << c.what;
  }
}

TEST_F(DrawQueue, APolyLineNeverHandsOnANonFiniteVertex) {
  draw_.SetVertexHook(RecordVertices);
  const PolyLine2 lines[] = {
      PolyLine2{{{10, 10}, {30, 10}, {10, 10}}},                      // a 180-degree turn
      PolyLine2{{{10, 10}, {10, 10}, {30, 10}, {30, 10}, {30, 30}}},  // repeated points
      PolyLine2{{{5, 5}, {5, 5}}},                                    // one point twice: nothing
      PolyLine2{{{0, 0}, {20, 0}, {20, 0.001f}, {0, 0.002f}}},        // nearly folding back
  };
  for (const PolyLine2& line : lines) {
    for (bool closed : {false, true}) {
      draw_.DrawPolyLine(4.0f, line, 0xffffffff, closed, false);
      // The last argument, in its two values, sends the vertices as screen or world ones; both
      // lists must fill.
      draw_.DrawPolyLine(4.0f, line, 0xffffffff, closed, true);
    }
  }
  draw_.Flush();
  EXPECT_FALSE(g_screen.empty());
  EXPECT_FALSE(g_world.empty());
  for (const VertexXYZWDSUV& v : g_screen) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  for (const VertexXYZDUV2& v : g_world) ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
  // A line of one point given twice queues nothing.
  draw_.DrawPolyLine(4.0f, lines[2], 0xffffffff, false, false);
  EXPECT_EQ(draw_.QueuedItems(), 0);
}

TEST(DrawServerLifetime, LeavesTheListenersAndCopesWithTheRenderServerGone) {
  {
    FakeRender render;
    {
      JDrawServer draw;
      draw.Init();
      render.calls.clear();
    }
    // Destroying the draw server removes its listeners and clears the global draw interface.
    EXPECT_GE(render.Count("RemoveListener"), 1);
    EXPECT_EQ(g_draw_interface, nullptr);
  }
  auto* render = new FakeRender;
  auto* draw = new JDrawServer;
  draw->Init();
  draw->FillRect(Rect{0, 0, 1, 1}, 0);
  delete render;  // the render server goes first
  EXPECT_EQ(g_render_interface, nullptr);
  // With the render server gone, Flush drops the queue instead of drawing it.
  draw->Flush();  // nothing to draw with: dropped
  EXPECT_EQ(draw->QueuedItems(), 0);
  delete draw;
  EXPECT_EQ(g_draw_interface, nullptr);
}

}  // namespace
