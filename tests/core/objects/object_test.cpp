/*
 * Tests JObject's lifetime and tree rules: reference counts and ownership by parents, destruction
 * order, child positions, paths and tags, name storage and binary reading, and the RenderTree and
 * InitTree hooks, including hooks that change the tree mid-walk. It also tests reflected members
 * read, written and invoked by name, generated names, and cloning through a persist server. Probe
 * records its hooks and its destruction in g_events, so each test can compare the exact order of
 * events. RecordingSignal, RecordingPersist and LogCapture record, while they live, what objects
 * send to the signal and persist servers and to the log.
 */
#include "core/objects/object.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/member.h"
#include "core/objects/weak_handle.h"
#include "support/log_capture.h"
#include "support/recording_persist.h"
#include "support/recording_signal.h"
#include "support/temp_folder.h"
#include "support/registry_fixture.h"

namespace {

// Shared by every Probe. SetUp clears it and so does BuildTree, so each expectation sees only the
// events since then.
std::vector<std::string> g_events;

// An object that notes its hooks in g_events and can run an action inside any of them.
class Probe : public JObject {
  ENGINE_CLASS(Probe)

  Probe() = default;
  explicit Probe(const char* name) { SetName(name); }
  // Logging the death lets tests check the order in which a tree is destroyed.
  ~Probe() override { g_events.push_back("dead " + std::string(GetName())); }

  void PreRender() override { Note("pre", on_pre); }
  void PostRender() override { Note("post", nullptr); }
  void RenderBounds() override { Note("bounds", nullptr); }
  void Init() override { Note("init", on_init); }
  // Returns true, so invoking an unknown member counts as handled. It records the sender, or '-'
  // for none, then the signal and the method name.
  bool CallUnbound(JObject* sender, const char* signal, const char* method) override {
    g_events.push_back(std::string("unbound ") + (sender ? sender->GetName() : "-") + " [" + signal + "] " + method);
    return true;
  }

  // Each runs inside its hook after the hook is noted, which lets a test change the tree in the
  // middle of a walk.
  std::function<void(Probe&)> on_pre;
  std::function<void(Probe&)> on_init;

 private:
  // The hook is noted before the action runs, so its entry comes before any deaths the action
  // causes.
  void Note(const char* hook, const std::function<void(Probe&)>& action) {
    g_events.push_back(std::string(hook) + " " + GetName());
    if (action) action(*this);
  }
};

// Never registered, so a generated name for it falls back to its C++ class name.
class Unlisted : public JObject {
  ENGINE_CLASS(Unlisted)
};

class ObjectTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    g_events.clear();
  }

 public:
  // root { a { a1, a2 }, b }, the root at count 0 like the core.
  void BuildTree() {
    // The root stays at count 0 and each child gets count 1 from AddChild. The events from
    // building are cleared below.
    root = new Probe("root");
    a = Add(root, "a");
    a1 = Add(a, "a1");
    a2 = Add(a, "a2");
    b = Add(root, "b");
    g_events.clear();
  }
  static Probe* Add(JObject* parent, const char* name) {
    Probe* child = new Probe(name);
    parent->AddChild(child);
    return child;
  }

  Probe* root = nullptr;
  Probe* a = nullptr;
  Probe* a1 = nullptr;
  Probe* a2 = nullptr;
  Probe* b = nullptr;
};

using Events = std::vector<std::string>;

