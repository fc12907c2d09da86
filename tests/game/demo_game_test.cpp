// The bundled demo game as the program loads it: every class and connection in its files is
// known; a new game shows the hillside under the engine's game cursor with the character on
// its ground; the click road runs through the window procedure: a click on a door's hot spot
// walks the character there and the next page becomes current after the walk, with the
// character just inside; walking up to the host plays his greeting; Escape pauses the game
// and says so.
#include <gtest/gtest.h>

#include <string>

#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "platform/window/messages.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_model.h"
#include "support/fake_render.h"
#include "support/log_capture.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"

namespace {

class DemoGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    files_ = Keep(new JFileServer);
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    model_.models = {{"figure", 0}};
    model_.anims = {{"figure_walk", 0}, {"figure_idle", 1}};
    server_ = Keep(static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
    server_->SetExtents({0, 0, 800, 600});
    LogCapture log;
    game_ = Load<JQuestGame>("hollow_hill");
    ASSERT_NE(game_, nullptr);
    server_->AddChild(game_);
    game_->StartNewGame();
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    character_ = game_->Character();
    ASSERT_NE(character_, nullptr);
  }
  const char* Current() const {
    JLocation* current = game_->CurrentLocation();
    return current ? current->GetName() : "";
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) {
      TraversalStack::Instance().Base().DeltaTime = 0.05;
      server_->UpdateGui();
    }
  }
  void Click(int32_t x, int32_t y) {
    for (auto kind : {platform::MessageKind::MouseMove, platform::MessageKind::ButtonDown,
                      platform::MessageKind::ButtonUp}) {
      platform::Message message;
      message.kind = kind;
      message.x = x;
      message.y = y;
      message.button = kind == platform::MessageKind::MouseMove ? 0 : platform::kButtonLeft;
      server_->WindowProc(message);
    }
  }
  // Frames until the page is current, at most the seconds given.
  bool WalkUntil(const char* page, double seconds) {
    for (int i = 0; i < seconds / 0.05 && std::string(Current()) != page; ++i) Frames(1);
    return std::string(Current()) == page;
  }

  FakeRender render_;
  FakeModel model_;
  JWindowServer* server_ = nullptr;
  JQuestGame* game_ = nullptr;
  JCharacter* character_ = nullptr;
};

TEST_F(DemoGameTest, ANewGameShowsTheHillsideWithTheCharacterUnderTheGameCursor) {
  EXPECT_STREQ(Current(), "hillside");
  EXPECT_FALSE(FindLocation("burrow", game_)->IsVisible());
  JCursor* cursor = game_->Cursor();
  ASSERT_NE(cursor, nullptr);
  EXPECT_EQ(game_->IndexOf(cursor), game_->NumChildren() - 1) << "drawn over the pages";
  EXPECT_STREQ(cursor->GetActive(), "default");
  EXPECT_TRUE(cursor->GetHideSysCursor());
  Frames(2);
  EXPECT_EQ(model_.Count("DrawModel 0 0"), 2) << "the character, drawn by the page's walkable area";
  EXPECT_EQ(model_.Count("RenderShadows"), 2);
  EXPECT_STREQ(character_->GetState(), "idle");
}

TEST_F(DemoGameTest, TheClickRoadLeadsThroughTheDoorsAndBack) {
  Frames(1);
  Click(400, 230);  // the round door
  EXPECT_STREQ(Current(), "hillside") << "the character walks there first";
  Frames(10);
  EXPECT_STREQ(character_->GetState(), "move");
  ASSERT_TRUE(WalkUntil("burrow", 30));
  EXPECT_EQ(character_->GetPosition(), (Vec3{170, 340, 0})) << "just inside the door";
  auto* fade = ObjectCast<JAnimation>(Registry().FindObject("LocationFadeIn", nullptr, game_->CurrentLocation()));
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->IsPlaying()) << "the new page fades in";
  // Up to the host: his greeting shows while it plays.
  JWidget* speech = AsWidget(Find("speech"));
  ASSERT_NE(speech, nullptr);
  Click(570, 260);
  for (int i = 0; i < 400 && !speech->IsVisible(); ++i) Frames(1);
  EXPECT_TRUE(speech->IsVisible());
  // And out again.
  Click(160, 250);
  ASSERT_TRUE(WalkUntil("hillside", 30));
  EXPECT_EQ(character_->GetPosition(), (Vec3{400, 300, 0}));
}

TEST_F(DemoGameTest, EscapePausesTheGameAndSaysSo) {
  JWidget* note = AsWidget(Find("pause_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsVisible());
  for (bool paused : {true, false}) {
    for (auto kind : {platform::MessageKind::KeyDown, platform::MessageKind::KeyUp}) {
      platform::Message message;
      message.kind = kind;
      message.virtual_key = 27;
      server_->WindowProc(message);
    }
    EXPECT_EQ(game_->IsPaused(), paused);
    EXPECT_EQ(note->IsVisible(), paused);
  }
}

}  // namespace
