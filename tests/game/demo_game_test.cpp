// The bundled demo game as the program loads it: every class and connection in its files is
// known; a new game shows the hillside under the engine's game cursor with the character on
// its ground; the click road runs through the window procedure: a click on a door's hot spot
// walks the character there and the next page becomes current after the walk, with the
// character just inside; walking up to the host, he greets the player by the name the game
// keeps (in saves too), dark on light for as long as it shows; Escape pauses the game and says
// so, a game saved paused comes back paused with its panel, the pause panel keeps the clicks
// behind it, and Escape or a click beside the open Save panel closes it first. A character
// put on a page stays where it was put and stands there, also when the page it left had it
// walking; it stands with its legs together after a walk and looks ahead while it walks (the
// figure's bones on the real model server). At the pond the standing stone's stones are
// dragged into their sockets with the mouse, and the opened stair leads into the tunnels,
// walked with the arrow keys (SDL key events through the message pump; a key tapped walks to
// the next crossing) up into the burrow, where the adventure ends alone on the screen, neither
// paused nor saved from the round door on (a slot saved as it began loads into the ending). A
// puzzle half solved is saved and loaded with the stones where they lay, and is finished after
// the load. A stone let go anywhere, over a button or outside the window too, ends its drag
// where it can be picked up again, and one that does not fit takes its name along when it
// goes back; a drag into the pause ends with the stone where it was picked up; the standing
// stone's face is no ground. Over the pause panel the pointer is the
// arrow. The saved note goes after its time in a pause too, under the panels, and neither
// it nor the Save panel covers a line the pages give to read.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/character/character.h"
#include "game/game_fixture.h"
#include "game/hotspots/hot_spots.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "platform/window/messages.h"
#include "render/anim/model_anim.h"
#include "render/modelserver/model_server.h"
#include "render/render_module.h"
#include "scene/instances/model_instance.h"
#include "scene/lua/lua_module.h"
#include "scene/lua/lua_server.h"
#include "scene/widgets/game_cursor.h"
#include "support/sdl_events.h"
#include "game/glyphs/glyph.h"
#include "support/fake_draw.h"
#include "support/fake_model.h"
#include "support/fake_render.h"
#include "support/log_capture.h"
#include "window/dialogs/dialog.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"

namespace {

class DemoGameTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    files_ = Keep(new JFileServer);
    ASSERT_TRUE(files_->AddSearchPath(ENGINE_MEDIA_DIR));
    model_.models = {{"figure", 0}};
    model_.anims = {{"figure_walk", 0}, {"figure_idle", 1}};
    server_ = NewWindowServer();
    ASSERT_NE(server_, nullptr);
    RegisterLuaModule();  // as at start-up: a script's connections reach its threads
    Keep(new JLuaServer)->Init();  // the pages' scripts
    // The puzzle's stones: 36 pixels square, opaque all over, their origin at the top left.
    draw_.packs = {{"puzzle_pieces", 7}};
    draw_.frame_widths = draw_.frame_heights = {{7, 36}};
    draw_.pixels = [](int32_t, int32_t, const Vec2& p) {
      return p.x >= 0 && p.y >= 0 && p.x < 36 && p.y < 36 ? 0xff000000u : 0u;
    };
    UseModels();
    LogCapture log;
    game_ = Load<JQuestGame>("hollow_hill");
    ASSERT_NE(game_, nullptr);
    server_->AddChild(game_);
    game_->StartNewGame();
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    character_ = game_->Character();
    ASSERT_NE(character_, nullptr);
  }
  // Before the game loads: the fake model server answers, unless a test puts another in place.
  virtual void UseModels() {}
  const char* Current() const {
    JLocation* current = game_->CurrentLocation();
    return current ? current->GetName() : "";
  }
  void Frames(int count) { GuiFrames(*server_, count); }
  // Standing there, facing that way, in its standing state, and still so a second later.
  void ExpectStandsAt(const Vec3& there, float degrees) {
    for (int second = 0; second < 2; ++second) {
      SCOPED_TRACE(second == 0 ? "in the frame of the change" : "a second later");
      EXPECT_EQ(character_->GetPosition(), there);
      EXPECT_NEAR(std::cos(DegToRad(character_->GetDir() - degrees)), 1.0f, 1e-5f);
      if (second == 1) {
        EXPECT_STREQ(character_->GetState(), "idle");
      }
      Frames(20);
    }
  }
  void Click(int32_t x, int32_t y) {
    for (auto kind : {platform::MessageKind::MouseMove, platform::MessageKind::ButtonDown,
                      platform::MessageKind::ButtonUp}) {
      Mouse(kind, x, y);
    }
  }
  // Escape pressed and released, through the window procedure.
  void Escape() {
    for (auto kind : {platform::MessageKind::KeyDown, platform::MessageKind::KeyUp}) {
      platform::Message message;
      message.kind = kind;
      message.virtual_key = 27;
      server_->WindowProc(message);
    }
  }
  void Mouse(platform::MessageKind kind, int32_t x, int32_t y) {
    platform::Message message;
    message.kind = kind;
    message.x = x;
    message.y = y;
    message.button = kind == platform::MessageKind::MouseMove ? 0 : platform::kButtonLeft;
    server_->WindowProc(message);
  }
  // Picks a stone up inside it, 10 pixels from its origin, and lets it go with its origin at
  // (x1, y1).
  void Drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    Mouse(platform::MessageKind::MouseMove, x0 + 10, y0 + 10);
    Mouse(platform::MessageKind::ButtonDown, x0 + 10, y0 + 10);
    Mouse(platform::MessageKind::MouseMove, x1 + 10, y1 + 10);
    Frames(1);
    Mouse(platform::MessageKind::ButtonUp, x1 + 10, y1 + 10);
    Frames(1);
  }
  // An arrow key as the window system delivers it, through the pump and the window procedure.
  void Key(SDL_Keycode sym, SDL_Scancode code, bool down) {
    SDL_Event event = KeyPress(0, down ? SDL_KEYDOWN : SDL_KEYUP, sym, code, KMOD_NONE);
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    platform::Message message;
    while (platform::TakeMessage(message)) server_->WindowProc(message);
  }
  // Frames until the character stands there (its ground point seen on the screen again),
  // at most 60 seconds.
  bool ReachedIn60(const Vec3& there) {
    const auto at = [&] { return Vec3::Distance(character_->GetPosition(), there) < 0.01f; };
    for (int i = 0; i < 1200 && !at(); ++i) Frames(1);
    return at();
  }
  Vec2 StonePosition(const char* name) {
    JGlyph* stone = AsGlyph(Find(name));
    return stone ? Vec2{stone->position_.x, stone->position_.y} : Vec2{-1, -1};
  }
  // From the hillside along the path east to the pond, drawn there twice.
  bool WalkEastToThePond() {
    Frames(1);
    Click(750, 500);
    if (!WalkUntil("pond", 60)) return false;
    Frames(2);
    return true;
  }
  // Frames until the page is current, at most the seconds given.
  bool WalkUntil(const char* page, double seconds) {
    for (int i = 0; i < seconds / 0.05 && std::string(Current()) != page; ++i) Frames(1);
    return std::string(Current()) == page;
  }

  FakeRender render_;
  FakeModel model_;
  FakeDraw draw_;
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
  auto* fade = ObjectCast<JAnimation>(Registry().FindObject("LocationFadeIn", nullptr, game_->CurrentLocation()));
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(fade->IsPlaying()) << "the new page fades in";
  ExpectStandsAt({170, 340, 0}, 20);  // just inside the door
  // Up to the host: his greeting shows while it plays.
  JWidget* speech = AsWidget(Find("speech"));
  ASSERT_NE(speech, nullptr);
  Click(570, 260);
  for (int i = 0; i < 400 && !speech->IsVisible(); ++i) Frames(1);
  EXPECT_TRUE(speech->IsVisible());
  // And out again.
  Click(160, 250);
  ASSERT_TRUE(WalkUntil("hillside", 30));
  ExpectStandsAt({400, 300, 0}, 90);  // not drawn on to the door by the walk the page had
}