TEST_F(ObjectTest, CountingAndOwnership) {
  auto* fresh = new Probe("fresh");
  fresh->Release();  // a new object at count 0 dies on its first release
  EXPECT_EQ(g_events, Events{"dead fresh"});

  BuildTree();
  // A root with no parent is counted by no one, and each child's count of 1 is its parent's.
  EXPECT_EQ(root->RefCount(), 0);
  EXPECT_EQ(a->RefCount(), 1);
  root->AddChild(a);  // already a child: nothing, not even the count
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(root->NumChildren(), 2);
  a->AddRef();
  root->RemoveChild(a);  // released but still held by us
  EXPECT_EQ(a->GetParent(), nullptr);
  EXPECT_EQ(a->RefCount(), 1);
  EXPECT_EQ(root->IndexOf(a), -1);
  root->RemoveChild(a);  // not a child any more: nothing
  root->RemoveChild(nullptr);
  // Dropping our count ends a. The object logs its own death first, then its children die from the
  // last index back, a2 before a1.
  a->Release();
  EXPECT_EQ(g_events, (Events{"dead a", "dead a2", "dead a1"}));
  root->Release();
}

// A child is in a list only where it is counted; an object may sit in two lists for the
// moment of a move (added to the new parent first, removed from the old one afterwards).
TEST_F(ObjectTest, AddChildKnowsItsChildrenWhereverTheParentFieldPoints) {
  BuildTree();
  b->AddChild(a1);  // a1 is in a's list and b's now; its parent field names b
  EXPECT_EQ(a1->GetParent(), b);
  // Counted once by each list that holds it.
  EXPECT_EQ(a1->RefCount(), 2);
  a->AddChild(a1);  // still in a's list: nothing
  EXPECT_EQ(a->NumChildren(), 2);
  EXPECT_EQ(a1->RefCount(), 2);
  a->RemoveChild(a1);  // the move's second half
  EXPECT_EQ(a->IndexOf(a1), -1);
  EXPECT_EQ(b->IndexOf(a1), 0);
  EXPECT_EQ(a1->RefCount(), 1);

  // Fresh objects in numbers: each once, in order, counted once.
  std::vector<JObject*> fresh;
  for (int i = 0; i < 1000; ++i) {
    fresh.push_back(new JObject);
    b->AddChild(fresh.back());
  }
  // fresh[500] is already in b's list, so this neither adds it nor counts it again. That leaves a1
  // plus 1000, which is 1001 children.
  b->AddChild(fresh[500]);
  ASSERT_EQ(b->NumChildren(), 1001);
  for (int i = 0; i < 1000; ++i) {
    // a1 holds index 0, so fresh[i] sits at i + 1.
    ASSERT_EQ(b->GetChild(i + 1), fresh[static_cast<size_t>(i)]);
    ASSERT_EQ(fresh[static_cast<size_t>(i)]->RefCount(), 1);
  }
  root->Release();
}

TEST_F(ObjectTest, DestroyingAParentReleasesChildrenLastFirstAndEmptiesHandles) {
  BuildTree();
  // Handles add no count and are emptied when their objects die.
  WeakHandle to_a(a), to_a1(a1), to_b(b);
  // While it lives, this records signal-server calls. Each dying object is disconnected in the
  // order it dies.
  RecordingSignal signal;
  root->Release();
  // A parent logs before its children, and children go from the last index back: b before a, a2
  // before a1.
  EXPECT_EQ(g_events, (Events{"dead root", "dead b", "dead a", "dead a2", "dead a1"}));
  EXPECT_EQ(signal.calls, (Events{"disconnect root", "disconnect b", "disconnect a", "disconnect a2", "disconnect a1"}));
  EXPECT_EQ(to_a.Get(), nullptr);
  EXPECT_EQ(to_a1.Get(), nullptr);
  EXPECT_EQ(to_b.Get(), nullptr);
  EXPECT_EQ(Registry().FindObject("a1", nullptr, nullptr), nullptr);  // names left the index
}

