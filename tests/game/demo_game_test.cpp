// The bundled demo game as the program loads it: every class and connection in its files is
// known, a new game shows the hillside under the engine's game cursor, the door leads into
// the hill and back through the location delegate, and Escape pauses the game and says so.
#include <gtest/gtest.h>

#include <string>

#include "game/game_fixture.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_model.h"
#include "support/log_capture.h"
#include "window/widgets/buttons.h"

namespace {

class DemoGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    files_ = Keep(new JFileServer);
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    model_.models = {{"figure", 0}};
    model_.anims = {{"figure_idle", 0}};
    LogCapture log;
    game_ = Load<JQuestGame>("hollow_hill");
    ASSERT_NE(game_, nullptr);
    game_->StartNewGame();
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  }
  const char* Current() const {
    JLocation* current = game_->CurrentLocation();
    return current ? current->GetName() : "";
  }
  void Frame() {
    TraversalStack::Instance().Base().DeltaTime = 0.02;
    game_->RenderTree();
  }
  void Click(const char* button_name) {
    JLocation* page = game_->CurrentLocation();
    auto* button = ObjectCast<JButton>(Registry().FindObject(button_name, nullptr, page));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsDescendantOf(page));
    button->Press();
    button->Unpress();
  }

  FakeModel model_;
  JQuestGame* game_ = nullptr;
};

TEST_F(DemoGameTest, ANewGameShowsTheHillsideUnderTheGameCursor) {
  EXPECT_STREQ(Current(), "hillside");
  EXPECT_TRUE(game_->CurrentLocation()->IsVisible());
  EXPECT_FALSE(FindLocation("burrow", game_)->IsVisible());
  JCursor* cursor = game_->Cursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(game_->IndexOf(cursor), game_->NumChildren() - 1) << "drawn over the pages";
  EXPECT_STREQ(cursor->GetActive(), "default");
  EXPECT_TRUE(cursor->GetHideSysCursor());
  Frame();
  EXPECT_GT(model_.Count("DrawModel 0 0"), 0) << "the page's figure is drawn";
  EXPECT_EQ(model_.Count("RenderShadows"), 1);
}

TEST_F(DemoGameTest, TheDoorsLeadInAndOutThroughTheDelegate) {
  for (const auto& [door_page, next] : {std::pair{"hillside", "burrow"}, {"burrow", "hillside"}}) {
    SCOPED_TRACE(door_page);
    Frame();
    ASSERT_STREQ(Current(), door_page);
    Click("door");
    EXPECT_STREQ(Current(), door_page) << "the delegate changes the page at its visit";
    Frame();
    EXPECT_STREQ(Current(), next);
    EXPECT_FALSE(FindLocation(door_page, game_)->IsVisible());
    auto* fade = ObjectCast<JAnimation>(Registry().FindObject("LocationFadeIn", nullptr, game_->CurrentLocation()));
    ASSERT_NE(fade, nullptr);
    EXPECT_TRUE(fade->IsPlaying()) << "the new page fades in";
  }
}

TEST_F(DemoGameTest, EscapePausesTheGameAndSaysSo) {
  JWidget* note = AsWidget(Find("pause_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsVisible());
  auto* escape = ObjectCast<JShortcut>(Find("escape"));
  ASSERT_NE(escape, nullptr);
  EXPECT_EQ(escape->GetXKey(), 27);
  for (bool paused : {true, false}) {
    escape->Action();
    EXPECT_EQ(game_->IsPaused(), paused);
    EXPECT_EQ(note->IsVisible(), paused);
  }
}

}  // namespace
