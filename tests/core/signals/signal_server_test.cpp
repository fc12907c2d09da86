#include "core/signals/signal_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/base/named_at.h"
#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"

namespace {

using Texts = std::vector<std::string>;

std::vector<std::string> g_events;

// A test object with members of every form a connection meets. Level's setter runs its hook
// after storing and then emits "Level"; Label's setter runs its hook before storing.
class Lamp : public JObject {
  ENGINE_CLASS(Lamp)

  Lamp() = default;
  explicit Lamp(const char* name) { SetName(name); }

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindIntAccessor(info, "Level", &Lamp::GetLevel, &Lamp::SetLevel);
    BindInt(info, "Power", &Lamp::power);
    BindStringAccessor(info, "Label", &Lamp::GetLabel, &Lamp::SetLabel);
    BindBool(info, "Lit", &Lamp::lit);
    BindFloat(info, "Glow", &Lamp::glow);
    BindFloat(info, "Shine", &Lamp::shine);
    BindArgMethod(info, "Take", &Lamp::Take);
    BindMethod(info, "Fire", &Lamp::Fire);
    BindIntAccessor(info, "Dial", nullptr, &Lamp::SetDial);  // write-only
  }

  int32_t GetLevel() const { return level; }
  void SetLevel(int32_t value) {
    ++level_sets;
    level = value;
    if (on_level) on_level(*this);
    Emit("Level");
  }
  const char* GetLabel() const { return label.c_str(); }
  void SetLabel(const char* text) {
    if (on_label) on_label(*this);
    label = text;
    Emit("Label");
  }
  void Take(int32_t argument) { taken.push_back(argument); }
  void Fire() { ++fired; }
  void SetDial(int32_t value) { level = value; }
  bool CallUnbound(JObject* sender, const char* signal, const char* method) override {
    g_events.push_back(std::string(GetName()) + " unbound " + (sender ? sender->GetName() : "-") + " " + signal +
                       " " + method);
    if (on_unbound) on_unbound(*this);
    return true;
  }

  int32_t level = 0;
  int32_t level_sets = 0;
  int32_t power = 0;
  bool lit = false;
  float glow = 0;
  float shine = 0;
  std::string label;
  std::vector<int32_t> taken;
  int32_t fired = 0;
  std::function<void(Lamp&)> on_level;
  std::function<void(Lamp&)> on_label;
  std::function<void(Lamp&)> on_unbound;
};

class Unlisted : public JObject {
  ENGINE_CLASS(Unlisted)
};

class SignalServerTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    g_events.clear();
    RegisterObjectClass();
    RegisterClassOf<Lamp>("JLamp");
    RegisterClassOf<JSignalServer>("JSignalServer");
    server = new JSignalServer;  // replaces the prototype as the published server
    server->AddRef();
    root = new Lamp("root");
    root->AddRef();
  }
  void TearDown() override {
    root->Release();
    server->Release();
    RegistryTest::TearDown();
  }

  Lamp* Add(const char* name, JObject* parent = nullptr) {
    auto* lamp = new Lamp(name);
    (parent ? parent : root)->AddChild(lamp);
    return lamp;
  }
  static const Member* M(const char* name) { return Lamp::class_info_->FindMember(name); }
  Texts SignalList() const {
    StringList list;
    server->GetSignalList(list);
    Texts texts;
    for (const InlineString& line : list) texts.emplace_back(line.View());
    return texts;
  }
  std::vector<const Connection*> ConnectionsOf(const JObject* object) const {
    std::vector<const Connection*> list;
    server->ConnectionsOf(object, list);
    return list;
  }

  JSignalServer* server = nullptr;
  Lamp* root = nullptr;
};

TEST_F(SignalServerTest, PublishesItselfAndUnpublishesOnlyItself) {
  EXPECT_EQ(g_signal_interface, static_cast<SignalInterface*>(server));
  EXPECT_EQ(g_signal_server, server);
  EXPECT_STREQ(server->GetName(), "signal");
  EXPECT_STREQ(server->GetClassName(), "signalserver");
  Texts members;
  for (const auto& member : JSignalServer::class_info_->Members()) {
    members.push_back(std::string(member->Name().c_str()) + " " + member->TypeName().c_str());
  }
  EXPECT_EQ(members, (Texts{"SignalList stringlist", "NumSignals int", "LogSignals bool", "DumpConnections method"}));
  auto* second = new JSignalServer;
  EXPECT_EQ(g_signal_server, second);
  g_signal_server = server;  // a newer server took over; the older one's end leaves it alone
  g_signal_interface = server;
  second->Release();
  EXPECT_EQ(g_signal_server, server);
  EXPECT_EQ(g_signal_interface, static_cast<SignalInterface*>(server));
}

