#include "scene/lua/lua_server.h"

#include <csignal>

#include "scene/lua/lua_fixture.h"
#include "scene/clock/traversal_context.h"
#include "scene/lua/lua_state.h"
#include "platform/system/clock.h"
#include "platform/system/stop_signals.h"
#include "support/fake_render.h"

namespace {

// The log lines of "LUA: " info messages, without the prefix.
std::vector<std::string> Said(const LogCapture& log) {
  std::vector<std::string> said;
  for (const std::string& line : log.Messages()) {
    if (line.rfind("LUA: ", 0) == 0 && line.find("Incorrect") == std::string::npos) said.push_back(line.substr(5));
  }
  return said;
}

// A counter that moves one millisecond each time it is read, while it lives.
int64_t g_step_count = 0;
int64_t StepCount() { return ++g_step_count; }
struct StepClock {
  StepClock() { platform::SetCounterSource(StepCount, 1000); }
  ~StepClock() { platform::SetCounterSource(nullptr, 0); }
};

}  // namespace

TEST_F(LuaTest, RunsGiveZeroAThreadOrMinusOne) {
  EXPECT_EQ(Script("first", "return 'done'"), 0);  // the first script id is 0
  InlineString result;
  const int32_t threads = lua->NumThreads();
  EXPECT_EQ(lua->RunScript(0, track, &result), 0);
  EXPECT_EQ(result, "done");
  EXPECT_EQ(lua->NumThreads(), threads);
  EXPECT_EQ(lua->LoadScript("FIRST"), 0);  // loaded already, case ignored

  struct Case {
    const char* text;
    int32_t answer;  // -2: a thread id
    const char* result;
    const char* logged;
  } cases[] = {
      {"return 1 + 1", 0, "2", nullptr},
      {"return { 1, 'x', true }", 0, "{ 1, x, true }", nullptr},
      {"local t = {} t[1] = t t[2] = 5 return t", 0, "{ { ... }, 5 }", nullptr},
      {"wait(1) return 1", -2, "", nullptr},
      {"error('broken')", -1, "", "LUA: Could not run script [error('broken')]: [string \"error('broken')\"]:1: broken"},
      {"return (", -1, "", "LUA: Could not compile command-line script [return (]: "},
  };
  for (const Case& c : cases) {
    LogCapture log;
    int32_t answer = 0;
    EXPECT_EQ(Run(c.text, &answer), c.result) << c.text;
    if (c.answer == -2) {
      EXPECT_GT(answer, 0) << c.text;
    } else {
      EXPECT_EQ(answer, c.answer) << c.text;
    }
    if (c.logged) {
      ASSERT_FALSE(log.Messages().empty()) << c.text;
      EXPECT_EQ(log.Messages()[0].rfind(c.logged, 0), 0u) << log.Messages()[0];
    }
  }
  LogCapture log;
  EXPECT_EQ(lua->RunScript(99, track, &result), -1);  // never handed out: silent
  EXPECT_EQ(lua->RunScript(-1, track, &result), -1);
  EXPECT_TRUE(log.Messages().empty());
  ASSERT_TRUE(lua->UnloadScript(0));
  EXPECT_EQ(lua->RunScript(0, track, &result), -1);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: Trying to run non-existing script id:0"}));
  EXPECT_FALSE(lua->UnloadScript(0));
  log.Clear();
  EXPECT_EQ(lua->LoadScript("missing"), 1);  // an id even when there is no file
  EXPECT_EQ(lua->RunScript(1, track, &result), -1);
  EXPECT_EQ(lua->LoadScript("missing"), 1);
  EXPECT_EQ(lua->RunScript(1, track, &result), -1);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: Could not find script <missing>"})) << "said once";
}

TEST_F(LuaTest, TheFirstThreadIsOne) {
  int32_t answer = 0;
  Run("wait(1)", &answer);
  EXPECT_EQ(answer, 1);
}

