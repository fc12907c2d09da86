// Glyphs and segments: dragging a glyph through the window server's routing, the drag modes,
// the context a glyph hands its children, hits on its opaque pixels through its transform,
// and the segment's band and triangles. The draw server is a recording one whose frames are
// 20 x 10 pixels with the hotspot at (4, 2), opaque in their left half only.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game_module.h"
#include "game/glyphs/glyph.h"
#include "scene/clock/traversal_context.h"
#include "support/fake_draw.h"
#include "support/recording_signal.h"
#include "window/server_fixture.h"

namespace {

// Handle that PieceDraw gives the "pieces" pack; frame sizes and the hotspot are keyed by it, so
// every glyph skinned with "pieces" gets the 20 x 10 frame.
constexpr int32_t kPieces = 5;  // the handle of the "pieces" pack

class PieceDraw : public FakeDraw {
 public:
  PieceDraw() {
    packs = {{"pieces", kPieces}};
    frame_widths[kPieces] = 20;
    frame_heights[kPieces] = 10;
    // Frame points outside 0..20 by 0..10 read as 0, so they never hit; inside, only the top byte
    // differs between the halves (0xff on the left, 0x50 on the right).
    pixels = [](int32_t, int32_t, const Vec2& p) -> uint32_t {
      if (p.x < 0 || p.y < 0 || p.x > 20 || p.y > 10) return 0;
      return p.x < 10 ? 0xff00ff00u : 0x50ffffffu;  // the right half just too faint to hit
    };
  }
  // With the glyph at (100, 50), unscaled and unturned, frame pixel (x, y) lies at screen (96 + x,
  // 48 + y): screen (111, 49) is frame pixel (15, 1) and (101, 49) is (5, 1). Other packs get a
  // zero hotspot.
  Vec2 GetFrameHotspot(int32_t pack, int32_t) override { return pack == kPieces ? Vec2{4, 2} : Vec2{}; }
};

// Notes each emission with the glyph's drag start at that moment.
class DragSignals : public RecordingSignal {
 public:
  bool Emit(JObject* source, const char* signal_name) override {
    // Only glyph sources are noted, with the drag start read at the moment of emission, so a test
    // sees exactly what the signal's handlers would read.
    if (JGlyph* glyph = AsGlyph(source)) {
      seen.push_back(std::string(signal_name) + " " + std::to_string(static_cast<int>(glyph->GetDragStartX())) + "," +
                     std::to_string(static_cast<int>(glyph->GetDragStartY())));
    }
    // Still handed on, so the base recorder keeps its own record as well.
    return RecordingSignal::Emit(source, signal_name);
  }
  // The drag signals heard, with the drag start their handlers read.
  std::vector<std::string> Drags() const {
    std::vector<std::string> out;
    for (const std::string& line : seen) {
      // rfind with position 0 is a prefix test, so only the drag signals are kept.
      if (line.rfind("onstartdrag", 0) == 0 || line.rfind("ondrop", 0) == 0) out.push_back(line);
    }
    return out;
  }
  std::vector<std::string> seen;
};

class GlyphTest : public WindowServerFixture {
 protected:
  void SetUp() override {
    WindowServerFixture::SetUp();
    RegisterGameModule();
  }
  // Each glyph has frame 0 of "pieces" and z 7, so the position checks also show that z survives a
  // drag.
  JGlyph* Add(JObject* parent, const char* name, float x, float y) {
    auto* glyph = static_cast<JGlyph*>(Registry().CreateObject("glyph"));
    glyph->SetName(name);
    glyph->SetSkinPack("pieces");
    glyph->SetSkinFrame(0);
    glyph->position_ = {x, y, 7};
    parent->AddChild(glyph);
    return glyph;
  }
  // Always the left button; only the event type and point vary.
  void Mouse(int32_t type, int32_t x, int32_t y) {
    MouseEvent event{false, kMouseLeft, type, x, y};
    server->RouteMouse(&event);
  }
  // Every DrawSprite and linear-filter line the draw server heard.
  std::vector<std::string> Drawn() const {
    std::vector<std::string> out;
    for (const std::string& call : draw.Calls()) {
      // Prefix filter over the draw server's calls, keeping only sprites and the two filter
      // switches in the order they were heard.
      if (call.rfind("DrawSprite ", 0) == 0 || call.rfind("SetLinearFilter", 0) == 0 ||
          call.rfind("SetHalfTexelInset", 0) == 0) {
        out.push_back(call);
      }
    }
    return out;
  }