// The pond's path back west puts the character beside the hillside's east path, whose walk
// brought it to the pond: it stands there facing west, and does not finish that walk.
TEST_F(DemoGameTest, ACharacterPutOnAPageStaysThereAndStands) {
  Frames(1);
  Click(750, 500);  // the path east
  ASSERT_TRUE(WalkUntil("pond", 60));
  ExpectStandsAt({90, 545, 0}, 0);
  Click(40, 560);  // the path west
  ASSERT_TRUE(WalkUntil("hillside", 30));
  ExpectStandsAt({700, 480, 0}, 180);
  JCharControl* ground = AsCharControl(Registry().FindObject("ground", nullptr, game_->CurrentLocation()));
  ASSERT_NE(ground, nullptr);
  EXPECT_EQ(ground->GetMoveState(), kMoveIdle);
}

TEST_F(DemoGameTest, EscapePausesTheGameAndSaysSo) {
  JWidget* note = AsWidget(Find("pause_note"));
  ASSERT_NE(note, nullptr);
  EXPECT_FALSE(note->IsVisible());
  for (bool paused : {true, false}) {
    Escape();
    EXPECT_EQ(game_->IsPaused(), paused);
    EXPECT_EQ(note->IsVisible(), paused);
  }
}

// A game saved from the Save panel comes back from the title screen as it was saved: paused
// with the pause panel up, whichever way it was paused, or running without it. While the pause
// panel shows, a click on the ground behind it does nothing, now or when the game goes on.
TEST_F(DemoGameTest, AGameSavedPausedComesBackPausedWithItsPanelAndIgnoresClicksBehindIt) {
  // A load builds the game's objects anew: they are looked up each time.
  auto note = [] { return AsWidget(Find("pause_note")); };
  auto saves = [] { return AsWidget(Find("save_panel")); };
  struct Way {
    const char* name;
    std::function<void()> pause;
    bool paused;
  };
  const Way ways[] = {
      {"Escape", [&] { Escape(); }, true},
      {"the Pause button", [&] { Click(764, 48); }, true},
      {"the Pause button, the Save panel open", [&] {
         Click(764, 20);
         Frames(1);
         Click(764, 20);  // on the panel's shade, which closes it
         Click(764, 48);
       },
       true},
      {"not paused", [] {}, false},
  };
  Frames(1);
  for (const Way& way : ways) {
    SCOPED_TRACE(way.name);
    way.pause();
    ASSERT_EQ(game_->IsPaused(), way.paused);
    Click(764, 20);  // Save
    Frames(1);
    ASSERT_TRUE(saves()->IsVisible());
    Click(672, 213);  // its second slot
    EXPECT_FALSE(saves()->IsVisible());
    ObjectCast<JAnimation>(Find("leave_game"))->Play();  // back to the title screen
    ASSERT_FALSE(game_->IsPaused());
    ASSERT_FALSE(note()->IsVisible());
    ASSERT_TRUE(game_->Load(2));
    game_->SetVisible(true);  // as the title screen's load does
    character_ = game_->Character();
    Frames(1);
    EXPECT_EQ(game_->IsPaused(), way.paused);
    EXPECT_EQ(note()->IsVisible(), way.paused);
    if (way.paused) Escape();  // goes on
    EXPECT_FALSE(game_->IsPaused());
    EXPECT_FALSE(note()->IsVisible());
  }
  Escape();
  ASSERT_TRUE(game_->IsPaused());
  Frames(1);
  const Vec3 at = character_->GetPosition();
  Click(300, 450);  // the ground behind the panel
  Escape();
  Frames(40);
  EXPECT_EQ(character_->GetPosition(), at) << "the click was not kept for later";
  Click(300, 450);
  Frames(40);
  EXPECT_NE(character_->GetPosition(), at) << "and clicks walk again";
}