TEST_F(LuaTest, WaitingCountsDownAndResumes) {
  LogCapture log;
  int32_t id = 0;
  Run("log('start') wait(1) log('end')", &id);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(lua->UpdateThread(id, 0.4f));  // 0.6 left
  EXPECT_TRUE(lua->UpdateThread(id, 0.4f));  // 0.2 left
  EXPECT_EQ(Said(log), (std::vector<std::string>{"start"}));
  EXPECT_FALSE(lua->UpdateThread(id, 0.4f));  // resumed: it ends
  EXPECT_EQ(Said(log), (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(lua->NumThreads(), 0);
  EXPECT_FALSE(lua->UpdateThread(id, 0.4f));
  EXPECT_FALSE(lua->UpdateThread(12345, 0.1f));

  Run("n = 0 while true do n = n + 1 wait(0) end", &id);
  for (float step : {0.0f, 5.0f, 0.01f}) EXPECT_TRUE(lua->UpdateThread(id, step));
  EXPECT_EQ(Run("return n"), "4");  // once at the start, once per update
  EXPECT_FALSE(lua->UpdateThread(id, -1.0f));

  Run("m = 0 wait(0) while true do m = m + 1 wait(0.125) end", &id);  // due
  EXPECT_TRUE(lua->UpdateThread(id, 0.4375f));  // at 0, 0.125, 0.25 and 0.375 of the step
  EXPECT_EQ(Run("return m"), "4");
  EXPECT_TRUE(lua->UpdateThread(id, 0.03125f));  // 0.0625 was left: nothing yet
  EXPECT_EQ(Run("return m"), "4");
  EXPECT_TRUE(lua->UpdateThread(id, 0.03125f));
  EXPECT_EQ(Run("return m"), "5");
}

TEST_F(LuaTest, TinyWaitsCannotHoldAFrame) {
  int32_t id = 0;
  Run("k = 0 while true do k = k + 1 wait(1e-9) end", &id);
  EXPECT_TRUE(lua->UpdateThread(id, 1.0f));
  EXPECT_EQ(Run("return k"), std::to_string(1 + JLuaServer::kMaxResumes));
}

TEST_F(LuaTest, ForksRunAtOnceInOrderAndDieWithTheirParent) {
  LogCapture log;
  int32_t id = 0;
  Run("function A() log('A1') wait(1) log('A2') end "
      "function B() log('B1') wait(2) log('B2') end "
      "function Now() log('now') end "
      "fork('A') fork('B') fork('Now') log('main') wait(10)",
      &id);
  EXPECT_EQ(Said(log), (std::vector<std::string>{"A1", "B1", "now", "main"}));
  EXPECT_EQ(lua->NumChildThreads(id), 2);
  EXPECT_EQ(lua->NumThreads(), 3);
  EXPECT_TRUE(lua->UpdateThread(id, 1.0f));  // children first, newest first
  EXPECT_EQ(Said(log).back(), "A2");
  EXPECT_EQ(lua->NumChildThreads(id), 1);
  EXPECT_TRUE(lua->KillThread(id));
  EXPECT_EQ(lua->NumThreads(), 0);
  EXPECT_FALSE(lua->KillThread(id));

  log.Clear();
  Run("fork('Nowhere')", &id);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"Lua function <Nowhere> does not exist in context of script "
                                                      "<command line> (script <command line>, line 1)"}));
  EXPECT_EQ(lua->NumThreads(), 0);
}

// Functions are looked up from outside every coroutine too (calls into a script, signal
// deliveries): a raising __index on the globals is logged there and the program goes on.
TEST_F(LuaTest, AGlobalsLookupThatRaisesIsLoggedNotFatal) {
  int32_t id = 0;
  Run("function Here() log('here') end connect('b', 'Visible', 'Missing') "
      "setmetatable(_G, { __index = function(t, k) error('no global ' .. k) end }) wait(100)",
      &id);
  ASSERT_GT(id, 0);
  LogCapture log;
  EXPECT_FALSE(lua->RunFunction(id, "Absent", nullptr));
  root->GetChild(2)->SetVisible(false);  // delivered to 'Missing'
  lua->RunFunction(id, "Here", nullptr);
  const std::vector<std::string> starts = {"LUA: Could not look up function <Absent> in script <command line>: ",
                                           "LUA: Could not look up function <Missing> in script <command line>: ",
                                           "LUA: here"};
  const std::vector<std::string> lines = log.Messages();
  ASSERT_EQ(lines.size(), starts.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].rfind(starts[i], 0), 0u) << lines[i];
  EXPECT_EQ(lua->NumThreads(), 1);
}

