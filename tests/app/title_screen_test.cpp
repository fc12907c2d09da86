// The bundled title screen as the program loads it: every class and connection in it is
// known; showing it fades it in from black and starts the title music; buttons click; the
// menu's "New game" button counts its tries into the label beside the menu; behind the menu
// a camera shows the demo figure walking round its path with its walk playing in a loop, on
// the ground under a sky, casting its shadow; "New game" hands over to the demo game with the
// name typed as the player's, and the game's pause panel goes on, comes back here or quits;
// the open options panel keeps the clicks beside it and closes on one of them or on Escape,
// and stays open while its own controls are used; a double click that changes the page acts
// once, on the page it was begun on; a door's new page fades in from its first frame. The name
// box has the keys whenever the screen shows, also after the options and a game; Left and
// Right leave a chosen name chosen; the Volume thumb held as the options close lets go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "game/character/character.h"
#include "game/glyphs/glyph.h"
#include "game/locations/location.h"
#include "game/quest/quest_game.h"
#include "core/files/file_server.h"
#include "core/files/stream.h"
#include "core/interfaces/signal_interface.h"
#include "core/objects/core_registration.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "scene/camera/camera.h"
#include "scene/clock/traversal_context.h"
#include "scene/instances/anim_instance.h"
#include "scene/instances/model_instance.h"
#include "scene/lights/lights.h"
#include "scene/lua/lua_server.h"
#include "scene/nature/nature.h"
#include "scene/timeline/animation.h"
#include "scene/widgets/path.h"
#include "platform/window/messages.h"
#include "platform/window/sdl_session.h"
#include "render/draw/draw_server.h"
#include "render/server/render_server.h"
#include "support/back_buffer.h"
#include "support/environment_value.h"
#include "support/fake_draw.h"
#include "support/fake_model.h"
#include "support/fake_sound.h"
#include "support/fake_window.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/sdl_events.h"
#include "support/temp_folder.h"
#include "window/base/widget.h"
#include "window/dialogs/dialog.h"
#include "window/server/window_server.h"
#include "window/widgets/buttons.h"
#include "window/widgets/lists.h"
#include "window/widgets/panels.h"
#include "window/widgets/values.h"

