// The click road through the window server's own mouse routing: clicks inside an L-shaped
// walkable area walk the character there along a route that never leaves the polygon; a
// click outside it, or with the right button, changes nothing; a click on a hot spot walks
// the character to its anchor and reports the arrival once; the cursor shows "walk" over the
// area. A location change puts the character inside the new page's area; a change without a
// page moves it only to a point it names, and a walk under way does not take it on from
// there. Of two areas of the character on one page, the one that walks it sets its state and
// draws it, once a frame. A character put beside an area is walked onto it by a click; one
// standing on another area is not taken off it by a click on this one.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "scene/logic/variables.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_model.h"
#include "support/fake_render.h"
#include "window/server/window_server.h"

namespace {

// An L: a bar along the top and a leg down the left; the hot spot in the bar's right end.
constexpr const char* kGame = R"(
questgame "game"
{
    CurLocation = "yard";
    switch "Locations"
    {
        ActiveIdx = -1;
        location "yard"
        {
            areacontrol "walk_area"
            {
                Char = "Char";
                RotSpeed = 720;
                Contour = {{100, 100}, {500, 100}, {500, 200}, {200, 200}, {200, 500}, {100, 500}};
                hotspot "well"
                {
                    Pivot = {450, 150};  // the anchor: it covers its parent, as its contour does
                    Contour = {{420, 120}, {480, 120}, {480, 180}, {420, 180}};
                    direction = 90;
                    OnCharIn = >>arrived.Play;
                }
            }
            var "arrivals" { Default = "0"; }
            setvar "arrived" { Var = "arrivals"; Operation = Add; Value = "1"; }
        }
        location "square"
        {
            areacontrol "first" { Contour = {{0, 0}, {10, 0}, {10, 10}}; }
            areacontrol "empty" { }
            // A U: its centroid lies outside it, so the character goes to a corner.
            areacontrol "last" { Contour = {{300, 300}, {400, 300}, {400, 400}, {380, 400}, {380, 320}, {320, 320}, {320, 400}, {300, 400}}; }
        }
        // Two areas of the character, the one it stands in first and then second.
        location "meadow"
        {
            areacontrol "meadow_north" { Char = "Char"; Contour = {{100, 100}, {400, 100}, {400, 200}, {100, 200}}; }
            areacontrol "meadow_south" { Char = "Char"; Contour = {{100, 300}, {400, 300}, {400, 400}, {100, 400}}; }
        }
        // A shore and an island apart, water between; a stone to walk to on the island.
        location "lake"
        {
            areacontrol "shore" { Char = "Char"; Contour = {{100, 350}, {300, 350}, {300, 550}, {100, 550}}; }
            areacontrol "island"
            {
                Char = "Char";
                Contour = {{450, 400}, {650, 400}, {650, 550}, {450, 550}};
                hotspot "stone" { Pivot = {550, 470}; Contour = {{530, 450}, {570, 450}, {570, 490}, {530, 490}}; }
            }
        }
        location "field"
        {
            areacontrol "field_south" { Char = "Char"; Contour = {{100, 300}, {400, 300}, {400, 400}, {100, 400}}; }
            areacontrol "field_north" { Char = "Char"; Contour = {{100, 100}, {400, 100}, {400, 200}, {100, 200}}; }
        }
    }
    setlocation "to_square" { Delegate = "to_square"; Location = "square"; CharPos = {-1, -1, -1}; CharDir = 45; }
    setlocation "to_meadow" { Delegate = "to_meadow"; Location = "meadow"; CharPos = {150, 150, 0}; }
    setlocation "to_lake" { Delegate = "to_lake"; Location = "lake"; CharPos = {200, 450, 0}; }
    setlocation "to_field" { Delegate = "to_field"; Location = "field"; CharPos = {150, 150, 0}; }
    // Changes without a page.
    setlocation "still" { Delegate = "still"; }
    setlocation "in_area" { Delegate = "in_area"; CharPos = {-1, -1, -1}; CharDir = 45; }
    setlocation "step" { Delegate = "step"; CharPos = {160, 440, 0}; CharDir = 45; }
    widget "cast"
    {
        Visible = false;
        character "Char"
        {
            Position = {150, 450, 0};
            modelinstance "body" { Model = "figure"; }
        }
    }
    cursor "GameCursor" { widget "default" { } widget "walk" { } }
}
)";

class HotSpotTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    server_ = NewWindowServer();
    ASSERT_NE(server_, nullptr);
    UseMedia({{"game", kGame}});
    game_ = Load<JQuestGame>("game");
    ASSERT_NE(game_, nullptr);
    server_->AddChild(game_);
    game_->StartNewGame();
    area_ = AsAreaControl(Find("walk_area"));
    character_ = game_->Character();
    ASSERT_NE(area_, nullptr);
    ASSERT_NE(character_, nullptr);
    Frames(1);
  }
  void Mouse(int32_t type, int32_t button, int32_t x, int32_t y) {
    MouseEvent event{false, button, type, x, y};
    server_->RouteMouse(&event);
  }
  void Click(int32_t x, int32_t y, int32_t button = kMouseLeft) { RouteClick(*server_, x, y, button); }
  // Frames of the GUI pass; the character must stay inside the area all along.
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      GuiFrames(*server_, 1);
      const Vec3 p = character_->GetPosition();
      ASSERT_TRUE(Inside(p)) << "left the area at " << p.x << "," << p.y;
    }
  }
  // Inside the area's polygon or on its outline (a route turns at its corners).
  bool Inside(const Vec3& p) const {
    const PolyLine2& contour = area_->contour_;
    if (contour.Contains({p.x, p.y})) return true;
    for (int32_t i = 0; i < contour.Count(); ++i) {
      const Vec2 a = contour.points[static_cast<size_t>(i)];
      const Vec2 b = contour.points[static_cast<size_t>((i + 1) % contour.Count())];
      if (PointSegmentDistance({p.x, p.y}, a, b) < 1e-3f) return true;
    }
    return false;
  }
  int32_t Arrivals() { return std::stoi(ObjectCast<JVar>(Find("arrivals"))->GetValue()); }

  JWindowServer* server_ = nullptr;
  JQuestGame* game_ = nullptr;
  JAreaControl* area_ = nullptr;
  JCharacter* character_ = nullptr;
};

TEST_F(HotSpotTest, ClicksInsideTheAreaWalkAroundTheCornerAndOthersAreIgnored) {
  Click(180, 130);  // round the inner corner (200, 200)
  ASSERT_FALSE(area_->Path().empty());
  for (const Vec3& point : area_->Path()) EXPECT_TRUE(Inside(point));
  Frames(200);
  EXPECT_NEAR(character_->GetPosition().x, 180.0f, 1e-3f);
  EXPECT_NEAR(character_->GetPosition().y, 130.0f, 1e-3f);
  const Vec3 there = character_->GetPosition();
  Click(600, 400);  // outside
  Click(150, 400, kMouseRight);
  Frames(20);
  EXPECT_EQ(character_->GetPosition(), there);
  EXPECT_TRUE(area_->Path().empty());
}

// Put off the area (a door's CharPos beside it), the character is walked by a click on the
// area to the nearest point of its edge, then inside it to where the click points; a click on
// the hot spot takes it there the same way.
TEST_F(HotSpotTest, ACharacterPutOffTheAreaIsWalkedOntoItByAClick) {
  struct Case {
    const char* name;
    Vec3 put;    // beside the L, in its notch or above its bar
    Vec2 click;
    Vec2 edge;   // the nearest point of the outline
    int32_t arrivals;
  };
  for (const Case& c : {Case{"notch", {300, 400, 0}, {150, 450}, {200, 400}, 0},
                        Case{"above", {450, 40, 0}, {450, 150}, {450, 100}, 1}}) {
    SCOPED_TRACE(c.name);
    game_->PlaceCharacter(c.put, 0.0f);
    const int32_t before = Arrivals();
    Click(static_cast<int32_t>(c.click.x), static_cast<int32_t>(c.click.y));
    const Vec3List& path = area_->Path();
    ASSERT_FALSE(path.empty());
    EXPECT_NEAR(path.front().x, c.edge.x, 1.01f);
    EXPECT_NEAR(path.front().y, c.edge.y, 1.01f);
    for (const Vec3& point : path) EXPECT_TRUE(area_->contour_.Contains({point.x, point.y})) << point.x << "," << point.y;
    GuiFrames(*server_, 300);
    EXPECT_NEAR(character_->GetPosition().x, c.click.x, 1e-3f);
    EXPECT_NEAR(character_->GetPosition().y, c.click.y, 1e-3f);
    EXPECT_EQ(Arrivals() - before, c.arrivals);
  }
}

TEST_F(HotSpotTest, AClickOnTheHotSpotWalksToItsAnchorAndReportsOnce) {
  Click(450, 150);
  EXPECT_EQ(Arrivals(), 0);
  Frames(200);
  EXPECT_EQ(Arrivals(), 1) << "once on arrival";
  EXPECT_NEAR(character_->GetPosition().x, 450.0f, 1e-3f);
  EXPECT_NEAR(character_->GetPosition().y, 150.0f, 1e-3f);
  EXPECT_NEAR(character_->GetDir(), 90.0f, 1e-3f) << "the hot spot's direction";
  Frames(20);
  EXPECT_EQ(Arrivals(), 1);
  Click(450, 150);  // called again while standing there
  Frames(2);
  EXPECT_EQ(Arrivals(), 2);
}