TEST_F(LuaTest, ForksInsideForksStopAtTheNestingLimit) {
  LogCapture log;
  int32_t answer = 0;
  Run("depth = 0 function F() depth = depth + 1 fork('F') end fork('F')", &answer);
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(Run("return depth"), std::to_string(JLuaServer::kMaxNesting - 1));
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"LUA: Could not create thread for function <F>: 64 script "
                                                      "threads already run inside one another (script <command "
                                                      "line>, line 1)"}));
  EXPECT_EQ(lua->NumThreads(), 0);
}

TEST_F(LuaTest, ASignalRunsConnectedFunctionsInTheWaitingThread) {
  LogCapture log;
  int32_t id = 0;
  Run("function First(o) log('first ' .. get(o, 'Name')) wait(1) log('first again') end "
      "function Second(o) log('second') end "
      "connect('a', 'Visible', 'First') connect(obj('a'), 'Visible', 'Second') wait(100)",
      &id);
  ASSERT_GT(id, 0);
  JObject* a = root->GetChild(1);
  a->SetVisible(false);  // First waits, so Second runs too
  EXPECT_EQ(Said(log), (std::vector<std::string>{"first a", "second"}));
  EXPECT_EQ(lua->NumChildThreads(id), 1);
  EXPECT_TRUE(lua->UpdateThread(id, 1.0f));
  EXPECT_EQ(Said(log).back(), "first again");

  log.Clear();
  Run("function Quick(o) log('quick') end function Late(o) log('late') end "
      "connect('b', 'Visible', 'Quick') connect('b', 'Visible', 'Late') wait(100)",
      &id);
  root->GetChild(2)->SetVisible(false);  // Quick ends at once: Late does not run
  EXPECT_EQ(Said(log), (std::vector<std::string>{"quick"}));
  lua->KillThread(id);
  root->GetChild(2)->SetVisible(true);  // the connection died with its thread
  EXPECT_EQ(Said(log), (std::vector<std::string>{"quick"}));

  // A delivered function that connects more: the scan under way does not see them.
  log.Clear();
  Run("function More(o) log('more') for i = 1, 20 do connect('b', 'Visible', 'More') end wait(1) end "
      "connect('b', 'Visible', 'More') wait(100)",
      &id);
  root->GetChild(2)->SetVisible(false);
  EXPECT_EQ(Said(log), (std::vector<std::string>{"more"}));
  EXPECT_EQ(lua->NumChildThreads(id), 1);
}

TEST_F(LuaTest, AScriptThatDeletesItsOwnTrack) {
  struct Case {
    const char* text;
    bool walked;  // deleted during the frame walk, not inside Play
  } cases[] = {
      {"log('before') delete(obj('track')) wait(0) log('after') wait(1)", false},
      {"log('before') wait(0.05) delete(obj('track')) wait(0) log('after') wait(1)", true},
  };
  root->RemoveChild(track);
  for (const Case& c : cases) {
    track = new JScript;
    track->SetName("track");
    track->script_ = c.walked ? "late" : "early";
    root->AddChild(track);
    Script(track->script_.c_str(), c.text);
    LogCapture log;
    track->Play();
    if (c.walked) {
      EXPECT_EQ(lua->NumThreads(), 1);
      TraversalStack::Instance().Base().DeltaTime = 0.1;
      root->RenderTree();  // the track dies in its own update; the thread goes with it
    }
    EXPECT_EQ(root->NumChildren(), 2);
    EXPECT_EQ(lua->NumThreads(), 0);
    EXPECT_EQ(Said(log), (std::vector<std::string>{"before"}));
  }

  // Stopping its own track from inside the thread.
  LogCapture log;
  track = new JScript;
  track->SetName("track2");
  track->script_ = "stopper";
  root->AddChild(track);
  Script("stopper", "call('track2', 'Stop') log('still') wait(1) log('never')");
  track->Play();
  EXPECT_FALSE(track->IsPlaying());
  EXPECT_EQ(lua->NumThreads(), 0);
  EXPECT_EQ(Said(log).back(), "still");
}

