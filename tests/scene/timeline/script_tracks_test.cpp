/*
 * Checks JScript and JScriptEvent against FakeLua, which records each script-server call as a text
 * line and answers with run_result, update_result and function_result as a test sets them. The
 * fixture puts a JScript named "track", running script "intro", under a root object. Frame sets
 * the base DeltaTime and walks a subtree. Tests compare the whole call list, its last entry, or a
 * count of one call. In these expectations, 7 is the thread of a run that keeps waiting, and -1
 * means no thread.
 */
#include "scene/timeline/script_tracks.h"

#include <gtest/gtest.h>

#include "scene/clock/traversal_context.h"
#include "scene/scene_module.h"
#include "support/fake_lua.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"

namespace {

class ScriptTrackTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterSceneModule();
    TraversalStack::Instance().Base().Reset();
    root = new JObject;
    root->AddRef();
    root->SetName("root");
    script = new JScript;
    script->SetName("track");
    script->script_ = "intro";
    root->AddChild(script);
  }
  void TearDown() override {
    root->Release();
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }
  void Frame(JObject* object, double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    object->RenderTree();
  }
  // Returns an empty string when no call has been made.
  std::string Last() const { return lua.Calls().empty() ? "" : lua.Calls().back(); }

  FakeLua lua;
  JObject* root = nullptr;
  JScript* script = nullptr;
};

}  // namespace

TEST_F(ScriptTrackTest, AScriptThatFinishesAtOnceLeavesItsResult) {
  // A run result of 0 finishes the script inside Play: the result is set, and the track ends and
  // is hidden with no thread.
  lua.run_result = 0;
  script->Init();
  script->Play();
  EXPECT_EQ(lua.Calls(), (CallList{"LoadScript intro", "RunScript 0 track"}));
  EXPECT_EQ(script->result_, "done");
  EXPECT_FALSE(script->IsPlaying());
  EXPECT_FALSE(script->IsVisible());
  EXPECT_EQ(script->ThreadId(), -1);
}

TEST_F(ScriptTrackTest, AWaitingThreadIsUpdatedWithTheTempoScaledStep) {
  script->tempo_ = 2.0f;
  script->Play();  // not initialised: OnPlay loads the script itself
  EXPECT_EQ(lua.Calls(), (CallList{"LoadScript intro", "RunScript 0 track"}));
  // This very large Duration keeps the track from ending by time while its thread runs.
  EXPECT_FLOAT_EQ(script->duration_, 1000000.0f);
  Frame(script, 0.25);
  EXPECT_EQ(Last(), "UpdateThread 7 1");  // Tempo squared times the enclosing step
  script->SetPaused(true);
  Frame(script, 0.25);
  // While paused, no update is sent, so the last call is unchanged.
  EXPECT_EQ(Last(), "UpdateThread 7 1");
  script->SetPaused(false);
  lua.update_result = false;  // the thread ends
  Frame(script, 0.25);
  EXPECT_FALSE(script->IsPlaying());
  EXPECT_EQ(script->ThreadId(), -1);
  // When the thread ends by itself, the track stops and no KillThread is sent.
  EXPECT_EQ(lua.Count("KillThread 7"), 0);  // the server let it go itself
}

TEST_F(ScriptTrackTest, AFailedRunStopsAtTheFirstVisit) {
  lua.run_result = -1;
  script->Play();
  EXPECT_TRUE(script->IsPlaying());
  Frame(script, 0.25);
  // After a failed run the first visit still sends an update, with thread -1 and the plain 0.25
  // step, and then the track stops.
  EXPECT_EQ(Last(), "UpdateThread -1 0.25");
  EXPECT_FALSE(script->IsPlaying());
}

TEST_F(ScriptTrackTest, StopDestructionAndInitKillTheThread) {
  script->Play();
  script->Stop();
  EXPECT_EQ(Last(), "KillThread 7");
  script->Play();
  script->Init();
  // Init on a playing script kills its thread before anything else it does.
  EXPECT_EQ(lua.Calls()[lua.Calls().size() - 2], "KillThread 7");
  script->Play();
  // The root held the track, so removing it ends the track and kills its thread.
  root->RemoveChild(script);
  script = nullptr;
  EXPECT_EQ(Last(), "KillThread 7");
}

TEST_F(ScriptTrackTest, DispatchAndUnboundCallsRunFunctionsInTheThread) {
  script->dispatch_table_ = {"a", "b", "c"};
  JObject sender;
  sender.SetName("button");
  // Without a thread, CallUnbound returns false and Dispatch sends nothing.
  EXPECT_FALSE(script->CallUnbound(&sender, "onlbdown", "OnClick"));  // no thread yet
  script->Dispatch(1);
  EXPECT_EQ(lua.Count("RunFunction 7 b track"), 0);
  script->Play();
  lua.calls.clear();
  // Indices outside the three-entry table send no call.
  for (int32_t index : {3, -1, 100}) script->Dispatch(index);
  EXPECT_TRUE(lua.Calls().empty());
  script->Dispatch(1);
  EXPECT_EQ(Last(), "RunFunction 7 b track");
  // Calling the "Dispatch" member by name behaves like Dispatch(2).
  EXPECT_TRUE(script->InvokeMember("Dispatch", 2));
  EXPECT_EQ(Last(), "RunFunction 7 c track");
  lua.function_result = false;
  EXPECT_FALSE(script->CallUnbound(&sender, "onlbdown", "OnClick"));
  // CallUnbound passes the sender's name and returns what the function returned.
  EXPECT_EQ(Last(), "RunFunction 7 OnClick button");
}

TEST_F(ScriptTrackTest, AReloadRestartsTheThreadWithoutEndingTheTrack) {
  auto* sequence = new JAnimation;
  root->AddChild(sequence);
  root->RemoveChild(script);
  script = new JScript;
  script->SetName("track");
  script->script_ = "intro";
  sequence->AddChild(script);
  auto* next = new JAnimation;
  next->duration_ = 5.0f;
  sequence->AddChild(next);
  sequence->Play();
  lua.calls.clear();
  script->Reload();
  // A reload kills the old thread and runs the script again inside the same play.
  EXPECT_EQ(lua.Calls(), (CallList{"ReloadScript 0", "KillThread 7", "RunScript 0 track"}));
  EXPECT_TRUE(script->IsPlaying());
  // next starting would mean the sequence had seen the script end.
  EXPECT_FALSE(next->IsPlaying());  // the parent was not told that its child ended
}

TEST_F(ScriptTrackTest, AnEventRunsItsFunctionInTheScriptsThread) {
  auto* event = new JScriptEvent;
  event->SetName("event");
  event->script_ = "nothing";
  event->event_ = "OnGo";
  root->AddChild(event);
  {
    LogCapture log;
    // Init and Play each look up the script object. The second failure comes back as a repeat
    // count rather than a second full line.
    event->Init();
    event->Play();
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{
                                  "JScriptEvent at path <root.event>: Could not find script object <nothing>",
                                  "JScriptEvent at path <root.event>: Could not find script object <nothing> ... said 1 "
                                  "time more"}));
  }
  EXPECT_FALSE(event->IsPlaying());
  event->script_ = "track";
  // With no thread there, the event runs nothing.
  event->Play();  // the script has no thread: nothing runs
  EXPECT_EQ(lua.Count("RunFunction 7 OnGo -"), 0);
  script->Play();
  event->Play();
  // The event's function runs in the script's thread, and the event then ends at once.
  EXPECT_EQ(Last(), "RunFunction 7 OnGo -");
  EXPECT_FALSE(event->IsPlaying());
  EXPECT_EQ(event->Target(), script);
}