// A new click while walking heads from where the character stands: no jump along the new
// segment, nor a sudden turn, by the time already spent on the old one (a click this close
// merges into the route's first point).
TEST_F(HotSpotTest, ANewClickMidWalkStartsFromWhereTheCharacterStands) {
  Click(180, 130);
  Frames(30);
  ASSERT_EQ(area_->GetMoveState(), kMoveWalk);
  const Vec3 before = character_->GetPosition();
  const float dir_before = character_->GetDir();
  Click(static_cast<int32_t>(before.x) - 8, static_cast<int32_t>(before.y));
  Frames(1);
  EXPECT_LE(Vec3::Distance(before, character_->GetPosition()), 100.0f * 0.05f + 1e-3f);
  EXPECT_LE(std::fabs(character_->GetDir() - dir_before), 720.0f * 0.05f + 1e-3f);
  Frames(40);
  EXPECT_NEAR(character_->GetPosition().x, static_cast<float>(static_cast<int32_t>(before.x) - 8), 1e-3f);
}

// A disabled hot spot never reports, even when called; enabled again while the character
// stands inside, it reports at the next visit. A passive one reports whenever the character
// is in it, cutting a walk across it short.
TEST_F(HotSpotTest, DisabledAndPassiveHotSpots) {
  JHotSpot* well = AsHotSpot(Find("well"));
  ASSERT_NE(well, nullptr);
  Click(450, 150);
  well->SetEnabled(false);
  Frames(200);
  EXPECT_EQ(Arrivals(), 0);
  well->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(Arrivals(), 1);
  Frames(5);
  EXPECT_EQ(Arrivals(), 1) << "reported once a call";

  well->passive_ = true;
  Click(150, 150);
  Frames(200);
  const int32_t reports = Arrivals();
  EXPECT_GE(reports, 2) << "every visit while the character is in it";
  Click(480, 150);  // across the well and out of it at the far side
  Frames(200);
  EXPECT_GT(Arrivals(), reports);
  EXPECT_LT(character_->GetPosition().x, 480.0f) << "the walk was cut short in the well";
}

TEST_F(HotSpotTest, AnAreaWithoutAPolygonRoutesNothing) {
  area_->contour_ = PolyLine2{};
  EXPECT_FALSE(area_->WalkTo({150, 300, 0}, true, -1));
  area_->contour_.points = {{100, 100}, {200, 100}, {300, 100}};  // all on one line
  EXPECT_FALSE(area_->WalkTo({150, 100, 0}, true, -1));
  EXPECT_TRUE(area_->Path().empty());
}

TEST_F(HotSpotTest, TheCursorShowsWalkOverTheArea) {
  JCursor* cursor = game_->Cursor();
  ASSERT_NE(cursor, nullptr);
  Mouse(kMouseMove, kMouseNone, 150, 300);
  Frames(1);
  EXPECT_STREQ(cursor->GetActive(), "walk");
  Mouse(kMouseMove, kMouseNone, 700, 500);
  Frames(1);
  EXPECT_STREQ(cursor->GetActive(), "default") << "not left showing walk outside the area";
}

TEST_F(HotSpotTest, ALocationChangePutsTheCharacterInTheNewPagesArea) {
  auto* to_square = ObjectCast<JSetLocation>(Find("to_square"));
  ASSERT_NE(to_square, nullptr);
  to_square->Play();
  ASSERT_STREQ(game_->CurrentLocation()->GetName(), "square");
  // The last area in the walk wins; its centroid lies outside the U, so a corner is taken;
  // the area without a contour takes no part.
  const JAreaControl* last = AsAreaControl(Find("last"));
  const Vec3 p = character_->GetPosition();
  bool on_corner = false;
  for (const Vec2& corner : last->contour_.points) on_corner = on_corner || (corner.x == p.x && corner.y == p.y);
  EXPECT_TRUE(on_corner) << p.x << "," << p.y;
  EXPECT_NEAR(character_->GetDir(), 45.0f, 1e-3f);
}

// Played while the character walks: without a point the walk goes on from where it is; a
// point puts the character there, where it stays and stands.
TEST_F(HotSpotTest, AChangeWithoutAPageMovesTheCharacterOnlyToAPointItNames) {
  const struct {
    const char* track;
    bool placed;
  } cases[] = {{"still", false}, {"in_area", false}, {"step", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.track);
    area_->Stop({150, 450, 0}, 0);
    Click(180, 300);
    Frames(3);
    ASSERT_EQ(area_->GetMoveState(), kMoveWalk);
    const Vec3 walking = character_->GetPosition();
    ObjectCast<JSetLocation>(Find(c.track))->Play();
    ASSERT_STREQ(game_->CurrentLocation()->GetName(), "yard");
    EXPECT_EQ(character_->GetPosition(), (c.placed ? Vec3{160, 440, 0} : walking));
    Frames(20);
    if (c.placed) {
      EXPECT_EQ(character_->GetPosition(), (Vec3{160, 440, 0}));
      EXPECT_NEAR(character_->GetDir(), 45.0f, 1e-3f);
      EXPECT_STREQ(character_->GetState(), "idle");
    } else {
      EXPECT_NE(character_->GetPosition(), walking) << "the walk goes on";
    }
  }
}