// After a wait the script plays or reloads its own track: the new thread runs on in the
// playing track, and the old one's end neither stops it nor leaves the new one behind.
TEST_F(LuaTest, AScriptThatRestartsItsOwnTrackAfterAWait) {
  for (const char* method : {"Play", "Reload"}) {
    track->script_ = method;
    Script(method, std::string("runs = (runs or 0) + 1 log('run ' .. runs) wait(0.05) "
                               "if runs == 1 then call('track', '") + method + "') end wait(1) log('done')");
    track->Init();
    Run("runs = 0");
    LogCapture log;
    track->Play();
    TraversalStack::Instance().Base().DeltaTime = 0.1;
    for (int frame = 0; frame < 3; ++frame) root->RenderTree();
    EXPECT_TRUE(track->IsPlaying()) << method;
    EXPECT_EQ(lua->NumThreads(), 1) << method;
    EXPECT_EQ(Said(log), (std::vector<std::string>{"run 1", "run 2"})) << method;
    track->Stop();
    EXPECT_EQ(lua->NumThreads(), 0) << method << ": nothing left behind";
  }
}

TEST_F(LuaTest, ReloadsAndFailedScripts) {
  const int32_t script = Script("changing", "log('one') wait(1) log('one again')");
  LogCapture log;
  InlineString result;
  const int32_t old_thread = lua->RunScript(script, track, &result);
  Script("changing", "log('two') wait(1) log('two again')");
  ASSERT_TRUE(lua->ReloadScript(script));
  const int32_t new_thread = lua->RunScript(script, track, &result);
  lua->UpdateThread(old_thread, 1.0f);  // keeps the code it started with
  lua->UpdateThread(new_thread, 1.0f);
  EXPECT_EQ(Said(log), (std::vector<std::string>{"one", "two", "one again", "two again"}));

  const int32_t broken = Script("broken", "wait(0) error('bad')");
  log.Clear();
  const int32_t first = lua->RunScript(broken, track, &result);
  const int32_t second = lua->RunScript(broken, track, &result);
  EXPECT_FALSE(lua->UpdateThread(first, 0.1f));
  EXPECT_FALSE(lua->UpdateThread(second, 0.1f));  // failed already: not logged again
  EXPECT_EQ(lua->RunScript(broken, track, &result), -1);
  ASSERT_EQ(log.Messages().size(), 1u);
  EXPECT_EQ(log.Messages()[0].rfind("LUA: Error resuming script thread: ", 0), 0u);
  lua->ReloadScript(broken);
  EXPECT_GT(lua->RunScript(broken, track, &result), 0);

  // A track's reload while its thread runs starts the new code.
  track->script_ = "changing";
  track->Init();
  track->Play();
  Script("changing", "log('three') wait(1)");
  log.Clear();
  track->Reload();
  EXPECT_EQ(Said(log), (std::vector<std::string>{"three"}));
  EXPECT_TRUE(track->IsPlaying());
}