TEST_F(SignalServerTest, ThreeKindsDeclaredFromEitherEnd) {
  struct Case {
    const char* name;
    ConnectionKind kind;
    bool declared_at_source;
    std::function<bool(JSignalServer&, Lamp* from, Lamp* to)> connect;
  };
  const Case cases[] = {
      {"direct", ConnectionKind::Direct, true,
       [](JSignalServer& s, Lamp* from, Lamp* to) { return s.Connect(from, "level", to, "LEVEL"); }},
      {"out", ConnectionKind::Out, true,
       [](JSignalServer& s, Lamp* from, Lamp* to) {
         return s.ConnectOut(from, M("Level"), (std::string(to->GetName()) + ".Level").c_str());
       }},
      {"in", ConnectionKind::In, false,
       [](JSignalServer& s, Lamp* from, Lamp* to) {
         return s.ConnectIn(to, M("Level"), (std::string(from->GetName()) + ".Level").c_str());
       }},
  };
  for (const Case& c : cases) {
    for (bool forward : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (forward ? " a to b" : " b to a"));
      Lamp* a = Add("a");
      Lamp* b = Add("b");
      Lamp* from = forward ? a : b;
      Lamp* to = forward ? b : a;
      ASSERT_TRUE(c.connect(*server, from, to));
      EXPECT_EQ(server->NumSignals(), 1);
      ASSERT_EQ(ConnectionsOf(from).size(), 1u);
      ASSERT_EQ(ConnectionsOf(to).size(), 1u);
      const Connection& connection = *ConnectionsOf(from)[0];
      EXPECT_EQ(connection.kind, c.kind);
      EXPECT_EQ(connection.declared_at_source, c.declared_at_source);
      EXPECT_EQ(connection.source_object, from);
      EXPECT_EQ(connection.target_object, to);

      from->SetLevel(5);
      EXPECT_EQ(to->level, 5);
      to->SetLevel(9);  // one way only
      EXPECT_EQ(from->level, 5);
      root->RemoveAllChildren();
      EXPECT_EQ(server->NumSignals(), 0);
    }
  }
}

TEST_F(SignalServerTest, BothWaysMakesTwoRecordsAndCarriesEachWay) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  EXPECT_TRUE(server->ConnectOut(a, M("Level"), "b.Level"));
  EXPECT_TRUE(server->ConnectIn(a, M("Level"), "b.Level"));
  EXPECT_EQ(server->NumSignals(), 2);
  a->SetLevel(4);
  EXPECT_EQ(b->level, 4);
  EXPECT_EQ(a->level_sets, 2);  // once by us, once back along the other record; then it stops
  b->SetLevel(8);
  EXPECT_EQ(a->level, 8);
}

