// Location pages and the track that changes them: a page's camera, the change itself (the
// old page closed, the screen blanked, the new one shown, the cursor reset), the hand-over to
// the delegate and a page that does not exist (named with the track that asked for it, and
// changing nothing), after which the delegate still changes pages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_draw.h"
#include "support/fake_render.h"
#include "support/fake_window.h"
#include "support/log_capture.h"

namespace {

constexpr const char* kGame = R"(
questgame "game"
{
    CurLocation = "first";
    switch "Locations"
    {
        ActiveIdx = -1;
        location "first" { setlocation "to_second" { Location = "second"; } }
        location "second" { }
    }
    setlocation "SetLocationDelegate" { AutoPlay = true; }
    setlocation "by_itself" { Delegate = "by_itself"; Location = "second"; }
    setlocation "to_nowhere" { Delegate = "to_nowhere"; Location = "nowhere"; }
    setlocation "lost_way" { Location = "nowhere"; }
    setlocation "cursor_only" { Delegate = ""; }
    cursor "GameCursor" { Active = "walk"; widget "default" { } widget "walk" { } }
}
)";

class LocationTest : public GameTest {
 protected:
  // Each test starts with the game laid out at 800 by 600 and a page already current.
  void SetUp() override {
    GameTest::SetUp();
    UseMedia({{"game", kGame}});
    game_ = Load<JQuestGame>("game");
    ASSERT_NE(game_, nullptr);
    game_->SetExtents({0, 0, 800, 600});
    game_->StartNewGame();
    ASSERT_NE(game_->CurrentLocation(), nullptr);
  }
  JSetLocation* Track(const char* name) { return ObjectCast<JSetLocation>(Find(name)); }
  // Returns an empty string rather than null when no page is current, so EXPECT_STREQ always has a
  // string to compare.
  const char* Current() const {
    JLocation* current = game_->CurrentLocation();
    return current ? current->GetName() : "";
  }

  JQuestGame* game_ = nullptr;
};

TEST_F(LocationTest, APageOfEightHundredBySixHundredSetsItsCamera) {
  JLocation* page = game_->CurrentLocation();
  // Laying out the switch and then the page gives the page the game's full 800 by 600 before its
  // extents are read.
  game_->Locations()->Realign();
  page->Realign();
  const Rect extents = page->GetAbsoluteExtents();
  EXPECT_EQ(extents.Width, 800.0f);
  EXPECT_EQ(extents.Height, 600.0f);
  FakeRender render;
  page->PreRender();
  // The page sets projection, then view, then a viewport matching its extents, in that order.
  EXPECT_EQ(render.Calls(), (CallList{"SetProjection", "SetView", "SetViewport 0 0 800 600"}));
  float angle = 0, near = 0, far = 0, aspect = 0;
  ASSERT_TRUE(render.projection.GetPerspectiveFov(angle, near, far, aspect));
  // 0.6981317 radians is 40 degrees, and 1.3333334 is 800 divided by 600.
  EXPECT_NEAR(angle, 0.6981317f, 1e-6f);
  EXPECT_NEAR(aspect, 1.3333334f, 1e-6f);
  EXPECT_NEAR(near, 0.5f, 1e-6f);
  EXPECT_NEAR(far, 1000.0f, 0.5f);
  // The eye sits CameraDist from the origin, raised by the tilt, and looks at the origin.
  const Vec3 eye = page->CameraMatrix().Row(3);
  EXPECT_NEAR(eye.Length(), 150.0f, 1e-3f);
  // At a distance of 150 and a tilt of 10 degrees, the eye is raised by 150 times sin 10°, about
  // 26.05.
  EXPECT_NEAR(eye.z, 150.0f * std::sin(DegToRad(10.0f)), 1e-3f);
  // The view puts the world origin straight ahead at depth 150, so the camera looks exactly at it.
  const Vec3 origin = render.view.TransformPoint({0, 0, 0});
  EXPECT_NEAR(origin.x, 0.0f, 1e-3f);
  EXPECT_NEAR(origin.y, 0.0f, 1e-3f);
  EXPECT_NEAR(origin.z, 150.0f, 1e-3f);
  // A page without height keeps the last projection instead of dividing by zero.
  page->SetXAlign(kXAlignNone);
  page->SetYAlign(kYAlignNone);
  page->SetExtents({0, 0, 800, 0});
  page->PreRender();
  ASSERT_TRUE(render.projection.GetPerspectiveFov(angle, near, far, aspect));
  // The aspect is still 800/600 from the earlier call, so no projection was built from the zero
  // height.
  EXPECT_NEAR(aspect, 1.3333334f, 1e-6f);
}