// A script whose file is there but empty is said to be empty, once for each compile, not to be
// missing; it runs nothing.
TEST_F(LuaTest, AnEmptyScriptFileIsSaidToBeEmpty) {
  LogCapture log;
  const int32_t script = Script("blank", "");
  ASSERT_TRUE(lua->ReloadScript(script));
  const std::vector<std::string> lines = log.Messages();
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], lines[0] + " ... said 1 time more") << "once for the load, counted for the reload";
  EXPECT_EQ(lines[0].rfind("LUA: Script <blank> is empty: its file <", 0), 0u) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("blank.lua> holds nothing to run")) << lines[0];
  InlineString result;
  EXPECT_EQ(lua->RunScript(script, track, &result), -1);
  EXPECT_EQ(log.Messages().size(), 2u) << "running says nothing more";
}

// A script file damaged by a zero byte runs only the text before it, and the file is named
// once for each compile with the line of the byte: a script that starts with one runs nothing.
TEST_F(LuaTest, AZeroByteInAScriptIsNamedOnceForEachCompile) {
  using namespace std::string_literals;
  const struct Case {
    std::string text;
    const char* said;  // what the run logged, or null when the script cannot run
    const char* logged;  // the one line of the compile, up to the file's path
    const char* after_path;  // the line after the file's path
  } cases[] = {
      {"\0log('lost')"s, "", "LUA: Script <zero0> is cut short: its file <",
       "zero0.lua> holds a zero byte on line 1, where its text ends"},
      {"log('kept')\n\n\0\0log('lost')"s, "kept", "LUA: Script <zero1> is cut short: its file <",
       "zero1.lua> holds a zero byte on line 3, where its text ends"},
      {"log('kept') if true then\n\0 end"s, nullptr,
       "LUA: Could not compile script <zero2>: [string \"zero2\"]:2: 'end' expected (to close 'if' at line 1) near "
       "'<eof>' (its file <",
       "zero2.lua> holds a zero byte on line 2, where its text ends)"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string name = "zero" + std::to_string(i);
    LogCapture log;
    const int32_t script = Script(name, c.text);
    ASSERT_TRUE(lua->ReloadScript(script));
    const std::vector<std::string> lines = log.Messages();
    ASSERT_EQ(lines.size(), 2u) << name << ": " << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], lines[0] + " ... said 1 time more") << "once for the load, counted for the reload";
    EXPECT_EQ(lines[0].rfind(c.logged, 0), 0u) << lines[0];
    EXPECT_TRUE(lines[0].ends_with(c.after_path)) << lines[0];
    log.Clear();
    InlineString result;
    const int32_t answer = lua->RunScript(script, track, &result);
    EXPECT_EQ(answer, c.said ? 0 : -1) << name;
    const std::vector<std::string> said = Said(log);
    EXPECT_EQ(said, c.said && *c.said ? std::vector<std::string>{c.said} : std::vector<std::string>{}) << name;
    EXPECT_EQ(log.Messages().size(), said.size()) << "running says nothing more: " << name;
  }
}