TEST_F(SignalServerTest, TransferForms) {
  struct Case {
    const char* from;
    const char* to;
    std::function<void(Lamp&)> prepare_source;
    std::function<std::string(const Lamp&)> read_target;
    std::string expected;
  };
  auto level = [](const Lamp& lamp) { return std::to_string(lamp.level); };
  const Case cases[] = {
      // Equal types copy the value.
      {"Level", "Power", [](Lamp& s) { s.level = 12; }, [](const Lamp& t) { return std::to_string(t.power); }, "12"},
      {"Label", "Label", [](Lamp& s) { s.label = "a long label of more than thirty-two characters"; },
       [](const Lamp& t) { return t.label; }, "a long label of more than thirty-two characters"},
      // Other types go through text; a text the target refuses leaves it as it was.
      {"Power", "Label", [](Lamp& s) { s.power = -3; }, [](const Lamp& t) { return t.label; }, "-3"},
      {"Label", "Level", [](Lamp& s) { s.label = "42"; }, level, "42"},
      {"Lit", "Level", [](Lamp& s) { s.lit = true; }, level, "77"},
      {"Glow", "Level", [](Lamp& s) { s.glow = 2.5f; }, level, "77"},
      {"Glow", "Shine", [](Lamp& s) { s.glow = 2.5f; }, [](const Lamp& t) { return std::to_string(t.shine); },
       "2.500000"},
      {"Glow", "Label", [](Lamp& s) { s.glow = 2.5f; }, [](const Lamp& t) { return t.label; }, "2.5"},
      // A method source sends its Tag as text; a method target receives the source's Tag.
      {"Fire", "Level", nullptr, level, "7"},
      {"Fire", "Label", nullptr, [](const Lamp& t) { return t.label; }, "7"},
      {"Power", "Take", nullptr, [](const Lamp& t) { return t.taken.size() == 1 ? std::to_string(t.taken[0]) : "?"; },
       "7"},
      {"Level", "Fire", nullptr, [](const Lamp& t) { return std::to_string(t.fired); }, "1"},
      // A source that cannot be read sends nothing.
      {"Dial", "Label", nullptr, [](const Lamp& t) { return t.label; }, "keep"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    Lamp* source = Add("source");
    Lamp* target = Add("target");
    source->SetTag(7);
    target->SetTag(3);
    target->level = 77;
    target->label = "keep";
    if (c.prepare_source) c.prepare_source(*source);
    ASSERT_TRUE(server->Connect(source, c.from, target, c.to));
    source->Emit(c.from);
    EXPECT_EQ(c.read_target(*target), c.expected);
    root->RemoveAllChildren();
  }
}

TEST_F(SignalServerTest, ConnectByNameRefusesWhatItCannotJoin) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  auto* stranger = new Unlisted;
  root->AddChild(stranger);
  EXPECT_FALSE(server->Connect(nullptr, "Level", b, "Level"));
  EXPECT_FALSE(server->Connect(a, "Level", nullptr, "Level"));
  EXPECT_FALSE(server->Connect(a, "Level", stranger, "Visible"));  // class never registered
  EXPECT_FALSE(server->Connect(a, "Nothing", b, "Level"));
  EXPECT_FALSE(server->Connect(a, "Level", b, "Nothing"));
  EXPECT_FALSE(server->Connect(a, "Level", b, nullptr));
  EXPECT_EQ(server->NumSignals(), 0);
  EXPECT_TRUE(server->Connect(a, "Visible", b, "Visible"));  // members of the base class
  EXPECT_EQ(server->NumSignals(), 1);

  LogCapture log;  // a caller that hands over nothing to join is told so, each time
  const std::function<bool()> calls[] = {
      [&] { return server->ConnectOut(nullptr, M("Level"), "b.Level"); },
      [&] { return server->ConnectIn(b, nullptr, "a.Level"); },
      [&] { return server->ConnectOut(a, M("Level"), nullptr); },
      [&] { return server->Connect(a, M("Level"), b, nullptr); },
  };
  for (const auto& call : calls) {
    log.Clear();  // the same line from an earlier call would be counted, not written
    EXPECT_FALSE(call());
    EXPECT_EQ(log.Messages().size(), 1u);
  }
  EXPECT_EQ(server->NumSignals(), 1);
}

// Whoever connects by names (a script, an editor), a member the object lacks is named: the end
// that lacks it, and where the caller says it was asked for when it says so. Nothing is made.
TEST_F(SignalServerTest, AConnectionByNamesToAMemberItsObjectLacksIsNamed) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  const struct {
    const char* source_member;
    const char* target_member;
    const char* where;  // the NamedAt in force, or null
    const char* logged;
  } cases[] = {
      {"OnPickUp", "Level", "script <lens>, line 3",
       "Could not connect OnPickUp of <a>: a lamp has no member OnPickUp, so no such signal comes (script <lens>, "
       "line 3)"},
      {"OnPickUp", "Level", nullptr, "Could not connect OnPickUp of <a>: a lamp has no member OnPickUp, so no such signal comes"},
      {"level", "Lift", "script <lens>, line 4",
       "Could not connect Level of <a> to Lift of <b>: a lamp has no member Lift (script <lens>, line 4)"},
      {"Level", nullptr, nullptr, "Could not connect Level of <a> to  of <b>: no member is named"},
      {"", "Level", nullptr, "Could not connect  of <a>: no member is named, so no such signal comes"},
  };
  for (const auto& c : cases) {
    LogCapture log;
    const InlineString where(c.where ? c.where : "");
    const NamedAt named(where);
    EXPECT_FALSE(server->Connect(a, c.source_member, b, c.target_member));
    EXPECT_EQ(log.Messages(), Texts{c.logged});
    EXPECT_EQ(server->NumSignals(), 0);
  }
}