TEST_F(LocationTest, TheTrackClosesBlanksAndShowsTheNextPage) {
  FakeWindow window;
  FakeDraw draw;
  JSetLocation* track = Track("by_itself");
  ASSERT_NE(track, nullptr);
  // A track whose delegate is itself reports none, so Play changes the page directly.
  EXPECT_EQ(track->Delegate(), nullptr) << "it names itself";
  track->Play();
  EXPECT_STREQ(Current(), "second");
  EXPECT_FALSE(FindLocation("first", game_)->IsVisible());
  ASSERT_GE(draw.Calls().size(), 3u);
  // The first three draw calls are a flush, a black fill of the whole 800 by 600 screen and
  // another flush.
  EXPECT_EQ(CallList(draw.Calls().begin(), draw.Calls().begin() + 3),
            (CallList{"Flush", "FillRect 0 0 800 600 ff000000", "Flush"}))
      << "the screen blanked before the next page shows";
  // The cursor goes back to default although the script starts it on walk.
  EXPECT_STREQ(game_->Cursor()->GetActive(), "default");
  EXPECT_FALSE(track->IsVisible());
  EXPECT_FALSE(track->IsPlaying());
}

TEST_F(LocationTest, ATrackHandsItsChangeToTheDelegate) {
  JSetLocation* track = Track("to_second");
  JSetLocation* delegate = Track("SetLocationDelegate");
  ASSERT_NE(track, nullptr);
  ASSERT_NE(delegate, nullptr);
  ASSERT_EQ(track->Delegate(), delegate);
  // This direction is checked later on the delegate, which receives it together with the target
  // page.
  track->char_dir_ = 90.0f;
  track->Play();
  EXPECT_STREQ(Current(), "first") << "nothing changes until the delegate plays";
  EXPECT_TRUE(delegate->IsVisible());
  EXPECT_STREQ(delegate->location_.c_str(), "second");
  EXPECT_EQ(delegate->char_dir_, 90.0f);
  EXPECT_FALSE(track->IsPlaying());
  game_->RenderTree();  // the AutoPlay delegate starts at its visit
  EXPECT_STREQ(Current(), "second");
  EXPECT_FALSE(delegate->IsVisible());
  EXPECT_STREQ(game_->Cursor()->GetActive(), "default");
}

TEST_F(LocationTest, AnEmptyLocationOnlyResetsTheCursorAndAMissingOneIsLogged) {
  // cursor_only has an empty delegate and no Location, so playing it leaves the page and only
  // resets the cursor.
  JSetLocation* cursor_only = Track("cursor_only");
  ASSERT_NE(cursor_only, nullptr);
  cursor_only->Play();
  EXPECT_STREQ(Current(), "first");
  EXPECT_STREQ(game_->Cursor()->GetActive(), "default");
  EXPECT_FALSE(cursor_only->IsVisible());

  // The cursor is moved off default so the failed change below can be seen to leave it alone.
  game_->SetCursorState("walk");
  LogCapture log;
  FakeWindow window;
  FakeDraw draw;
  JSetLocation* to_nowhere = Track("to_nowhere");
  ASSERT_NE(to_nowhere, nullptr);
  to_nowhere->Play();
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Could not set current location: nowhere. Please, ensure, that it is in location list. "
                                "(the track <game.to_nowhere>, named in game.tjml on line 13)"}));
  EXPECT_STREQ(Current(), "first") << "looked up first: the page on screen stays";
  EXPECT_TRUE(game_->CurrentLocation()->IsVisible());
  EXPECT_EQ(draw.Calls(), CallList{}) << "the screen is not blanked";
  EXPECT_STREQ(game_->Cursor()->GetActive(), "walk") << "the cursor keeps its state";
  EXPECT_FALSE(to_nowhere->IsPlaying()) << "the one-shot track is done";
}

// A change the delegate could not make leaves it stopped and hidden, so it makes the next one.
TEST_F(LocationTest, AFailedChangeLeavesTheDelegateReadyForTheNext) {
  JSetLocation* delegate = Track("SetLocationDelegate");
  ASSERT_NE(delegate, nullptr);
  LogCapture log;
  // lost_way fails through the delegate, and to_second must then still succeed through it. The
  // second RenderTree of each round shows the stopped delegate does not start again on a later
  // visit.
  for (const char* name : {"lost_way", "to_second"}) {
    SCOPED_TRACE(name);
    JSetLocation* track = Track(name);
    ASSERT_NE(track, nullptr);
    track->Play();
    game_->RenderTree();  // the AutoPlay delegate plays at its visit
    game_->RenderTree();
    EXPECT_FALSE(delegate->IsPlaying());
    EXPECT_FALSE(delegate->IsVisible());
  }
  EXPECT_STREQ(Current(), "second");
  // There is one message for both rounds, and it names lost_way rather than the delegate that made
  // the attempt.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                "Could not set current location: nowhere. Please, ensure, that it is in location list. "
                                "(the track <game.lost_way>, named in game.tjml on line 14)"}))
      << "the missing page, once, with the track that handed it to the delegate";
}

}  // namespace
