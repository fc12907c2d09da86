// The maze through the window server's own input: arrow keys pushed as SDL events, taken by
// the message pump and handed to the window procedure as the frame loop does, then polled by
// the controller in the GUI pass. From a junction each key queues the corridor that points
// most nearly its way (or walks one backwards); held keys choose again at every point; a
// left press chooses toward the click; a key tapped between two frames walks as a held one.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/maze/maze_control.h"
#include "platform/window/messages.h"
#include "support/sdl_events.h"
#include "window/server/window_server.h"

namespace {

// The junction J = (300, 300). "east" is drawn left to right and turns up at its end;
// "north" is drawn from the bottom up; "shortcut" points exactly left but is hidden, and
// comes first, so it would win the tie if it counted; "stair" runs down-right under a hidden
// widget, which does not hide it from the maze.
constexpr const char* kMaze = R"(
widget "page"
{
    XAlign = Parent;
    YAlign = Parent;
    mazecontrol "tunnels"
    {
        Char = "Char";
        MoveSpeed = 1000;
        RotSpeed = 36000;
        path "shortcut" { Visible = false; Path = {{300, 300}, {0, 300}}; }
        path "east" { Path = {{100, 300}, {300, 300}, {500, 300}, {500, 200}}; }
        path "north" { Path = {{300, 500}, {300, 300}, {300, 100}}; }
        widget "hidden_group"
        {
            Visible = false;
            path "stair" { Path = {{300, 300}, {400, 400}}; }
        }
    }
    widget "cast"
    {
        Visible = false;
        character "Char" { Position = {300, 300, 0}; }
    }
}
)";

using Points = std::vector<Vec3>;

class MazeTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    platform::DiscardMessages();
    server_ = NewWindowServer();
    ASSERT_NE(server_, nullptr);
    UseMedia({{"maze", kMaze}});
    JObject* page = Load("maze");
    ASSERT_NE(page, nullptr);
    server_->AddChild(page);
    maze_ = ObjectCast<JMazeControl>(Find("tunnels"));
    ASSERT_NE(maze_, nullptr);
    character_ = maze_->Character();
    ASSERT_NE(character_, nullptr);
    Frames(1);  // laid out: the controller covers the page
  }
  void TearDown() override {
    platform::DiscardMessages();  // no key stays held for the next test
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
    GameTest::TearDown();
  }
  // The key pressed or released as the window system delivers it, through the pump and the
  // window procedure.
  void Key(SDL_Keycode sym, SDL_Scancode code, bool down) {
    SDL_Event event = KeyPress(0, down ? SDL_KEYDOWN : SDL_KEYUP, sym, code, KMOD_NONE);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    platform::Message message;
    while (platform::TakeMessage(message)) server_->WindowProc(message);
  }
  void Frames(int count) { GuiFrames(*server_, count); }
  void StandAt(const Vec3& at) { maze_->Stop(at, 0.0f); }

  JWindowServer* server_ = nullptr;
  JMazeControl* maze_ = nullptr;
  JCharacter* character_ = nullptr;
};

struct Arrow {
  SDL_Keycode sym;
  SDL_Scancode code;
};
constexpr Arrow kRight{SDLK_RIGHT, SDL_SCANCODE_RIGHT}, kDown{SDLK_DOWN, SDL_SCANCODE_DOWN},
    kLeft{SDLK_LEFT, SDL_SCANCODE_LEFT}, kUp{SDLK_UP, SDL_SCANCODE_UP};