TEST_F(ObjectTest, ChildPositions) {
  BuildTree();
  Probe* c = Add(root, "c");
  Probe* first = new Probe("first");
  // Index 0 puts the child in front of a and b.
  root->AddChild(first, 0);
  Probe* late = new Probe("late");
  root->AddChild(late, 99);  // past the end appends
  auto order = [&] {
    std::string names;
    for (int32_t i = 0; i < root->NumChildren(); ++i) names += std::string(root->GetChild(i)->GetName()) + " ";
    return names;
  };
  EXPECT_EQ(order(), "first a b c late ");
  struct Case { int32_t index; const char* expected; };
  // -5 moves c to the front, 1000 moves it to the end, and 1 puts it just after first. Each case
  // then puts c back at index 3, so every case starts from the same order.
  for (const Case& move : {Case{-5, "c first a b late "}, Case{1000, "first a b late c "}, Case{1, "first c a b late "}}) {
    c->SetIndex(move.index);
    EXPECT_EQ(order(), move.expected) << move.index;
    c->SetIndex(3);
    ASSERT_EQ(order(), "first a b c late ");
  }
  EXPECT_EQ(c->GetIndex(), 3);
  EXPECT_EQ(root->GetIndex(), 0);  // a root
  root->SetIndex(2);               // without a parent: nothing
  // Never added to any list, so IndexOf answers -1 for it.
  Probe stranger("stranger");
  EXPECT_EQ(root->IndexOf(&stranger), -1);
  // Indices below zero or past the last child give null.
  EXPECT_EQ(root->GetChild(-1), nullptr);
  EXPECT_EQ(root->GetChild(5), nullptr);
  root->Release();
}

TEST_F(ObjectTest, AncestryPathsAndTags) {
  BuildTree();
  EXPECT_TRUE(a1->IsDescendantOf(root));
  EXPECT_TRUE(a1->IsDescendantOf(a));
  // An object is not its own descendant, and null has no descendants.
  EXPECT_FALSE(a1->IsDescendantOf(a1));
  EXPECT_FALSE(a1->IsDescendantOf(b));
  EXPECT_FALSE(a1->IsDescendantOf(nullptr));

  InlineString path;
  a1->GetFullPath(path);
  // The names from the root down, joined by dots.
  EXPECT_EQ(path.View(), "root.a.a1");
  root->GetFullPath(path);
  EXPECT_EQ(path.View(), "root");
  Probe* unnamed = new Probe;
  a->AddChild(unnamed);
  Probe* leaf = Add(unnamed, "leaf");
  leaf->GetFullPath(path);
  EXPECT_EQ(path.View(), "root.a..leaf");  // an unnamed ancestor gives an empty segment

  // Without recursion only a takes the tag, and a1 keeps -1.
  a->SetTagRecursive(7, false);
  EXPECT_EQ(a->GetTag(), 7);
  EXPECT_EQ(a1->GetTag(), -1);
  // With recursion every object below root takes 3, including the unnamed one and its leaf.
  root->SetTagRecursive(3, true);
  for (JObject* object : {static_cast<JObject*>(root), static_cast<JObject*>(a), static_cast<JObject*>(a2),
                          static_cast<JObject*>(leaf), static_cast<JObject*>(b)}) {
    EXPECT_EQ(object->GetTag(), 3) << object->GetName();
  }
  root->Release();
}