// Escape closes the topmost panel first: the open Save panel, then the pause. A click beside
// the open Save panel closes it and reaches nothing under it.
TEST_F(DemoGameTest, EscapeAndAClickBesideItCloseTheSavePanelFirst) {
  JWidget* note = AsWidget(Find("pause_note"));
  JWidget* saves = AsWidget(Find("save_panel"));
  ASSERT_NE(note, nullptr);
  ASSERT_NE(saves, nullptr);
  Frames(1);
  Click(764, 20);
  ASSERT_TRUE(saves->IsVisible());
  Escape();
  EXPECT_FALSE(saves->IsVisible());
  EXPECT_FALSE(game_->IsPaused());
  Escape();
  EXPECT_TRUE(game_->IsPaused());
  EXPECT_TRUE(note->IsVisible());
  Click(764, 20);
  ASSERT_TRUE(saves->IsVisible()) << "the Save button is in reach while paused";
  Escape();
  EXPECT_FALSE(saves->IsVisible());
  EXPECT_TRUE(game_->IsPaused()) << "the pause stays until the next Escape";
  Escape();
  EXPECT_FALSE(game_->IsPaused());
  EXPECT_FALSE(note->IsVisible());
  Click(764, 20);
  Frames(1);  // the panel laid out, as it is before anyone can click again
  const Vec3 at = character_->GetPosition();
  Click(300, 450);  // beside the panel, on the ground
  EXPECT_FALSE(saves->IsVisible());
  Frames(40);
  EXPECT_EQ(character_->GetPosition(), at);
}