// Code that never waits is stopped once its time is spent, whatever catches the error on
// the way out, with one line naming the script and the line it stood on (a wait inside pcall,
// which cannot wait, is named too); the state and the next script go on. The
// clock here moves a millisecond at each look, so the time is counted as the server looks.
TEST_F(LuaTest, ScriptsThatNeverWaitAreStoppedOnceTheirBudgetIsSpent) {
  using Lines = std::vector<std::string>;
  const StepClock clock;
  lua->SetTimeBudget(0.1);
  const std::string stopped = "LUA: Script <spin> ran 0.1 seconds without waiting: stopped (script <spin>, line ";
  const std::string no_wait = "LUA: <wait> cannot wait inside pcall, nor in a function that C code called (a "
                              "metamethod, a sort's comparison): Lua raises an error there instead of waiting "
                              "(script <spin>, line 2)";
  const struct {
    const char* text;
    Lines logged;
  } spinning[] = {
      {"while true do end", {stopped + "1)"}},
      {"while true do pcall(function() while true do end end) end", {stopped + "1)"}},
      {"local co = coroutine.create(function() while true do end end) while true do coroutine.resume(co) end",
       {stopped + "1)"}},
      {"function Spin() while true do end end fork('Spin') log('not reached')", {stopped + "1)"}},
      {"local t = {} for i = 1, 1e9 do t[i % 7] = i end", {stopped + "1)"}},
      {"while true do set('a', 'Tag', 1) end", {stopped + "1)"}},  // engine calls count by their time
      {"while true do\n  pcall(function() wait(3) end)\nend", {no_wait, stopped + "2)"}},
  };
  for (const auto& c : spinning) {
    const int32_t script = Script("spin", c.text);
    ASSERT_TRUE(lua->ReloadScript(script));
    LogCapture log;
    InlineString result;
    EXPECT_EQ(lua->RunScript(script, track, &result), -1) << c.text;
    Lines lines = log.Messages();  // each wait's line is the same: counted, not written again
    std::erase_if(lines, [](const std::string& line) { return line.find(" ... said ") != std::string::npos; });
    EXPECT_EQ(lines, c.logged) << c.text;
    EXPECT_EQ(Run("return 1 + 1"), "2");
  }
  LogCapture log;
  EXPECT_EQ(Run("repeat until false"), "");
  EXPECT_EQ(log.Messages(), Lines{"LUA: Script <command line> ran 0.1 seconds without waiting: stopped (script "
                                  "<command line>, line 1)"});

  // A thread that waits between short runs gets the whole budget at each resume.
  log.Clear();
  int32_t thread = 0;
  Run("for i = 1, 30 do for j = 1, 5000 do end wait(0.1) end log('done')", &thread);
  ASSERT_GT(thread, 0);
  for (int frame = 0; frame < 30; ++frame) lua->UpdateThread(thread, 0.1f);
  EXPECT_EQ(Said(log), (std::vector<std::string>{"done"}));

  // Once a stop is asked from outside, code that does not wait is stopped at once.
  log.Clear();
  const platform::StopSignals stop_signals;
  std::raise(SIGTERM);
  EXPECT_EQ(Run("while true do set('a', 'Tag', 1) end"), "");
  EXPECT_EQ(log.Messages(), Lines{"LUA: Script <command line> stopped: the program is ending (script <command line>, "
                                  "line 1)"});
}

TEST_F(LuaTest, TracksDispatchAndUnboundCalls) {
  track->script_ = "handlers";
  track->dispatch_table_ = {"Zero", "One"};
  Script("handlers", "function One(o) log('one ' .. get(o, 'Name')) end "
                     "function OnPress(o) log('pressed by ' .. get(o, 'Name')) wait(1) end "
                     "function OnRelease() log('released') wait(1) end wait(100)");
  LogCapture log;
  track->Play();
  track->Dispatch(1);
  EXPECT_TRUE(track->CallUnbound(root->GetChild(1), "onlbdown", "OnPress"));
  EXPECT_TRUE(track->InvokeMember("OnRelease", -1)) << "a name the track lacks runs the function";
  EXPECT_EQ(Said(log), (std::vector<std::string>{"one track", "pressed by a", "released"}));
  track->Stop();
  EXPECT_EQ(lua->NumThreads(), 0);  // the children died with the track's thread
}

TEST_F(LuaTest, AServerMemberAndItsCounts) {
  InlineString text;
  ASSERT_TRUE(lua->GetMemberText("AllocBytes", text));
  EXPECT_GT(std::stoi(text.c_str()), 0);
  Run("wait(1)");
  ASSERT_TRUE(lua->GetMemberText("NumThreads", text));
  EXPECT_EQ(text, "1");
  lua->KillAllThreads();
  EXPECT_EQ(lua->NumThreads(), 0);
}

