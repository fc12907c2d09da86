// The game object from a small object file: a new game shows the file's starting page, and
// one whose file or the first page it names does not load is refused, one that names none
// starts with the page its own track shows; a location change closes one page
// and shows the next with its signals in order, the game's references are weak, the cursor
// comes from the game's file or from "GameCursor", the game's time stops while it is paused
// and its step is kept in single precision.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_fixture.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "scene/effects/sound_track.h"
#include "scene/instances/anim_instance.h"
#include "scene/widgets/game_cursor.h"
#include "support/fake_model.h"
#include "support/fake_sound.h"
#include "support/log_capture.h"
#include "support/recording_signal.h"
#include "window/widgets/buttons.h"

namespace {

constexpr const char* kGame = R"(
questgame "game"
{
    CurLocation = "first";
    switch "Locations"
    {
        location "first"
        {
            animation "LocationFadeIn" { Duration = 1; }
        }
        location "second"
        {
        }
    }
    anmsound "music" { File = "music.ogg"; AutoPlay = true; Looped = true; }
}
)";

constexpr const char* kCursor = R"(
cursor "GameCursor"
{
    Active = "default";
    widget "default" { }
    widget "walk" { }
}
)";

// The signals of showing, closing and changing pages, in the order they came.
std::vector<std::string> PageSignals(const RecordingSignal& signals) {
  std::vector<std::string> kept;
  for (const std::string& call : signals.calls) {
    for (const char* name : {" OnShow", " OnClose", " CurLocation", " OnChangeLocation"}) {
      if (call.size() > std::string(name).size() && call.ends_with(name)) kept.push_back(call);
    }
  }
  return kept;
}

class QuestGameTest : public GameTest {
 protected:
  JQuestGame* StartGame() {
    UseMedia({{"game", kGame}, {"GameCursor", kCursor}});
    auto* game = Load<JQuestGame>("game");
    if (game) game->StartNewGame();
    return game;
  }
};

TEST_F(QuestGameTest, ANewGameShowsTheStartingPageOfItsFileAgain) {
  UseMedia({{"game", kGame}, {"GameCursor", kCursor}});
  auto* game = Load<JQuestGame>("game");
  ASSERT_NE(game, nullptr);
  auto* first = FindLocation("first", game);
  ASSERT_NE(first, nullptr);
  EXPECT_FALSE(first->IsVisible()) << "the game's Init hides every page";
  EXPECT_EQ(game->CurrentLocation(), first) << "the switch's active child";
  const int32_t children = game->NumChildren();
  for (int run = 0; run < 2; ++run) {
    game->StartNewGame();
    JLocation* current = game->CurrentLocation();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->GetName(), "first");
    EXPECT_TRUE(current->IsVisible());
    EXPECT_FALSE(FindLocation("second", game)->IsVisible());
    EXPECT_EQ(game->NumChildren(), children) << "read again in place, not added to";
    game->SetCurLocation("second");  // the next new game starts over
    EXPECT_STREQ(game->GetCurLocation(), "second");
  }
}