// The Save panel and its note leave the lines a page gives to read uncovered. A slot saved in
// the pause says so under the pause's shade, and the note goes after its time though the
// game's time stands still; the Save panel opened again shows without it, and a click on the
// panel's title keeps the panel open.
TEST_F(DemoGameTest, TheSavedNoteGoesInThePauseTooAndLiesUnderThePanels) {
  JWidget* note = AsWidget(Find("game_note"));
  JWidget* box = AsWidget(Find("save_box"));
  JWidget* saves = AsWidget(Find("save_panel"));
  ASSERT_NE(note, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(saves, nullptr);
  Frames(1);
  const auto meets = [](const Rect& a, const Rect& b) {
    return a.Left < b.Left + b.Width && b.Left < a.Left + a.Width && a.Top < b.Top + b.Height &&
           b.Top < a.Top + a.Height;
  };
  for (const char* line : {"speech", "maze_hint", "maze_hint_hold", "maze_hint_door", "hill_hint", "pond_hint",
                           "burrow_hint", "spot_caption"}) {
    JWidget* label = AsWidget(Find(line));
    ASSERT_NE(label, nullptr) << line;
    EXPECT_FALSE(meets(label->GetExtents(), box->GetExtents())) << line << " under the Save panel";
    EXPECT_FALSE(meets(label->GetExtents(), note->GetExtents())) << line << " under the note";
  }

  Escape();
  ASSERT_TRUE(game_->IsPaused());
  Click(764, 20);
  ASSERT_TRUE(saves->IsVisible());
  Frames(1);
  const Rect title = AsWidget(Find("save_title"))->GetAbsoluteExtents();
  Click(static_cast<int32_t>(title.Left) + 4, static_cast<int32_t>(title.Top) + 4);
  EXPECT_TRUE(saves->IsVisible()) << "a click on its title keeps it open";
  const Rect slot = AsWidget(Find("save_slot1"))->GetAbsoluteExtents();
  Click(static_cast<int32_t>(slot.Left + slot.Width / 2), static_cast<int32_t>(slot.Top + slot.Height / 2));
  EXPECT_FALSE(saves->IsVisible());
  ASSERT_TRUE(note->IsVisible());
  EXPECT_STREQ(note->GetText(), "Slot 1 saved");
  // Drawn before the pause's shade, so under it.
  const size_t drawn_before = draw_.Calls().size();
  Frames(1);
  const std::vector<std::string> frame(draw_.Calls().begin() + static_cast<std::ptrdiff_t>(drawn_before),
                                       draw_.Calls().end());
  const Rect at = note->GetAbsoluteExtents();
  const auto drawn = [&](const std::string& call) {
    return std::find(frame.begin(), frame.end(), call) - frame.begin();
  };
  const auto note_at = drawn("FillRect " + RectText(at.Left, at.Top, at.Width, at.Height) + " " + HexText(note->BgColor()));
  const auto shade_at = drawn("FillRect 0 0 800 600 " + HexText(AsWidget(Find("pause_shade"))->BgColor()));
  ASSERT_LT(note_at, static_cast<std::ptrdiff_t>(frame.size()));
  EXPECT_LT(note_at, shade_at);
  // Its time passes by the clock while the game's stands still.
  for (int i = 0; i < 500 && note->IsVisible(); ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(note->IsVisible());
  EXPECT_TRUE(game_->IsPaused());
  // Saved again, and the panel opened again at once: the note makes way for it.
  Click(764, 20);
  Frames(1);
  Click(static_cast<int32_t>(slot.Left + slot.Width / 2), static_cast<int32_t>(slot.Top + slot.Height / 2));
  ASSERT_TRUE(note->IsVisible());
  Click(764, 20);
  EXPECT_TRUE(saves->IsVisible());
  EXPECT_FALSE(note->IsVisible());
}

TEST_F(DemoGameTest, TheStonesOpenTheStairAndTheTunnelsLeadUpIntoTheBurrow) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  platform::DiscardMessages();
  ASSERT_TRUE(WalkEastToThePond());
  JWidget* stair = AsWidget(Find("stair"));
  ASSERT_NE(stair, nullptr);
  EXPECT_FALSE(stair->IsEnabled());
  auto* ground = ObjectCast<JCharControl>(Find("ground"));
  ASSERT_NE(ground, nullptr);
  for (int i = 0; i < 200 && ground->GetMoveState() != kMoveIdle; ++i) Frames(1);
  const Vec3 stands = character_->GetPosition();
  Drag(520, 535, 626, 250);  // the moon into the sun's socket: back where it lay
  EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535}));
  Frames(20);
  EXPECT_EQ(character_->GetPosition(), stands) << "a stone picked up on the grass walks nobody there";
  Drag(250, 525, 620, 255);  // the sun, near its own: it settles there
  EXPECT_EQ(StonePosition("sun_stone"), (Vec2{626, 250}));
  Drag(626, 250, 300, 300);  // and stays
  EXPECT_EQ(StonePosition("sun_stone"), (Vec2{626, 250}));
  EXPECT_FALSE(stair->IsEnabled());
  Drag(520, 535, 630, 296);
  Drag(740, 430, 626, 350);
  EXPECT_TRUE(stair->IsEnabled()) << "the stone is whole";
  EXPECT_TRUE(AsWidget(Find("stair_open"))->IsVisible());
  Click(630, 395);
  ASSERT_TRUE(WalkUntil("maze", 60));
  EXPECT_EQ(character_->GetPosition(), (Vec3{120, 560, 0}));
  // A key held at a point chooses there, so the next is pressed while walking toward it: up,
  // round the first bend to the junction and on up; right at the crossing; up at the next,
  // and along to the round door.
  Key(SDLK_UP, SDL_SCANCODE_UP, true);
  EXPECT_TRUE(ReachedIn60({300, 460, 0}));
  Key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);
  Key(SDLK_UP, SDL_SCANCODE_UP, false);
  EXPECT_TRUE(ReachedIn60({300, 360, 0}));
  Key(SDLK_UP, SDL_SCANCODE_UP, true);
  Key(SDLK_RIGHT, SDL_SCANCODE_RIGHT, false);
  EXPECT_TRUE(ReachedIn60({480, 360, 0}));
  // From the moment the round door is reached, through the first seconds in the burrow, the
  // game is neither paused nor saved: Escape does nothing, and Save is not there.
  JWidget* save_button = AsWidget(Find("save_button"));
  JWidget* saves = AsWidget(Find("save_panel"));
  ASSERT_NE(save_button, nullptr);
  ASSERT_NE(saves, nullptr);
  int tried = 0, in_burrow = 0;
  for (int i = 0; i < 1200 && in_burrow < 40; ++i) {
    Frames(1);
    if (std::string(Current()) == "burrow") ++in_burrow;
    if (save_button->IsVisible()) continue;  // not there yet
    ++tried;
    Escape();
    Mouse(platform::MessageKind::ButtonDown, 764, 20);
    Mouse(platform::MessageKind::ButtonUp, 764, 20);
    ASSERT_FALSE(game_->IsPaused()) << "frame " << tried;
    ASSERT_FALSE(saves->IsVisible()) << "frame " << tried;
  }
  EXPECT_GE(tried, in_burrow) << "from the first frame in the burrow on";
  EXPECT_STREQ(Current(), "burrow");
  Key(SDLK_UP, SDL_SCANCODE_UP, false);
  EXPECT_STREQ(Current(), "burrow");
  ExpectStandsAt({640, 420, 0}, 180);  // beside the host
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
  // Up through the round door the adventure ends: "The end" shows, then the game leaves for
  // the title screen and waits hidden, its time running.
  JWidget* end_card = AsWidget(Find("end_card"));
  ASSERT_NE(end_card, nullptr);
  for (int i = 0; i < 400 && !end_card->IsVisible(); ++i) Frames(1);
  EXPECT_TRUE(end_card->IsVisible());
  EXPECT_NE(std::string(AsWidget(Find("end_thanks"))->GetText()).find("Wanderer"), std::string::npos);
  // It shows alone: the page's line is gone, and Save, Pause and Escape with it.
  EXPECT_STREQ(AsWidget(Find("burrow_hint"))->GetText(), "");
  for (const char* name : {"save_button", "pause_button", "escape"}) {
    EXPECT_FALSE(AsWidget(Find(name))->IsVisible()) << name;
  }
  for (int i = 0; i < 400 && game_->IsVisible(); ++i) Frames(1);
  EXPECT_FALSE(game_->IsVisible());
  EXPECT_FALSE(game_->IsPaused());
  for (const char* name : {"save_button", "pause_button", "escape"}) {
    EXPECT_TRUE(AsWidget(Find(name))->IsVisible()) << name << " back for the next game";
  }
}