  PieceDraw draw;
  DragSignals signals;
};

}  // namespace

TEST_F(GlyphTest, MembersInTheirOrder) {
  // Member names in declaration order, the glyph's and the segment's own only.
  EXPECT_EQ(OwnMemberNames("glyph"),
            (std::vector<std::string>{"Scale", "Position", "Rotation", "Mirrored", "PickChildren", "Color",
                                      "HideCursor", "DragMode", "PosX", "PosY", "PosZ", "DragStartX", "DragStartY",
                                      "OnStartDrag", "OnDrop", "StartDrag", "StopDrag"}));
  EXPECT_EQ(OwnMemberNames("segment"), (std::vector<std::string>{"Color", "Width", "ClickWidth", "Beg", "End", "BegX",
                                                                 "BegY", "BegZ", "EndX", "EndY", "EndZ"}));
}

TEST_F(GlyphTest, DraggedThroughTheWindowServerWithItsChildren) {
  JGlyph* glyph = Add(server, "glyph", 100, 50);
  JGlyph* child = Add(glyph, "child", 30, 0);
  glyph->SetMemberText("DragMode", "Normal");
  glyph->RenderTree();

  Mouse(kMouseDown, 111, 49);  // frame pixel (15, 1): too faint
  EXPECT_FALSE(glyph->IsDragging());
  Mouse(kMouseUp, 111, 49);
  // The press at (101, 49) grabs the glyph at (100, 50), so the grab offset is (-1, +1).
  Mouse(kMouseDown, 101, 49);  // frame pixel (5, 1)
  EXPECT_TRUE(glyph->IsDragging());
  EXPECT_EQ(signals.Drags(), (std::vector<std::string>{"onstartdrag 100,50"}));

  // (141, 69) plus the offset gives (140, 70); the child, 30 to the right, lands at x 170.
  Mouse(kMouseMove, 141, 69);
  glyph->RenderTree();
  EXPECT_EQ(glyph->position_, (Vec3{140, 70, 7})) << "the pointer plus the grab offset";
  EXPECT_EQ(child->Transform().m[2][0], 170.0f) << "the child is carried along";
  EXPECT_EQ(child->Transform().m[2][1], 70.0f);
  // RenderTree must pop every context it pushes, leaving only the base.
  EXPECT_EQ(TraversalStack::Instance().Depth(), 1) << "every push popped";

  Mouse(kMouseUp, 161, 89);  // released before the next draw
  EXPECT_FALSE(glyph->IsDragging());
  EXPECT_EQ(signals.Drags(), (std::vector<std::string>{"onstartdrag 100,50", "ondrop 100,50"}))
      << "the drop's handlers read where the drag began";
  // (161, 89) plus the offset; the drag start then holds the drop position, not where the drag
  // began.
  EXPECT_EQ(glyph->position_, (Vec3{160, 90, 7})) << "dropped at the release point";
  EXPECT_EQ(glyph->GetDragStartX(), 160.0f);
  EXPECT_EQ(glyph->GetDragStartY(), 90.0f);
}