namespace {

class TitleScreenTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterCoreClasses();  // as at start-up: the members every object has come with them
    RegisterModules();
    Keep(new JSignalServer);
    persist_ = Keep(new JPersistServer);
    auto* files = Keep(new JFileServer);  // the sky's shaders are object files among the media
    ASSERT_TRUE(files->AddSearchPath(ENGINE_MEDIA_DIR));
    // After the modules: it stands in for the model server their prototype published.
    model_ = std::make_unique<FakeModel>();
    model_->models = {{"figure", 0}, {"ground", 1}, {"skydome", 2}, {"skyplane", 3}};
    model_->anims = {{"figure_walk", 0}};
    model_->anim_lengths = {{"0:-1", 1.0f}};
  }
  void TearDown() override {
    draw_.reset();  // the servers of a real window, as a test's own would go at its end
    render_.reset();
    model_.reset();  // before the registry takes the prototype it points back to
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  JObject* LoadBootFile() {
    std::ifstream file(std::string(ENGINE_MEDIA_DIR) + "/qorbex.tjml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Keep(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return root;
  }

  static JObject* Find(const char* name) { return Registry().FindObject(name, nullptr, nullptr); }

  // The scripts the game's pages run and the figure's poses they ask for.
  void ReadyTheGame() {
    Keep(new JLuaServer)->Init();
    model_->anims["figure_idle"] = 1;  // the game's pages pose their figures with it
  }
  // The demo game, which waits hidden in the boot file.
  static JQuestGame* WaitingGame() { return ObjectCast<JQuestGame>(Find("hollow_hill")); }
  // The title screen among the widgets of a window, as the program shows it.
  JDialog* ShowTitleInWindow() {
    auto* title = ObjectCast<JDialog>(LoadBootFile());
    if (!title) return nullptr;
    window_ = Keep(new JWidget);
    window_->AddChild(title);
    title->Show();
    return title;
  }

  // The title screen shown among the widgets of a window server of the demo's size, whose
  // own routing the input below goes through.
  JDialog* ShowTitleInServer() {
    server_ = Keep(static_cast<JWindowServer*>(Registry().CreateObject("windowserver")));
    if (!server_) return nullptr;
    server_->SetExtents({0, 0, 800, 600});
    auto* title = ObjectCast<JDialog>(LoadBootFile());
    if (!title) return nullptr;
    server_->AddChild(title);
    title->Show();
    return title;
  }
  // The title screen shown as above in an offscreen window of its own, drawn by the render
  // and draw servers given, so that what it draws can be read back.
  JDialog* ShowTitleOnScreen(JRenderServer& render, JDrawServer& draw) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    std::string error;
    if (!platform::EnsureSdlVideo(&error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    JDialog* title = ShowTitleInServer();
    if (!title || !server_->CreateMainWindow(kScreenDesktop) || !render.CreateDevice()) return nullptr;
    draw.Init();
    return title;
  }
  // The title screen in a window of its own, drawn for real by the fixture's own render and
  // draw servers, with the scripts and models of the demo game's pages.
  void ShowTitleInRealWindow() {
    ReadyTheGame();
    model_->models["host"] = 4;  // the burrow's
    render_ = std::make_unique<JRenderServer>();
    draw_ = std::make_unique<JDrawServer>();
    ASSERT_NE(ShowTitleOnScreen(*render_, *draw_), nullptr);
  }
  void Frames(int count) {  // 0.05 seconds each
    for (int i = 0; i < count; ++i) {
      TraversalStack::Instance().Base().DeltaTime = 0.05;
      server_->UpdateGui();
    }
  }
  // A message through the server's window procedure; a button message is the left button's.
  void Route(platform::MessageKind kind, int32_t x, int32_t y, int32_t key = 0) {
    platform::Message message;
    message.kind = kind;
    message.x = x;
    message.y = y;
    message.virtual_key = key;
    message.button = kind == platform::MessageKind::MouseMove || kind == platform::MessageKind::KeyDown ||
                             kind == platform::MessageKind::KeyUp
                         ? 0 : platform::kButtonLeft;
    server_->WindowProc(message);
  }
  void Click(int32_t x, int32_t y) {
    for (auto kind : {platform::MessageKind::MouseMove, platform::MessageKind::ButtonDown,
                      platform::MessageKind::ButtonUp}) {
      Route(kind, x, y);
    }
  }
  // A click at the middle of the named widget, where the player sees it.
  void ClickOn(const char* name) {
    const JWidget* widget = AsWidget(Find(name));
    ASSERT_NE(widget, nullptr) << name;
    const Rect at = widget->GetAbsoluteExtents();
    Click(static_cast<int32_t>(at.Left + at.Width / 2), static_cast<int32_t>(at.Top + at.Height / 2));
  }

  // The title screen in the server, faded in, and "New game" clicked on it: the game shown,
  // or null.
  JQuestGame* NewGameInServer(JDialog*& title) {
    ReadyTheGame();
    model_->models["host"] = 4;  // the burrow's
    title = ShowTitleInServer();
    JQuestGame* game = WaitingGame();
    if (!title || !game) return nullptr;
    Frames(40);  // faded in
    ClickOn("new_game");
    Frames(2);
    return game->IsVisible() ? game : nullptr;
  }
  // From the game to the title screen by the pause panel, as the player goes.
  void BackToTitle() {
    ClickOn("pause_button");
    Frames(2);
    ClickOn("to_title");
    Frames(2);
  }
  // Keys as the window system delivers them, through SDL's queue, the message pump (which
  // keeps the held keys) and the window procedure.
  void Deliver(std::vector<SDL_Event> events) {
    for (SDL_Event& event : events) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    for (platform::Message message; platform::TakeMessage(message);) server_->WindowProc(message);
  }
  void TypeText(const std::string& utf8) {  // each character as the text it types
    for (size_t at = 0; at < utf8.size();) {
      size_t bytes = 1;
      while (at + bytes < utf8.size() && (static_cast<unsigned char>(utf8[at + bytes]) & 0xC0) == 0x80) ++bytes;
      Deliver({TextInput(0, utf8.substr(at, bytes).c_str())});
      at += bytes;
    }
  }
  // With SDL's event queue for the keys: the title screen in the server, faded in, with its
  // name box and options panel; false when any is missing.
  bool TitleForTyping(JDialog*& title, JWidget*& box, JPopupPanel*& options) {
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) return false;
    platform::DiscardMessages();
    ReadyTheGame();
    title = ShowTitleInServer();
    box = AsWidget(Find("name_box"));
    options = ObjectCast<JPopupPanel>(Find("options"));
    Frames(40);  // faded in
    return title && box && options;
  }
  // Frames until the options panel has slid on the clock into that state.
  void OptionsSlideTo(const JPopupPanel& options, int32_t state) {
    for (int i = 0; i < 500 && options.GetState() != state; ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(options.GetState(), state);
  }
  void Arrow(SDL_Keycode sym, SDL_Scancode code, bool shift, int times = 1) {
    const uint16_t mod = shift ? KMOD_LSHIFT : KMOD_NONE;
    for (int i = 0; i < times; ++i) {
      std::vector<SDL_Event> events;
      if (shift) events.push_back(KeyPress(0, SDL_KEYDOWN, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, mod));
      events.push_back(KeyPress(0, SDL_KEYDOWN, sym, code, mod));
      events.push_back(KeyPress(0, SDL_KEYUP, sym, code, mod));
      if (shift) events.push_back(KeyPress(0, SDL_KEYUP, SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, KMOD_NONE));
      Deliver(events);
    }
  }

  TempFolder home_;  // where the demo game keeps its options
  JWidget* window_ = nullptr;
  JWindowServer* server_ = nullptr;
  EnvironmentValue home_value_{"HOME", home_.Path().c_str()};
  EnvironmentValue config_value_{"XDG_CONFIG_HOME", nullptr};
  JPersistServer* persist_ = nullptr;
  std::unique_ptr<FakeModel> model_;
  std::unique_ptr<JRenderServer> render_;  // of ShowTitleInRealWindow
  std::unique_ptr<JDrawServer> draw_;
};

TEST_F(TitleScreenTest, LoadsWithoutAWordAndCountsTheTriesAtANewGame) {
  LogCapture log;
  ASSERT_NE(LoadBootFile(), nullptr);
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  auto* new_game = ObjectCast<JButton>(Find("new_game"));
  auto* tries = AsWidget(Find("tries"));
  ASSERT_NE(new_game, nullptr);
  ASSERT_NE(tries, nullptr);
  EXPECT_STREQ(tries->GetText(), "0");
  for (const char* expected : {"1", "2"}) {
    new_game->Press();
    new_game->Unpress();
    EXPECT_STREQ(tries->GetText(), expected);
  }
}

TEST_F(TitleScreenTest, ShowingFadesInWithTheMusicAndButtonsClick) {
  FakeSound sound;
  sound.sounds = {{"title_music.ogg", 0}, {"click.wav", 1}};
  sound.lengths = {{0, 30.0f}, {1, 0.1f}};
  auto* title = ObjectCast<JDialog>(LoadBootFile());
  ASSERT_NE(title, nullptr);
  JWidget* curtain = AsWidget(Find("curtain"));
  ASSERT_NE(curtain, nullptr);
  title->Show();
  auto frame = [&] {
    TraversalStack::Instance().Base().DeltaTime = 0.5;
    title->RenderTree();
  };
  frame();
  EXPECT_TRUE(curtain->IsVisible());
  EXPECT_GT(curtain->BgColor() >> 24, 0x80u);  // mostly black at first
  for (int i = 0; i < 4; ++i) frame();
  EXPECT_FALSE(curtain->IsVisible());  // the fade is over and took it away
  auto played = [&](const std::string& call) {
    return std::count(sound.Calls().begin(), sound.Calls().end(), call);
  };
  EXPECT_EQ(played("Play 0 1"), 1);  // the music, looped
  EXPECT_EQ(played("Play 1 0"), 0);
  ObjectCast<JButton>(Find("options_button"))->Press();
  EXPECT_EQ(played("Play 1 0"), 1);
}

// New game: the title screen closes, its music stops, and the demo game, waiting hidden in
// the boot file, starts on its first page beside the screen, among the window's widgets.
TEST_F(TitleScreenTest, NewGameClosesTheScreenAndStartsTheDemoGame) {
  ReadyTheGame();
  JDialog* title = ShowTitleInWindow();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(game->IsVisible());
  EXPECT_EQ(JQuestGame::Instance(), game) << "the game whose folder the screen's settings use";
  auto* opening = ObjectCast<JAnimation>(Find("opening"));
  ASSERT_NE(opening, nullptr);
  ASSERT_TRUE(opening->IsPlaying());
  LogCapture log;
  auto* new_game = ObjectCast<JButton>(Find("new_game"));
  ASSERT_NE(new_game, nullptr);
  new_game->Press();
  new_game->Unpress();
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  EXPECT_FALSE(title->IsVisible());
  EXPECT_FALSE(opening->IsPlaying());
  EXPECT_TRUE(game->IsVisible());
  EXPECT_EQ(game->GetParent(), window_) << "it stays when the screen closes";
  ASSERT_NE(game->CurrentLocation(), nullptr);
  EXPECT_STREQ(game->CurrentLocation()->GetName(), "hillside");
  EXPECT_STREQ(AsWidget(Find("tries"))->GetText(), "1") << "the games started are counted";
}

// The name typed on the title screen is the player's in the game each new game starts. The
// pause panel, however the game was paused, goes on with the game, leads back to this screen
// (the game hidden and running again, the screen with its opening) and quits the program.
TEST_F(TitleScreenTest, TheNameTypedIsThePlayersAndThePausePanelLeadsOnBackOrOut) {
  FakeWindow window;
  ReadyTheGame();
  JDialog* title = ShowTitleInWindow();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  ASSERT_NE(game, nullptr);
  auto press = [](const char* name) {
    auto* button = ObjectCast<JButton>(Find(name));
    ASSERT_NE(button, nullptr) << name;
    button->Press();
    button->Unpress();
  };
  auto* opening = ObjectCast<JAnimation>(Find("opening"));
  ASSERT_NE(opening, nullptr);
  LogCapture log;
  for (const char* name : {"Robin", "Sam"}) {
    AsWidget(Find("name_box"))->SetText(name);
    press("new_game");
    ASSERT_TRUE(game->IsVisible());
    auto* player = ObjectCast<JQuestState>(Find("player"));
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->char_name_.c_str(), name);
    JWidget* note = AsWidget(Find("pause_note"));
    ASSERT_NE(note, nullptr);
    // Paused by the Pause button, on again by the panel's "Go on"; then paused and back.
    press("pause_button");
    EXPECT_TRUE(game->IsPaused());
    EXPECT_TRUE(note->IsVisible());
    press("go_on");
    EXPECT_FALSE(game->IsPaused());
    EXPECT_FALSE(note->IsVisible());
    press("pause_button");
    press("to_title");
    EXPECT_FALSE(game->IsVisible());
    EXPECT_FALSE(game->IsPaused()) << "the next game starts running";
    EXPECT_FALSE(note->IsVisible());
    EXPECT_TRUE(title->IsVisible());
    EXPECT_TRUE(opening->IsPlaying()) << "the screen opens again";
  }
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
  EXPECT_STREQ(AsWidget(Find("tries"))->GetText(), "2");
  EXPECT_EQ(window.Count("Exit"), 0);
  press("new_game");
  press("pause_button");
  press("quit_game");
  EXPECT_EQ(window.Count("Exit"), 1);
}

// The options panel, once open, keeps every click beside it through the window server's own
// routing: a click on a saved game's line chooses nothing and closes the panel, as Escape does.
TEST_F(TitleScreenTest, TheOpenOptionsKeepTheClicksBesideThemAndCloseOnEscapeOrThere) {
  ReadyTheGame();
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  auto* options = ObjectCast<JPopupPanel>(Find("options"));
  JWidget* shade = AsWidget(Find("options_shade"));
  auto* saves = ObjectCast<JListBox>(Find("saves"));
  ASSERT_NE(options, nullptr);
  ASSERT_NE(shade, nullptr);
  ASSERT_NE(saves, nullptr);
  Frames(40);  // faded in
  for (const char* way : {"a click beside it", "Escape"}) {
    SCOPED_TRACE(way);
    // Opened by its button (the panel slides on the clock, out of the button's way in time).
    auto* button = ObjectCast<JButton>(Find("options_button"));
    ASSERT_NE(button, nullptr);
    button->Press();
    button->Unpress();
    Frames(2);
    const int32_t opened = options->GetState();  // it slides in on the clock
    ASSERT_TRUE(opened == kPopupPopping || opened == kPopupPopped) << opened;
    ASSERT_TRUE(shade->IsVisible());
    if (std::string(way) == "Escape") {
      Route(platform::MessageKind::KeyDown, 0, 0, 27);
      Route(platform::MessageKind::KeyUp, 0, 0, 27);
    } else {
      Click(150, 431);  // a saved game's line
    }
    EXPECT_EQ(saves->GetSelectedItem(), -1) << "nothing under the panel is chosen";
    EXPECT_FALSE(shade->IsVisible());
    const int32_t closed = options->GetState();
    EXPECT_TRUE(closed == kPopupHiding || closed == kPopupHidden) << closed;
    EXPECT_TRUE(title->IsVisible());
    Frames(2);
  }
  Click(150, 431);
  EXPECT_EQ(saves->GetSelectedItem(), 1) << "and with the panel closed the line is chosen";

  // Its own controls keep it open: each click changes its setting and leaves the panel up,
  // and the open detail list leaves Close in reach.
  auto* music_on = ObjectCast<JButton>(Find("music_on"));
  auto* detail = ObjectCast<JComboBox>(Find("detail"));
  auto* list = AsWidget(Find("DropList"));
  auto* close = AsWidget(Find("close_options"));
  ASSERT_NE(music_on, nullptr);
  ASSERT_NE(detail, nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_NE(close, nullptr);
  auto* button = ObjectCast<JButton>(Find("options_button"));
  button->Press();
  button->Unpress();
  // It slides in by the clock.
  for (int i = 0; i < 500 && options->GetState() != kPopupPopped; ++i) {
    Frames(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(options->GetState(), kPopupPopped);
  const Rect box = music_on->GetAbsoluteExtents();
  const Rect field = detail->GetAbsoluteExtents();
  const bool music_was = music_on->IsPressed();
  struct Control {
    const char* what;
    int32_t x, y;
    std::function<bool()> changed;
  };
  const Control controls[] = {
      {"the Music box", static_cast<int32_t>(box.Left) + 8, static_cast<int32_t>(box.Top) + 10,
       [&] { return music_on->IsPressed() != music_was; }},
      {"the Detail box's text", static_cast<int32_t>(field.Left) + 20, static_cast<int32_t>(field.Top) + 11,
       [&] { return list->IsVisible(); }},
      {"the last pick of the open list", static_cast<int32_t>(field.Left) + 20,
       static_cast<int32_t>(field.Top + field.Height + 55), [&] { return detail->GetSelectedItem() == 2; }},
  };
  for (const Control& control : controls) {
    SCOPED_TRACE(control.what);
    if (std::string(control.what) == "the last pick of the open list") {
      const Rect drop = list->GetAbsoluteExtents();
      const Rect reach = close->GetAbsoluteExtents();
      EXPECT_TRUE(drop.Top + drop.Height <= reach.Top || drop.Left + drop.Width <= reach.Left)
          << "the open list leaves Close uncovered";
    }
    Click(control.x, control.y);
    Frames(2);
    EXPECT_TRUE(control.changed());
    EXPECT_TRUE(shade->IsVisible());
    EXPECT_EQ(options->GetState(), kPopupPopped);
  }
  EXPECT_FALSE(list->IsVisible()) << "a pick closes the list";
  const Rect reach = close->GetAbsoluteExtents();
  Click(static_cast<int32_t>(reach.Left + reach.Width / 2), static_cast<int32_t>(reach.Top + reach.Height / 2));
  EXPECT_FALSE(shade->IsVisible()) << "Close closes it";
}

// A double click acts once where its first click changes the page: on "New game" its second
// click does not walk the character to the hillside's door behind the button, and on the
// pause's "Back to the title screen" it does not press the title screen's Quit behind that
// one. A new page acts again from the next press on.
TEST_F(TitleScreenTest, ADoubleClickThatChangesThePageActsOnce) {
  ReadyTheGame();
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  auto* quit = ObjectCast<JButton>(Find("quit"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(quit, nullptr);
  Frames(40);  // faded in
  using platform::MessageKind;
  auto double_click = [&](int32_t x, int32_t y) {
    Click(x, y);
    Frames(2);  // the page the first click showed is drawn before the second comes
    Route(MessageKind::DoubleClick, x, y);
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    double_click(400, 206);  // "New game", before the hillside's round door
    Route(MessageKind::ButtonUp, 400, 206);
    ASSERT_TRUE(game->IsVisible());
    JCharacter* walker = game->Character();
    ASSERT_NE(walker, nullptr);
    const Vec3 start = walker->GetPosition();
    Frames(20);
    EXPECT_EQ(walker->GetPosition(), start) << "the second click walks nowhere";
    ASSERT_NE(game->CurrentLocation(), nullptr);
    EXPECT_STREQ(game->CurrentLocation()->GetName(), "hillside");
    Route(MessageKind::KeyDown, 0, 0, 27);
    Route(MessageKind::KeyUp, 0, 0, 27);
    ASSERT_TRUE(game->IsPaused());
    const Rect back = AsWidget(Find("to_title"))->GetAbsoluteExtents();
    const int32_t x = static_cast<int32_t>(back.Left + back.Width / 2), y = static_cast<int32_t>(back.Top + back.Height / 2);
    ASSERT_TRUE(quit->HitTest(x, y)) << "Quit lies behind it";
    double_click(x, y);
    EXPECT_TRUE(title->IsVisible());
    EXPECT_FALSE(quit->IsPressed()) << "the second click does not press Quit";
    Route(MessageKind::ButtonUp, x, y);
    Frames(2);
  }
  // The next click on the title screen acts, and so does the next on a page.
  Click(400, 206);
  ASSERT_TRUE(game->IsVisible());
  Frames(2);
  const Vec3 start = game->Character()->GetPosition();
  Click(400, 230);
  Frames(20);
  EXPECT_NE(game->Character()->GetPosition(), start);
}

// The title screen shown while a click is under way over where its name box lies (as the
// way back from the game shows it) hears nothing of that click at the name box, though the box
// has the focus: neither the release nor a double click's second press (here both count, as
// New game does), nor the pointer dragged on, which would choose part of the name the screen
// chose whole for the next letter typed to replace. The next press is the name box's again.
TEST_F(TitleScreenTest, TheFocusedNameBoxHearsNothingOfAClickBegunBeforeTheScreenShowed) {
  ReadyTheGame();
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  JWidget* name_box = AsWidget(Find("name_box"));
  JWidget* tries = AsWidget(Find("tries"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(name_box, nullptr);
  ASSERT_TRUE(g_signal_interface->Connect(name_box, "OnLBUp", Find("count_tries"), "Play"));
  ASSERT_TRUE(g_signal_interface->Connect(name_box, "OnLBDblClick", Find("count_tries"), "Play"));
  Frames(40);  // faded in
  using platform::MessageKind;
  auto type = [&](char letter) {
    platform::Message message;
    message.kind = MessageKind::KeyDown;
    message.virtual_key = letter;
    message.character = letter;
    server_->WindowProc(message);
  };
  auto back_to_the_title = [&](const std::function<void()>& begin_click) {
    Click(400, 206);  // New game
    ASSERT_TRUE(game->IsVisible());
    Frames(2);
    begin_click();  // on the game's page, where the name box lies on the title screen
    auto* leave = ObjectCast<JAnimation>(Find("leave_game"));  // the game's, read at New game
    ASSERT_NE(leave, nullptr);
    leave->Play();
    ASSERT_TRUE(title->IsVisible());
    ASSERT_TRUE(name_box->HasFocus());
    Frames(1);
  };
  // The release.
  back_to_the_title([&] {
    Route(MessageKind::MouseMove, 600, 410);
    Route(MessageKind::ButtonDown, 600, 410);
  });
  const std::string counted = tries->GetText();
  Route(MessageKind::ButtonUp, 600, 410);
  EXPECT_EQ(tries->GetText(), counted) << "the release is not the name box's";
  // A double click.
  back_to_the_title([&] { Click(600, 410); });
  const std::string counted_again = tries->GetText();
  Route(MessageKind::DoubleClick, 600, 410);
  Route(MessageKind::ButtonUp, 600, 410);
  EXPECT_EQ(tries->GetText(), counted_again);
  type('X');
  EXPECT_STREQ(name_box->GetText(), "X") << "the name stays chosen whole, as the screen chose it";
  // The pointer dragged on with the button held from before.
  back_to_the_title([&] {
    Route(MessageKind::MouseMove, 640, 410);
    Route(MessageKind::ButtonDown, 640, 410);
  });
  for (int32_t x = 640; x >= 560; x -= 20) {
    platform::Message held;
    held.kind = MessageKind::MouseMove;
    held.x = x, held.y = 410;
    held.button = platform::kButtonLeft;
    server_->WindowProc(held);
  }
  Route(MessageKind::ButtonUp, 560, 410);
  type('Z');
  EXPECT_STREQ(name_box->GetText(), "Z") << "no part of the name was chosen anew";
  // The next click and double click are the name box's.
  Click(600, 410);
  EXPECT_NE(tries->GetText(), counted_again);
  Route(MessageKind::DoubleClick, 600, 410);
  Route(MessageKind::ButtonUp, 600, 410);
  type('Y');
  EXPECT_STREQ(name_box->GetText(), "Y");
}

// What the player types at the title screen is the name: when the screen shows, the name box
// has the keys with the name it offers chosen whole, and again when the options panel closes
// by Close or by Escape. Shift with Left or Right chooses from the caret on, over letters
// beyond ASCII too, and what is typed then replaces the choice; New game takes the name.
TEST_F(TitleScreenTest, WhatThePlayerTypesAtTheTitleIsTheName) {
  JDialog* title = nullptr;
  JWidget* box = nullptr;
  JPopupPanel* options = nullptr;
  ASSERT_TRUE(TitleForTyping(title, box, options)) << SDL_GetError();
  ASSERT_EQ(server_->GetFocusWidget(), box);
  TypeText("Ann");
  EXPECT_STREQ(box->GetText(), "Ann") << "typed over the name offered";
  const struct {
    const char* way;
    const char* typed;
  } closings[] = {{"Escape", "Bo"}, {"Close", "[Zo\xC3\xAB]"}};
  for (const auto& c : closings) {
    SCOPED_TRACE(c.way);
    ClickOn("options_button");
    for (int i = 0; i < 500 && options->GetState() != kPopupPopped; ++i) {
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(options->GetState(), kPopupPopped);
    if (std::string(c.way) == "Escape") {
      Deliver({KeyPress(0, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE),
               KeyPress(0, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE)});
    } else {
      ClickOn("close_options");
    }
    for (int i = 0; i < 500 && options->GetState() != kPopupHidden; ++i) {  // slid out by the clock
      Frames(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(server_->GetFocusWidget(), box);
    TypeText(c.typed);
    EXPECT_STREQ(box->GetText(), c.typed) << "the name typed over the one before";
  }
  Arrow(SDLK_LEFT, SDL_SCANCODE_LEFT, true, 2);  // "ë]" chosen
  TypeText("e]");
  EXPECT_STREQ(box->GetText(), "[Zoe]");
  Arrow(SDLK_LEFT, SDL_SCANCODE_LEFT, false, 3);  // after "[Z"
  Arrow(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true);  // "o" chosen
  TypeText("\xC3\xB6");
  EXPECT_STREQ(box->GetText(), "[Z\xC3\xB6" "e]");
  Arrow(SDLK_RIGHT, SDL_SCANCODE_RIGHT, true, 2);  // "e]" chosen, after the letter beyond ASCII
  TypeText("!");
  EXPECT_STREQ(box->GetText(), "[Z\xC3\xB6!");
  Frames(2);
  ClickOn("new_game");
  Frames(2);
  ASSERT_TRUE(WaitingGame()->IsVisible());
  EXPECT_STREQ(ObjectCast<JQuestState>(Find("player"))->char_name_.c_str(), "[Z\xC3\xB6!");
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The name box has the keys whenever the title screen shows, whatever came before it: the
// options panel closed by each of its ways, or a saved game that could not be read; then a
// game, left by Escape and its pause panel or by its ending. What the player types is the
// name the next game takes.
TEST_F(TitleScreenTest, TheNameBoxHasTheKeysBackAtTheTitleAfterTheOptionsAndAGame) {
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "save01.sav", std::ios::binary) << "not a saved game";
  LogCapture log;  // the slot that could not be read
  JDialog* title = nullptr;
  JWidget* box = nullptr;
  JPopupPanel* options = nullptr;
  ASSERT_TRUE(TitleForTyping(title, box, options)) << SDL_GetError();
  auto escape = [&] {
    Deliver({KeyPress(0, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE),
             KeyPress(0, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE)});
  };
  auto options_closed_by = [&](const std::function<void()>& close) {
    return [&, close] {
      Click(400, 254);  // Options
      OptionsSlideTo(*options, kPopupPopped);
      close();
      OptionsSlideTo(*options, kPopupHidden);
    };
  };
  const struct {
    const char* what;
    std::function<void()> before;
  } befores[] = {
      {"Options, then Close", options_closed_by([&] { Click(488, 419); })},
      {"Options, then Escape", options_closed_by(escape)},
      {"Options, then a press beside", options_closed_by([&] { Click(150, 300); })},
      {"a slot that could not be read", [&] {
         Click(150, 413);
         Frames(2);
         EXPECT_EQ(server_->GetFocusWidget(), box) << "the screen stays up with the keys in the box";
       }},
  };
  const struct {
    const char* what;
    std::function<void()> back;
  } ways_back[] = {
      {"the pause panel", [&] {
         escape();
         Frames(2);
         Click(400, 307);  // Back to the title screen
       }},
      {"the ending", [&] { ObjectCast<JAnimation>(Find("leave_game"))->Play(); }},  // as its script ends it
  };
  int round = 0;
  for (const auto& before : befores) {
    for (const auto& way : ways_back) {
      SCOPED_TRACE(std::string(before.what) + "; back by " + way.what);
      before.before();
      const std::string name = "Fay" + std::to_string(++round);
      Click(400, 206);  // New game
      Frames(2);
      ASSERT_TRUE(WaitingGame()->IsVisible());
      way.back();
      Frames(40);  // faded in
      ASSERT_TRUE(title->IsVisible());
      EXPECT_EQ(server_->GetFocusWidget(), box);
      TypeText(name);
      EXPECT_STREQ(box->GetText(), name.c_str()) << "typed over the name offered";
      Click(400, 206);  // the next game takes it
      Frames(2);
      ASSERT_TRUE(WaitingGame()->IsVisible());
      EXPECT_STREQ(ObjectCast<JQuestState>(Find("player"))->char_name_.c_str(), name.c_str());
      ObjectCast<JAnimation>(Find("leave_game"))->Play();
      Frames(40);
    }
  }
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Left and Right move the caret and leave a name chosen (by a double click, or as the screen
// offers it) chosen: what is typed then replaces it whole. Shift with them chooses from the
// caret on; with nothing chosen, plain Left and Right only move where the letter goes.
TEST_F(TitleScreenTest, LeftAndRightLeaveAChosenNameChosen) {
  JDialog* title = nullptr;
  JWidget* box = nullptr;
  JPopupPanel* options = nullptr;
  ASSERT_TRUE(TitleForTyping(title, box, options)) << SDL_GetError();
  auto left = [&](bool shift) { Arrow(SDLK_LEFT, SDL_SCANCODE_LEFT, shift); };
  auto right = [&](bool shift) { Arrow(SDLK_RIGHT, SDL_SCANCODE_RIGHT, shift); };
  auto double_click = [&] {
    Click(600, 410);
    Route(platform::MessageKind::DoubleClick, 600, 410);
    Route(platform::MessageKind::ButtonUp, 600, 410);
  };
  const struct {
    const char* what;
    const char* before;  // the name in the box
    std::function<void()> choose;  // nothing chosen when null
    std::vector<std::function<void()>> keys;
    const char* after;  // once "A" is typed
  } cases[] = {
      {"Left after a double click", "Wanderer", double_click, {[&] { left(false); }}, "A"},
      {"Right after a double click", "Wanderer", double_click, {[&] { right(false); }}, "A"},
      {"Left twice, then Right", "Wanderer", double_click, {[&] { left(false); }, [&] { left(false); }, [&] { right(false); }}, "A"},
      {"Shift+Left after a double click", "Wanderer", double_click, {[&] { left(true); }}, "Ar"},
      {"Shift+Right after Left", "Wanderer", double_click, {[&] { left(false); }, [&] { right(true); }}, "A"},
      {"Left with nothing chosen", "Ann", nullptr, {[&] { left(false); }}, "AnAn"},
      {"Left then Shift+Left with nothing chosen", "Ann", nullptr, {[&] { left(false); }, [&] { left(true); }}, "AAn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    box->SetText(c.before);
    double_click();
    if (!c.choose) {
      TypeText(c.before);  // typed over the whole: nothing stays chosen, the caret at its end
    } else {
      c.choose();
    }
    ASSERT_STREQ(box->GetText(), c.before);
    for (const auto& key : c.keys) key();
    TypeText("A");
    EXPECT_STREQ(box->GetText(), c.after);
  }
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A short name typed over a long one shows from its first letter: the box scrolls back as far
// as the short name needs, as it stood when the short name was typed into a box that never
// scrolled. Read back from the screen.
TEST_F(TitleScreenTest, AShortNameTypedOverALongOneShowsFromItsFirstLetter) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  platform::DiscardMessages();
  JRenderServer render;
  JDrawServer draw;
  ASSERT_NE(ShowTitleOnScreen(render, draw), nullptr);
  JWidget* box = AsWidget(Find("name_box"));
  ASSERT_NE(box, nullptr);
  Frames(40);  // faded in
  const Rect area = box->GetAbsoluteExtents();
  // The box's first columns, left of where the caret stands after "Ann".
  auto first_letter = [&] {
    render.Clear(0xff000000);
    render.ClearDepth(true, true);
    server_->UpdateGui();
    draw.Flush();
    std::vector<uint32_t> pixels;
    for (int y = static_cast<int>(area.Top); y < static_cast<int>(area.Bottom()); ++y) {
      for (int x = static_cast<int>(area.Left); x < static_cast<int>(area.Left) + 12; ++x) {
        pixels.push_back(ReadBackBufferPixel(x, y, 600));
      }
    }
    return pixels;
  };
  TypeText("Ann");
  ASSERT_STREQ(box->GetText(), "Ann");
  const std::vector<uint32_t> never_scrolled = first_letter();
  TypeText(std::string(60, 'w'));
  first_letter();  // drawn scrolled to its end
  const int32_t x = static_cast<int32_t>(area.Left + area.Width / 2), y = static_cast<int32_t>(area.Top + 5);
  Click(x, y);
  Route(platform::MessageKind::DoubleClick, x, y);
  Route(platform::MessageKind::ButtonUp, x, y);
  TypeText("Ann");
  ASSERT_STREQ(box->GetText(), "Ann");
  EXPECT_EQ(first_letter(), never_scrolled) << "the A shows where it stood";
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A button hidden while the pointer is over it is no longer hovered, and shown again it is
// drawn as the others until the pointer comes back to it: "New game" when the title screen
// comes back after the game it started, and the slot line saved into when Save opens again.
TEST_F(TitleScreenTest, AButtonHiddenUnderThePointerComesBackUnhovered) {
  ReadyTheGame();
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  auto* new_game = ObjectCast<JButton>(Find("new_game"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(new_game, nullptr);
  Frames(40);  // faded in
  using platform::MessageKind;
  auto centre = [](const JWidget* widget, int32_t& x, int32_t& y) {
    const Rect at = widget->GetAbsoluteExtents();
    x = static_cast<int32_t>(at.Left + at.Width / 2), y = static_cast<int32_t>(at.Top + at.Height / 2);
  };
  int32_t x = 0, y = 0;
  centre(new_game, x, y);
  Route(MessageKind::MouseMove, x, y);
  ASSERT_TRUE(new_game->IsHovered());
  Click(x, y);
  ASSERT_TRUE(game->IsVisible());
  Frames(2);
  Route(MessageKind::MouseMove, 600, 500);  // over the hillside's ground
  Frames(2);
  // Save, the second slot, and Save again, the pointer resting on Save.
  Click(764, 20);
  Frames(2);
  JWidget* saves = AsWidget(Find("save_panel"));
  auto* slot = ObjectCast<JButton>(Find("save_slot2"));
  ASSERT_NE(saves, nullptr);
  ASSERT_NE(slot, nullptr);
  ASSERT_TRUE(saves->IsVisible());
  centre(slot, x, y);
  Route(MessageKind::MouseMove, x, y);
  ASSERT_TRUE(slot->IsHovered());
  Click(x, y);
  ASSERT_FALSE(saves->IsVisible()) << "saving closes the panel";
  Frames(2);
  Route(MessageKind::MouseMove, 764, 20);
  Click(764, 20);
  Frames(2);
  ASSERT_TRUE(saves->IsVisible());
  EXPECT_FALSE(slot->IsHovered()) << "the slot saved into, the pointer on Save";
  // Escape closes the panel and pauses; "Back to the title screen".
  for (int i = 0; i < 2; ++i) {
    Route(MessageKind::KeyDown, 0, 0, 27);
    Route(MessageKind::KeyUp, 0, 0, 27);
    Frames(1);
  }
  ASSERT_TRUE(game->IsPaused());
  centre(AsWidget(Find("to_title")), x, y);
  Route(MessageKind::MouseMove, x, y);
  Click(x, y);
  ASSERT_TRUE(title->IsVisible());
  EXPECT_FALSE(new_game->IsHovered()) << "the pointer left it long ago";
  centre(new_game, x, y);
  Route(MessageKind::MouseMove, x, y);
  EXPECT_TRUE(new_game->IsHovered()) << "and hovers it when it comes back";
}

// A name beyond ASCII typed through the window system's text input, a letter with its key
// press and one that no key press brought (an input method's, or a letter the keyboard has no
// key for), is the player's whole: in the box, the host's greeting, the slot on the disk and
// the game that the slot's line on the title screen loads. Back on the title screen (by the
// pause panel, after that load too), no line of the saved games is left chosen.
TEST_F(TitleScreenTest, ANameBeyondAsciiIsKeptWholeAndNoSavedGameStaysChosen) {
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
  platform::DiscardMessages();
  FakeDraw draw;
  ReadyTheGame();
  model_->models["host"] = 4;  // the burrow's
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  JWidget* box = AsWidget(Find("name_box"));
  auto* saves = ObjectCast<JListBox>(Find("saves"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(box, nullptr);
  ASSERT_NE(saves, nullptr);
  Frames(40);  // faded in
  ASSERT_EQ(server_->GetFocusWidget(), box);
  const std::string zoe = "Zo\xC3\xAB";
  Click(600, 411);  // and a double click: the offered name selected whole
  Route(platform::MessageKind::DoubleClick, 600, 411);
  Route(platform::MessageKind::ButtonUp, 600, 411);
  std::vector<SDL_Event> typed = {KeyPress(0, SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Z, KMOD_LSHIFT), TextInput(0, "Z"),
                                  KeyPress(0, SDL_KEYUP, SDLK_z, SDL_SCANCODE_Z, KMOD_NONE),
                                  KeyPress(0, SDL_KEYDOWN, SDLK_o, SDL_SCANCODE_O, KMOD_NONE), TextInput(0, "o"),
                                  KeyPress(0, SDL_KEYUP, SDLK_o, SDL_SCANCODE_O, KMOD_NONE),
                                  TextInput(0, "\xC3\xAB")};
  for (SDL_Event& event : typed) ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
  for (platform::Message message; platform::TakeMessage(message);) server_->WindowProc(message);
  EXPECT_EQ(std::string(box->GetText()), zoe);

  auto click = [&](const char* name) {
    ClickOn(name);
    Frames(2);
  };
  auto player = [] { return std::string(ObjectCast<JQuestState>(Find("player"))->char_name_.c_str()); };
  auto greeting = [&] {
    game->SetCurLocation("burrow");
    Frames(2);
    Find("host_spot")->Emit("OnCharIn");  // walked up to the host
    Frames(1);
    return std::string(AsWidget(Find("speech"))->GetText());
  };
  click("new_game");
  ASSERT_TRUE(game->IsVisible());
  EXPECT_EQ(player(), zoe);
  EXPECT_EQ(greeting(), "Come in, " + zoe + ", sit by the lamp!");
  ASSERT_TRUE(game->Save(1));
  std::ifstream file(home_.Path() / "Documents" / "My Games" / "Hollow Hill" / "save01.sav", std::ios::binary);
  const std::string slot((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(slot.find(zoe), std::string::npos) << "the slot holds the name's bytes";

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "back from a new game" : "back from the slot loaded");
    click("pause_button");
    click("to_title");
    ASSERT_TRUE(title->IsVisible());
    draw.calls.clear();
    Frames(2);
    EXPECT_EQ(saves->GetSelectedItem(), -1);
    int chosen_drawn = 0;
    for (const std::string& call : draw.Calls()) {
      if (call.rfind("FillRect ", 0) == 0 && call.find(" 60f3c27a") != std::string::npos) ++chosen_drawn;
    }
    EXPECT_EQ(chosen_drawn, 0) << "no line is drawn chosen";
    if (round == 1) break;
    ObjectCast<JQuestState>(Find("player"))->char_name_ = "Nobody";
    Click(150, 413);  // "Slot 1: ..."
    Frames(2);
    ASSERT_TRUE(game->IsVisible());
    EXPECT_EQ(player(), zoe) << "as the slot keeps it";
    EXPECT_EQ(greeting(), "Come in, " + zoe + ", sit by the lamp!");
  }
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Options changed on the title screen are kept for the next start, whether no game has been
// played in the run yet or one came back to the screen by its pause panel: the music unticked
// and the detail "High", clicked as the player does, then Close.
TEST_F(TitleScreenTest, OptionsChangedBeforeOrAfterAGameAreInForceAtTheNextStart) {
  const std::filesystem::path options = home_.Path() / "Documents" / "My Games" / "Hollow Hill" / "options.ini";
  for (const bool after_a_game : {false, true}) {
    SCOPED_TRACE(after_a_game ? "after a game" : "before any game");
    std::filesystem::remove(options);
    TearDown();  // a program started afresh
    SetUp();
    ReadyTheGame();
    JDialog* title = ShowTitleInServer();
    ASSERT_NE(title, nullptr);
    Frames(40);  // faded in
    LogCapture log;
    if (after_a_game) {
      ClickOn("new_game");
      ASSERT_FALSE(title->IsVisible());
      Frames(2);
      Route(platform::MessageKind::KeyDown, 0, 0, 27);  // Escape pauses
      Route(platform::MessageKind::KeyUp, 0, 0, 27);
      Frames(2);
      ClickOn("to_title");
      ASSERT_TRUE(title->IsVisible());
      Frames(40);
    }
    ClickOn("options_button");
    Frames(10);  // slid in
    ClickOn("music_on");
    ClickOn("detail");
    Frames(1);
    auto* detail = ObjectCast<JComboBox>(Find("detail"));
    ASSERT_NE(detail, nullptr);
    ASSERT_TRUE(detail->GetDropVisible());
    const Rect box = detail->GetAbsoluteExtents();
    Click(static_cast<int32_t>(box.Left + 20), static_cast<int32_t>(box.Top + box.Height + 55));  // "High"
    Frames(1);
    ClickOn("close_options");
    Frames(10);
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    EXPECT_TRUE(std::filesystem::exists(options)) << "written at Close";

    TearDown();
    SetUp();
    ReadyTheGame();
    ASSERT_NE(ShowTitleInServer(), nullptr);
    Frames(2);
    auto* music_on = ObjectCast<JButton>(Find("music_on"));
    ASSERT_NE(music_on, nullptr);
    EXPECT_FALSE(music_on->IsPressed()) << "the music stays off";
    EXPECT_EQ(ObjectCast<JComboBox>(Find("detail"))->GetSelectedItem(), 2);
    JQuestSettings* settings = AsQuestSettings(Find("options_settings"));
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetPlayMusic());
    EXPECT_EQ(settings->GetTier(), 2);
  }
}

// The Volume thumb held while the options panel closes lets go with it, whichever way the
// panel goes: Escape, the closing that Close and a press beside it play, its own State or
// TogglePop. The pointer moved on with the button still held and let go beside the panel
// moves the volume no more: the panel, kept at the closing, shows it as it was when opened
// again.
TEST_F(TitleScreenTest, ASliderHeldAsItsPanelClosesLetsGoWithIt) {
  JDialog* title = nullptr;
  JWidget* box = nullptr;
  JPopupPanel* options = nullptr;
  ASSERT_TRUE(TitleForTyping(title, box, options)) << SDL_GetError();
  auto* volume = ObjectCast<JSlider>(Find("volume"));
  JQuestSettings* settings = AsQuestSettings(Find("options_settings"));
  ASSERT_NE(volume, nullptr);
  ASSERT_NE(settings, nullptr);
  auto held_move = [&](int32_t x) {
    platform::Message held;
    held.kind = platform::MessageKind::MouseMove;
    held.x = x, held.y = 234;
    held.button = platform::kButtonLeft;
    server_->WindowProc(held);
  };
  const struct {
    const char* way;
    std::function<void()> close;
  } ways[] = {
      {"Escape", [&] {
         Deliver({KeyPress(0, SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE),
                  KeyPress(0, SDL_KEYUP, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE)});
       }},
      {"the closing of Close and of a press beside", [&] { ObjectCast<JAnimation>(Find("close_options_panel"))->Play(); }},
      {"its State", [&] { options->SetMemberText("State", "Hiding"); }},
      {"TogglePop", [&] { options->TogglePop(); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.way);
    Click(400, 254);  // Options
    OptionsSlideTo(*options, kPopupPopped);
    Route(platform::MessageKind::MouseMove, 520, 234);
    Route(platform::MessageKind::ButtonDown, 520, 234);  // on the thumb
    for (int32_t x = 500; x >= 440; x -= 20) held_move(x);
    ASSERT_NEAR(volume->GetPosition(), 0.5f, 1e-3f);
    w.close();
    Frames(1);
    EXPECT_EQ(server_->GetCaptureWidget(), nullptr) << "the press ended with the panel";
    for (int32_t x = 420; x >= 350; x -= 10) {
      held_move(x);
      Frames(1);
    }
    Route(platform::MessageKind::ButtonUp, 350, 234);
    OptionsSlideTo(*options, kPopupHidden);
    EXPECT_NEAR(volume->GetPosition(), 0.5f, 1e-3f) << "not moved while the panel went";
    settings->Load();  // as the screen shows: what the closing kept
    EXPECT_NEAR(settings->GetSoundVolume(), 0.5f, 1e-3f);
    // The shade that the panel's own ways leave goes, as it goes with the screen's closing.
    ObjectCast<JAnimation>(Find("close_options_panel"))->Play();
    Click(400, 254);  // opened again
    OptionsSlideTo(*options, kPopupPopped);
    EXPECT_NEAR(volume->GetPosition(), 0.5f, 1e-3f);
    ObjectCast<JAnimation>(Find("close_options_panel"))->Play();
    OptionsSlideTo(*options, kPopupHidden);
    volume->SetPosition(1.0f);  // the next way starts from the top again
  }
  platform::DiscardMessages();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// A name of any length (the box takes 200 characters and more) stays inside the host's lines,
// drawn for real in an 800 x 600 window: after New game, and loaded from a slot that keeps
// the whole name. The lines say a long name by its first 11 characters and "...". Where the
// greeting's box (from 40 to 760) is not, the frame is the same with and without it.
TEST_F(TitleScreenTest, ALongNameStaysInsideTheHostsLinesOnTheScreen) {
  ShowTitleInRealWindow();
  JQuestGame* game = WaitingGame();
  ASSERT_TRUE(game && render_ && draw_);
  std::string name;
  while (name.size() < 200) name += "Bartholomew Fitzwilliam ";
  AsWidget(Find("name_box"))->SetText(name.c_str());
  Frames(40);  // faded in
  ClickOn("new_game");
  ASSERT_TRUE(game->IsVisible());
  ASSERT_EQ(ObjectCast<JQuestState>(Find("player"))->char_name_.c_str(), name) << "the name kept whole";
  ASSERT_TRUE(game->Save(1));

  // The rows of the greeting's box, drawn with it and without it.
  auto rows = [&](bool shown) {
    AsWidget(Find("speech"))->SetVisible(shown);
    render_->Clear(0xff000000);
    render_->ClearDepth(true, true);
    server_->UpdateGui();
    draw_->Flush();
    std::vector<uint32_t> pixels;
    for (int y = 64; y < 98; ++y) {
      for (int x = 0; x < 800; ++x) pixels.push_back(ReadBackBufferPixel(x, y, 600));
    }
    return pixels;
  };
  for (const char* way : {"after New game", "loaded from the slot"}) {
    SCOPED_TRACE(way);
    if (std::string(way) == "loaded from the slot") {
      ObjectCast<JQuestState>(Find("player"))->char_name_ = "Nobody";
      ASSERT_TRUE(game->Load(1));
      ASSERT_EQ(ObjectCast<JQuestState>(Find("player"))->char_name_.c_str(), name);
    }
    game->SetCurLocation("burrow");
    Frames(20);  // faded in
    Find("host_spot")->Emit("OnCharIn");  // walked up to the host
    Frames(1);
    JWidget* speech = AsWidget(Find("speech"));
    ASSERT_TRUE(speech->IsVisible());
    EXPECT_STREQ(speech->GetText(), "Come in, Bartholomew..., sit by the lamp!");
    const std::vector<uint32_t> with = rows(true), without = rows(false);
    int text = 0, outside = 0;
    for (size_t i = 0; i < with.size(); ++i) {
      const size_t x = i % 800;
      if (with[i] == without[i]) continue;
      if (x < 40 || x >= 760) ++outside;
      if ((with[i] & 0xff) < 0x60) ++text;  // the dark text on the light box
    }
    EXPECT_EQ(outside, 0) << "nothing of the greeting beside its box";
    EXPECT_GT(text, 100) << "the greeting is drawn";
  }
  // Characters, not bytes: a name beyond ASCII is cut between its characters.
  ObjectCast<JQuestState>(Find("player"))->char_name_ = "Zo\xC3\xAB M\xC3\xBCller-L\xC3\xBC" "denscheidt";
  Frames(100);  // the lines before have gone
  Find("host_spot")->Emit("OnCharIn");
  Frames(1);
  EXPECT_STREQ(AsWidget(Find("speech"))->GetText(), "Come in, Zo\xC3\xAB M\xC3\xBCller-..., sit by the lamp!");
}

// Every door of the demo, drawn for real in an 800 x 600 window: the frame of the change is
// black, and the new page begins dark under its curtain, fading in from there: its first frame
// is not the page at full brightness.
TEST_F(TitleScreenTest, ANewPageFadesInFromItsFirstFrame) {
  ShowTitleInRealWindow();
  JQuestGame* game = WaitingGame();
  ASSERT_TRUE(game && render_ && draw_);
  Frames(40);  // faded in
  ClickOn("new_game");
  ASSERT_TRUE(game->IsVisible());
  // The mean of the brightest channel over a grid of the window, after one frame.
  auto frame = [&] {
    render_->Clear(0xff000000);
    render_->ClearDepth(true, true);
    TraversalStack::Instance().Base().DeltaTime = 0.05;
    server_->UpdateGui();
    draw_->Flush();
    double sum = 0;
    int count = 0;
    for (int y = 10; y < 600; y += 20) {
      for (int x = 10; x < 800; x += 20, ++count) {
        const uint32_t pixel = ReadBackBufferPixel(x, y, 600);
        sum += std::max({pixel >> 16 & 0xff, pixel >> 8 & 0xff, pixel & 0xff});
      }
    }
    return sum / count;
  };
  for (int i = 0; i < 40; ++i) frame();  // the first page faded in
  const struct Door {
    const char* from;
    const char* track;
    const char* to;
  } doors[] = {{"hillside", "to_burrow", "burrow"}, {"burrow", "to_hillside", "hillside"},
               {"hillside", "to_pond", "pond"},     {"pond", "to_maze", "maze"},
               {"maze", "to_burrow", "burrow"},     {"burrow", "to_hillside", "hillside"}};
  for (const Door& door : doors) {
    SCOPED_TRACE(std::string(door.from) + " to " + door.to);
    JLocation* page = game->CurrentLocation();
    ASSERT_NE(page, nullptr);
    ASSERT_STREQ(page->GetName(), door.from);
    const double before = frame();
    JObject* track = Registry().FindObject(door.track, page, page);
    ASSERT_NE(track, nullptr);
    track->InvokeMember("Play", -1);
    const double change = frame();  // the delegate's: the screen blanked after the pages
    ASSERT_STREQ(game->CurrentLocation()->GetName(), door.to);
    const double first = frame(), second = frame();
    std::vector<double> later;
    for (int i = 0; i < 40; ++i) later.push_back(frame());
    const double lit = later.back();
    EXPECT_GT(before, 20.0) << "the old page was lit";
    EXPECT_GT(lit, 20.0) << "the new page is lit once it has faded in";
    EXPECT_LT(change, 3.0) << "the frame of the change is black (the game's own lines aside)";
    EXPECT_LT(first, lit * 0.25) << "the new page's first frame is dark";
    EXPECT_LE(first, second + 1.0) << "and the fade goes on from there";
  }
}

// Games saved by the builds before, as their players saved them (a name typed into the box,
// beside the one it offers, New game,
// walked east to the pond, the sun stone put into its socket, Save, a slot): the build before
// the pause was kept (its slot holds no pause), and the builds that kept it as the game's
// member "Paused" (which moved the number of every member after it), saved paused at the pond
// and running on the hillside. Each is listed on the title screen, loads when its line is
// chosen, and shows its page with its stones, its player's name and its pause.
TEST_F(TitleScreenTest, GamesSavedByTheBuildsBeforeLoadFromTheScreen) {
  struct Slot {
    const char* file;  // in tests/app/slots/
    const char* line;
    const char* page;
    const char* name;
    bool paused;
    Vec2 sun;  // the sun stone, in its socket or where it lies
  };
  const Slot slots[] = {
      {"before_pause_pond.sav", "Slot 1: Pond - 17 Dec 11:52", "pond", "WandererRobin", false, {626, 250}},
      {"paused_member_pond_paused.sav", "Slot 2: Pond - 17 Dec 11:43", "pond", "RobinWanderer", true, {626, 250}},
      {"paused_member_hillside_running.sav", "Slot 3: Hillside - 17 Dec 11:43", "hillside", "WandererSam", false,
       {250, 525}},
      // Saved paused by the build before the pause was kept: its pause panel shows, so it
      // loads paused.
      {"before_pause_pond_paused.sav", "Slot 1: Pond - 17 Dec 18:57", "pond", "Wanderer", true, {250, 525}},
  };
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  std::filesystem::create_directories(folder);
  for (int slot = 1; slot <= 3; ++slot) {
    std::filesystem::copy_file(std::filesystem::path(ENGINE_TEST_DIR) / "app" / "slots" / slots[slot - 1].file,
                               folder / ("save0" + std::to_string(slot) + ".sav"));
  }
  for (size_t row = 0; row < std::size(slots); ++row) {
    const Slot& saved = slots[row];
    const int slot = static_cast<int>(row % 3) + 1;
    SCOPED_TRACE(saved.file);
    if (row >= 3) {
      std::filesystem::copy_file(std::filesystem::path(ENGINE_TEST_DIR) / "app" / "slots" / saved.file,
                                 folder / ("save0" + std::to_string(slot) + ".sav"),
                                 std::filesystem::copy_options::overwrite_existing);
    }
    TearDown();  // a program started afresh
    SetUp();
    FakeSound sound;
    ReadyTheGame();
    JDialog* title = ShowTitleInServer();
    ASSERT_NE(title, nullptr);
    Frames(40);  // faded in
    auto* saves = ObjectCast<JListBox>(Find("saves"));
    ASSERT_NE(saves, nullptr);
    ASSERT_EQ(saves->GetNumItems(), 3);
    EXPECT_STREQ(AsWidget(saves->GetChild(slot - 1))->GetText(), saved.line);
    LogCapture log;
    Click(150, 413 + 18 * (slot - 1));  // its line
    EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
    JQuestGame* game = WaitingGame();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(title->IsVisible()) << "the screen closed";
    EXPECT_FALSE(AsWidget(Find("title_note"))->IsVisible()) << AsWidget(Find("title_note"))->GetText();
    EXPECT_TRUE(game->IsVisible());
    ASSERT_NE(game->CurrentLocation(), nullptr);
    EXPECT_STREQ(game->CurrentLocation()->GetName(), saved.page);
    EXPECT_TRUE(game->CurrentLocation()->IsVisible());
    EXPECT_STREQ(game->GetGameTitle(), "Hollow Hill");
    auto* player = ObjectCast<JQuestState>(Find("player"));
    ASSERT_NE(player, nullptr);
    EXPECT_STREQ(player->char_name_.c_str(), saved.name);
    EXPECT_EQ(game->IsPaused(), saved.paused);
    EXPECT_EQ(sound.Calls().back(), saved.paused ? "PauseAll 1" : "PauseAll 0");
    auto* sun = ObjectCast<JGlyph>(Find("sun_stone"));
    ASSERT_NE(sun, nullptr);
    EXPECT_EQ((Vec2{sun->position_.x, sun->position_.y}), saved.sun);
    JCharacter* character = game->Character();
    ASSERT_NE(character, nullptr);
    EXPECT_TRUE(character->IsVisible());
    EXPECT_TRUE(game->IsEnabled()) << "the game's own members read as themselves";
    // The pause and its panel agree: a paused game's click on the grass walks nowhere.
    EXPECT_EQ(AsWidget(Find("pause_note"))->IsVisible(), saved.paused);
    const Vec3 start = character->GetPosition();
    Frames(2);
    Click(400, 560);
    Frames(20);
    EXPECT_EQ(Vec3::Distance(character->GetPosition(), start) < 1.0f, saved.paused);  // a step is longer
    if (saved.paused) {  // nor after "Go on": the page took no click while paused
      ClickOn("go_on");
      Frames(20);
      EXPECT_FALSE(game->IsPaused());
      EXPECT_LT(Vec3::Distance(character->GetPosition(), start), 1.0f) << "walked on a click of the pause";
    }
    // Saving into it again says so, and nothing of what its tree lacks.
    LogCapture saving;
    ClickOn("save_button");
    Frames(2);
    ClickOn(("save_slot" + std::to_string(slot)).c_str());
    Frames(2);
    JWidget* note = AsWidget(Find("game_note"));
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->IsVisible());
    EXPECT_EQ(std::string(note->GetText()), "Slot " + std::to_string(slot) + " saved");
    EXPECT_TRUE(saving.Messages().empty()) << ::testing::PrintToString(saving.Messages());
    BackToTitle();  // the way the ending takes too
    EXPECT_TRUE(title->IsVisible());
    EXPECT_TRUE(saving.Messages().empty()) << ::testing::PrintToString(saving.Messages());
  }
}

// The title screen's line about a saved game it could not load goes after a few seconds, and
// when the screen shows again after a game: a slot that cannot be read, and one removed or
// emptied after the screen listed it, which says so too. A line listed empty does nothing.
TEST_F(TitleScreenTest, ALineAboutASlotThatDidNotLoadSaysSoAndGoes) {
  ReadyTheGame();
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "save01.sav", std::ios::binary) << "not a saved game";
  std::ofstream(folder / "save02.sav", std::ios::binary) << "listed, then removed";
  std::ofstream(folder / "save03.sav", std::ios::binary) << "listed, then emptied";
  JDialog* title = ShowTitleInServer();
  ASSERT_NE(title, nullptr);
  JQuestGame* game = WaitingGame();
  JWidget* note = AsWidget(Find("title_note"));
  ASSERT_NE(game, nullptr);
  ASSERT_NE(note, nullptr);
  Frames(40);  // faded in
  LogCapture log;  // slot 1's fault, said once
  std::filesystem::remove(folder / "save02.sav");
  std::filesystem::resize_file(folder / "save03.sav", 0);
  struct Row {
    int slot;
    const char* said;
  };
  const Row rows[] = {
      {1, "Slot 1 could not be read"},
      {2, "Slot 2 is no longer there"},
      {3, "Slot 3 is no longer there"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.said);
    Click(150, 413 + 18 * (row.slot - 1));  // its line
    Frames(1);
    EXPECT_TRUE(title->IsVisible());
    EXPECT_TRUE(note->IsVisible());
    EXPECT_STREQ(note->GetText(), row.said);
    Frames(60);  // three seconds
    EXPECT_FALSE(note->IsVisible()) << "the line goes";
  }
  Click(150, 413);
  Frames(1);
  ASSERT_TRUE(note->IsVisible());
  ClickOn("new_game");  // and back, before its time is up
  Frames(2);
  ASSERT_TRUE(game->IsVisible());
  BackToTitle();
  ASSERT_TRUE(title->IsVisible());
  EXPECT_FALSE(note->IsVisible()) << "the screen shows anew without it";
  auto* saves = ObjectCast<JListBox>(Find("saves"));
  ASSERT_NE(saves, nullptr);
  EXPECT_STREQ(AsWidget(saves->GetChild(2))->GetText(), "Slot 3: Empty slot");
  Click(150, 449);
  Frames(1);
  EXPECT_FALSE(note->IsVisible()) << "an empty slot listed so does nothing";
  EXPECT_TRUE(log.Contains("save01.sav")) << ::testing::PrintToString(log.Messages());
  for (const std::string& line : log.Messages()) EXPECT_NE(line.find("save01.sav"), std::string::npos) << line;
}

// The host's line shown as the game is saved: it shows on in the running game, and the slot,
// loaded from the title screen, opens on the burrow without it once its time is up.
TEST_F(TitleScreenTest, AHostsLineSavedWithTheGameGoesOnceLoaded) {
  JDialog* title = nullptr;
  JQuestGame* game = NewGameInServer(title);
  ASSERT_NE(game, nullptr);
  game->SetCurLocation("burrow");
  Frames(2);
  Find("host_spot")->Emit("OnCharIn");  // walked up to the host
  Frames(1);
  JWidget* speech = AsWidget(Find("speech"));
  ASSERT_NE(speech, nullptr);
  ASSERT_TRUE(speech->IsVisible());
  ClickOn("save_button");
  Frames(1);
  ClickOn("save_slot1");
  Frames(1);
  EXPECT_STREQ(AsWidget(Find("game_note"))->GetText(), "Slot 1 saved");
  EXPECT_TRUE(AsWidget(Find("speech"))->IsVisible()) << "the running game's line shows on";
  BackToTitle();
  ASSERT_TRUE(title->IsVisible());
  Click(150, 413);  // "Slot 1: Burrow - ..."
  Frames(2);
  ASSERT_TRUE(game->IsVisible());
  ASSERT_NE(game->CurrentLocation(), nullptr);
  EXPECT_STREQ(game->CurrentLocation()->GetName(), "burrow");
  Frames(200);  // ten seconds: past the time of every line of his
  speech = AsWidget(Find("speech"));
  ASSERT_NE(speech, nullptr);
  EXPECT_FALSE(speech->IsVisible()) << speech->GetText();
}

// A slot button pressed on the hillside while the figure walks through the round door and let
// go once the burrow shows saves the burrow, and the slot is described and listed so: in a new
// game, and in games loaded from slots of the builds before, whose slot buttons are their own
// (the oldest save at the release without describing; a build between describes at the press
// and at the release). The press describes the slot too, where the game is, as the build before
// this one describes: this build's game keeps that press through its save and load.
TEST_F(TitleScreenTest, ASlotSavedAcrossAChangeOfPageIsListedUnderThePageSaved) {
  const struct {
    const char* what;
    const char* file;  // in tests/app/slots/, loaded into slot 1; null for a new game
  } games[] = {
      {"a new game", nullptr},
      // Made by the build before the pause was kept: see slots/README.md.
      {"a slot of the oldest builds", "before_pause_hillside.sav"},
      {"a slot of a build between", "paused_member_hillside_running.sav"},
  };
  const std::filesystem::path folder = home_.Path() / "Documents" / "My Games" / "Hollow Hill";
  using platform::MessageKind;
  for (const auto& g : games) {
    SCOPED_TRACE(g.what);
    TearDown();  // a program started afresh
    SetUp();
    JDialog* title = nullptr;
    JQuestGame* game = nullptr;
    if (g.file) {
      std::filesystem::create_directories(folder);
      std::filesystem::copy_file(std::filesystem::path(ENGINE_TEST_DIR) / "app" / "slots" / g.file,
                                 folder / "save01.sav", std::filesystem::copy_options::overwrite_existing);
      ReadyTheGame();
      model_->models["host"] = 4;  // the burrow's
      title = ShowTitleInServer();
      game = WaitingGame();
      ASSERT_NE(title, nullptr);
      ASSERT_NE(game, nullptr);
      Frames(40);  // faded in
      Click(150, 413);  // its line
      Frames(2);
      ASSERT_TRUE(game->IsVisible());
    } else {
      game = NewGameInServer(title);
      ASSERT_NE(game, nullptr);
    }
    ASSERT_NE(game->CurrentLocation(), nullptr);
    ASSERT_STREQ(game->CurrentLocation()->GetName(), "hillside");
    // The middle of a slot button, where the player presses it.
    const auto at = [](int slot) {
      const JWidget* button = AsWidget(Find(("save_slot" + std::to_string(slot)).c_str()));
      const Rect extents = button ? button->GetAbsoluteExtents() : Rect{};
      return std::pair<int32_t, int32_t>(static_cast<int32_t>(extents.Left + extents.Width / 2),
                                         static_cast<int32_t>(extents.Top + extents.Height / 2));
    };
    Click(400, 230);  // the round door
    Frames(1);
    ClickOn("save_button");
    Frames(1);
    const auto [x, y] = at(1);
    Route(MessageKind::MouseMove, x, y);  // slot 1, pressed on the hillside
    Route(MessageKind::ButtonDown, x, y);
    ASSERT_STREQ(game->CurrentLocation()->GetName(), "hillside");
    for (int frame = 0;
         frame < 400 && !(game->CurrentLocation() && std::string(game->CurrentLocation()->GetName()) == "burrow");
         ++frame) {
      Frames(1);
    }
    ASSERT_NE(game->CurrentLocation(), nullptr);
    ASSERT_STREQ(game->CurrentLocation()->GetName(), "burrow");
    Frames(2);
    Route(MessageKind::ButtonUp, x, y);
    Frames(2);
    EXPECT_STREQ(AsWidget(Find("game_note"))->GetText(), "Slot 1 saved");
    BackToTitle();
    ASSERT_TRUE(title->IsVisible());
    auto* saves = ObjectCast<JListBox>(Find("saves"));
    ASSERT_NE(saves, nullptr);
    const std::string line = AsWidget(saves->GetChild(0))->GetText();
    EXPECT_EQ(line.rfind("Slot 1: Burrow - ", 0), 0u) << line;
    Click(150, 413);
    Frames(2);
    ASSERT_NE(game->CurrentLocation(), nullptr);
    EXPECT_STREQ(game->CurrentLocation()->GetName(), "burrow");

    // The slot loaded: a press on a slot button describes the slot before any release.
    ClickOn("save_button");
    Frames(1);
    ASSERT_NE(Find("gamesettings"), nullptr);
    ASSERT_TRUE(Find("gamesettings")->SetMemberText("Text", ""));
    const auto [x2, y2] = at(2);
    Route(MessageKind::MouseMove, x2, y2);
    Route(MessageKind::ButtonDown, x2, y2);
    InlineString described;
    ASSERT_TRUE(Find("gamesettings")->GetMemberText("Text", described));
    EXPECT_EQ(std::string(described.c_str()).rfind("Burrow - ", 0), 0u) << described.c_str();
    Route(MessageKind::ButtonUp, x2, y2);
    Frames(2);
    EXPECT_STREQ(AsWidget(Find("game_note"))->GetText(), "Slot 2 saved");
    EXPECT_EQ(std::string(game->SaveGameText(2).c_str()).rfind("Burrow - ", 0), 0u) << game->SaveGameText(2).c_str();
  }
}

// A slot button held as the Save panel closes by Escape saves nothing, and no line says it
// could not: its press described the slot, and nothing more.
TEST_F(TitleScreenTest, ASlotButtonHeldAsTheSavePanelClosesSavesNothingAndSaysNothing) {
  JDialog* title = nullptr;
  JQuestGame* game = NewGameInServer(title);
  ASSERT_NE(game, nullptr);
  ClickOn("save_button");
  Frames(1);
  const JWidget* button = AsWidget(Find("save_slot1"));
  ASSERT_NE(button, nullptr);
  const Rect at = button->GetAbsoluteExtents();
  const auto x = static_cast<int32_t>(at.Left + at.Width / 2), y = static_cast<int32_t>(at.Top + at.Height / 2);
  using platform::MessageKind;
  LogCapture log;
  Route(MessageKind::MouseMove, x, y);
  Route(MessageKind::ButtonDown, x, y);
  Frames(1);
  Route(MessageKind::KeyDown, 0, 0, 27);  // Escape
  Route(MessageKind::KeyUp, 0, 0, 27);
  Frames(2);
  EXPECT_FALSE(AsWidget(Find("save_panel"))->IsVisible());
  Route(MessageKind::ButtonUp, x, y);
  Frames(4);
  EXPECT_FALSE(AsWidget(Find("game_note"))->IsVisible()) << AsWidget(Find("game_note"))->GetText();
  EXPECT_FALSE(game->SaveGameExists(1));
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

// The walk: the script moves the figure round the path, facing the way it goes, while the
// walk animation poses it in a loop; the camera it is drawn through looks at it.
TEST_F(TitleScreenTest, TheFigureWalksRoundItsPathBehindTheMenu) {
  auto* lua = Keep(new JLuaServer);
  lua->Init();
  LogCapture log;
  auto* title = ObjectCast<JDialog>(LoadBootFile());
  ASSERT_NE(title, nullptr);
  auto* camera = ObjectCast<JCamera>(Find("scene"));
  auto* figure = ObjectCast<JModelInstance>(Find("figure"));
  auto* walk = ObjectCast<JAnimInstance>(Find("animinstance:walk"));  // not the game cursor's state
  auto* path = ObjectCast<JPath>(Find("walk_path"));
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(figure, nullptr);
  ASSERT_NE(walk, nullptr);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(figure->GetParent(), camera) << "drawn through the camera";
  EXPECT_LT(title->IndexOf(camera), title->IndexOf(Find("menu"))) << "behind the menu";
  title->Show();
  const PolyLine2 points = path->GetPath();
  std::vector<Vec3> places;
  for (int i = 0; i < 30; ++i) {
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    title->RenderTree();
    places.push_back(figure->position_);
    // On the ground, on the path, facing along it.
    const Vec2 at{figure->position_.x, figure->position_.y};
    Vec2 direction;
    const Vec2 nearest = points.PointAt(points.ClosestFraction(at, false), false, &direction);
    EXPECT_LT(Vec2::Distance(at, nearest), 1e-3f) << "frame " << i;
    EXPECT_EQ(figure->position_.z, 0.0f);
    const float heading = DegToRad(figure->rotation_.z);
    EXPECT_GT(std::cos(heading) * direction.x + std::sin(heading) * direction.y, 0.99f) << "frame " << i;
  }
  // The opening script says what it does; nothing else is logged.
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: intro: title screen shown", "LUA: intro: subtitle shown"}));
  // Three seconds at a walking pace: a good stretch of the path, every frame a step on.
  EXPECT_GT(Vec3::Distance(places.front(), places.back()), 1.5f);
  for (size_t i = 1; i < places.size(); ++i) EXPECT_GT(Vec3::Distance(places[i - 1], places[i]), 0.05f) << i;
  // Drawn every frame with its own pose (the ground's is made first), which the walk poses; the
  // walk loops within its length.
  EXPECT_EQ(model_->Count("DrawModel 0 1"), 30);
  std::vector<float> times;
  for (const std::string& call : model_->Calls()) {
    float time = 0.0f;
    if (std::sscanf(call.c_str(), "ApplyAnim 0 0 %f 1 1 -1", &time) == 1) times.push_back(time);
  }
  ASSERT_EQ(times.size(), 30u);
  EXPECT_GT(times[5], times[0]);
  EXPECT_LT(*std::max_element(times.begin(), times.end()), 1.0f + 1e-4f);
  EXPECT_GE(walk->LoopsDone(), 2);
}

// Under a sky: the sky is drawn first, the ground before the figure, and the shadow pass after
// the figure, which alone is queued as a shadow caster, every frame.
TEST_F(TitleScreenTest, TheFigureCastsItsShadowOnTheGroundUnderASky) {
  auto* title = ObjectCast<JDialog>(LoadBootFile());
  ASSERT_NE(title, nullptr);
  auto* camera = ObjectCast<JCamera>(Find("scene"));
  ASSERT_NE(camera, nullptr);
  ASSERT_NE(ObjectCast<JSky>(Find("sky")), nullptr);
  EXPECT_EQ(camera->IndexOf(Find("sky")), 0) << "behind everything";
  EXPECT_NE(ObjectCast<JSkyPlane>(Find("clouds")), nullptr);
  EXPECT_NE(ObjectCast<JShadowPass>(Find("shadows")), nullptr);
  EXPECT_GT(camera->GetZFar(), 4000.0f) << "the dome lies inside the far plane";
  title->Show();
  const size_t before = model_->Calls().size();
  constexpr int kFrames = 3;
  for (int i = 0; i < kFrames; ++i) {
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    title->RenderTree();
  }
  std::vector<std::string> drawn;
  for (size_t i = before; i < model_->Calls().size(); ++i) {
    const std::string& call = model_->Calls()[i];
    for (const char* kind : {"DrawModel", "AddShadowCaster", "RenderShadows"}) {
      if (call.rfind(kind, 0) == 0) drawn.push_back(call);
    }
  }
  // The dome and the clouds without a pose, the ground and the figure each with its own.
  const std::vector<std::string> frame = {"DrawModel 2 -1", "DrawModel 3 -1",    "DrawModel 1 0",
                                          "DrawModel 0 1",  "AddShadowCaster 1", "RenderShadows"};
  std::vector<std::string> expected;
  for (int i = 0; i < kFrames; ++i) expected.insert(expected.end(), frame.begin(), frame.end());
  EXPECT_EQ(drawn, expected);
}

}  // namespace