// A stone is let go wherever the release comes, and lies where it can be picked up again
// afterwards: let go outside the window, over the sky (where the Save and Pause buttons are,
// which do not hear the release) or on the path west it goes back where it lay, past the
// page's edge it stops at the edge, and a save keeps it there. A slot saved with a stone off the page, as builds before these
// kept it, shows the stone at the page's edge.
TEST_F(DemoGameTest, AStoneLetGoAnywhereEndsItsDragAndStaysOnTheGrass) {
  ASSERT_TRUE(WalkEastToThePond());
  auto star = [] { return AsGlyph(Find("star_stone")); };
  auto saves = [] { return AsWidget(Find("save_panel")); };
  struct Case {
    const char* where;
    Vec2 drop;   // where the stone's origin is let go
    Vec2 lies;   // and where it lies then
  };
  const Case cases[] = {
      {"outside the window", {890, 410}, {740, 430}},
      {"over the Save button", {754, 10}, {740, 430}},
      {"over the Pause button", {754, 38}, {740, 430}},
      {"on the path west, where a press takes the path", {30, 545}, {740, 430}},
      {"past the right edge", {789, 420}, {782, 420}},
  };
  Vec2 from{740, 430};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Drag(static_cast<int32_t>(from.x), static_cast<int32_t>(from.y), static_cast<int32_t>(c.drop.x),
         static_cast<int32_t>(c.drop.y));
    EXPECT_FALSE(star()->IsDragging());
    EXPECT_EQ(StonePosition("star_stone"), c.lies);
    EXPECT_FALSE(saves()->IsVisible());
    EXPECT_FALSE(game_->IsPaused());
    const Vec3 at = character_->GetPosition();
    Mouse(platform::MessageKind::MouseMove, 300, 300);  // the sky
    Frames(2);
    EXPECT_EQ(StonePosition("star_stone"), c.lies) << "it does not follow the pointer";
    Click(300, 550);  // the grass: the character walks, and nothing is dropped there
    EXPECT_EQ(StonePosition("star_stone"), c.lies);
    Frames(2);
    EXPECT_NE(character_->GetPosition(), at);
    from = c.lies;
  }
  ASSERT_TRUE(game_->Save(1));
  ASSERT_TRUE(game_->Load(1));
  Frames(2);
  EXPECT_EQ(StonePosition("star_stone"), (Vec2{782, 420})) << "saved on the page";
  // A slot of a build before: the stone where the pointer left the window.
  star()->SetPosX(1200);
  star()->SetDragStartX(1200);
  ASSERT_TRUE(game_->Save(2));
  ASSERT_TRUE(game_->Load(2));
  Frames(2);
  EXPECT_EQ(StonePosition("star_stone"), (Vec2{782, 420})) << "back at the page's edge";
  Frames(1);  // drawn there
  Drag(782, 420, 626, 350);
  EXPECT_EQ(StonePosition("star_stone"), (Vec2{626, 350})) << "and it still fits";
}

// A stone that does not fit goes back, and with it its name over the page, though the pointer
// rests on the socket.
TEST_F(DemoGameTest, AStonePutBackTakesItsCaptionAlong) {
  ASSERT_TRUE(WalkEastToThePond());
  JWidget* caption = AsWidget(Find("spot_caption"));
  ASSERT_NE(caption, nullptr);
  Mouse(platform::MessageKind::MouseMove, 530, 545);
  EXPECT_STREQ(caption->GetText(), "The moon stone");
  Drag(520, 535, 626, 250);  // into the sun's socket
  ASSERT_EQ(StonePosition("moon_stone"), (Vec2{520, 535}));
  Frames(1);
  EXPECT_STREQ(caption->GetText(), "");
}

// A drag under way when the game pauses ends there, by Escape or by the Pause button (its
// click: the held button cannot give one while the stone holds the pointer): the stone goes
// back where it was picked up and takes its name over the page along, and the release on its
// socket during the pause settles nothing, then or when the game goes on. A hot spot pressed
// as the pause comes is let go: its release does not send the character along the path west.
TEST_F(DemoGameTest, ADragIntoThePauseEndsWithTheStoneWhereItWasPickedUp) {
  ASSERT_TRUE(WalkEastToThePond());
  JGlyph* moon = AsGlyph(Find("moon_stone"));
  JWidget* caption = AsWidget(Find("spot_caption"));
  JWidget* hint = AsWidget(Find("pond_hint"));
  auto* pause_button = ObjectCast<JButton>(Find("pause_button"));
  ASSERT_NE(moon, nullptr);
  ASSERT_NE(pause_button, nullptr);
  const std::string line = hint->GetText();
  using platform::MessageKind;
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Escape", [&] { Escape(); }},
      {"the Pause button", [&] { pause_button->Unpress(); }},
  };
  for (const auto& [way, pause] : ways) {
    SCOPED_TRACE(way);
    Mouse(MessageKind::MouseMove, 530, 545);
    Mouse(MessageKind::ButtonDown, 530, 545);
    Mouse(MessageKind::MouseMove, 580, 445);  // on the way to the moon's socket
    Frames(1);
    ASSERT_TRUE(moon->IsDragging());
    EXPECT_STREQ(caption->GetText(), "The moon stone");
    pause();
    ASSERT_TRUE(game_->IsPaused());
    EXPECT_FALSE(moon->IsDragging());
    Frames(1);
    EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535})) << "back where it was picked up";
    EXPECT_STREQ(caption->GetText(), "") << "with its name";
    EXPECT_TRUE(game_->Cursor()->IsVisible());
    Mouse(MessageKind::MouseMove, 636, 310);  // on the socket
    Frames(1);
    Mouse(MessageKind::ButtonUp, 636, 310);
    Frames(2);
    EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535}));
    EXPECT_STREQ(hint->GetText(), line.c_str()) << "nothing settled";
    Escape();  // goes on
    ASSERT_FALSE(game_->IsPaused());
    Frames(2);
    EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535}));
    EXPECT_TRUE(moon->TakesPress()) << "and it can be picked up again";
  }
  Drag(520, 535, 626, 300);
  EXPECT_EQ(StonePosition("moon_stone"), (Vec2{626, 300})) << "it still fits";
  EXPECT_STREQ(hint->GetText(), "The moon stone sits in its socket");
  // The path west, pressed as Escape comes and let go in the pause: the character walks only
  // to where the press was, as before the pause, and not on along the path.
  Mouse(MessageKind::MouseMove, 60, 530);
  Mouse(MessageKind::ButtonDown, 60, 530);
  Escape();
  Mouse(MessageKind::ButtonUp, 60, 530);
  Escape();
  EXPECT_TRUE(ReachedIn60({60, 530, 0}));
  Frames(40);
  EXPECT_STREQ(Current(), "pond");
}

