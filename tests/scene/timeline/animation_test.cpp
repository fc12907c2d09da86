/*
 * Checks JAnimation timing by driving trees of NoteTrack objects frame by frame. Run advances
 * g_now and the base traversal context's DeltaTime by a fixed step, then calls RenderTree on the
 * root. Each track's OnPlay and OnStop append "+name@time" or "-name@time" through g_events, so
 * one string records when every track started and stopped. Tracks with no parent are held in owned
 * with an extra reference and released in TearDown; children are handed to their parent. SetUp and
 * TearDown reset the base context, so state names, times and steps do not carry from one test to
 * the next.
 */
#include "scene/timeline/animation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/members/member.h"
#include "scene/clock/traversal_context.h"
#include "scene/scene_module.h"
#include "support/registry_fixture.h"

namespace {

// Points at the running fixture's events and is null between tests, so Note records nothing then.
std::vector<std::string>* g_events = nullptr;
// Only Run advances this value, and tests reset it by hand between cases.
double g_now = 0.0;  // enclosing time of the frames run so far

// A track that notes its starts and stops with the enclosing time.
class NoteTrack : public JAnimation {
 public:
  void OnPlay() override { Note("+"); }
  void OnStop() override { Note("-"); }
  int plays = 0;

 private:
  void Note(const char* what) {
    // Counts only starts, so tests can check how often a track ran.
    if (*what == '+') ++plays;
    char text[64];
    // %g prints 0 as "0" and 1.75 as "1.75", which is the form the expected strings use.
    std::snprintf(text, sizeof text, "%s%s@%g", what, GetName(), g_now);
    if (g_events) g_events->push_back(text);
  }
};

class TimelineTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterObjectClass();
    RegisterSceneModule();
    TraversalStack::Instance().Base().Reset();
    g_events = &events;
    g_now = 0.0;
  }
  void TearDown() override {
    for (JObject* object : owned) object->Release();
    owned.clear();
    g_events = nullptr;
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  // A child is owned by its parent through AddChild. A root gets its own reference so that
  // TearDown can release it.
  NoteTrack* Track(const char* name, float duration, JAnimation* parent = nullptr) {
    auto* track = new NoteTrack;
    track->SetName(name);
    track->duration_ = duration;
    if (parent) {
      parent->AddChild(track);
    } else {
      track->AddRef();
      owned.push_back(track);
    }
    return track;
  }

  // Frames of the given step until the enclosing time reaches the end.
  void Run(JObject* root, double step, double until) {
    // The 1e-9 margin keeps rounding in the sums of g_now from adding an extra frame at the end.
    while (g_now + 1e-9 < until) {
      g_now += step;
      TraversalStack::Instance().Base().DeltaTime = step;
      root->RenderTree();
      // Depth 1 after each frame means every context pushed during the traversal was popped.
      EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
    }
  }

  std::string Events() const {
    std::string all;
    for (const std::string& e : events) all += (all.empty() ? "" : " ") + e;
    return all;
  }

  std::vector<std::string> events;
  std::vector<JObject*> owned;
};

}  // namespace

TEST_F(TimelineTest, ChildrenStartAndStopInOrder) {
  struct Case {
    const char* name;
    bool parallel_b;
    bool looped;
    double until;
    const char* expected;
  } cases[] = {
      // B starts inside A's post-render hook and is walked in the same frame.
      {"sequence", false, false, 3.0, "+P@0 +A@0 -A@1 +B@1 -B@1.75 -P@1.75"},
      // A parallel B starts together with C; C's end ends the parent and stops B.
      {"parallel", true, false, 3.0, "+P@0 +A@0 -A@1 +B@1 +C@1 -C@1.25 -B@1.25 -P@1.25"},
      {"looped", false, true, 2.0, "+P@0 +A@0 -A@1 +B@1 -B@1.75 +P@1.75 +A@1.75"},
  };
  for (const Case& c : cases) {
    events.clear();
    g_now = 0.0;
    NoteTrack* p = Track("P", 0.0f);
    p->looped_ = c.looped;
    Track("A", 1.0f, p);
    Track("B", 2.0f, p)->parallel_ = c.parallel_b;
    if (c.parallel_b) Track("C", 0.5f, p);
    // Sets child 1 (B) to a Duration of 1 through the member text, not through the field.
    if (!c.parallel_b) p->GetChild(1)->SetMemberText("Duration", "1");
    p->Play();
    Run(p, 0.25, c.until);
    EXPECT_EQ(Events(), c.expected) << c.name;
    p->Stop();
  }
}