// A new game whose file or first page does not load says so and answers false, so the title
// screen that started it can stay; the game shows no page.
TEST_F(QuestGameTest, ANewGameWhoseFileOrFirstPageDoesNotLoadIsRefused) {
  UseMedia({{"game", R"(questgame "game" { CurLocation = "first"; switch "Locations" { location "first"; } })"},
            {"GameCursor", kCursor},
            {"first", R"(location "first" { })"}});
  auto* game = Load<JQuestGame>("game");
  ASSERT_NE(game, nullptr);
  ASSERT_TRUE(game->StartNewGame()) << "the intact files";
  struct Case {
    const char* file;  // zeroed, as a broken install has it
    const char* logged;
  };
  const Case cases[] = {
      {"first", "Could not start a new game: its first page <first> does not load"},
      {"game", "Could not start a new game: the game's object file <game> does not load"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    folder_.WriteFile(std::string("media/") + c.file + ".tjml", std::string(64, '\0'));
    LogCapture log;
    EXPECT_FALSE(game->StartNewGame());
    EXPECT_TRUE(log.Contains(c.logged)) << ::testing::PrintToString(log.Messages());
    EXPECT_EQ(game->CurrentLocation(), nullptr);
  }
}

// A game whose file names no first page shows one by a track of its own at the first frame:
// the new game started, said nothing and answers true, so a title screen that trusts the
// answer goes away.
TEST_F(QuestGameTest, ANewGameWhoseFileNamesNoPageStartsWithThePageItsTrackShows) {
  UseMedia({{"game", R"(
questgame "game"
{
    switch "Locations" { location "first"; }
    setlocation "opening" { Delegate = "opening"; Location = "first"; AutoPlay = true; Visible = true; }
}
)"},
            {"GameCursor", kCursor},
            {"first", R"(location "first" { })"}});
  auto* game = Load<JQuestGame>("game");
  ASSERT_NE(game, nullptr);
  LogCapture log;
  EXPECT_TRUE(game->StartNewGame());
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  game->RenderTree();
  JLocation* current = game->CurrentLocation();
  ASSERT_NE(current, nullptr) << "the track showed it at the first frame";
  EXPECT_STREQ(current->GetName(), "first");
  EXPECT_TRUE(current->IsVisible());
  EXPECT_STREQ(game->GetCurLocation(), "first");
}

TEST_F(QuestGameTest, ChangingPagesClosesOneAndShowsTheNextInOrder) {
  FakeSound sound;
  sound.sounds = {{"music.ogg", 0}};
  JQuestGame* game = StartGame();
  ASSERT_NE(game, nullptr);
  auto* music = ObjectCast<JAnmSound>(Find("music"));
  auto* fade = ObjectCast<JAnimation>(Find("LocationFadeIn"));
  ASSERT_NE(music, nullptr);
  ASSERT_NE(fade, nullptr);
  sound.lengths = {{0, 30.0f}};
  music->Play();
  ASSERT_TRUE(music->IsPlaying());
  struct Step {
    const char* name;
    std::vector<std::string> signals;
    const char* current;      // null: no current page afterwards
    const char* cur_location;
  };
  const Step steps[] = {
      {"second",
       {"emit first OnClose", "emit second OnShow", "emit game CurLocation", "emit game OnChangeLocation"},
       "second",
       "second"},
      {"SECOND", {}, "second", "second"},  // the current page: nothing happens
      // No page of that name: an empty widget takes its place, and the game has no page.
      {"attic", {"emit second OnClose", "emit game CurLocation", "emit game OnChangeLocation"}, nullptr, "second"},
      {"first", {"emit first OnShow", "emit game CurLocation", "emit game OnChangeLocation"}, "first", "first"},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    RecordingSignal signals;
    game->SetCurLocation(step.name);
    EXPECT_EQ(PageSignals(signals), step.signals);
    JLocation* current = game->CurrentLocation();
    EXPECT_STREQ(current ? current->GetName() : nullptr, step.current);
    EXPECT_STREQ(game->GetCurLocation(), step.cur_location);
    if (current) {
      EXPECT_TRUE(current->IsVisible());
    }
    if (step.name == std::string("second")) {
      // Leaving the first page finished the game's sounds and started the page's fade-in.
      EXPECT_FALSE(music->IsPlaying());
      EXPECT_TRUE(music->IsVisible()) << "an AutoPlay track starts again at its next visit";
      EXPECT_TRUE(fade->IsPlaying());
    }
  }
  JWidget* attic = AsWidget(game->Locations()->GetChild(2));
  ASSERT_NE(attic, nullptr);
  EXPECT_STREQ(attic->GetName(), "attic");
  EXPECT_EQ(AsLocation(attic), nullptr);
  EXPECT_FALSE(attic->IsVisible());
}

// The game's references are weak: what an editor or a script deletes is simply gone.
TEST_F(QuestGameTest, DeletedGameObjectsLeaveNothingBehind) {
  JQuestGame* game = StartGame();
  ASSERT_NE(game, nullptr);
  JSwitch* locations = game->Locations();
  JCursor* cursor = game->Cursor();
  ASSERT_NE(locations, nullptr);
  ASSERT_NE(cursor, nullptr);
  EXPECT_TRUE(game->SetCursorState("walk"));
  EXPECT_STREQ(cursor->GetActive(), "walk");
  EXPECT_EQ(game->IndexOf(cursor), game->NumChildren() - 1) << "a loaded cursor is the game's last child";
  locations->RemoveChild(locations->GetChild(0));  // the current page
  EXPECT_EQ(game->CurrentLocation(), nullptr);
  game->HideCurLocation();
  game->CloseCurLocation();
  game->RemoveChild(locations);
  game->RemoveChild(cursor);
  EXPECT_EQ(game->Locations(), nullptr);
  EXPECT_EQ(game->Cursor(), nullptr);
  game->SetCurLocation("second");
  EXPECT_FALSE(game->SetCursorState("default"));
  game->SetCursorVisible(false);
}

TEST_F(QuestGameTest, TheCursorComesFromTheGameOrFromItsOwnFile) {
  struct Case {
    const char* game;
    const char* cursor_file;  // "GameCursor.tjml", or null for none
    bool has_cursor;
    int32_t children;  // the game's children after Init
  };
  const Case cases[] = {
      {R"(questgame "game" { cursor "GameCursor" { widget "default" { } } })", nullptr, true, 2},
      {R"(questgame "game" { })", kCursor, true, 2},  // the switch made here, then the loaded cursor
      {R"(questgame "game" { })", R"(widget "GameCursor" { })", false, 1},  // not a cursor: let go
      {R"(questgame "game" { })", nullptr, false, 1},
  };
  LogCapture log;  // the missing cursor file
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.game + std::string(c.cursor_file ? c.cursor_file : ""));
    ReleaseKept();  // a fresh tree and servers for each game
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    std::map<std::string, std::string> media = {{"game", c.game}};
    if (c.cursor_file) media["GameCursor"] = c.cursor_file;
    UseMedia(media, "case" + std::to_string(++number));
    auto* game = Load<JQuestGame>("game");
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->Cursor() != nullptr, c.has_cursor);
    EXPECT_EQ(game->NumChildren(), c.children);
    ASSERT_NE(game->Locations(), nullptr) << "a game without pages gets an empty switch";
    EXPECT_STREQ(game->Locations()->GetName(), "Locations");
    EXPECT_EQ(game->SetCursorState("default"), c.has_cursor);
  }
}