// The clock's hook is the server's: a script that takes it off, on its own coroutine or
// another, or puts its own, is told so at its line and is still stopped by its clock.
TEST_F(LuaTest, AScriptCannotTakeItsClockOff) {
  const StepClock clock;
  lua->SetTimeBudget(0.1);
  const char* const scripts[] = {
      "debug.sethook()\nwhile true do end",
      "debug.sethook(function() end, '', 0)\nwhile true do end",
      "local co = coroutine.create(function() while true do end end)\ndebug.sethook(co)\ncoroutine.resume(co)",
      "local co = coroutine.create(function() debug.sethook() while true do end end)\ncoroutine.resume(co)",
  };
  for (const char* text : scripts) {
    SCOPED_TRACE(text);
    const int32_t script = Script("unhook", text);
    ASSERT_TRUE(lua->ReloadScript(script));
    LogCapture log;
    InlineString result;
    EXPECT_EQ(lua->RunScript(script, track, &result), -1);
    const std::vector<std::string> messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_TRUE(messages[0].starts_with("LUA: Script <unhook>, line "));
    EXPECT_TRUE(messages[0].ends_with(": debug.sethook is not for scripts: the script clock stays"));
    EXPECT_TRUE(messages[1].starts_with("LUA: Script <unhook> ran 0.1 seconds without waiting: stopped (script <unhook>, line "))
        << messages[1];
    EXPECT_EQ(Run("return 1 + 1"), "2");
  }
}

// Past the memory bound a script gets an error, named with its script and the line that asked
// for the memory, whether one call asks for it all or many small ones fill it; a pcall may
// catch it; the state goes on.
TEST_F(LuaTest, AScriptsMemoryIsBounded) {
  lua->SetMemoryBound(size_t{32} << 20);
  struct Case {
    const char* text;
    int32_t answer;
    const char* named;  // the start of the line naming it
  } cases[] = {
      {"local n = 2^30\nlocal s = string.rep('x', n)", -1, "LUA: Script <memory>, line 2: "},
      {"local s = 'x'\nwhile true do s = s .. s end", -1, "LUA: Script <memory>, line 2: "},
      {"local t = {}\nfor i = 1, 1e9 do t[i] = i end", -1, "LUA: Script <memory>, line 2: "},
      {"local t = {}\nfor i = 1, 1e9 do t[i] = { i } end", -1, "LUA: Script <memory>, line 2: "},
      {"local ok = pcall(string.rep, 'x', 2^30)\nreturn tostring(ok)", 0, "LUA: Script <memory>, line 1: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t script = Script("memory", c.text);
    ASSERT_TRUE(lua->ReloadScript(script));
    LogCapture log;
    InlineString result;
    EXPECT_EQ(lua->RunScript(script, track, &result), c.answer);
    if (c.answer == 0) {
      EXPECT_EQ(result, "false");
    }
    const std::vector<std::string> messages = log.Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages[0].starts_with(c.named)) << ::testing::PrintToString(messages);
    EXPECT_LE(messages.size(), 2u) << ::testing::PrintToString(messages);
    Run("collectgarbage()");
    EXPECT_LT(lua->AllocBytes(), 32 << 20);
    EXPECT_EQ(Run("return 1 + 1"), "2");
  }
}