TEST_F(TimelineTest, DurationTempoAndLoopsEndTheTrack) {
  struct Case {
    const char* name;
    float duration;
    float tempo;
    bool looped;
    int32_t n_loops;
    const char* expected;
  } cases[] = {
      {"duration 2", 2.0f, 1.0f, false, 0, "+T@0 -T@2"},
      // The Duration test runs on Tempo squared: 2 s at Tempo 2 is 0.5 s of enclosing time.
      {"tempo 2", 2.0f, 2.0f, false, 0, "+T@0 -T@0.5"},
      {"two loops", 1.0f, 1.0f, true, 2, "+T@0 +T@1 -T@2"},
      {"three loops", 0.5f, 1.0f, true, 3, "+T@0 +T@0.5 +T@1 -T@1.5"},
  };
  for (const Case& c : cases) {
    events.clear();
    g_now = 0.0;
    NoteTrack* t = Track("T", c.duration);
    t->tempo_ = c.tempo;
    t->looped_ = c.looped;
    t->n_loops_ = c.n_loops;
    auto* keep = Track("keep", 0.0f, t);  // a child keeps the track from ending inside Play
    keep->auto_play_ = false;
    keep->duration_ = 100.0f;
    t->Play();
    Run(t, 0.25, 3.0);
    std::string mine;
    for (const std::string& e : events) {
      // Drops the keep child's events, leaving only T's.
      if (e.find("keep") == std::string::npos) mine += (mine.empty() ? "" : " ") + e;
    }
    EXPECT_EQ(mine, c.expected) << c.name;
    EXPECT_FALSE(t->IsPlaying()) << c.name;
  }
}

TEST_F(TimelineTest, StopDuringPlayStopsEveryChild) {
  NoteTrack* p = Track("P", 0.0f);
  Track("A", 0.0f, p)->parallel_ = true;
  // Both children are added as "A", and the second is renamed to B.
  Track("A", 5.0f, p)->SetName("B");
  // Child 0 gets a Duration of 5, so neither child ends before the Stop at 1.
  p->GetChild(0)->SetMemberText("Duration", "5");
  p->Play();
  Run(p, 0.25, 1.0);
  p->Stop();
  // Stop reports each child before the parent.
  EXPECT_EQ(Events(), "+P@0 +A@0 +B@0 -A@1 -B@1 -P@1");
  EXPECT_FALSE(p->IsVisible());
  EXPECT_FALSE(static_cast<JAnimation*>(p->GetChild(1))->IsPlaying());
}

TEST_F(TimelineTest, RestartingAPlayingSequenceNeverPlaysTwoChildren) {
  NoteTrack* p = Track("P", 0.0f);
  NoteTrack* a = Track("A", 1.0f, p);
  NoteTrack* b = Track("B", 1.0f, p);
  p->Play();
  Run(p, 0.25, 0.5);
  // A second Play on a reentrant sequence stops A and starts P again from A, so B never starts.
  p->Play();  // Reentrant: the run starts again with A
  EXPECT_EQ(Events(), "+P@0 +A@0 -A@0.5 +P@0.5 +A@0.5");
  EXPECT_TRUE(a->IsPlaying());
  EXPECT_FALSE(b->IsPlaying());
  // CurChild reads 1 while child 0 plays.
  EXPECT_EQ(p->CurChild(), 1);
  p->reentrant_ = false;
  // With reentrant_ false a second Play changes nothing, and a's count stays at 2.
  p->Play();  // ignored
  EXPECT_EQ(a->plays, 2);
}

TEST_F(TimelineTest, ALoopOfOneShotChildrenRunsOncePerVisit) {
  NoteTrack* p = Track("P", 0.0f);
  p->looped_ = true;
  NoteTrack* a = Track("A", 0.0f, p);
  NoteTrack* b = Track("B", 0.0f, p);
  p->Play();  // every child ends inside Play: the loop waits for the next visit
  EXPECT_EQ(a->plays, 1);
  EXPECT_EQ(b->plays, 1);
  EXPECT_TRUE(p->IsPlaying());
  // Two frames, each running both children once more, bring the counts from 1 to 3.
  Run(p, 0.25, 0.5);
  EXPECT_EQ(a->plays, 3);
  EXPECT_EQ(b->plays, 3);
  p->n_loops_ = 4;
  // With n_loops_ set to 4, one more visit reaches 4 plays and the track stops.
  Run(p, 0.25, 1.5);
  EXPECT_FALSE(p->IsPlaying());
  EXPECT_EQ(a->plays, 4);
}

TEST_F(TimelineTest, AStoppedTrackIsNotRestartedByItsDuration) {
  NoteTrack* t = Track("T", 1.0f);
  t->looped_ = true;
  t->state_ = "walk";
  TraversalContext& base = TraversalStack::Instance().Base();
  // The state match ignores case: "walk" plays under "WALK".
  base.StateName = "WALK";
  t->Play();
  Run(t, 0.25, 0.5);
  EXPECT_TRUE(t->IsPlaying());
  base.StateName = "idle";
  // Once the state no longer matches, the track stops at 0.75 and is not restarted, even though
  // the enclosing time is past its Duration and it loops.
  base.Time = 5.0;  // the enclosing time is past the Duration
  Run(t, 0.25, 0.75);
  EXPECT_FALSE(t->IsPlaying());
  EXPECT_EQ(Events(), "+T@0 -T@0.75");
}