// The release ends a drag wherever it comes: over a widget in front that takes it (the glyph
// holds the capture while dragged), or outside the window, where the glyph goes back to where
// the drag started before the drop's handlers run.
TEST_F(GlyphTest, AReleaseAnywhereEndsTheDrag) {
  struct Case {
    const char* where;
    Vec2 release;
    Vec3 lands;
  };
  // The panel covers x 250..350, so (301, 49) lands the glyph at (300, 50); x 901 is past the
  // 800-pixel window, so the glyph returns to (100, 50).
  const Case cases[] = {
      {"over a panel in front", {301, 49}, {300, 50, 7}},
      {"outside the window", {901, 49}, {100, 50, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    JGlyph* glyph = Add(server, "glyph", 100, 50);
    glyph->SetMemberText("DragMode", "Normal");
    auto* front = static_cast<JWidget*>(Registry().CreateObject("panel"));
    front->SetExtents({250, 0, 100, 100});
    front->SetMemberText("ConsumeEvents", "true");
    server->AddChild(front);
    glyph->RenderTree();
    // Cleared so that only this case's emissions are compared.
    signals.seen.clear();
    Mouse(kMouseDown, 101, 49);
    ASSERT_TRUE(glyph->IsDragging());
    EXPECT_EQ(server->GetCaptureWidget(), glyph);
    Mouse(kMouseMove, static_cast<int32_t>(c.release.x), static_cast<int32_t>(c.release.y));
    Mouse(kMouseUp, static_cast<int32_t>(c.release.x), static_cast<int32_t>(c.release.y));
    EXPECT_FALSE(glyph->IsDragging());
    EXPECT_EQ(server->GetCaptureWidget(), nullptr);
    EXPECT_EQ(signals.Drags(), (std::vector<std::string>{"onstartdrag 100,50", "ondrop 100,50"}));
    EXPECT_EQ(glyph->position_, c.lands);
    // Both taken off the server so the next case's glyph and panel are not hit through these.
    server->RemoveChild(front);
    server->RemoveChild(glyph);
  }
}

TEST_F(GlyphTest, DragModesTellWhichPressesDrag) {
  struct Case {
    const char* mode;
    std::vector<std::pair<int32_t, Vec2>> events;  // presses and releases at points
    std::vector<std::string> drags;
    bool dragging_after;
  };
  // Sticky starts a drag on a press and keeps it through the release; a second press drops it.
  // None and Rotate never emit drag signals.
  const Case cases[] = {
      {"Normal", {{kMouseDown, {101, 49}}, {kMouseUp, {121, 59}}}, {"onstartdrag 100,50", "ondrop 100,50"}, false},
      {"Sticky", {{kMouseDown, {101, 49}}, {kMouseUp, {101, 49}}}, {"onstartdrag 100,50"}, true},
      {"Sticky",
       {{kMouseDown, {101, 49}}, {kMouseUp, {101, 49}}, {kMouseMove, {131, 79}}, {kMouseDown, {131, 79}}},
       {"onstartdrag 100,50", "ondrop 100,50"},
       false},
      {"None", {{kMouseDown, {101, 49}}, {kMouseUp, {121, 59}}}, {}, false},
      {"Rotate", {{kMouseDown, {101, 49}}, {kMouseUp, {121, 59}}}, {}, false},
  };
  for (const Case& c : cases) {
    JGlyph* glyph = Add(server, "glyph", 100, 50);
    glyph->SetMemberText("DragMode", c.mode);
    glyph->RenderTree();
    signals.seen.clear();
    for (const auto& [type, at] : c.events) Mouse(type, static_cast<int32_t>(at.x), static_cast<int32_t>(at.y));
    EXPECT_EQ(signals.Drags(), c.drags) << c.mode;
    EXPECT_EQ(glyph->IsDragging(), c.dragging_after) << c.mode;
    // Only cases that dropped check the drop position.
    if (c.drags.size() == 2) {
      // Subtracting (1, -1) adds the grab offset: Normal's release at (121, 59) gives (120, 60),
      // Sticky's second press at (131, 79) gives (130, 80).
      const Vec2 last = c.events.back().second - Vec2{1, -1};
      EXPECT_EQ(glyph->GetDragStartX(), last.x) << c.mode << ": the drop position afterwards";
      EXPECT_EQ(glyph->GetDragStartY(), last.y) << c.mode;
    }
    server->RemoveChild(glyph);
  }
}

TEST_F(GlyphTest, StopDragOnARestingGlyphDoesNothing) {
  JGlyph* glyph = Add(server, "glyph", 100, 50);
  glyph->SetDragStartX(3);
  // The glyph never started a drag, so nothing is emitted and neither the drag start nor the
  // position changes.
  glyph->StopDrag();
  EXPECT_TRUE(signals.Drags().empty());
  EXPECT_EQ(glyph->GetDragStartX(), 3.0f);
  EXPECT_EQ(glyph->position_, (Vec3{100, 50, 7}));
}

TEST_F(GlyphTest, ChildrenDrawInTheContextTheGlyphAddsTo) {
  JGlyph* outer = Add(server, "outer", 100, 50);
  JGlyph* inner = Add(outer, "inner", 10, 0);
  // Scales multiply down the tree: the outer draws 20 x 10 at 0.5 as 10 x 5; the inner, 0.5 times
  // 2, draws at full size 20 x 10, 10 to the right at (110, 50).
  outer->scale_ = 0.5f;
  inner->scale_ = 2.0f;
  outer->RenderTree();
  // 20 x 10 scaled by 0.5, then the child at its natural size (positions add up unscaled);
  // each smoothed, and back.
  EXPECT_EQ(Drawn(), (std::vector<std::string>{
                         "SetHalfTexelInset 1", "SetLinearFilter 1", "DrawSprite 100 50 10 5 5 0 ffffffff 0 0",
                         "SetHalfTexelInset 0", "SetLinearFilter 0", "SetHalfTexelInset 1", "SetLinearFilter 1",
                         "DrawSprite 110 50 20 10 5 0 ffffffff 0 0", "SetHalfTexelInset 0", "SetLinearFilter 0"}));

  draw.calls.clear();
  outer->scale_ = inner->scale_ = 1.0f;
  // Angles add: 45 + 90 gives the inner sprite 135 degrees, passed to DrawSprite in radians.
  outer->rotation_ = 45;
  inner->rotation_ = 90;
  inner->mirrored_ = true;
  outer->RenderTree();
  const std::vector<std::string> drawn = Drawn();
  ASSERT_EQ(drawn.size(), 10u);
  // Indices 1 and 6 are the linear-filter switches before each sprite.
  EXPECT_EQ(drawn[1], "SetLinearFilter 1") << "smoothed for the context's angle alone";
  EXPECT_EQ(drawn[6], "SetLinearFilter 1");
  float angle = 0;
  char tail[8] = {};
  // Skips the leading fields and reads the angle and the last field; %7s keeps the tail within the
  // 8-byte buffer.
  ASSERT_EQ(std::sscanf(drawn[7].c_str(), "DrawSprite %*g %*g %*g %*g %*d %*d %*x %g %7s", &angle, tail), 2);
  EXPECT_NEAR(angle, 135 * 3.1415927f / 180, 1e-5f);
  EXPECT_STREQ(tail, "1") << "mirrored";
  const Mat3& m = inner->Transform();
  // The inner's translation is the outer's position plus its 10-pixel offset, not turned by the
  // outer's 45 degrees.
  EXPECT_EQ(m.m[2][0], 110.0f);
  EXPECT_EQ(m.m[2][1], 50.0f);
  EXPECT_NEAR(m.m[0][0], -std::cos(135 * 3.1415927f / 180), 1e-5f) << "mirrored: the x axis reversed";
}

TEST_F(GlyphTest, HitOnlyOnOpaquePixelsThroughItsTransform) {
  struct Case {
    const char* what;
    float scale, rotation;
    bool mirrored;
    Vec2 hit, miss;  // screen points over frame pixels (1, 1) and (11, 1)
  };
  // The hotspot (4, 2) anchors each transform. Mirrored, x runs 100 + (4 - x): 103 and 93. Scaled
  // by 2, 100 + 2(x - 4) and 50 + 2(y - 2): (94, 48) and (114, 48). Turned 90, the offset (-3, -1)
  // becomes (1, -3), giving (101, 47), and (7, -1) becomes (1, 7), giving (101, 57).
  const Case cases[] = {
      {"plain", 1, 0, false, {97, 49}, {107, 49}},
      {"mirrored", 1, 0, true, {103, 49}, {93, 49}},
      {"scaled", 2, 0, false, {94, 48}, {114, 48}},
      {"turned", 1, 90, false, {101, 47}, {101, 57}},
  };
  for (const Case& c : cases) {
    JGlyph* glyph = Add(server, "glyph", 100, 50);
    glyph->scale_ = c.scale;
    glyph->rotation_ = c.rotation;
    glyph->mirrored_ = c.mirrored;
    glyph->RenderTree();
    EXPECT_TRUE(glyph->HitTest(static_cast<int32_t>(c.hit.x), static_cast<int32_t>(c.hit.y))) << c.what;
    EXPECT_FALSE(glyph->HitTest(static_cast<int32_t>(c.miss.x), static_cast<int32_t>(c.miss.y))) << c.what;
    // Removed so each case's glyph is the only one hit-tested at those points.
    server->RemoveChild(glyph);
  }

  // Scaled to nothing near the origin, where reading the screen point as a frame pixel would hit.
  JGlyph* flat = Add(server, "flat", 3, 3);
  flat->scale_ = 0;
  flat->RenderTree();
  // Points (0, 0) to (6, 6) all fall in the frame's opaque left half if read as frame pixels.
  for (int32_t x = 0; x <= 6; x += 2) EXPECT_FALSE(flat->HitTest(x, x)) << "a glyph scaled to nothing, at " << x;
}

TEST_F(GlyphTest, PickChildrenLetsAChildGlyphHitForIt) {
  JGlyph* parent = Add(server, "parent", 100, 50);
  // PieceDraw knows no pack "none", so the parent draws nothing and has a zero hotspot.
  parent->SetSkinPack("none");  // no frame of its own
  parent->SetMemberText("DragMode", "Normal");
  Add(parent, "child", 50, 0);
  parent->RenderTree();
  // The child sits at (150, 50): (147, 49) is its frame pixel (1, 1) and (157, 49) is (11, 1), in
  // the faint half.
  EXPECT_FALSE(parent->HitTest(147, 49));
  parent->pick_children_ = true;
  EXPECT_TRUE(parent->HitTest(147, 49)) << "over the child's opaque half";
  EXPECT_FALSE(parent->HitTest(157, 49)) << "over its faint half";
  Mouse(kMouseDown, 147, 49);
  EXPECT_TRUE(parent->IsDragging()) << "the child does not drag, so the press reaches the parent";
}

TEST_F(GlyphTest, SegmentIsHitWithinHalfItsClickWidth) {
  auto* segment = static_cast<JSegment*>(Registry().CreateObject("segment"));
  Keep(segment);
  segment->end_ = {100, 0, 0};
  struct Case {
    float click_width;
    int32_t x, y;
    bool hit;
  };
  const Case cases[] = {
      {2, 50, 0, true}, {2, 50, 1, false}, {3, 50, 1, true},  {3, 50, -1, true}, {3, 101, 0, true},
      {3, 102, 0, false}, {3, -1, 1, true}, {3, -2, 1, false}, {2.5f, 0, 0, true},
  };
  for (const Case& c : cases) {
    segment->click_width_ = c.click_width;
    EXPECT_EQ(segment->HitTest(c.x, c.y), c.hit) << c.click_width << " at " << c.x << "," << c.y;
  }
  segment->end_ = segment->beg_ = {10, 10, 0};  // no length: measured to its first end
  segment->click_width_ = 3;
  // Distance 1 from the point (10, 10) is below 1.5; distance 2 is not.
  EXPECT_TRUE(segment->HitTest(11, 10));
  EXPECT_FALSE(segment->HitTest(12, 10));
}

TEST_F(GlyphTest, SegmentDrawsTwoTrianglesAcrossItsWidth) {
  auto* segment = static_cast<JSegment*>(Registry().CreateObject("segment"));
  Keep(segment);
  segment->beg_ = {10, 10, 0};
  // A vertical segment 4 wide spans x 8 to 12 (plus and minus half the width), making the two
  // triangles (8,10)-(8,30)-(12,10) and (12,10)-(8,30)-(12,30), with the color repeated at each
  // corner.
  segment->end_ = {10, 30, 0};
  segment->width_ = 4;
  segment->color_ = 0xff112233;
  // Called directly, without RenderTree, so the two fills are the only calls heard.
  segment->PreRender();
  EXPECT_EQ(draw.Calls(), (CallList{"FillTriangle2D 8 10 8 30 12 10 ff112233 ff112233 ff112233",
                                    "FillTriangle2D 12 10 8 30 12 30 ff112233 ff112233 ff112233"}));
}