TEST_F(SignalServerTest, DuplicatesAreRefused) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  EXPECT_TRUE(server->ConnectOut(a, M("Level"), "b.Level"));
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "b.Level"));  // the same declaration twice
  EXPECT_FALSE(server->Connect(a, "level", b, "level"));       // a direct one between the same members
  EXPECT_TRUE(server->Connect(b, "Level", a, "Level"));        // the other way is another connection
  EXPECT_FALSE(server->Connect(b, "Level", a, "Level"));
  EXPECT_EQ(server->NumSignals(), 2);

  // Pending ends compare by path text, without regard to case (a pending end answers false).
  EXPECT_FALSE(server->ConnectOut(a, M("Power"), "later.Level"));
  EXPECT_FALSE(server->ConnectOut(a, M("Power"), "LATER.level"));
  EXPECT_FALSE(server->ConnectOut(a, M("Power"), "other.Level"));
  EXPECT_EQ(server->NumSignals(), 4);
  a->SetLevel(2);
  EXPECT_EQ(b->level_sets, 1);
}

TEST_F(SignalServerTest, ADuplicateDeclaredByPathIsRefused) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  // Declared twice at the same object, pending and resolved alike.
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "root.later.Level"));
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "Root.Later.LEVEL"));
  EXPECT_TRUE(server->ConnectIn(b, M("Power"), "a.Level"));
  EXPECT_FALSE(server->ConnectIn(b, M("Power"), "A.level"));
  EXPECT_EQ(server->NumSignals(), 2);

  // Declared at either end: the "<<" at b waits for a source that does not exist yet, so it is
  // indexed under b only; the ">>" from that source, once it exists, is the same connection.
  EXPECT_FALSE(server->ConnectIn(b, M("Level"), "root.late.Level"));
  Lamp* late = Add("late");
  EXPECT_FALSE(server->ConnectOut(late, M("Level"), "ROOT.B.Level"));
  EXPECT_TRUE(server->ConnectOut(late, M("Level"), "root.b.Power"));  // another target member
  EXPECT_EQ(server->NumSignals(), 4);

  // The same the other way: a pending ">>" at a and a "<<" declared at its target.
  EXPECT_FALSE(server->ConnectOut(a, M("Glow"), "root.lamp.Shine"));
  Lamp* lamp = Add("lamp");
  EXPECT_FALSE(server->ConnectIn(lamp, M("Shine"), "root.A.glow"));
  EXPECT_TRUE(ConnectionsOf(lamp).empty());
  EXPECT_EQ(server->NumSignals(), 5);

  // Once the pending end is resolved, the match goes through the shared object instead.
  EXPECT_EQ(server->ResolveConnections(a), 3);
  ASSERT_EQ(ConnectionsOf(lamp).size(), 1u);
  EXPECT_FALSE(server->ConnectIn(lamp, M("Shine"), "root.a.Glow"));
  EXPECT_FALSE(server->Connect(a, "Glow", lamp, "Shine"));
  EXPECT_EQ(server->NumSignals(), 5);
  EXPECT_EQ(server->DisconnectAll(lamp), 1);
  EXPECT_TRUE(server->ConnectIn(lamp, M("Shine"), "root.a.Glow"));
  EXPECT_FALSE(server->ConnectOut(a, M("Glow"), "root.lamp.Shine"));
  EXPECT_EQ(server->NumSignals(), 5);
}