TEST_F(TimelineTest, AutoPlayFollowsTheState) {
  NoteTrack* t = Track("T", 0.0f);
  Track("child", 100.0f, t);
  t->auto_play_ = true;
  t->state_ = "walk";
  TraversalContext& base = TraversalStack::Instance().Base();
  struct Step {
    const char* state;
    bool playing;
  } steps[] = {{"walk", true}, {"Walk", true}, {"idle", false}, {"WALK", true}};
  for (const Step& s : steps) {
    base.StateName = s.state;
    // One frame for each step. AutoPlay starts and stops the track with the case-insensitive state
    // match, and the track stays visible throughout.
    Run(t, 0.25, g_now + 0.25);
    EXPECT_EQ(t->IsPlaying(), s.playing) << s.state;
    EXPECT_TRUE(t->IsVisible()) << s.state;
  }
}

TEST_F(TimelineTest, ClockPausedTempoAndStartTime) {
  NoteTrack* t = Track("T", 0.0f);
  NoteTrack* child = Track("C", 100.0f, t);
  t->tempo_ = 2.0f;
  t->start_time_ = 5.0f;
  t->Play();
  EXPECT_FLOAT_EQ(t->GetCurTime(), 5.0f);
  Run(t, 0.25, 0.5);
  // Two frames of 0.25 at Tempo 2 give 5 + 0.5 × 2 = 6.
  EXPECT_FLOAT_EQ(t->GetCurTime(), 6.0f);   // Tempo times the enclosing rate
  // The child's clock advances 0.5 × 2 = 1.
  EXPECT_FLOAT_EQ(child->GetCurTime(), 1.0f);  // the child's step carries the Tempo
  t->SetPaused(true);
  Run(t, 0.25, 1.0);
  EXPECT_FLOAT_EQ(t->GetCurTime(), 6.0f);
  EXPECT_FLOAT_EQ(child->GetCurTime(), 1.0f);
  t->Stop();
  EXPECT_FLOAT_EQ(t->GetCurTime(), 5.0f);  // stopped: the StartTime
  t->Play();                               // right after a Stop: from 0
  EXPECT_FLOAT_EQ(t->GetCurTime(), 0.0f);
}

TEST_F(TimelineTest, ALoopThatIsNotReentrantWrapsItsClock) {
  NoteTrack* t = Track("T", 1.0f);
  NoteTrack* child = Track("C", 100.0f, t);
  t->looped_ = true;
  t->reentrant_ = false;
  t->Play();
  // A single 1.25 s step over a Duration of 1 wraps the clock to 0.25 without restarting the
  // child.
  Run(t, 1.25, 1.25);
  EXPECT_FLOAT_EQ(t->GetCurTime(), 0.25f);
  EXPECT_EQ(child->plays, 1);
  EXPECT_TRUE(t->IsPlaying());
}

TEST_F(TimelineTest, OneShotsRandomDurationsAndSkipping) {
  NoteTrack* shot = Track("S", 0.0f);
  shot->Play();
  // With no Duration and no children, the track starts and ends inside Play and is hidden
  // afterwards.
  EXPECT_EQ(Events(), "+S@0 -S@0");
  EXPECT_FALSE(shot->IsVisible());

  NoteTrack* random = Track("R", 0.0f);
  random->min_duration_ = 1.0f;
  random->max_duration_ = 3.0f;
  // Each Play draws a new Duration between MinDuration and MaxDuration.
  for (int i = 0; i < 20; ++i) {
    random->Play();
    EXPECT_GE(random->duration_, 1.0f);
    EXPECT_LE(random->duration_, 3.0f);
  }

  NoteTrack* p = Track("P", 0.0f);
  Track("A", 5.0f, p);
  Track("B", 5.0f, p);
  p->Play();
  p->SkipChild();  // CurChild 2: past the end, not looped: stops
  EXPECT_FALSE(p->IsPlaying());
  p->looped_ = true;
  p->Play();
  // On a looped sequence, skipping past the last child wraps CurChild to 0, and the track keeps
  // playing.
  p->SkipChild();
  EXPECT_EQ(p->CurChild(), 0);
  EXPECT_TRUE(p->IsPlaying());
}

TEST_F(TimelineTest, MembersInBindingOrder) {
  const char* names[] = {"Reentrant", "Looped",   "Parallel",  "AutoPlay", "Duration", "MinDuration",
                         "MaxDuration", "StartTime", "NLoops",  "PlayMode", "Playing",  "CurTime",
                         "CurChild", "CurLoop", "Play",     "Stop",     "SkipChild", "Wrap",
                         "Paused",    "Tempo",     "State"};
  const ClassInfo* info = JAnimation::class_info_;
  ASSERT_NE(info, nullptr);
  // The members are checked by position against the order in which they are bound.
  ASSERT_EQ(info->Members().size(), std::size(names));
  for (size_t i = 0; i < std::size(names); ++i) EXPECT_EQ(info->Members()[i]->Name().View(), names[i]) << i;
  NoteTrack* t = Track("T", 0.0f);
  InlineString text;
  ASSERT_TRUE(t->SetMemberText("PlayMode", "PlayOne"));
  ASSERT_TRUE(t->GetMemberText("PlayMode", text));
  EXPECT_EQ(text, "PlayOne");
  ASSERT_TRUE(t->GetMemberText("Wrap", text));
  // A fresh track's "Wrap" reads "Loop".
  EXPECT_EQ(text, "Loop");
}