TEST_F(HotSpotTest, OfTwoAreasOfTheCharacterTheOneThatWalksItMovesAndDrawsIt) {
  FakeModel model;
  model.models = {{"figure", 0}};
  const auto draws = [&] {
    int count = 0;
    for (const std::string& call : model.Calls()) count += call.rfind("DrawModel", 0) == 0;
    return count;
  };
  for (const char* page : {"meadow", "field"}) {
    SCOPED_TRACE(page);
    ObjectCast<JSetLocation>(Find((std::string("to_") + page).c_str()))->Play();
    ASSERT_STREQ(game_->CurrentLocation()->GetName(), page);
    JCharControl* north = AsCharControl(Find((std::string(page) + "_north").c_str()));
    ASSERT_NE(north, nullptr);
    GuiFrames(*server_, 1);
    RouteClick(*server_, 300, 150);
    bool walked = false;
    for (int frame = 0; frame < 60; ++frame) {
      SCOPED_TRACE(frame);
      const int before = draws();
      GuiFrames(*server_, 1);
      EXPECT_EQ(draws() - before, 1) << "drawn once a frame";
      if (north->GetMoveState() == kMoveIdle) continue;
      walked = true;
      EXPECT_STREQ(character_->GetState(), "move") << "the standing area leaves the state alone";
    }
    EXPECT_TRUE(walked);
    EXPECT_EQ(character_->GetPosition(), (Vec3{300, 150, 0}));
    EXPECT_STREQ(character_->GetState(), "idle");
  }
}

// Standing on the shore, the character is not taken off it by a click on the island or on
// the stone lying there, on a flat page or on the ground: the walk is refused and the
// character stays where it stood, with no path.
TEST_F(HotSpotTest, AWalkAskedOfAnotherAreaLeavesTheCharacterWhereItStands) {
  FakeRender render;  // a level camera 2 up: the lake lies below the horizon
  render.projection.SetPerspectiveFov(DegToRad(60.0f), 0.5f, 1000.0f, 800.0f / 600.0f);
  render.view.Invert(Mat4::FromAxes({1, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, -10, 2}));
  ObjectCast<JSetLocation>(Find("to_lake"))->Play();
  ASSERT_STREQ(game_->CurrentLocation()->GetName(), "lake");
  auto* shore = AsAreaControl(Find("shore"));
  auto* island = AsAreaControl(Find("island"));
  ASSERT_NE(shore, nullptr);
  ASSERT_NE(island, nullptr);
  struct Case {
    const char* name;
    bool on_ground;
    Vec2 click;
  };
  for (const Case& c : {Case{"the island, flat", false, {500, 520}}, Case{"the stone, flat", false, {550, 470}},
                        Case{"the island, on the ground", true, {500, 520}},
                        Case{"the stone, on the ground", true, {550, 470}}}) {
    SCOPED_TRACE(c.name);
    shore->is_3d_ = island->is_3d_ = c.on_ground;
    game_->PlaceCharacter({200, 450, 0}, 0.0f);
    GuiFrames(*server_, 1);
    const Vec3 stood = character_->GetPosition();
    Click(static_cast<int32_t>(c.click.x), static_cast<int32_t>(c.click.y));
    EXPECT_EQ(character_->GetPosition(), stood) << "not put on the island";
    EXPECT_TRUE(island->Path().empty());
    GuiFrames(*server_, 60);
    EXPECT_EQ(character_->GetPosition(), stood) << "not walked off the shore";
    EXPECT_EQ(island->GetMoveState(), kMoveIdle);
    EXPECT_TRUE(shore->contour_.Contains({character_->GetPosition().x, character_->GetPosition().y}));
    // The shore itself still walks it (on a flat page all the way: the page's own camera
    // sees the ground elsewhere).
    Click(250, 500);
    EXPECT_FALSE(shore->Path().empty()) << "the shore takes the walk";
    if (c.on_ground) continue;
    GuiFrames(*server_, 200);
    EXPECT_NEAR(character_->GetPosition().x, 250.0f, 1e-2f);
    EXPECT_NEAR(character_->GetPosition().y, 500.0f, 1e-2f);
  }
}

}  // namespace