TEST_F(SignalServerTest, ManyConnectionsBetweenPairsOfObjects) {
  constexpr int kLamps = 2000;
  constexpr int kStrides = 25;  // connections from each lamp to the next kStrides lamps
  std::vector<Lamp*> lamps;
  lamps.reserve(kLamps);
  for (int i = 0; i < kLamps; ++i) {
    auto* lamp = new Lamp;
    lamp->AddRef();
    lamps.push_back(lamp);
  }
  const Member* level = M("Level");
  for (int stride = 1; stride <= kStrides; ++stride) {
    for (int i = 0; i < kLamps; ++i) {
      ASSERT_TRUE(server->Connect(lamps[i], level, lamps[(i + stride) % kLamps], level));
    }
  }
  EXPECT_EQ(server->NumSignals(), kLamps * kStrides);
  // Emit answers whether the object has connections to walk (a signal name none of them
  // carries delivers nothing): with this many objects some share the index's quick check.
  auto walked = [&] {
    std::vector<int> with;
    for (int i = 0; i < kLamps; ++i) {
      if (server->Emit(lamps[i], "Unsent")) with.push_back(i);
    }
    return with;
  };
  std::vector<int> all(kLamps);
  for (int i = 0; i < kLamps; ++i) all[i] = i;
  EXPECT_EQ(walked(), all);
  EXPECT_FALSE(server->Connect(lamps[7], level, lamps[7 + kStrides], level));
  EXPECT_TRUE(server->Connect(lamps[7 + kStrides], level, lamps[7], M("Power")));
  EXPECT_EQ(ConnectionsOf(lamps[7]).size(), static_cast<size_t>(2 * kStrides + 1));
  EXPECT_EQ(server->DisconnectAll(lamps[7]), 2 * kStrides + 1);
  EXPECT_EQ(server->NumSignals(), kLamps * kStrides - 2 * kStrides);
  all.erase(all.begin() + 7);
  EXPECT_EQ(walked(), all);
  // The even lamps go: an odd one (7 aside) keeps its connections to the odd lamps an even
  // stride away.
  std::vector<int> odd;
  for (int i = 0; i < kLamps; ++i) {
    if (i % 2 == 0) {
      server->DisconnectAll(lamps[i]);
    } else if (i != 7) {
      odd.push_back(i);
    }
  }
  EXPECT_EQ(walked(), odd);
  for (Lamp* lamp : lamps) server->DisconnectAll(lamp);
  EXPECT_EQ(walked(), std::vector<int>{});
  for (Lamp* lamp : lamps) lamp->Release();
  EXPECT_EQ(server->NumSignals(), 0);
}

TEST_F(SignalServerTest, MissingTargetMemberGoesToCallUnbound) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  EXPECT_TRUE(server->ConnectOut(a, M("Level"), "b.OnLevelChanged"));
  const Connection& connection = *ConnectionsOf(a)[0];
  EXPECT_TRUE(connection.resolved);
  EXPECT_EQ(connection.target_object, b);
  EXPECT_EQ(connection.target_member, nullptr);
  // The unbound call may emit the same signal again: the connection has already fired.
  b->on_unbound = [&](Lamp&) { a->SetLevel(a->level + 1); };
  a->SetLevel(1);
  EXPECT_EQ(g_events, Texts{"b unbound a Level OnLevelChanged"});
  EXPECT_EQ(a->level, 2);
  g_events.clear();
  b->on_unbound = nullptr;
  a->EmitAll();  // no name: every outgoing connection
  EXPECT_EQ(g_events, Texts{"b unbound a Level OnLevelChanged"});
}

TEST_F(SignalServerTest, NestedEmissionsFireEachConnectionOnce) {
  // a feeds b and c; both feed a back. The second branch runs after the first one's nested
  // emissions have ended, still within the one outermost emission.
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  Lamp* c = Add("c");
  const std::vector<std::pair<Lamp*, Lamp*>> links = {{a, b}, {a, c}, {b, a}, {c, a}};
  for (auto [from, to] : links) ASSERT_TRUE(server->Connect(from, "Level", to, "Level"));
  a->SetLevel(6);
  EXPECT_EQ(a->level_sets, 3);  // ours, and one back from each of b and c
  EXPECT_EQ(b->level_sets, 1);
  EXPECT_EQ(c->level_sets, 1);
  EXPECT_EQ(b->level, 6);
  EXPECT_EQ(c->level, 6);
  b->SetLevel(1);  // a new emission: everything may fire again
  EXPECT_EQ(a->level, 1);
  EXPECT_EQ(c->level, 1);
  EXPECT_EQ(b->level_sets, 3);
}

TEST_F(SignalServerTest, NestedTransfersKeepTheOuterSenderAndValue) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  Lamp* c = Add("c");
  Lamp* d = Add("d");
  ASSERT_TRUE(server->Connect(a, "Level", b, "Level"));
  ASSERT_TRUE(server->Connect(c, "Level", d, "Level"));
  ASSERT_TRUE(server->Connect(a, "Label", b, "Label"));
  ASSERT_TRUE(server->Connect(c, "Label", d, "Label"));
  std::vector<std::string> seen;
  auto note = [&](const char* where) {
    const JObject* sender = server->CurrentSender();
    seen.push_back(std::string(where) + " " + (sender ? sender->GetName() : "-") + " " +
                   server->CurrentSignalName().c_str());
  };
  d->on_level = [&](Lamp&) { note("d"); };
  b->on_level = [&](Lamp&) {
    c->SetLevel(5);
    note("b");
  };
  a->SetLevel(1);
  note("after");
  EXPECT_EQ(seen, (Texts{"d c Level", "b a Level", "after - "}));

  // b's setter makes a nested transfer before it takes its own text.
  b->on_label = [&](Lamp&) { c->SetLabel("inner text, longer than the inline buffer holds"); };
  a->label = "outer text, also longer than the inline buffer holds";
  a->Emit("Label");
  EXPECT_EQ(b->label, "outer text, also longer than the inline buffer holds");
  EXPECT_EQ(d->label, "inner text, longer than the inline buffer holds");
}