// A stone held while whatever it lies on changes is let go where it was picked up, with its
// "OnDrop", by every way: its page closes for the next one (the path west taken while the
// button is held: the issue of the stone coming back stuck to the pointer), its page is hidden,
// a page shows over it, it is hidden itself, another widget takes the pointer. It no longer
// follows the pointer, and the next click does not set it down elsewhere. A stone deleted while
// held is never called again.
TEST_F(DemoGameTest, AStoneHeldAsItsPageChangesGoesBackWhereItWasPickedUp) {
  ASSERT_TRUE(WalkEastToThePond());
  JGlyph* moon = AsGlyph(Find("moon_stone"));
  JWidget* caption = AsWidget(Find("spot_caption"));
  ASSERT_NE(moon, nullptr);
  auto* heard = Keep(new JButton);  // pressed by the stone's "OnDrop"
  ASSERT_TRUE(g_signal_interface->Connect(moon, "OnDrop", heard, "Press"));
  using platform::MessageKind;
  auto* over = Keep(new JDialog);  // a page shown over the pond
  over->SetExtents({100, 300, 600, 280});
  over->SetVisible(false);
  server_->AddChild(over);
  const std::pair<const char*, std::function<void()>> routes[] = {
      {"its page closes for the next", [&] {
         ASSERT_TRUE(WalkUntil("hillside", 60));
         Frames(1);  // the pond's stone is no longer shown
       }},
      {"its page is hidden", [&] {
         game_->HideCurLocation();
         Frames(1);
         game_->ShowCurLocation();
       }},
      {"a page shows over it", [&] {
         over->Show();
         Frames(1);
         over->Close();
       }},
      {"it is hidden", [&] {
         moon->SetVisible(false);
         Frames(1);
         moon->SetVisible(true);
       }},
      {"another widget takes the pointer", [&] {
         AsWidget(Find("save_button"))->SetCapture(true);
         AsWidget(Find("save_button"))->SetCapture(false);
       }},
  };
  for (const auto& [route, change] : routes) {
    SCOPED_TRACE(route);
    heard->SetPressed(false);
    if (std::string(route) == "its page closes for the next") Click(40, 560);  // the path west
    Frames(1);
    Mouse(MessageKind::MouseMove, 530, 545);
    Mouse(MessageKind::ButtonDown, 530, 545);
    Mouse(MessageKind::MouseMove, 580, 445);  // on the way to the moon's socket
    Frames(1);
    ASSERT_TRUE(moon->IsDragging());
    change();
    EXPECT_FALSE(moon->IsDragging());
    EXPECT_TRUE(heard->IsPressed()) << "its OnDrop";
    EXPECT_NE(server_->GetCaptureWidget(), moon);
    Mouse(MessageKind::MouseMove, 400, 420);
    Mouse(MessageKind::ButtonUp, 400, 420);  // let go wherever
    if (std::string(Current()) != "pond") {
      ASSERT_TRUE(WalkEastToThePond());
    }
    Frames(2);
    EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535})) << "back where it was picked up";
    Click(300, 450);  // the next click sets nothing down
    Frames(2);
    EXPECT_EQ(StonePosition("moon_stone"), (Vec2{520, 535}));
    EXPECT_FALSE(moon->IsDragging());
    EXPECT_STREQ(caption->GetText(), "");
  }
  Drag(520, 535, 626, 300);
  EXPECT_EQ(StonePosition("moon_stone"), (Vec2{626, 300})) << "it still fits";

  // Deleted while held: nothing is called on it, and the capture goes with it.
  JGlyph* star = AsGlyph(Find("star_stone"));
  ASSERT_NE(star, nullptr);
  const Vec2 at = StonePosition("star_stone");
  Mouse(MessageKind::MouseMove, static_cast<int32_t>(at.x) + 10, static_cast<int32_t>(at.y) + 10);
  Mouse(MessageKind::ButtonDown, static_cast<int32_t>(at.x) + 10, static_cast<int32_t>(at.y) + 10);
  Frames(1);
  ASSERT_TRUE(star->IsDragging());
  const WeakHandle held(star);
  star->GetParent()->RemoveChild(star);
  EXPECT_TRUE(held.IsEmpty());
  EXPECT_EQ(server_->GetCaptureWidget(), nullptr);
  Frames(1);
  Mouse(MessageKind::ButtonUp, 300, 450);
  Frames(1);
}

// A combo box's list open in the game when it pauses closes without choosing, by Escape or by
// the Pause button, and lets the pointer go: the next press beside it reaches what lies there,
// and a click opens it again.
TEST_F(DemoGameTest, AComboListOpenAtAPauseCloses) {
  auto* combo = static_cast<JComboBox*>(Registry().CreateObject("combobox"));
  ASSERT_NE(combo, nullptr);
  combo->SetName("test_combo");
  combo->SetExtents({300, 200, 120, 20});
  game_->AddChild(combo);
  combo->InitTree();
  JListBox* list = combo->List();
  ASSERT_NE(list, nullptr);
  list->SetMemberText("Strings", "{ \"Low\", \"Medium\", \"High\" }");
  list->SetVisible(false);
  combo->SetSelectedItem(0);
  auto* pause_button = ObjectCast<JButton>(Find("pause_button"));
  ASSERT_NE(pause_button, nullptr);
  const std::pair<const char*, std::function<void()>> ways[] = {
      {"Escape", [&] { Escape(); }},
      {"the Pause button", [&] { pause_button->Unpress(); }},
  };
  for (const auto& [way, pause] : ways) {
    SCOPED_TRACE(way);
    Click(350, 210);
    Frames(1);
    ASSERT_TRUE(list->IsVisible());
    ASSERT_EQ(server_->GetCaptureWidget(), list);
    pause();
    ASSERT_TRUE(game_->IsPaused());
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(server_->GetCaptureWidget(), nullptr);
    Frames(1);
    EXPECT_EQ(combo->GetSelectedItem(), 0) << "nothing chosen";
    Click(400, 267);  // Go on, where the open list lay
    Frames(1);
    EXPECT_FALSE(game_->IsPaused()) << "the press beside it reached the panel's button";
    Click(350, 210);
    EXPECT_TRUE(list->IsVisible()) << "and it opens again";
    const Rect medium = AsWidget(list->GetChild(1))->GetAbsoluteExtents();
    Click(350, static_cast<int32_t>(medium.Top + medium.Height / 2));
    EXPECT_FALSE(list->IsVisible());
    EXPECT_EQ(combo->GetSelectedItem(), 1);
    combo->SetSelectedItem(0);
  }
  game_->RemoveChild(combo);
}