// The tag shares the name's storage bytes: no change of name may touch it.
TEST_F(ObjectTest, NameChangesLeaveTheTag) {
  Probe* object = new Probe("short");
  object->AddRef();
  object->SetTag(0x5a5a5a5a);
  const std::string long_name(100, 'n');
  // Names of 0, 1, 31, 32 and 100 characters, then a short one again, so any switch of storage by
  // length is crossed in both directions.
  for (const char* name : {"", "x", "exactly_thirty_one_characters__", "exactly_thirty_two_characters___",
                           long_name.c_str(), "short again"}) {
    object->SetName(name);
    EXPECT_EQ(object->GetTag(), 0x5a5a5a5a) << "after the name <" << name << ">";
  }
  object->Release();
}
// A stored name is read in place from memory and through a scratch text from a file; both
// keep the setter's rules, and a value cut short leaves the name and its index entry.
TEST_F(ObjectTest, ABinaryNameReadsTheSameFromMemoryAndFromAFile) {
  const Member* name_member = RegisterObjectClass()->FindMember("Name");
  ASSERT_NE(name_member, nullptr);
  // Builds a stored name: a 4-byte length, least significant byte first, then the text with no
  // terminator. For example, "door" becomes 04 00 00 00 followed by its four letters.
  auto stored = [](const std::string& text) {
    std::string bytes(4, '\0');
    const auto length = static_cast<uint32_t>(text.size());
    for (int32_t i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<char>(length >> (8 * i));
    return bytes + text;
  };
  struct Case { std::string text; std::string name; };
  const Case cases[] = {{"door", "door"},
                        {std::string(3000, 'n'), std::string(2047, 'n')},  // the setter's limit
                        {std::string("ab\0cd", 5), "ab"}};                 // cut at a zero byte
  TempFolder folder;
  for (const Case& c : cases) {
    // The trailing "next" must stay unread, because the reader takes exactly 4 + length bytes.
    const std::string bytes = stored(c.text) + "next";
    const std::string path = folder.WriteFile("name.bin", bytes);
    for (bool from_file : {false, true}) {
      Probe* object = new Probe("before");
      object->AddRef();
      // Both streams are opened on every pass, and the flag picks which one is read.
      MemInStream memory(bytes.data(), static_cast<int32_t>(bytes.size()));
      FileInStream file(path.c_str());
      InStream& in = from_file ? static_cast<InStream&>(file) : memory;
      // The count returned and the stream position both equal the bytes taken. For the long case
      // that is 4 + 3000, though the setter keeps only 2047 characters.
      EXPECT_EQ(name_member->ReadBinary(object, in), 4 + static_cast<int32_t>(c.text.size()));
      EXPECT_EQ(in.Position(), 4 + static_cast<int32_t>(c.text.size()));
      EXPECT_EQ(object->Name().View(), c.name) << (from_file ? "file" : "memory");
      // The index follows the new name and no longer finds "before".
      EXPECT_EQ(ClassRegistry::Instance().FindObject(c.name.c_str(), nullptr, nullptr), object);
      EXPECT_EQ(ClassRegistry::Instance().FindObject("before", nullptr, nullptr), nullptr);
      object->Release();
    }
  }
  const std::string bytes = stored("longer than the data");
  // The 20-character text makes 24 bytes. Cuts at 0 and 3 lose part of the length. Cuts at 4 and
  // 10 keep the length of 20 but not the 20 characters it promises.
  for (int32_t cut : {0, 3, 4, 10}) {
    Probe* object = new Probe("kept");
    object->AddRef();
    const std::string path = folder.WriteFile("cut.bin", bytes.substr(0, static_cast<size_t>(cut)));
    MemInStream memory(bytes.data(), cut);
    FileInStream file(path.c_str());
    // Memory and file get the same cut, and each must fail the same way.
    for (InStream* in : {static_cast<InStream*>(&memory), static_cast<InStream*>(&file)}) {
      // A short read returns 0 and leaves the old name and its index entry.
      EXPECT_EQ(name_member->ReadBinary(object, *in), 0) << "cut at " << cut;
      EXPECT_EQ(object->Name().View(), "kept");
      EXPECT_EQ(ClassRegistry::Instance().FindObject("kept", nullptr, nullptr), object);
    }
    object->Release();
  }
}

TEST_F(ObjectTest, AddingAnObjectBelowItselfIsRefused) {
  BuildTree();
  LogCapture capture;
  // Both are refused: root is an ancestor of a1, and a is itself. Each refusal logs the full path
  // of the object that was to be added.
  a1->AddChild(root);
  a->AddChild(a);
  EXPECT_EQ(a1->NumChildren(), 0);
  EXPECT_EQ(a->NumChildren(), 2);
  EXPECT_EQ(root->GetParent(), nullptr);
  EXPECT_EQ(capture.Messages(), (Events{"Cannot add object <root> below itself", "Cannot add object <root.a> below itself"}));
  root->Release();
}

TEST_F(ObjectTest, RenderTreeVisitsHooksAroundChildren) {
  BuildTree();
  // Depth first in child order: each object's pre hook comes before its children and its post hook
  // after them.
  root->RenderTree();
  EXPECT_EQ(g_events, (Events{"pre root", "pre a", "pre a1", "post a1", "pre a2", "post a2", "post a", "pre b",
                              "post b", "post root"}));

  // An invisible child is not walked at all; an invisible object walked directly gets its
  // own hooks but no children and no bounds.
  g_events.clear();
  // Drawing bounds adds a bounds hook just after a's pre hook, before a's children.
  a->SetDrawBounds(true);
  b->SetVisible(false);
  root->RenderTree();
  EXPECT_EQ(g_events, (Events{"pre root", "pre a", "bounds a", "pre a1", "post a1", "pre a2", "post a2", "post a",
                              "post root"}));
  g_events.clear();
  a->SetVisible(false);
  // Walked directly, a still gets its own pre and post hooks even while invisible.
  a->RenderTree();
  EXPECT_EQ(g_events, (Events{"pre a", "post a"}));

  g_events.clear();
  a->SetVisible(true);
  a->Render();  // the reflected "Render": own hooks only
  EXPECT_EQ(g_events, (Events{"pre a", "post a"}));
  EXPECT_EQ(root->RefCount(), 0);  // the walk leaves a root at count 0 alive and uncounted
  root->Release();
}

TEST_F(ObjectTest, InitTreeInitialisesBeforeChildrenAndResolvesAfterThem) {
  BuildTree();
  RecordingSignal signal;
  a->on_init = [](Probe& self) { self.AddChild(new Probe("made")); };  // made in Init: initialised too
  root->InitTree();
  // Init runs before an object's children are walked, so "made", added in a's Init, is already in
  // a's list when the walk reaches a's children.
  EXPECT_EQ(g_events, (Events{"init root", "init a", "init a1", "init a2", "init made", "init b"}));
  // Resolving goes bottom-up: each child resolves before its parent, and root resolves last.
  EXPECT_EQ(signal.calls, (Events{"resolve a1", "resolve a2", "resolve made", "resolve a", "resolve b", "resolve root"}));
  root->Release();
}

TEST_F(ObjectTest, HooksMayRemoveTheWalkedObjectOrItsSiblings) {
  struct Case {
    const char* what;
    std::function<void(ObjectTest&)> arrange;
    Events expected;
  };
  const std::vector<Case> cases = {
      {"a removes itself: walked to the end, destroyed after its visit; b moved to a visited place",
       [](ObjectTest& t) { t.a->on_pre = [&t](Probe& self) { t.root->RemoveChild(&self); }; },
       {"pre root", "pre a", "pre a1", "post a1", "pre a2", "post a2", "post a", "dead a", "dead a2", "dead a1",
        "post root"}},
      {"a removes its next sibling: b dies at once and is not visited",
       [](ObjectTest& t) { t.a->on_pre = [&t](Probe&) { t.root->RemoveChild(t.b); }; },
       {"pre root", "pre a", "dead b", "pre a1", "post a1", "pre a2", "post a2", "post a", "post root"}},
      {"a1 removes its own parent from the root: the branch finishes, then dies",
       [](ObjectTest& t) { t.a1->on_pre = [&t](Probe&) { t.root->RemoveChild(t.a); }; },
       {"pre root", "pre a", "pre a1", "post a1", "pre a2", "post a2", "post a", "dead a", "dead a2", "dead a1",
        "post root"}},
      {"a1 releases all of a's children",
       [](ObjectTest& t) { t.a1->on_pre = [&t](Probe&) { t.a->RemoveAllChildren(); }; },
       {"pre root", "pre a", "pre a1", "dead a2", "post a1", "dead a1", "post a", "pre b", "post b", "post root"}},
  };
  // Each case builds a fresh tree, sets one hook, walks it and releases it. The deaths from that
  // Release come after the comparison, so they are not expected.
  for (const Case& c : cases) {
    BuildTree();
    c.arrange(*this);
    // A removed object stays alive until its visit ends. When a removes itself, b slides to index
    // 0, which the walk has already passed.
    root->RenderTree();
    EXPECT_EQ(g_events, c.expected) << c.what;
    root->Release();
    g_events.clear();
  }
}

TEST_F(ObjectTest, InitHooksMayRemoveTheirObjectOrASibling) {
  BuildTree();
  a->on_init = [this](Probe& self) { root->RemoveChild(&self); };  // still initialises its subtree
  root->InitTree();
  // a dies only after its visit has ended and both of its children were initialised.
  EXPECT_EQ(g_events, (Events{"init root", "init a", "init a1", "init a2", "dead a", "dead a2", "dead a1"}));
  EXPECT_EQ(root->NumChildren(), 1);  // b moved to the visited place and was not initialised
  root->Release();

  g_events.clear();
  BuildTree();
  a1->on_init = [this](Probe&) { a->RemoveChild(a2); };
  root->InitTree();
  // Removed before its turn, a2 dies at once and is skipped, and b still follows.
  EXPECT_EQ(g_events, (Events{"init root", "init a", "init a1", "dead a2", "init b"}));
  root->Release();
}

TEST_F(ObjectTest, VisibleAndEnabledSettersAlwaysEmit) {
  BuildTree();
  RecordingSignal signal;
  // Setting the value it already has emits again.
  a->SetVisible(true);
  a->SetVisible(true);
  a->SetEnabled(false);
  // Unlike Visible and Enabled, SignalSink and DrawBounds emit nothing here. EmitAll emits "*",
  // and Pull and PullAll send a pull by name and by "*".
  a->SetSignalSink(true);
  a->SetDrawBounds(true);
  a->EmitAll();
  a->Pull("Tag");
  a->PullAll();
  EXPECT_EQ(signal.calls, (Events{"emit a Visible", "emit a Visible", "emit a Enabled", "emit a *", "pull a Tag",
                                  "pull a *"}));
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_TRUE(a->IsSignalSink());
  EXPECT_TRUE(a->GetDrawBounds());
  root->Release();
}

TEST_F(ObjectTest, MembersOfJObjectInBindingOrder) {
  const ClassInfo* info = RegisterObjectClass();
  ASSERT_NE(info, nullptr);
  struct Expected { const char* name; const char* type; bool derived; };
  const std::vector<Expected> expected = {
      {"Name", "string", false},       {"Type", "string", false},    {"Tag", "int", false},
      {"Visible", "bool", false},      {"Enabled", "bool", false},   {"SignalSink", "bool", false},
      {"DrawBounds", "bool", false},   {"Index", "int", true},       {"Render", "method", false},
      {"RenderTree", "method", false}, {"InitTree", "method", false}, {"SaveTree", "method", false}};
  // Deep counting takes in base-class members. JObject has no base, so its own twelve are all of
  // them.
  ASSERT_EQ(info->NumMembersDeep(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    const Member* member = info->MemberAt(static_cast<int32_t>(i));
    EXPECT_EQ(member->Name().View(), expected[i].name);
    EXPECT_EQ(member->TypeName().View(), expected[i].type) << expected[i].name;
    // Index is the only derived member in the list.
    EXPECT_EQ(member->IsDerived(), expected[i].derived) << expected[i].name;
  }
  EXPECT_TRUE(info->BaseClassName().Empty());
  EXPECT_EQ(info->BaseClass(), nullptr);
}

TEST_F(ObjectTest, MembersByNameAsText) {
  RegisterObjectClass();
  JObject* parent = new JObject;
  JObject* object = new JObject;
  parent->AddChild(new JObject);
  parent->AddChild(object);
  struct Case {
    const char* member;
    const char* text;  // null: read only
    bool accepted;
    const char* reads_back;
  };
  // The cases run in order on one object, so each reads back what the earlier ones left. A refused
  // write keeps the old value, which is why "Tag = 4x" reads back -7. The object is the parent's
  // second child, so Index first reads 1.
  const std::vector<Case> cases = {
      {"Name", "door", true, "door"},      {"name", "Door2", true, "Door2"},
      {"Type", nullptr, true, "object"},   {"Type", "widget", false, "object"},
      {"Tag", "42", true, "42"},           {"TAG", " -7", true, "-7"},
      {"Tag", "4x", false, "-7"},          {"Tag", "", true, "0"},
      {"Visible", "FALSE", true, "false"}, {"Visible", "1", true, "true"},
      {"Visible", "yes", false, "true"},   {"Enabled", "0", true, "false"},
      {"SignalSink", "True", true, "true"}, {"DrawBounds", "true", true, "true"},
      {"Index", nullptr, true, "1"},       {"Index", "0", true, "0"},
      {"Render", nullptr, true, "-1"},     {"NoSuchMember", "1", false, nullptr},
  };
  for (const Case& c : cases) {
    if (c.text) {
      EXPECT_EQ(object->SetMemberText(c.member, c.text), c.accepted) << c.member << " = " << c.text;
    }
    InlineString text;
    if (c.reads_back) {
      EXPECT_TRUE(object->GetMemberText(c.member, text)) << c.member;
      EXPECT_EQ(text.View(), c.reads_back) << c.member;
    } else {
      EXPECT_FALSE(object->GetMemberText(c.member, text)) << c.member;
    }
  }
  EXPECT_EQ(parent->GetChild(0), object);  // "Index" moved it
  EXPECT_EQ(Registry().FindObject("door2", nullptr, nullptr), object);  // "Name" re-indexed it
  EXPECT_EQ(Registry().FindObject("door", nullptr, nullptr), nullptr);
  parent->Release();
}

TEST_F(ObjectTest, InvokingMembersByName) {
  RegisterObjectClass();
  RegisterClassOf<Probe>("Probe");
  Probe* probe = new Probe("probe");
  probe->AddChild(new Probe("kid"));
  g_events.clear();
  // By name, RenderTree walks the probe and its child just like a direct call.
  EXPECT_TRUE(probe->InvokeMember("RenderTree", 5));
  EXPECT_EQ(g_events, (Events{"pre probe", "pre kid", "post kid", "post probe"}));
  g_events.clear();
  EXPECT_FALSE(probe->InvokeMember("Tag", 5));  // a value member cannot be invoked
  EXPECT_TRUE(probe->InvokeMember("Jump", 5));  // unknown: handed to CallUnbound
  EXPECT_EQ(g_events, (Events{"unbound - [] Jump"}));
  {
    RecordingPersist persist;
    // While a persist server lives, SaveTree by name asks it to save the probe.
    EXPECT_TRUE(probe->InvokeMember("SaveTree", -1));
    EXPECT_EQ(persist.calls, Events{"save-own probe"});
  }
  EXPECT_FALSE(probe->SaveTree());  // without a persist server
  probe->Release();
}

TEST_F(ObjectTest, UnnamedObjectsGetUniqueNames) {
  RegisterObjectClass();
  // Probe is registered as JLabel, so CreateObject finds it as "label" and as "JLabel".
  RegisterClassOf<Probe>("JLabel");
  JObject* group = new JObject;
  std::vector<JObject*> labels;
  for (int i = 0; i < 3; ++i) {
    labels.push_back(Registry().CreateObject("label"));
    group->AddChild(labels.back());
    // A null or empty name asks for a generated one: the lower-cased class name without its J,
    // plus a two-digit number counted per class.
    labels.back()->SetName(nullptr);
  }
  group->SetName("");
  EXPECT_STREQ(labels[0]->GetName(), "label00");
  EXPECT_STREQ(labels[1]->GetName(), "label01");
  EXPECT_STREQ(labels[2]->GetName(), "label02");
  EXPECT_STREQ(group->GetName(), "object00");
  labels[0]->SetName(labels[0]->GetName());  // renaming to its own text keeps name and entry
  EXPECT_EQ(Registry().FindObject("label00", nullptr, nullptr), labels[0]);
  group->RemoveChild(labels[1]);  // frees label01
  JObject* next = Registry().CreateObject("JLabel");
  group->AddChild(next);
  next->SetName("");
  // The lowest free number, freed by removing label01, is used again.
  EXPECT_STREQ(next->GetName(), "label01");
  JObject* after = new Unlisted;  // an unregistered class goes by its C++ name
  group->AddChild(after);
  after->SetName("");
  // The C++ name lower-cased, with a number of its own.
  EXPECT_STREQ(after->GetName(), "unlisted00");
  EXPECT_STREQ(after->GetClassName(), "Unlisted");
  group->Release();
}

TEST_F(ObjectTest, CloneGoesThroughThePersistServer) {
  RegisterObjectClass();
  RegisterClassOf<Probe>("Probe");
  Probe* parent = new Probe("parent");
  Probe* original = new Probe("original");
  parent->AddChild(original);
  {
    LogCapture capture;
    // With no persist server, Clone returns null and logs the original's full path.
    EXPECT_EQ(original->Clone(parent, "copy", false), nullptr);
    EXPECT_TRUE(capture.Contains("Could not clone object <parent.original>: there is no persist server"));
  }
  RecordingPersist persist;
  g_events.clear();
  struct Case { const char* new_name; const char* expected_name; };
  // A null new name keeps the original's name.
  for (const Case& c : {Case{"copy", "copy"}, Case{nullptr, "original"}}) {
    JObject* copy = original->Clone(parent, c.new_name, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), c.expected_name);
    EXPECT_STREQ(original->GetName(), "original");
    EXPECT_EQ(copy->GetParent(), nullptr);    // no parent until added ...
    EXPECT_EQ(parent->IndexOf(copy), -1);     // ... and the parent does not hold it
    EXPECT_EQ(copy->RefCount(), 0);
    parent->AddChild(copy);
  }
  // The copies initialised as soon as they were made.
  EXPECT_EQ(g_events, (Events{"init copy", "init original"}));
  // The parent's children are original, then "copy", then the copy named "original". So "copy" is
  // child 1.
  EXPECT_EQ(Registry().FindObject("copy", nullptr, nullptr), parent->GetChild(1));

  // A copy survives a hook's AddRef/Release pair during its initialisation.
  g_events.clear();
  // The hook's count comes back to zero inside Init and must not end the copy that is being made.
  original->on_init = [](Probe& self) { self.AddRef(); self.Release(); };
  original->SetName("pair");
  JObject* copy = original->Clone(parent, "paired", false);
  ASSERT_NE(copy, nullptr);
  // The copy still comes back at count 0, alive.
  EXPECT_EQ(copy->RefCount(), 0);
  copy->Release();  // never added: the caller's to drop
  EXPECT_EQ(g_events, (Events{"init paired", "dead paired"}));

  // A parent that dies before its copy is added leaves nothing dangling in the copy (the
  // sanitizer build catches a copy that still points at it).
  JObject* orphan = original->Clone(parent, "orphan", false);
  ASSERT_NE(orphan, nullptr);
  orphan->AddRef();
  // This ends the parent and original. The orphan was never added, so it lives on its own count,
  // and its path is its name alone.
  parent->Release();
  InlineString path;
  orphan->GetFullPath(path);
  EXPECT_STREQ(path.c_str(), "orphan");
  orphan->Release();
}

}  // namespace