TEST_F(SignalServerTest, PullTakesOneIncomingConnectionPerCallInTurn) {
  Lamp* sink = Add("sink");
  Lamp* out = Add("out");
  Lamp* s1 = Add("s1");
  Lamp* s2 = Add("s2");
  Lamp* s3 = Add("s3");
  s1->power = 1;
  s2->power = 2;
  s3->power = 3;
  for (const char* path : {"s1.Power", "s2.Power", "s3.Power"}) ASSERT_TRUE(server->ConnectIn(sink, M("Level"), path));
  // The sink's setter emits, and the sink has a listener of its own: pulls still take turns.
  ASSERT_TRUE(server->Connect(sink, "Level", out, "Level"));
  std::vector<int32_t> pulled;
  for (int round = 0; round < 9; ++round) {
    sink->level = 0;
    sink->PullAll();
    pulled.push_back(sink->level);
  }
  EXPECT_EQ(pulled, (std::vector<int32_t>{1, 2, 3, 0, 1, 2, 3, 0, 1}));
  EXPECT_EQ(out->level, 1);

  sink->Pull("Power");  // no incoming connection of that name
  EXPECT_EQ(sink->level, 1);
  // A pulled connection still fires in the next emission of its source.
  s1->power = 11;
  s1->Emit("Power");
  EXPECT_EQ(sink->level, 11);
}

TEST_F(SignalServerTest, APullAlongATwoWayPairSendsTheValueOnce) {
  Lamp* s = Add("s");
  Lamp* t = Add("t");
  ASSERT_TRUE(server->ConnectOut(s, M("Level"), "t.Level"));
  ASSERT_TRUE(server->ConnectOut(t, M("Level"), "s.Level"));
  s->level = 5;
  t->Pull("Level");
  EXPECT_EQ(t->level, 5);
  EXPECT_EQ(t->level_sets, 1);
  EXPECT_EQ(s->level_sets, 1);  // t's emission reached s, whose own did not come back
  s->SetLevel(6);  // a later emission is a round of its own
  EXPECT_EQ(t->level, 6);
  EXPECT_EQ(t->level_sets, 2);
}

TEST_F(SignalServerTest, APathWithAnObjectPartWaitsForThatObject) {
  Lamp* a = Add("a");
  EXPECT_FALSE(server->ConnectOut(a, M("Visible"), "b.Visible"));
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "b.Level"));
  EXPECT_EQ(SignalList(), (Texts{"root.a:Visible -> :?", "root.a:Level -> :?"}));
  a->SetLevel(4);  // nothing to reach yet, and a's own Level is not the target
  EXPECT_EQ(a->level_sets, 1);
  a->SetVisible(false);
  EXPECT_FALSE(a->IsVisible());
  EXPECT_EQ(server->ResolveConnections(a), 2);
  EXPECT_EQ(SignalList().size(), 2u);  // tried again, never indexed twice

  Lamp* b = Add("b");
  root->InitTree();
  const Connection& connection = *ConnectionsOf(a)[0];
  EXPECT_TRUE(connection.resolved);
  EXPECT_EQ(connection.target_object, b);
  EXPECT_EQ(std::string(connection.target_path.c_str()), "b.Visible");  // as declared, for saving
  EXPECT_EQ(SignalList().size(), 4u);

  a->SetVisible(true);
  b->SetVisible(false);  // one way only
  a->SetVisible(false);
  EXPECT_FALSE(b->IsVisible());
  a->SetVisible(true);
  EXPECT_TRUE(b->IsVisible());
  a->SetLevel(6);
  EXPECT_EQ(b->level, 6);
  EXPECT_EQ(a->level_sets, 2);
}

TEST_F(SignalServerTest, APendingEndAlsoResolvesOnTheFirstEmissionAfterItsObjectExists) {
  Lamp* a = Add("a");
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "b.Level"));
  Lamp* b = Add("b");
  a->SetLevel(3);
  EXPECT_EQ(b->level, 3);
}