// Over the pause panel the pointer is the arrow, also when the pointer was on the ground as
// Escape brought the panel: over the panel's box and over the shade beside it.
TEST_F(DemoGameTest, OverThePausePanelThePointerIsTheArrow) {
  JCursor* cursor = game_->Cursor();
  ASSERT_NE(cursor, nullptr);
  Frames(1);
  for (const Vec2 over : {Vec2{300, 360}, Vec2{200, 500}}) {
    SCOPED_TRACE(::testing::Message() << over.x << "," << over.y);
    Mouse(platform::MessageKind::MouseMove, 250, 450);
    Frames(1);
    ASSERT_STREQ(cursor->GetActive(), "walk");
    Escape();
    Mouse(platform::MessageKind::MouseMove, static_cast<int32_t>(over.x), static_cast<int32_t>(over.y));
    Frames(1);
    EXPECT_STREQ(cursor->GetActive(), "default");
    Escape();
  }
}

// The standing stone's face is no ground: a click on it does not walk the character, and a
// walk past it goes round its foot.
TEST_F(DemoGameTest, TheWalkableGroundStopsAtTheStandingStonesFoot) {
  ASSERT_TRUE(WalkEastToThePond());
  Click(500, 330);  // left of the stone
  ASSERT_TRUE(ReachedIn60({500, 330, 0}));
  const Vec3 at = character_->GetPosition();
  Click(630, 300);  // its face, between the sun and the moon
  Frames(40);
  EXPECT_EQ(character_->GetPosition(), at);
  Click(760, 330);  // right of the stone
  bool on_the_stone = false;
  for (int i = 0; i < 1200 && Vec3::Distance(character_->GetPosition(), {760, 330, 0}) >= 0.01f; ++i) {
    const Vec3 p = character_->GetPosition();
    on_the_stone = on_the_stone || (p.x > 560 && p.x < 700 && p.y < 396);
    Frames(1);
  }
  EXPECT_LT(Vec3::Distance(character_->GetPosition(), {760, 330, 0}), 0.01f);
  EXPECT_FALSE(on_the_stone) << "round the stone's foot";
}

// A slot that builds before this one let the player save in the ending's first second (the
// ending under way) loads into its ending.
TEST_F(DemoGameTest, ASlotSavedAsTheEndingBeganLoadsIntoTheEnding) {
  Frames(1);
  Click(400, 230);
  ASSERT_TRUE(WalkUntil("burrow", 30));
  JObject* way = Find("way_found");
  ASSERT_NE(way, nullptr);
  ASSERT_TRUE(way->SetMemberText("Value", "2"));  // as the ending's first second left it
  ASSERT_TRUE(game_->Save(3));
  ObjectCast<JAnimation>(Find("leave_game"))->Play();  // back to the title screen
  ASSERT_TRUE(game_->Load(3));
  game_->SetVisible(true);  // as the title screen's load does
  JWidget* end_card = AsWidget(Find("end_card"));
  ASSERT_NE(end_card, nullptr);
  for (int i = 0; i < 400 && !end_card->IsVisible(); ++i) Frames(1);
  EXPECT_TRUE(end_card->IsVisible());
  EXPECT_FALSE(AsWidget(Find("save_button"))->IsVisible());
}

// A slot loaded by a press (a saved game's line on the title screen) hears nothing more of
// that click on its page: a double click's second press there walks nowhere; the next click
// does.
TEST_F(DemoGameTest, TheClickThatLoadsASlotDoesNotActOnItsPage) {
  Frames(1);
  ASSERT_TRUE(game_->Save(1));
  ASSERT_TRUE(game_->Load(1));
  character_ = game_->Character();
  Frames(2);
  const Vec3 at = character_->GetPosition();
  Mouse(platform::MessageKind::DoubleClick, 400, 206);  // on the round door
  Mouse(platform::MessageKind::ButtonUp, 400, 206);
  Frames(20);
  EXPECT_EQ(character_->GetPosition(), at);
  Click(400, 206);
  Frames(20);
  EXPECT_NE(character_->GetPosition(), at);
}

