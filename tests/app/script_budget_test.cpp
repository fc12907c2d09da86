// A script that never waits, in the running program: it is stopped with a line naming it and
// the frames go on, whatever it calls; a TERM or a HUP that comes while a script spins, while
// a long sound or object file is read, or while the frames run, ends the program as a closed
// window does, its exit line last; without a display it ends at once, saying so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/startup.h"
#include "core/base/log.h"
#include "core/interfaces/lua_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/objects/class_registry.h"
#include "mediasrc/sound/ogg_pages.h"
#include "platform/system/clock.h"
#include "scene/lua/lua_server.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"
#include "support/temp_folder.h"

extern char** environ;

namespace {

int g_frames = 0;
int g_quit_at = 0;      // the frame that asks the window server to end the loop (0: none)
int g_term_at = 0;      // the frame that raises a SIGTERM and then spins (0: none)
double g_budget = 0.3;  // seconds the scripts below the probe may run without waiting

// The boot object: a small time budget for the scripts below it; it counts the frames, and
// ends the loop, or raises a SIGTERM and spins, in the frame asked.
class SpinProbe : public JObject {
  ENGINE_CLASS(SpinProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void Init() override {
    if (JLuaServer* lua = JLuaServer::Instance()) lua->SetTimeBudget(g_budget);
  }
  void PreRender() override {
    ++g_frames;
    if (g_frames == g_quit_at && g_window_interface) g_window_interface->Exit();
    if (g_frames != g_term_at) return;
    std::raise(SIGTERM);
    if (g_lua_interface) g_lua_interface->RunString("while true do end", this, nullptr);
  }
};

class ScriptBudgetTest : public RegistryTest {
 protected:
  // Runs the program on a page of the probe, a label and the script "spin".
  int RunSpin(const std::string& script) {
    RegisterClassOf<SpinProbe>("SpinProbe");
    const auto media = folder_.Path() / "media";
    std::filesystem::create_directories(media);
    std::ofstream(media / "start.tjml")
        << "spinprobe \"start\" { label \"lbl\" { Text = \"idle\"; }\n"
           "  script \"spin\" { Script = \"spin\"; AutoPlay = true; Visible = true; } }\n";
    std::ofstream(media / "spin.lua") << script;
    g_frames = 0;
    return RunEngine(("--script=" + (media / "start.tjml").string()).c_str());
  }
  TempFolder folder_;
};

// Spinning on engine calls, or on a wait that a pcall refuses, costs few instructions and much
// time: the time is what is counted.
TEST_F(ScriptBudgetTest, AScriptThatNeverWaitsIsStoppedWhateverItCallsAndTheFramesGoOn) {
  const char* const scripts[] = {
      "log('spinning') while true do end",
      "log('spinning') while true do set('lbl', 'Text', 'x') end",
      "log('spinning') while true do pcall(function() wait(3) end) end",
      "log('spinning') while true do get('lbl', 'Text') obj('lbl') end",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    g_quit_at = 5;
    g_term_at = 0;
    LogCapture log;
    EXPECT_EQ(RunSpin(script), 0);
    EXPECT_EQ(g_frames, 5) << "the frames went on to the quit";
    EXPECT_TRUE(log.Contains("LUA: spinning"));
    EXPECT_TRUE(log.Contains("LUA: Script <spin> ran 0.3 seconds without waiting: stopped"))
        << ::testing::PrintToString(log.Messages());
  }
}

TEST_F(ScriptBudgetTest, ASigtermThatComesWhileAScriptSpinsEndsTheProgram) {
  g_quit_at = 0;
  g_term_at = 3;
  LogCapture log;
  EXPECT_EQ(RunSpin("log('spinning') while true do end"), 0);
  EXPECT_EQ(g_frames, 3);  // the script stopped in the first, the stop came in the third
  EXPECT_TRUE(log.Contains("LUA: Script <spin> ran 0.3 seconds without waiting: stopped"));
  EXPECT_TRUE(log.Contains("LUA: Script <command line> stopped: the program is ending"))
      << ::testing::PrintToString(log.Messages());
  ASSERT_FALSE(log.Messages().empty());
  EXPECT_EQ(log.Messages().back(), "Exit code 0");
}

uint32_t g_tick = 0;
uint32_t FrameTick() { return g_tick; }

// The boot object of the flood below: the log's clock moves 20 ms a frame (50 frames a
// second), and the loop ends after five seconds of it; the frames come as fast as they can.
class FloodProbe : public JObject {
  ENGINE_CLASS(FloodProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void Init() override {
    if (JObject* window_server = ClassRegistry::Instance().FindObject("wnd", nullptr, nullptr)) {
      window_server->SetMemberText("FPSCap", "1000");
    }
  }
  void PreRender() override {
    g_tick += 20;
    if (++g_frames == 250 && g_window_interface) g_window_interface->Exit();
  }
};

// A script failing on many objects each frame, or saying a line that changes each frame,
// through the real servers and the program's log: the lines of that place stay under its
// bound, and every line said is written or counted.
TEST_F(ScriptBudgetTest, AScriptFailingEachFrameDoesNotFloodTheLog) {
  RegisterClassOf<FloodProbe>("FloodProbe");
  struct Case {
    const char* what;
    const char* script;
    const char* line;  // what the flood's lines begin with
    int per_frame;
  };
  const Case cases[] = {
      {"65 calls on missing objects", "while true do for i = 1, 65 do call('gone' .. i, 'Play') end wait(0) end",
       "LUA: Method <call> refers to non-existing object: gone", 65},
      {"500 calls on missing objects", "while true do for i = 1, 500 do call('gone' .. i, 'Play') end wait(0) end",
       "LUA: Method <call> refers to non-existing object: gone", 500},
      {"a line with a changing number", "local n = 0 while true do n = n + 1 log('frame ' .. n) wait(0) end",
       "LUA: frame ", 1},
  };
  const auto media = folder_.Path() / "media";
  std::filesystem::create_directories(media);
  std::ofstream(media / "flood.tjml")
      << "floodprobe \"flood\" { script \"fail\" { Script = \"fail\"; AutoPlay = true; Visible = true; } }\n";
  g_tick = platform::TickMs();  // the log's start is on the real clock
  platform::SetTickSource(FrameTick);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(media / "fail.lua") << c.script;
    g_frames = 0;
    g_tick += 60000;  // the place's allowance whole again
    LogCapture log;
    EXPECT_EQ(RunEngine(("--script=" + (media / "flood.tjml").string()).c_str()), 0);
    uint64_t written = 0, counts = 0, counted = 0;
    for (const std::string& message : log.Messages()) {
      if (!message.starts_with(c.line)) continue;
      const size_t at = message.find(" ... ");
      if (at == std::string::npos) {
        ++written;
        continue;
      }
      ++counts;
      const std::string count = message.substr(at + 5);
      EXPECT_TRUE(count.starts_with("said ") || count.ends_with(" like this held back")) << message;
      counted += std::stoull(count.starts_with("said ") ? count.substr(5) : count);
    }
    // Its lines, a count of those held back a second, and at the end the count of each recent line.
    EXPECT_LE(written + counts, Log::kPlaceBurst + Log::kPlaceRate * 5 + 6 + Log::kRecentLines);
    EXPECT_GE(written + counted, static_cast<uint64_t>(c.per_frame) * 245) << "every frame's lines are accounted for";
    EXPECT_GT(counted, 0u);
    ASSERT_FALSE(log.Messages().empty());
    EXPECT_EQ(log.Messages().back(), "Exit code 0");
  }
  platform::SetTickSource(nullptr);
}

// The boot object of the test below: the log's clock moves 20 ms a frame; at frame 150 (three
// seconds in) it notes what the log has written so far, and the loop ends at frame 200.
std::vector<std::string> g_written;
class HeldProbe : public JObject {
  ENGINE_CLASS(HeldProbe)
  void Describe(ClassInfo& info) override { info.SetBaseClassName("object"); }
  void PreRender() override {
    g_tick += 20;
    ++g_frames;
    if (g_frames == 150) {
      g_written.clear();
      for (const InlineString& line : Log::Instance().Lines()) g_written.emplace_back(line.c_str());
    }
    if (g_frames == 200 && g_window_interface) g_window_interface->Exit();
  }
};

// One script floods the log and then only waits, through the real servers; another says one
// line half a second in: that line is written, and the count of what the flood held back comes
// while the frames run, with nothing else said.
TEST_F(ScriptBudgetTest, AFloodHidesNoOtherScriptsLineAndItsCountComesWhileFramesRun) {
  RegisterClassOf<HeldProbe>("HeldProbe");
  const auto media = folder_.Path() / "media";
  std::filesystem::create_directories(media);
  std::ofstream(media / "held.tjml")
      << "heldprobe \"held\" { script \"flood\" { Script = \"flood\"; AutoPlay = true; Visible = true; }\n"
         "  script \"other\" { Script = \"other\"; AutoPlay = true; Visible = true; } }\n";
  std::ofstream(media / "flood.lua") << "for i = 1, 500 do obj('gone' .. i) end while true do wait(1) end";
  std::ofstream(media / "other.lua") << "wait(0.5) obj('typo_in_other_script') while true do wait(1) end";
  g_tick = platform::TickMs() + 60000;
  platform::SetTickSource(FrameTick);
  g_frames = 0;
  LogCapture log;
  EXPECT_EQ(RunEngine(("--script=" + (media / "held.tjml").string()).c_str()), 0);
  platform::SetTickSource(nullptr);
  const auto written = [&](const std::string& text) {
    return std::any_of(g_written.begin(), g_written.end(),
                       [&](const std::string& line) { return line.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(written("LUA: Could not find object by name: typo_in_other_script (script <other>, line 1)"))
      << ::testing::PrintToString(g_written);
  EXPECT_TRUE(written("lines like this held back")) << ::testing::PrintToString(g_written);
}

// ---- the program as a child process ----

constexpr auto kGenerous = std::chrono::seconds(90);  // far more than any of these takes

// The program run with arguments, its log (its standard error) in a file.
class Program {
 public:
  // The environment is the test's own with the sound on the null device, HOME beside the log
  // and the entries given ("NAME=value" sets, a bare "NAME" takes it away).
  Program(const std::vector<std::string>& arguments, const std::filesystem::path& log,
          const std::vector<std::string>& environment = {"SDL_VIDEODRIVER=offscreen"})
      : log_(log) {
    std::vector<std::string> texts = {ENGINE_PROGRAM};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables = {"ALSOFT_DRIVERS=null", "HOME=" + log.parent_path().string()};
    std::vector<std::string> replaced = {"SDL_VIDEODRIVER=", "ALSOFT_DRIVERS=", "HOME="};
    for (const std::string& entry : environment) {
      const size_t equals = entry.find('=');
      replaced.push_back(entry.substr(0, equals) + "=");
      if (equals != std::string::npos) variables.push_back(entry);
    }
    for (char** variable = environ; *variable; ++variable) {
      const std::string text = *variable;
      if (std::none_of(replaced.begin(), replaced.end(), [&](const std::string& name) { return text.starts_with(name); })) {
        variables.push_back(text);
      }
    }
    std::vector<char*> envp;
    for (std::string& text : variables) envp.push_back(text.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 2, 1);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool Started() const { return pid_ > 0; }
  // Whether a line of the log holds the text before the program ends.
  bool WaitFor(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + kGenerous;
    while (std::chrono::steady_clock::now() < until) {
      if (Log().find(text) != std::string::npos) return true;
      if (waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return Log().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  void Signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
  }
  // Its exit code; -1 when it ended by a signal or did not end within the time.
  int Exit(std::chrono::seconds within = kGenerous) {
    const auto until = std::chrono::steady_clock::now() + within;
    while (pid_ > 0 && std::chrono::steady_clock::now() < until) {
      if (waitpid(pid_, &status_, WNOHANG) == pid_) pid_ = -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (pid_ > 0) return -1;  // the destructor kills it
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  std::string Log() const {
    std::ifstream in(log_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The log's lines without their time stamps and severity fields.
  std::vector<std::string> Messages() const {
    std::vector<std::string> messages;
    std::istringstream in(Log());
    for (std::string line; std::getline(in, line);) {
      if (line.size() >= 18 && line[2] == ':' && line[5] == ':') messages.push_back(line.substr(18));
    }
    return messages;
  }

 private:
  std::filesystem::path log_;
  pid_t pid_ = -1;
  int status_ = 0;
};

bool HasMessage(const std::vector<std::string>& messages, const std::string& text) {
  for (const std::string& message : messages) {
    if (message.find(text) != std::string::npos) return true;
  }
  return false;
}

// A program asked from outside to end, while it runs a script that never waits (its own
// budget of a few seconds not yet spent), opens long sound files, reads a long object file, or
// runs its frames: it ends within a generous time with its exit code 0 and its exit line last,
// after the counts it still held. So it does, within a few seconds, while the main thread is
// where no check of its own is: a script that took its hook off and loops, one long call of
// the string library, a large XML page being parsed; and a second request ends it at once.
TEST(StopSignalsTest, TermOrHupEndsTheProgramWhateverItIsDoing) {
  TempFolder folder;
  const auto media = folder.Path() / "media";
  std::filesystem::create_directories(media);
  const auto write = [&](const char* name, const std::string& text) { std::ofstream(media / name) << text; };
  const auto page = [&](const char* name, const std::string& lua, const std::string& more) {
    write((std::string(name) + ".tjml").c_str(), "widget \"" + std::string(name) + "\" { label \"lbl\" { Text = \"idle\"; }\n" +
                                                     "  script \"spin\" { Script = \"" + name +
                                                     "\"; AutoPlay = true; Visible = true; }\n" + more + "}\n");
    write((std::string(name) + ".lua").c_str(), lua);
  };
  page("engine_calls", "log('ready') while true do set('lbl', 'Text', 'x') end", "");
  page("pcall_wait", "log('ready') while true do pcall(function() wait(3) end) end", "");
  page("ticking", "while true do log('ready') wait(0) end", "");
  page("unhooked", "log('ready') debug.sethook() while true do end", "");
  page("long_find", "log('ready') local s = string.rep('a', 60000):find('.-b')", "");
  // Twenty sounds of the longest chain a sound may be, each of them long to open; the same
  // bytes under twenty names.
  {
    const std::vector<uint8_t> chain = mediasrc::ManyLinksOgg(10000);
    std::ofstream(media / "chain00.ogg", std::ios::binary).write(reinterpret_cast<const char*>(chain.data()),
                                                                  static_cast<std::streamsize>(chain.size()));
  }
  std::string sounds;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "chain" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".ogg";
    if (i > 0) std::filesystem::create_hard_link(media / "chain00.ogg", media / name);
    sounds += "  anmsound \"s" + std::to_string(i) + "\" { File = \"" + name + "\"; AutoPlay = true; Visible = true; }\n";
  }
  page("sounds", "log('ready')", sounds);
  // An object file of many objects: the unknown option is named before it is read.
  {
    std::ofstream big(media / "big.tjml");
    big << "widget \"big\" {\n";
    for (int i = 0; i < 300000; ++i) big << "  label \"l" << i << "\" { Text = \"label " << i << "\"; Tag = " << i << "; }\n";
    big << "}\n";
  }
  {
    std::ofstream big(media / "big_xml.txml");
    big << "<widget name=\"big_xml\">\n";
    for (int i = 0; i < 400000; ++i) big << "  <label name=\"l" << i << "\" text=\"label " << i << "\" tag=\"" << i << "\"/>\n";
    big << "</widget>\n";
  }

  constexpr auto kFewSeconds = std::chrono::seconds(20);  // a stop is answered in a few
  struct Case {
    const char* what;
    std::string script;  // the --script file, a .tjml unless it names its own extension
    const char* ready;   // the log says it before the signal is sent
    int signal;
    const char* said;    // a line the log holds before its exit line (none: nullptr)
    std::chrono::seconds within = kGenerous;
    int second = 0;      // a second signal sent right after the first (none: 0)
  };
  const Case cases[] = {
      {"a script spinning on engine calls", "engine_calls", "LUA: ready", SIGTERM,
       "LUA: Script <engine_calls> stopped: the program is ending"},
      {"a script spinning on a pcall of wait", "pcall_wait", "LUA: ready", SIGTERM,
       "LUA: Script <pcall_wait> stopped: the program is ending"},
      {"long sound files opening", "sounds", "LUA: ready", SIGTERM, nullptr},
      {"a long object file read", "big", "Unknown option --reading", SIGTERM, "Stopped reading <"},
      {"frames running, with a count held", "ticking", "LUA: ready", SIGHUP, "LUA: ready ... said "},
      // The hook stays: the script's clock hears the stop.
      {"a script that took its hook off and loops", "unhooked", "LUA: ready", SIGTERM,
       "LUA: Script <unhooked> stopped: the program is ending", kFewSeconds},
      {"one long call of the string library", "long_find", "LUA: ready", SIGINT,
       "Still at work 3 seconds after the request to end: the program ends now", kFewSeconds},
      {"a large XML page read", "big_xml.txml", "Unknown option --reading", SIGTERM, nullptr, kFewSeconds},
      {"a second request while a script loops unhooked", "unhooked", "LUA: ready", SIGTERM, nullptr, kFewSeconds,
       SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string file = c.script.find('.') == std::string::npos ? c.script + ".tjml" : c.script;
    Program program({"--script=" + (media / file).string(), "--reading"}, folder.Path() / (c.script + ".log"));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitFor(c.ready)) << program.Log();
    program.Signal(c.signal);
    if (c.second) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      program.Signal(c.second);
    }
    EXPECT_EQ(program.Exit(c.within), 0) << program.Log();
    const std::vector<std::string> messages = program.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Exit code 0") << program.Log();
    if (c.said) {
      EXPECT_TRUE(HasMessage(messages, c.said)) << program.Log();
    }
  }
}

// A script that takes its clock off and spins, or asks for a gigabyte in one call, in the
// program as it ships: the first is stopped by its clock, the second refused at its line, and
// the program goes on to say the next script's line; a TERM then ends it.
TEST(ScriptBoundsTest, AScriptCannotTakeItsClockOffNorAGigabyte) {
  TempFolder folder;
  const auto media = folder.Path() / "media";
  std::filesystem::create_directories(media);
  struct Case {
    const char* name;
    const char* lua;
    const char* named;  // the log names it so
  };
  const Case cases[] = {
      {"unhooked", "debug.sethook()\nwhile true do end", "LUA: Script <unhooked> ran 5 seconds without waiting: stopped"},
      {"coroutine", "local co = coroutine.create(function() while true do end end)\ndebug.sethook(co)\ncoroutine.resume(co)",
       "LUA: Script <coroutine> ran 5 seconds without waiting: stopped"},
      {"huge", "local n = 2^30\nlocal s = string.rep('x', n)", "LUA: Script <huge>, line 2: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(media / (std::string(c.name) + ".lua")) << c.lua;
    std::ofstream(media / "later.lua") << "wait(0.5) log('still running')";
    std::ofstream(media / (std::string(c.name) + ".tjml"))
        << "widget \"" << c.name << "\" { script \"s\" { Script = \"" << c.name
        << "\"; AutoPlay = true; Visible = true; }\n  script \"later\" { Script = \"later\"; AutoPlay = true; "
           "Visible = true; } }\n";
    Program program({"--script=" + (media / (std::string(c.name) + ".tjml")).string()},
                    folder.Path() / (std::string(c.name) + ".log"));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitFor(c.named)) << program.Log();
    ASSERT_TRUE(program.WaitFor("LUA: still running")) << program.Log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Exit(), 0) << program.Log();
  }
}

// Without a display, none set or one where no server answers, and no screenless driver asked
// for: the program makes no window, says so in one line and ends with exit code 1.
TEST(NoDisplayTest, TheProgramSaysSoOnceAndEnds) {
  TempFolder folder;
  std::string absent = ":";
  for (int n = 97; n < 200 && absent == ":"; ++n) {
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) absent += std::to_string(n);
  }
  for (const std::string& display : {std::string("DISPLAY"), "DISPLAY=" + absent}) {
    SCOPED_TRACE(display);
    Program program({"--media=" ENGINE_MEDIA_DIR}, folder.Path() / "no_display.log",
                    {"SDL_VIDEODRIVER", "WAYLAND_DISPLAY", display});
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Exit(), 1) << program.Log();
    const std::vector<std::string> messages = program.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) { return message.find("no display") != std::string::npos; }),
              1)
        << program.Log();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Exit code 1");
  }
}

// The program on the bundled media, as it starts and runs its title screen: the log says each
// thing once, as it happens, with no count line (the render device is said to be created
// twice, by two lines of its own); a TERM then ends it.
TEST(StopSignalsTest, ANormalStartsLogHasNoCountLine) {
  TempFolder folder;
  Program program({"--media=" ENGINE_MEDIA_DIR}, folder.Path() / "start.log");
  ASSERT_TRUE(program.Started());
  ASSERT_TRUE(program.WaitFor("Running <")) << program.Log();
  std::this_thread::sleep_for(std::chrono::seconds(2));  // its frames, as long as they come
  program.Signal(SIGTERM);
  EXPECT_EQ(program.Exit(), 0) << program.Log();
  const std::vector<std::string> messages = program.Messages();
  int device = 0;
  for (const std::string& message : messages) {
    EXPECT_EQ(message.find(" ... said "), std::string::npos) << message;
    EXPECT_EQ(message.find(" held back"), std::string::npos) << message;
    device += message == "Creating d3d8 render device...";
  }
  EXPECT_EQ(device, 2) << program.Log();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back(), "Exit code 0");
}

}  // namespace

namespace {

// A page of a floor, a crate and a ball under physics, in metres, whose solver is asked for
// endless iterations by the page itself or by a script: the frames go on (a script counts
// them), the count is named once, and a TERM ends the program.
TEST(StopSignalsTest, APageAskingTheSolverForEndlessIterationsShowsFramesAndEndsAtTerm) {
  TempFolder folder;
  const auto media = folder.Path() / "media";
  std::filesystem::create_directories(media);
  const auto page = [&](const std::string& name, const std::string& asked_by_page, const std::string& asked_by_script) {
    std::ofstream(media / (name + ".tjml"))
        << "dialog \"" << name << "\" { XAlign = Parent; YAlign = Parent;\n"
           "  camera \"scene\" { Pos = {0, -12, 5}; ViewDir = {0, 0.93633, -0.35112}; ViewUp = {0, 0.35112, 0.93633};\n"
           "    modelinstance \"floor\" { Model = \"floor\"; }\n"
           "    modelinstance \"crate\" { Model = \"crate\"; Position = {0, 0, 2}; Rotation = {20, 10, 0}; }\n"
           "    modelinstance \"ball\" { Model = \"ball\"; Position = {0.3, 0.2, 4}; }\n"
           "    animation \"drop\" { AutoPlay = true; Visible = true;\n"
           "      setprop \"metres\" { Object = \"physics\"; Prop = \"WorldScale\"; Value = \"1\"; }\n"
           "      setprop \"earth\" { Object = \"physics\"; Prop = \"Gravity\"; Value = \"{0, 0, -9.81}\"; }\n"
           "      setprop \"fast\" { Object = \"physics\"; Prop = \"Mode\"; Value = \"StepFast\"; }\n"
        << asked_by_page
        << "      anmphysics \"floor_physics\" { ModelInstance = \"floor\"; }\n"
           "      anmphysics \"crate_physics\" { ModelInstance = \"crate\"; }\n"
           "      anmphysics \"ball_physics\" { ModelInstance = \"ball\"; } } }\n"
           "  script \"frames\" { Script = \""
        << name << "\"; AutoPlay = true; Visible = true; } }\n";
    std::ofstream(media / (name + ".lua")) << asked_by_script
                                           << "for i = 1, 30 do wait(0) end log('thirty frames') "
                                              "while true do wait(0.05) end\n";
  };
  const auto by_page = [](const char* count) {
    return std::string("      setprop \"many\" { Object = \"physics\"; Prop = \"MaxIter\"; Value = \"") + count + "\"; }\n";
  };
  page("page_many", by_page("2000000000"), "");
  page("page_less", by_page("-1"), "");
  page("script_many", "", "set('physics', 'MaxIter', 2000000000) ");
  page("script_less", "", "set('physics', 'MaxIter', -1) ");
  struct Case {
    const char* page;
    const char* said;  // the one line that names the count
  };
  const Case cases[] = {
      {"page_many", "MaxIter 2000000000 is not from 1 to 1000"},
      {"page_less", "MaxIter -1 is not from 1 to 1000"},
      {"script_many", "MaxIter 2000000000 is not from 1 to 1000"},
      {"script_less", "MaxIter -1 is not from 1 to 1000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    Program program({"--media=" ENGINE_MEDIA_DIR, "--script=" + (media / (std::string(c.page) + ".tjml")).string()},
                    folder.Path() / (std::string(c.page) + ".log"));
    ASSERT_TRUE(program.Started());
    ASSERT_TRUE(program.WaitFor("LUA: thirty frames")) << program.Log();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Exit(), 0) << program.Log();
    const std::vector<std::string> messages = program.Messages();
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& message) { return message.find("MaxIter") != std::string::npos; }),
              1)
        << program.Log();
    EXPECT_TRUE(HasMessage(messages, c.said)) << program.Log();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "Exit code 0");
  }
}

}  // namespace