// A loose end watched for (one an object file wrote) is named once, at the first emission or
// pull that still cannot find it, and not when its object is made before the signal comes.
TEST_F(SignalServerTest, AWatchedLooseEndIsNamedOnceWhenASignalFindsItMissing) {
  Lamp* a = Add("a");
  Lamp* reader = Add("reader");
  const Connection* out = nullptr;
  const Connection* in = nullptr;
  const Connection* later = nullptr;
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "gone.Level", &out));
  EXPECT_FALSE(server->ConnectIn(reader, M("Label"), "nowhere.Label", &in));
  EXPECT_FALSE(server->ConnectOut(a, M("Glow"), "later.Glow", &later));
  ASSERT_TRUE(out && in && later);
  server->WatchLooseEnd(*out, "out");
  server->WatchLooseEnd(*in, "in");
  server->WatchLooseEnd(*later, "later");
  const Connection* duplicate = out;
  EXPECT_FALSE(server->ConnectOut(a, M("Level"), "gone.Level", &duplicate));
  EXPECT_EQ(duplicate, nullptr) << "a refused connection is none";
  LogCapture log;
  EXPECT_TRUE(log.Messages().empty()) << "said nothing while the tree may still be made";
  Add("later");
  for (int i = 0; i < 3; ++i) {
    a->SetLevel(i);
    a->glow = static_cast<float>(i);
    a->Emit("Glow");
    server->Pull(reader, nullptr);
  }
  EXPECT_EQ(log.Messages(), (Texts{"Could not connect out", "Could not connect in"}));
}

TEST_F(SignalServerTest, ABareMemberNameResolvesOnTheNearestAncestorThatHasIt) {
  // root (a Lamp) > plain > leaf: only root has "Level"; everyone has "Visible".
  auto* plain = new JObject;
  plain->SetName("plain");
  root->AddChild(plain);
  auto* leaf = new JObject;
  leaf->SetName("leaf");
  plain->AddChild(leaf);
  const Member* tag = JObject::class_info_->FindMember("Tag");
  EXPECT_TRUE(server->ConnectOut(leaf, tag, "Level"));
  EXPECT_EQ(ConnectionsOf(leaf)[0]->target_object, root);
  leaf->SetTag(21);
  leaf->Emit("Tag");
  EXPECT_EQ(root->level, 21);

  EXPECT_TRUE(server->ConnectOut(leaf, tag, "Visible"));  // its own
  EXPECT_EQ(ConnectionsOf(leaf)[1]->target_object, leaf);
  EXPECT_FALSE(server->ConnectOut(leaf, tag, "Nowhere"));  // no ancestor has it
}

TEST_F(SignalServerTest, DestroyingAnEndRemovesItsConnectionsEverywhere) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  ASSERT_TRUE(server->Connect(a, "Level", b, "Level"));
  ASSERT_TRUE(server->Connect(b, "Level", a, "Level"));
  ASSERT_TRUE(server->Connect(a, "Level", a, "Power"));  // both ends one object
  ASSERT_TRUE(server->ConnectIn(a, M("Label"), "Level"));  // a bare name that finds a itself
  EXPECT_EQ(ConnectionsOf(a).back()->source_object, a);
  ASSERT_FALSE(server->ConnectOut(a, M("Power"), "missing.Power"));
  EXPECT_EQ(server->NumSignals(), 5);
  EXPECT_EQ(SignalList().size(), 7u);  // the two one-object connections are listed once each

  root->RemoveChild(b);
  EXPECT_EQ(server->NumSignals(), 3);
  EXPECT_EQ(ConnectionsOf(a).size(), 3u);
  a->SetLevel(3);
  EXPECT_EQ(a->power, 3);
  EXPECT_EQ(a->label, "3");

  root->RemoveChild(a);
  EXPECT_EQ(server->NumSignals(), 0);  // each record freed once
  EXPECT_TRUE(SignalList().empty());
  EXPECT_FALSE(server->Emit(root, "Level"));  // nothing is left under any object
  // Freed records are handed out again and work like new ones.
  Lamp* c = Add("c");
  Lamp* d = Add("d");
  ASSERT_TRUE(server->Connect(c, "Level", d, "Level"));
  c->SetLevel(8);
  EXPECT_EQ(d->level, 8);
}