// Each tunnel ends at a crossing: a key tapped walks to the next one and the character stands
// there, however far the corridor goes on beyond it.
TEST_F(DemoGameTest, AKeyTappedWalksATunnelToTheNextCrossing) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  platform::DiscardMessages();
  game_->SetCurLocation("maze");
  game_->PlaceCharacter({120, 560, 0}, -90);  // the foot of the stair
  Frames(1);
  for (const Vec3& crossing : {Vec3{300, 460, 0}, Vec3{300, 360, 0}}) {
    Key(SDLK_UP, SDL_SCANCODE_UP, true);
    Frames(1);
    Key(SDLK_UP, SDL_SCANCODE_UP, false);
    EXPECT_TRUE(ReachedIn60(crossing));
    Frames(40);
    EXPECT_LT(Vec3::Distance(character_->GetPosition(), crossing), 0.01f) << "it stands at the crossing";
  }
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The player's name is the game's (the title screen puts the one typed there), a saved game
// keeps it, and the host greets by it, dark on a light box, unfaded for as long as it shows.
TEST_F(DemoGameTest, TheHostGreetsThePlayerByTheNameASaveKeeps) {
  auto player = [] { return ObjectCast<JQuestState>(Find("player")); };
  ASSERT_NE(player(), nullptr);
  player()->char_name_ = "Robin";
  ASSERT_TRUE(game_->Save(1));
  player()->char_name_ = "Nobody";
  ASSERT_TRUE(game_->Load(1));
  ASSERT_NE(player(), nullptr);
  EXPECT_STREQ(player()->char_name_.c_str(), "Robin");
  Frames(1);
  Click(400, 230);
  ASSERT_TRUE(WalkUntil("burrow", 30));
  JWidget* speech = AsWidget(Find("speech"));
  ASSERT_NE(speech, nullptr);
  Click(570, 260);
  for (int i = 0; i < 400 && !speech->IsVisible(); ++i) Frames(1);
  ASSERT_TRUE(speech->IsVisible());
  EXPECT_STREQ(speech->GetText(), "Come in, Robin, sit by the lamp!");
  const uint32_t text = speech->FgColor(), box = speech->BgColor();
  int shown = 0;
  for (; shown < 400 && speech->IsVisible(); ++shown) {
    EXPECT_EQ(speech->FgColor(), text);
    EXPECT_EQ(speech->BgColor(), box);
    Frames(1);
  }
  EXPECT_GT(shown, 40) << "a few seconds";
  EXPECT_FALSE(speech->IsVisible()) << "and then it goes";
  EXPECT_EQ(text >> 24, 0xffu);
  EXPECT_LT(text & 0xffu, 0x40u) << "dark text";
  EXPECT_GT(box & 0xffu, 0xa0u) << "on a light box";
}

// The demo game on the real model server: the character's figure as the bundled model and
// animations pose it.
class DemoFigureTest : public DemoGameTest {
 protected:
  void UseModels() override {
    RegisterModelDataClasses();
    render_.index_buffers = {JModelServer::kStaticBufferName};
    models_ = Keep(new JModelServer);
    models_->Init();
  }
  // Each bone's matrix relative to its parent's (the hips' to the figure's own), as the pose
  // was last drawn.
  std::map<std::string, Mat4> Locals(int32_t pose) {
    const int32_t model = models_->LoadModel("figure", nullptr);
    std::map<std::string, Mat4> locals;
    for (const auto& [bone, parent] : kBones) {
      Mat4 world, above, inverse;
      models_->GetBoneWorld(pose, models_->FindBone(model, bone), &world);
      models_->GetBoneWorld(pose, parent ? models_->FindBone(model, parent) : -1, &above);
      inverse.Invert(above);
      locals[bone] = Mat4::Multiply(world, inverse);
    }
    return locals;
  }
  static bool Same(const Mat4& a, const Mat4& b) {
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        if (std::fabs(a.m[r][c] - b.m[r][c]) > 1e-4f) return false;
      }
    }
    return true;
  }

  static constexpr std::pair<const char*, const char*> kBones[] = {
      {"hips", nullptr}, {"spine", "hips"}, {"head", "spine"}, {"arm_l", "spine"},
      {"arm_r", "spine"}, {"leg_l", "hips"}, {"leg_r", "hips"}};
  JModelServer* models_ = nullptr;
};

// Whichever of the two animations played last, the other leaves no bone where it was: the
// figure looks ahead while it walks and stands with its legs together when it stops.
TEST_F(DemoFigureTest, TheCharacterWalksLookingAheadAndStopsWithItsLegsTogether) {
  const int32_t model = models_->LoadModel("figure", nullptr);
  const int32_t rest = models_->CreatePose(model);
  models_->DrawModel(model, Mat4::Identity(), rest);
  auto at_rest = Locals(rest);
  Frames(10);  // standing half a second: the head has turned
  auto* figure = ObjectCast<JModelInstance>(Find("char_figure"));
  ASSERT_NE(figure, nullptr);
  const int32_t pose = figure->GetInstanceID();
  ASSERT_GE(pose, 0);
  EXPECT_FALSE(Same(Locals(pose)["head"], at_rest["head"])) << "the idle turns the head";

  Click(500, 450);
  Frames(6);
  ASSERT_STREQ(character_->GetState(), "move");
  auto walking = Locals(pose);
  EXPECT_FALSE(Same(walking["leg_l"], at_rest["leg_l"])) << "in a stride";
  for (const char* bone : {"spine", "head"}) EXPECT_TRUE(Same(walking[bone], at_rest[bone])) << bone;

  for (int i = 0; i < 1200 && std::string(character_->GetState()) != "idle"; ++i) Frames(1);
  ASSERT_STREQ(character_->GetState(), "idle");
  Frames(2);
  auto standing = Locals(pose);
  for (const char* bone : {"hips", "leg_l", "leg_r", "arm_l", "arm_r"}) {
    EXPECT_TRUE(Same(standing[bone], at_rest[bone])) << bone;
  }
}

// The puzzle's state is the stones': a game saved with one stone settled loads into a pond
// whose other two still finish it.
TEST_F(DemoGameTest, AHalfSolvedPuzzleLoadsAndIsFinishedAfterTheLoad) {
  ASSERT_TRUE(WalkEastToThePond());
  Drag(250, 525, 620, 255);  // the sun settles
  ASSERT_EQ(StonePosition("sun_stone"), (Vec2{626, 250}));
  ASSERT_TRUE(game_->Save(1));
  ASSERT_TRUE(game_->Load(1));
  Frames(2);
  ASSERT_STREQ(Current(), "pond");
  EXPECT_EQ(StonePosition("sun_stone"), (Vec2{626, 250}));
  Drag(520, 535, 630, 296);
  Drag(740, 430, 626, 350);
  JWidget* stair = AsWidget(Find("stair"));
  ASSERT_NE(stair, nullptr);
  EXPECT_TRUE(stair->IsEnabled()) << "the stone is whole";
  EXPECT_TRUE(AsWidget(Find("stair_open"))->IsVisible());
}

}  // namespace