// Scripts that share a frame share one budget: the one that runs when the frame's scripts
// have run it out is stopped; a frame held for a fifth of it is named once, with the script
// that held it longest; the next frame begins anew.
TEST_F(LuaTest, ScriptsSharingAFrameShareOneBudget) {
  const StepClock clock;  // a millisecond at each look, and the server looks each 1000 instructions
  FakeRender render;
  render.frame_count = 1;
  lua->SetTimeBudget(0.1);
  const char* const busy = "wait(0) while true do for i = 1, 60000 do end wait(0) end";
  InlineString result;
  const int32_t first = lua->RunScript(Script("first", busy), track, &result);
  const int32_t second = lua->RunScript(Script("second", busy), track, &result);
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  using Lines = std::vector<std::string>;
  {
    render.frame_count = 2;
    LogCapture log;
    EXPECT_TRUE(lua->UpdateThread(first, 0.02f));
    EXPECT_FALSE(lua->UpdateThread(second, 0.02f));
    const Lines messages = log.Messages();
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_TRUE(messages[0].starts_with("LUA: The scripts held one frame ")) << messages[0];
    EXPECT_NE(messages[0].find("script <first> held it longest"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[1], "LUA: Script <second> stopped: the scripts ran 0.1 seconds in one frame (script <second>, line 1)");
  }
  for (int32_t frame = 3; frame < 6; ++frame) {
    render.frame_count = frame;
    LogCapture log;
    EXPECT_TRUE(lua->UpdateThread(first, 0.02f));
    EXPECT_EQ(log.Messages(), Lines{}) << "named once";
  }
}

// One script's flood, through whichever engine call, keeps to its own line's bound: another
// script's first line is written.
TEST_F(LuaTest, EachScriptLineHasItsOwnBoundInTheLog) {
  const char* const floods[] = {
      "for i = 1, 500 do obj('gone' .. i) end",
      "for i = 1, 500 do call('gone' .. i, 'Play') end",
      "for i = 1, 500 do get('gone' .. i, 'Tag') end",
      "for i = 1, 500 do set('gone' .. i, 'Tag', 1) end",
      "for i = 1, 500 do log('flood ' .. i) end",
      "for i = 1, 500 do fork('Missing' .. i) end",
  };
  const int32_t other = Script("other", "obj('typo_in_other_script')");
  for (const char* flood : floods) {
    SCOPED_TRACE(flood);
    const int32_t script = Script("flood", flood);
    ASSERT_TRUE(lua->ReloadScript(script));
    LogCapture log;
    InlineString result;
    EXPECT_EQ(lua->RunScript(script, track, &result), 0);
    EXPECT_EQ(lua->RunScript(other, track, &result), 0);
    const std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(log.Contains("LUA: Could not find object by name: typo_in_other_script (script <other>, line 1)"))
        << ::testing::PrintToString(messages);
    EXPECT_LE(messages.size(), Log::kPlaceBurst + 3);
  }
}

// The threads the server keeps (a waiting fork, the script itself) are its own: a script that
// takes the registry and lets go of every thread in it, then collects, leaves them waiting, and
// they go on when their time comes.
TEST_F(LuaTest, AScriptCannotLetGoOfTheThreadsTheServerKeeps) {
  LogCapture log;
  int32_t id = 0;
  Run("function Later() wait(1) log('fork went on') end fork('Later') "
      "local registry = debug.getregistry() "
      "for key, value in pairs(registry) do if type(value) == 'thread' or type(value) == 'function' then "
      "registry[key] = nil end end "
      "collectgarbage() collectgarbage() wait(10) log('script went on')",
      &id);
  ASSERT_GT(id, 0);
  EXPECT_TRUE(lua->UpdateThread(id, 1.0f));
  EXPECT_FALSE(lua->UpdateThread(id, 10.0f));
  const std::vector<std::string> said = Said(log);
  EXPECT_NE(std::find(said.begin(), said.end(), "fork went on"), said.end()) << ::testing::PrintToString(said);
  EXPECT_NE(std::find(said.begin(), said.end(), "script went on"), said.end()) << ::testing::PrintToString(said);
  const auto refused = [](const std::string& line) {
    return line.find("debug.getregistry is not for scripts") != std::string::npos;
  };
  EXPECT_EQ(std::count_if(said.begin(), said.end(), refused), 1) << "said once";
}

// A new thread runs script code before its first resume (its function looked up through a
// looping __index of the globals): the clock stops it there too, with the script that forked
// it, and the program goes on.
TEST_F(LuaTest, AThreadIsTimedFromItsFirstInstruction) {
  const StepClock clock;
  lua->SetTimeBudget(0.1);
  LogCapture log;
  int32_t id = 0;
  Run("setmetatable(_G, { __index = function(t, k) if k == 'Spin' then while true do end end end }) "
      "fork('Spin') wait(10)",
      &id);
  const std::vector<std::string> messages = log.Messages();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0],
            "LUA: Script <command line> ran 0.1 seconds without waiting: stopped (script <command line>, line 1)");
  EXPECT_EQ(Run("return 1 + 1"), "2");
}