TEST_F(QuestGameTest, TheInstanceIsTheLatestLiveGameAndNeverThePrototype) {
  EXPECT_EQ(JQuestGame::Instance(), nullptr);
  auto* a = Keep(new JQuestGame);
  EXPECT_EQ(JQuestGame::Instance(), a);
  auto* b = new JQuestGame;
  b->AddRef();
  EXPECT_EQ(JQuestGame::Instance(), b);
  b->Release();
  EXPECT_EQ(JQuestGame::Instance(), nullptr) << "no game that has died";
}

// Pausing stops the game's time: a walk under the game keeps its place while an animation
// outside it goes on; the sounds pause and resume with it, and clicks still arrive.
TEST_F(QuestGameTest, PauseFreezesTheWalkUnderTheGameButNothingOutside) {
  FakeSound sound;
  FakeModel model;
  model.models = {{"figure", 0}};
  model.anims = {{"figure_walk", 0}};
  model.anim_lengths = {{"0:-1", 100.0f}};
  UseMedia({{"stage", R"(
widget "stage"
{
    questgame "game"
    {
        switch "Locations" { location "here" { animinstance "stride" { Model = "figure"; Animation = "figure_walk"; AutoPlay = true; Looped = true; Visible = true; } } }
    }
    animation "outside" { AutoPlay = true; Visible = true; Duration = 100; }
}
)"},
            {"GameCursor", kCursor}});
  JObject* stage = Load("stage");
  ASSERT_NE(stage, nullptr);
  auto* game = ObjectCast<JQuestGame>(Find("game"));
  auto* walk = ObjectCast<JAnimInstance>(Find("stride"));
  auto* outside = ObjectCast<JAnimation>(Find("outside"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(outside, nullptr);
  game->SetCurLocation("here");
  auto frames = [&](int count) {
    for (int i = 0; i < count; ++i) {
      TraversalStack::Instance().Base().DeltaTime = 0.25;
      stage->RenderTree();
      EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
    }
  };
  frames(3);
  ASSERT_GT(walk->GetCurTime(), 0.2f);
  struct Phase {
    void (JQuestGame::*method)();
    bool paused;
    const char* sound_call;
  };
  const Phase phases[] = {{&JQuestGame::Pause, true, "PauseAll 1"},
                          {&JQuestGame::TogglePause, false, "PauseAll 0"},
                          {&JQuestGame::TogglePause, true, "PauseAll 1"},
                          {&JQuestGame::Unpause, false, "PauseAll 0"}};
  for (const Phase& phase : phases) {
    (game->*phase.method)();
    EXPECT_EQ(game->IsPaused(), phase.paused);
    EXPECT_EQ(sound.Calls().back(), phase.sound_call);
    const float walk_before = walk->GetCurTime(), outside_before = outside->GetCurTime();
    frames(2);
    EXPECT_NEAR(outside->GetCurTime() - outside_before, 0.5f, 1e-4f);
    EXPECT_NEAR(walk->GetCurTime() - walk_before, phase.paused ? 0.0f : 0.5f, 1e-4f);
  }
}

// The game hands its subtree the frame's time step in single precision, as it keeps it.
class JStepProbe : public JObject {
  ENGINE_CLASS(JStepProbe)

 public:
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override { seen = CurrentContext().DeltaTime; }
  double seen = -1;
};

TEST_F(QuestGameTest, TheGamesTimeStepIsKeptInSinglePrecision) {
  RegisterClassOf<JStepProbe>("JStepProbe");
  UseMedia({{"stage", R"(questgame "game" { stepprobe "probe" { } })"}, {"GameCursor", kCursor}});
  auto* game = Load<JQuestGame>("stage");
  ASSERT_NE(game, nullptr);
  auto* probe = ObjectCast<JStepProbe>(Find("probe"));
  ASSERT_NE(probe, nullptr);
  for (const double step : {0.1, 1.0 / 60.0, 0.25}) {
    TraversalStack::Instance().Base().DeltaTime = step;
    game->RenderTree();
    EXPECT_EQ(probe->seen, static_cast<double>(static_cast<float>(step))) << step;
  }
}

}  // namespace