TEST_F(SignalServerTest, HooksMayDestroyObjectsDuringAnEmission) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  Lamp* c = Add("c");
  Lamp* d = Add("d");
  for (Lamp* target : {b, c, d}) ASSERT_TRUE(server->Connect(a, "Level", target, "Level"));
  Lamp* e = Add("e");
  // A later target dies, and its record is handed out again at once to a new connection of
  // the same source: the running emission reaches neither.
  b->on_level = [&](Lamp&) {
    root->RemoveChild(c);
    server->Connect(a, "Level", e, "Level");
  };
  a->SetLevel(2);
  EXPECT_EQ(d->level, 2);
  EXPECT_EQ(e->level, 0);
  EXPECT_EQ(server->NumSignals(), 3);
  b->on_level = nullptr;
  a->SetLevel(4);
  EXPECT_EQ(e->level, 4);
  root->RemoveChild(e);

  // The source itself dies in the first transfer: the rest of the walk touches nothing.
  ASSERT_TRUE(server->Connect(a, "Power", b, "Level"));
  ASSERT_TRUE(server->Connect(a, "Power", d, "Power"));
  b->on_level = [&](Lamp&) { root->RemoveChild(a); };
  a->power = 5;
  EXPECT_TRUE(server->Emit(a, "Power"));
  EXPECT_EQ(d->power, 0);
  EXPECT_EQ(server->NumSignals(), 0);
}

TEST_F(SignalServerTest, SignalListAndDump) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  ASSERT_TRUE(server->Connect(a, "Level", b, "Level"));
  EXPECT_EQ(SignalList(), (Texts{"root.a:Level -> root.b:Level", "root.a:Level -> root.b:Level"}));
  {
    LogCapture log;
    EXPECT_TRUE(server->InvokeMember("DumpConnections", -1));
    EXPECT_EQ(log.Messages(), (Texts{"Dumping connections: 2 entries, 1 connections",
                                     "0: root.a:Level -> root.b:Level", "1: root.a:Level -> root.b:Level"}));
  }
  ASSERT_TRUE(server->ConnectIn(b, M("Power"), "a.Power"));
  ASSERT_FALSE(server->ConnectOut(a, M("Label"), "nobody.Label"));
  EXPECT_EQ(SignalList(), (Texts{"root.a:Level -> root.b:Level", "root.a:Level -> root.b:Level",
                                 "root.b:Power <- root.a:Power", "root.b:Power <- root.a:Power",
                                 "root.a:Label -> :?"}));
  InlineString text;
  EXPECT_TRUE(server->GetMemberText("NumSignals", text));
  EXPECT_EQ(text, "3");
  EXPECT_TRUE(server->GetMemberText("SignalList", text));
  EXPECT_NE(std::string(text.c_str()).find("\"root.a:Label -> :?\""), std::string::npos);
  EXPECT_FALSE(server->SetMemberText("NumSignals", "9"));  // read-only
}

TEST_F(SignalServerTest, SignalListKeepsTheOrderConnectionsWereMade) {
  // Many objects, joined last to first: an order taken from the index's hashing of the
  // objects would not come out like this.
  constexpr int kCount = 24;
  std::vector<Lamp*> lamps;
  for (int i = 0; i < kCount; ++i) lamps.push_back(Add(("l" + std::to_string(i)).c_str()));
  Texts expected;
  for (int i = kCount - 1; i > 0; --i) {
    ASSERT_TRUE(server->Connect(lamps[i], "Level", lamps[i - 1], "Power"));
    const std::string line = "root.l" + std::to_string(i) + ":Level -> root.l" + std::to_string(i - 1) + ":Power";
    expected.insert(expected.end(), 2, line);
  }
  EXPECT_EQ(SignalList(), expected);
  root->RemoveChild(lamps[kCount / 2]);  // dropping connections leaves the others in their order
  expected.erase(expected.begin() + 2 * (kCount / 2 - 2), expected.begin() + 2 * (kCount / 2));
  EXPECT_EQ(SignalList(), expected);
}

TEST_F(SignalServerTest, LogSignalsNamesEachTransfer) {
  Lamp* a = Add("a");
  Lamp* b = Add("b");
  ASSERT_TRUE(server->ConnectOut(a, M("Level"), "b.Level"));
  ASSERT_TRUE(server->ConnectIn(b, M("Power"), "a.Power"));
  LogCapture log;
  a->SetLevel(1);
  EXPECT_TRUE(log.Messages().empty());
  ASSERT_TRUE(server->SetMemberText("LogSignals", "true"));
  a->SetLevel(2);
  b->Pull("Power");
  EXPECT_EQ(log.Messages(), (Texts{"Signal: root.a.Level -> b.Level", "Signal: root.b.Power <- a.Power"}));
}

}  // namespace