TEST_F(MazeTest, FromTheJunctionEachArrowKeyQueuesItsCorridor) {
  const Vec3 junction{300, 300, 0};
  const struct {
    const char* what;
    std::vector<Arrow> held;
    Points queued;
  } cases[] = {
      {"right: along the corridor drawn that way, to its end round the corner", {kRight}, {{500, 300, 0}, {500, 200, 0}}},
      {"left: the same corridor backwards to its start; the hidden one is not asked", {kLeft}, {{100, 300, 0}}},
      {"up: along the corridor drawn upwards", {kUp}, {{300, 100, 0}}},
      {"down: that corridor backwards", {kDown}, {{300, 500, 0}}},
      {"right and up held: up is polled last and wins", {kRight, kUp}, {{300, 100, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandAt(junction);
    for (const Arrow& key : c.held) Key(key.sym, key.code, true);
    Frames(1);
    EXPECT_EQ(maze_->Path(), c.queued);
    EXPECT_EQ(character_->GetPosition(), junction) << "the walk starts at the next visit";
    for (const Arrow& key : c.held) Key(key.sym, key.code, false);
  }
  StandAt(junction);
  Frames(1);
  EXPECT_TRUE(maze_->Path().empty()) << "no key held, nothing chosen";
}

TEST_F(MazeTest, TheCorridorsWithinReachAndTheEndsBeyondIt) {
  const struct {
    const char* what;
    Vec3 at;
    float degrees;
    Points queued;  // empty: false, nothing queued
  } cases[] = {
      {"9 units beside a corridor: a candidate", {400, 309, 0}, 0, {{500, 300, 0}, {500, 200, 0}}},
      {"11 units beside it: none", {400, 311, 0}, 0, {}},
      {"within reach of the corridor's far end: no walk that way", {300, 105, 0}, 270, {}},
      {"nearer the end than 10 the other way: the corridor backwards", {300, 105, 0}, 90, {{300, 300, 0}, {300, 500, 0}}},
      {"at the corner: on round it", {500, 300, 0}, 0, {{500, 200, 0}}},
      {"a corridor under a hidden widget counts", {300, 300, 0}, 45, {{400, 400, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandAt(c.at);
    maze_->WalkTo({1, 1, 0}, false, -1.0f);  // a path left from before is replaced in any case
    EXPECT_EQ(maze_->MoveAlongBestPath(c.degrees), !c.queued.empty());
    EXPECT_EQ(maze_->Path(), c.queued);
  }
}

TEST_F(MazeTest, AHeldKeyWalksTheCorridorAndChoosesAgainAtEachPoint) {
  StandAt({300, 300, 0});
  Key(kUp.sym, kUp.code, true);
  Frames(30);
  Key(kUp.sym, kUp.code, false);
  EXPECT_EQ(character_->GetPosition(), (Vec3{300, 100, 0})) << "up to the dead end";
  EXPECT_TRUE(maze_->Path().empty()) << "nothing leads on that way";
  EXPECT_EQ(maze_->GetMoveState(), kMoveIdle);
  // Right at the dead end: the only corridor there runs across the key, so it is walked back
  // down, and at the junction right chooses again, the corridor to the east.
  Key(kRight.sym, kRight.code, true);
  bool reached = false;
  for (int i = 0; i < 40 && !reached; ++i) {
    Frames(1);
    const Vec3 p = character_->GetPosition();
    ASSERT_TRUE(p.x == 300 || p.y == 300) << "left the corridors at " << p.x << "," << p.y;
    reached = p == Vec3{500, 300, 0};
  }
  Key(kRight.sym, kRight.code, false);
  EXPECT_TRUE(reached);
}

// A key tapped quickly, pressed and released before the frame that looks at the keys, walks
// as a held one would for that look: to the next crossing, and no further. A tap while the
// character walks is not kept for when it stands.
TEST_F(MazeTest, AKeyTappedBetweenTwoFramesWalksToTheNextPoint) {
  StandAt({300, 300, 0});
  Key(kUp.sym, kUp.code, true);
  Key(kUp.sym, kUp.code, false);
  Frames(1);
  EXPECT_EQ(maze_->Path(), (Points{{300, 100, 0}})) << "the corridor up is queued";
  Frames(30);
  EXPECT_EQ(character_->GetPosition(), (Vec3{300, 100, 0}));
  EXPECT_EQ(maze_->GetMoveState(), kMoveIdle);
  Frames(1);
  EXPECT_TRUE(maze_->Path().empty()) << "the tap counted once";

  StandAt({300, 300, 0});
  Key(kRight.sym, kRight.code, true);
  Key(kRight.sym, kRight.code, false);
  Frames(2);  // on its way east, to the corner
  ASSERT_NE(maze_->GetMoveState(), kMoveIdle);
  Key(kLeft.sym, kLeft.code, true);
  Key(kLeft.sym, kLeft.code, false);
  Frames(30);
  EXPECT_EQ(character_->GetPosition(), (Vec3{500, 200, 0})) << "round the corner to the end, not back west";
  EXPECT_TRUE(maze_->Path().empty());
}

TEST_F(MazeTest, ALeftPressChoosesTowardTheClick) {
  const struct {
    const char* what;
    int32_t button, type, x, y;
    Points queued;
  } cases[] = {
      {"a left press up-right of the junction: the up corridor is nearest", kMouseLeft, kMouseDown, 350, 150, {{300, 100, 0}}},
      {"down-right: the stair", kMouseLeft, kMouseDown, 500, 500, {{400, 400, 0}}},
      {"a right press: nothing", kMouseRight, kMouseDown, 500, 500, {}},
      {"a release: nothing", kMouseLeft, kMouseUp, 500, 500, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StandAt({300, 300, 0});
    MouseEvent event{false, c.button, c.type, c.x, c.y};
    server_->RouteMouse(&event);
    EXPECT_EQ(maze_->Path(), c.queued);
    EXPECT_FALSE(event.handled);
  }
  maze_->SetChar("nobody");
  EXPECT_FALSE(maze_->MoveAlongBestPath(0));
}

}  // namespace
