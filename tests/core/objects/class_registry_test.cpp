/*
 * Tests for the class registry: registering classes under J-prefixed keys, resolving class names,
 * members and objects, creating objects, casting, and the name index. Each test starts from the
 * registry fixture, registers the classes it needs, then queries them through Registry().
 * Registering a class builds one prototype through its factory, runs the class's Describe on it,
 * and links it to a base class that may be registered later. Objects join the name index when
 * named and leave it when renamed or released, and unnamed ones get a class name with the lowest
 * free number. Counters and expected log lines show which factories ran and which registrations
 * were refused.
 */
#include "core/objects/class_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/members/member.h"
#include "core/members/member_binders.h"
#include "core/objects/object.h"
#include "support/log_capture.h"
#include "support/registry_fixture.h"

namespace {

// Counts Widget constructions, Button and Label included since they derive from it, so tests can
// tell how many prototypes registration built.
int g_widgets_made = 0;
// Goes up in Server's constructor and down in its destructor, so it reads 0 once the registry has
// destroyed the prototype.
int g_servers_alive = 0;

// Its Describe binds "Size" to two fields, which lets MembersAreFoundThroughTheBaseChain tell the
// registry's member index apart from the descriptor's own lookup.
class Widget : public JObject {
  ENGINE_CLASS(Widget)
  Widget() { ++g_widgets_made; }
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("Object");  // written any way: kept as a class key
    BindInt(info, "Width", &Widget::width);
    BindInt(info, "Size", &Widget::width);
    BindInt(info, "Size", &Widget::height);  // the same name twice: the index keeps the later
  }
  int32_t width = 1;
  int32_t height = 2;
};

class Button : public Widget {
  ENGINE_CLASS(Button)
  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("JWidget");
    BindBool(info, "Pressed", &Button::pressed);
  }
  bool pressed = false;
};

// Has no Describe override, so it takes the base that an undescribed class gets, "object", and not
// Widget.
class Label : public Widget {
  ENGINE_CLASS(Label)
};

// A server-like class whose constructor names the object, so even its prototype is indexed.
class Server : public JObject {
  ENGINE_CLASS(Server)
  Server() {
    SetName("render");
    ++g_servers_alive;
  }
  ~Server() override { --g_servers_alive; }
};

// Two classes whose key and member name run together into the same letters.
class Ab : public JObject {
  ENGINE_CLASS(Ab)
  void Describe(ClassInfo& info) override { BindInt(info, "cd", &Ab::value); }
  int32_t value = 1;
};
class Abc : public JObject {
  // Its key "abc" and member "d" give the same letters as Ab's "ab" and "cd".
  ENGINE_CLASS(Abc)
  void Describe(ClassInfo& info) override { BindInt(info, "d", &Abc::value); }
  int32_t value = 2;
};

class ClassRegistryTest : public RegistryTest {
 protected:
  // Order matters: it fixes ClassAt so that object is 0, widget 1, button 2 and label 3.
  void RegisterAll() {
    RegisterObjectClass();
    RegisterClassOf<Widget>("JWidget");
    RegisterClassOf<Button>("JButton");
    RegisterClassOf<Label>("JLabel");
  }
};

TEST_F(ClassRegistryTest, FindClassDropsOneJAndIgnoresCase) {
  RegisterAll();
  const ClassInfo* widget = Widget::class_info_;
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->ClassName().View(), "widget");
  struct Case { const char* text; const ClassInfo* expected; };
  // "JJWidget" loses only one J and leaves "jwidget", which is not a key; empty and null names
  // both find nothing.
  for (const Case& c : {Case{"JWidget", widget}, Case{"jwidget", widget}, Case{"Widget", widget},
                        Case{"WIDGET", widget}, Case{"JJWidget", nullptr}, Case{"", nullptr},
                        Case{nullptr, nullptr}, Case{"gadget", nullptr}}) {
    EXPECT_EQ(Registry().FindClass(c.text), c.expected) << (c.text ? c.text : "(null)");
  }
}

TEST_F(ClassRegistryTest, RegistrationMakesAndDescribesAPrototype) {
  g_widgets_made = 0;
  RegisterAll();
  // Set to 0 first because other tests leave the counter at other values.
  EXPECT_EQ(g_widgets_made, 3);  // one prototype each for widget, button and label
  const ClassInfo* button = Button::class_info_;
  ASSERT_NE(button->Prototype(), nullptr);
  EXPECT_EQ(button->Prototype()->GetClassInfo(), button);
  EXPECT_STREQ(button->Prototype()->GetClassName(), "button");
  EXPECT_EQ(button->BaseClassName().View(), "widget");
  EXPECT_EQ(button->BaseClass(), Widget::class_info_);
  EXPECT_EQ(Widget::class_info_->BaseClassName().View(), "object");
  EXPECT_EQ(Label::class_info_->BaseClassName().View(), "object");  // no Describe: described as an object
  EXPECT_EQ(Label::class_info_->BaseClass(), JObject::class_info_);
  ASSERT_EQ(Registry().NumClasses(), 4);
  EXPECT_EQ(Registry().ClassAt(0), JObject::class_info_);
  EXPECT_EQ(Registry().ClassAt(3), Label::class_info_);
  // Indices past the last class or below zero give null.
  EXPECT_EQ(Registry().ClassAt(4), nullptr);
  EXPECT_EQ(Registry().ClassAt(-1), nullptr);
}

TEST_F(ClassRegistryTest, SecondRegistrationWarnsAndKeepsTheFirst) {
  RegisterAll();
  g_widgets_made = 0;
  LogCapture capture;
  // The key "JWidget" is already Widget's, so the existing descriptor comes back and Button's
  // factory is never called.
  ClassInfo* again = RegisterClassOf<Button>("JWidget");
  EXPECT_EQ(again, Widget::class_info_);
  EXPECT_EQ(g_widgets_made, 0);  // the second factory is never used
  EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Class <Widget> was already registered!"});
  // A different class refused under a taken name keeps its own descriptor pointer, so casts
  // to it never accept objects of the class that holds the name.
  EXPECT_NE(Button::class_info_, Widget::class_info_);
  JObject* made = Registry().CreateObject("widget");
  EXPECT_EQ(ObjectCast<Button>(made), nullptr);
  made->Release();
}

TEST_F(ClassRegistryTest, AClassRegisteredBeforeItsBaseIsLinkedLater) {
  RegisterObjectClass();
  RegisterClassOf<Button>("JButton");
  // Button names "JWidget" as its base before that class exists, so the link stays null and
  // inherited members are not found yet.
  EXPECT_EQ(Button::class_info_->BaseClass(), nullptr);
  EXPECT_EQ(Registry().FindMember("button", "width"), nullptr);
  RegisterClassOf<Widget>("JWidget");
  // Registering Widget links Button to it afterwards, and members found through the base then
  // include width.
  EXPECT_EQ(Button::class_info_->BaseClass(), Widget::class_info_);
  EXPECT_NE(Registry().FindMember("button", "width"), nullptr);
}

TEST_F(ClassRegistryTest, MembersAreFoundThroughTheBaseChain) {
  RegisterAll();
  const Member* visible = JObject::class_info_->FindMember("Visible");
  ASSERT_NE(visible, nullptr);
  EXPECT_EQ(Registry().FindMember("JButton", "visible"), visible);
  EXPECT_EQ(Registry().FindMember("BUTTON", "VISIBLE"), visible);
  EXPECT_EQ(Button::class_info_->FindMember("visible"), visible);
  // Pressed is the only member Button binds itself, so it sits at index 0 of its own list.
  EXPECT_EQ(Registry().FindMember("button", "pressed"), Button::class_info_->Members()[0].get());
  EXPECT_EQ(Registry().FindMember("button", "nosuch"), nullptr);
  EXPECT_EQ(Registry().FindMember("gadget", "visible"), nullptr);
  EXPECT_EQ(Registry().FindMember(nullptr, "visible"), nullptr);

  // A name bound twice: the member index keeps the later, the descriptor finds the first.
  const auto& own = Widget::class_info_->Members();
  // "size" is bound at own[1] and own[2]; the registry index holds the later binding.
  EXPECT_EQ(Registry().FindMember("widget", "size"), own[2].get());
  EXPECT_EQ(Widget::class_info_->FindMember("size"), own[1].get());

  // Deep numbering: the most derived class's members first.
  const ClassInfo* button = Button::class_info_;
  // 1 own member of Button, 3 of Widget, then the 12 that the test takes JObject to have, 16 in
  // all.
  EXPECT_EQ(button->NumMembersDeep(), 1 + 3 + 12);
  EXPECT_EQ(button->MemberAt(0)->Name().View(), "Pressed");
  EXPECT_EQ(button->MemberAt(1)->Name().View(), "Width");
  // Index 4 is past Button's 1 and Widget's 3, so numbering reaches JObject's first member there.
  EXPECT_EQ(button->MemberAt(4), JObject::class_info_->MemberAt(0));
  // 16 equals the deep count, so it is one past the end.
  EXPECT_EQ(button->MemberAt(16), nullptr);
}

TEST_F(ClassRegistryTest, MemberKeysKeepClassAndMemberApart) {
  RegisterClassOf<Ab>("ab");
  RegisterClassOf<Abc>("abc");
  const Member* ab_cd = Registry().FindMember("ab", "cd");
  const Member* abc_d = Registry().FindMember("abc", "d");
  ASSERT_NE(ab_cd, nullptr);
  ASSERT_NE(abc_d, nullptr);
  EXPECT_NE(ab_cd, abc_d);
  EXPECT_EQ(ab_cd, Ab::class_info_->Members()[0].get());
  // Swapping the split of the same letters must find nothing, so class and member parts are not
  // simply joined.
  EXPECT_EQ(Registry().FindMember("ab", "d"), nullptr);
  EXPECT_EQ(Registry().FindMember("abc", "cd"), nullptr);
}

TEST_F(ClassRegistryTest, CreateObject) {
  RegisterAll();
  // A null factory registers the class without a prototype, so CreateObject on it gives null.
  ClassInfo* abstract = Registry().RegisterClass("JAbstract", nullptr);
  EXPECT_EQ(abstract->Prototype(), nullptr);
  JObject* button = Registry().CreateObject("JButton");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->GetClassInfo(), Button::class_info_);
  // A fresh object has no owner: its count is 0, it has no parent and no name until SetName.
  EXPECT_EQ(button->RefCount(), 0);
  EXPECT_EQ(button->GetParent(), nullptr);
  EXPECT_STREQ(button->GetName(), "");
  JObject* doubled = Registry().CreateObject("JJButton");  // one J here and one in FindClass
  EXPECT_NE(doubled, nullptr);
  for (const char* missing : {"abstract", "gadget", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(Registry().CreateObject(missing), nullptr);
  }
  button->Release();
  doubled->Release();
}

TEST_F(ClassRegistryTest, ClassChecksAndCasts) {
  RegisterAll();
  JObject* button = Registry().CreateObject("button");
  // The check follows the base chain, so button, its base widget and object all match, with the J
  // and case ignored as in FindClass.
  for (const char* name : {"button", "JButton", "Widget", "OBJECT"}) EXPECT_TRUE(IsOfClassNamed(button, name)) << name;
  for (const char* name : {"label", "", "server"}) EXPECT_FALSE(IsOfClassNamed(button, name)) << name;
  EXPECT_FALSE(IsOfClassNamed(nullptr, "object"));
  EXPECT_EQ(ObjectCast<Widget>(button), button);
  EXPECT_EQ(ObjectCast<Button>(button), button);
  EXPECT_EQ(ObjectCast<Label>(button), nullptr);
  // Server is never registered in this test, so its descriptor pointer stays null and the cast
  // fails.
  EXPECT_EQ(ObjectCast<Server>(button), nullptr);  // never registered
  EXPECT_EQ(ObjectCast<Widget>(nullptr), nullptr);
  button->Release();
}

TEST_F(ClassRegistryTest, PrototypesLiveUntilTheRegistryLetsGo) {
  g_servers_alive = 0;
  RegisterClassOf<Server>("JServer");
  EXPECT_EQ(g_servers_alive, 1);
  JObject* prototype = Server::class_info_->Prototype();
  // The prototype is named inside its own constructor, so it is found by name with no test object
  // made.
  EXPECT_EQ(Registry().FindObject("render", nullptr, nullptr), prototype);  // named itself
  // The single reference is the one the registry holds on the prototype.
  EXPECT_EQ(prototype->RefCount(), 1);
  // Reset drops that reference, which destroys the prototype, clears Server's descriptor pointer
  // and removes the name.
  Registry().Reset();
  EXPECT_EQ(g_servers_alive, 0);
  EXPECT_EQ(Server::class_info_, nullptr);
  EXPECT_EQ(Registry().FindObject("render", nullptr, nullptr), nullptr);
}

TEST_F(ClassRegistryTest, NameIndexHoldsEqualNamesInOrder) {
  RegisterObjectClass();
  JObject* first = new JObject;
  JObject* second = new JObject;
  first->SetName("Door");
  second->SetName("door");
  // The index folds case, so "Door" and "door" share one entry, and the later registration is
  // found first.
  EXPECT_EQ(Registry().FindObject("DOOR", nullptr, nullptr), second);  // the last registered wins
  EXPECT_TRUE(Registry().UnregisterName(second));
  // A second removal finds nothing and reports false.
  EXPECT_FALSE(Registry().UnregisterName(second));
  EXPECT_EQ(Registry().FindObject("door", nullptr, nullptr), first);
  Registry().RegisterName(second);
  // Releasing the re-registered object takes its name out again, leaving the first.
  second->Release();
  EXPECT_EQ(Registry().FindObject("door", nullptr, nullptr), first);
  // Renaming takes the old name out of the index.
  first->SetName("gate");
  EXPECT_EQ(Registry().FindObject("door", nullptr, nullptr), nullptr);
  first->Release();
  EXPECT_FALSE(Registry().UnregisterName(nullptr));
}

// A class whose key would start with J again.
class Joint : public JObject {
  ENGINE_CLASS(Joint)
};

TEST_F(ClassRegistryTest, AKeyStartingWithJIsRefused) {
  RegisterAll();
  const int32_t classes = Registry().NumClasses();
  LogCapture capture;
  // "JJoint" becomes "joint" without the J and is not refused, while a key like this one, which
  // would start with J again, is logged and refused.
  EXPECT_EQ(RegisterClassOf<Joint>("JJoint"), nullptr);
  // Dropping the J from "J" leaves an empty key, refused the same way.
  EXPECT_EQ(Registry().RegisterClass("J", nullptr), nullptr);  // an empty key
  EXPECT_EQ(capture.Messages(),
            (std::vector<std::string>{
                "Cannot register class <JJoint>: its name without the leading J must not be empty or start with J",
                "Cannot register class <J>: its name without the leading J must not be empty or start with J"}));
  EXPECT_EQ(Joint::class_info_, nullptr);  // the descriptor pointer is left alone
  EXPECT_EQ(Registry().NumClasses(), classes);
  EXPECT_EQ(Registry().FindClass("JJoint"), nullptr);
  // The refused key resolves to no class, so CreateObject gives null as well.
  EXPECT_EQ(Registry().CreateObject("JJoint"), nullptr);
  // A second try is refused the same way, with no descriptor left behind.
  EXPECT_EQ(RegisterClassOf<Joint>("jjoint"), nullptr);
  EXPECT_EQ(Registry().NumClasses(), classes);
  // Members inherited over two levels are still found through the base keys.
  EXPECT_EQ(Registry().FindMember("button", "width"), Widget::class_info_->Members()[0].get());
  EXPECT_EQ(Registry().FindMember("JButton", "Visible"), JObject::class_info_->FindMember("Visible"));
}

TEST_F(ClassRegistryTest, AClassPartAlreadyAKeyIsNotShortenedAgain) {
  RegisterAll();
  JObject* button = Registry().CreateObject("button");
  button->SetName("door");
  // The part before the colon goes through the same single-J rule, so "JButton" means button.
  EXPECT_EQ(Registry().FindObject("JButton:door", nullptr, nullptr), button);
  // Here one J is dropped, leaving "jbutton", which is not shortened again and names no class.
  EXPECT_EQ(Registry().FindObject("JJButton:door", nullptr, nullptr), nullptr);  // class "jbutton"
  EXPECT_EQ(Registry().FindObject("JJButton:*", nullptr, button), nullptr);
  // The class part is checked through the base chain: "Widget" with * finds the button.
  EXPECT_EQ(Registry().FindObject("Widget:*", nullptr, button), button);
  button->Release();
}

TEST_F(ClassRegistryTest, UniqueNamesReuseTheFirstFreeNumber) {
  RegisterAll();
  std::vector<JObject*> made;
  for (int i = 0; i < 4; ++i) {
    made.push_back(Registry().CreateObject("label"));
    made.back()->SetName("");
  }
  // Numbers start at 00 and are written with two digits, in creation order.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(made[i]->GetName()), "label0" + std::to_string(i));
  made[1]->SetName("kept");  // frees label01
  JObject* again = Registry().CreateObject("label");
  again->SetName("");
  // Renaming made[1] freed 01, the lowest free number, so it is given again.
  EXPECT_STREQ(again->GetName(), "label01");
  JObject* next = Registry().CreateObject("label");
  next->SetName("");
  // 00, 01, 02 and 03 are all taken again, so the next is 04.
  EXPECT_STREQ(next->GetName(), "label04");
  // Freed names of another class or of other forms leave the numbering alone.
  made[2]->SetName("label2");
  JObject* third = Registry().CreateObject("label");
  third->SetName("");
  EXPECT_STREQ(third->GetName(), "label02");
  made.push_back(again);
  made.push_back(next);
  made.push_back(third);
  for (JObject* object : made) object->Release();
  // All freed: numbering starts over.
  JObject* fresh = Registry().CreateObject("label");
  fresh->SetName("");
  // Every label is released by now, so the lowest free number is 00 again.
  EXPECT_STREQ(fresh->GetName(), "label00");
  // A name given in another case holds its number, and gives it back when freed.
  JObject* upper = Registry().CreateObject("label");
  // Folded to "label01", this name takes number 01 even though it was given explicitly.
  upper->SetName("LABEL01");
  JObject* after = Registry().CreateObject("label");
  after->SetName("");
  // 00 is fresh and 01 is upper, so the next free is 02.
  EXPECT_STREQ(after->GetName(), "label02");
  upper->SetName("elsewhere");
  JObject* back = Registry().CreateObject("label");
  back->SetName("");
  // Renaming upper frees 01, which is then given again.
  EXPECT_STREQ(back->GetName(), "label01");
  for (JObject* object : {fresh, upper, after, back}) object->Release();
}

TEST_F(ClassRegistryTest, ResetClearsTheNumbering) {
  RegisterAll();
  JObject* first = Registry().CreateObject("label");
  first->SetName("");
  JObject* second = Registry().CreateObject("label");
  second->SetName("");
  EXPECT_STREQ(second->GetName(), "label01");
  first->Release();
  second->Release();
  // Reset forgets the numbers taken before, so after registering again the first label is 00, not
  // 02.
  Registry().Reset();
  RegisterAll();
  JObject* fresh = Registry().CreateObject("label");
  fresh->SetName("");
  EXPECT_STREQ(fresh->GetName(), "label00");
  fresh->Release();
}

TEST_F(ClassRegistryTest, ManyUnnamedObjectsOfOneClass) {
  RegisterAll();
  constexpr int kCount = 50000;
  std::vector<JObject*> made;
  for (int i = 0; i < kCount; ++i) {
    made.push_back(Registry().CreateObject("label"));
    made.back()->SetName("");
  }
  EXPECT_STREQ(made[0]->GetName(), "label00");
  EXPECT_STREQ(made[99]->GetName(), "label99");
  // Past 99 the number simply gets longer: 100, not a wrapped or padded form.
  EXPECT_STREQ(made[100]->GetName(), "label100");
  EXPECT_STREQ(made[kCount - 1]->GetName(), "label49999");
  EXPECT_EQ(Registry().FindObject("label12345", nullptr, nullptr), made[12345]);
  // Released newest first, as trees do, ending with the name index empty of these labels.
  for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Release();
  EXPECT_EQ(Registry().FindObject("label00", nullptr, nullptr), nullptr);
}

TEST_F(ClassRegistryTest, ManyObjectsOfOneNameLeaveLastFirst) {
  RegisterAll();
  constexpr int kCount = 50000;
  std::vector<JObject*> made;
  for (int i = 0; i < kCount; ++i) {
    made.push_back(Registry().CreateObject("label"));
    made.back()->SetName("leaf");
  }
  // All 50000 share one name; the most recently registered is found.
  EXPECT_EQ(Registry().FindObject("leaf", nullptr, nullptr), made[kCount - 1]);  // the last registered
  made[kCount - 1]->Release();
  made.pop_back();
  // Removing the newest exposes the one registered before it, so the order is kept per name.
  EXPECT_EQ(Registry().FindObject("leaf", nullptr, nullptr), made[kCount - 2]);  // the order is kept
  made[0]->Release();
  made.erase(made.begin());
  // Taking out the oldest leaves the newest still found first.
  EXPECT_EQ(Registry().FindObject("leaf", nullptr, nullptr), made.back());
  for (auto it = made.rbegin(); it != made.rend(); ++it) (*it)->Release();  // last-first, as trees do
  EXPECT_EQ(Registry().FindObject("leaf", nullptr, nullptr), nullptr);
}

// Names taken out in a scattered order, through the index's growth: every other name is still
// found (a removal inside a probe run, or an entry moved into a freed place, would lose some),
// and a taken-out name is found again once it is given anew.
TEST_F(ClassRegistryTest, NamesRemovedInAnyOrderLeaveTheOthersFindable) {
  RegisterObjectClass();
  constexpr int kCount = 3000;
  std::vector<JObject*> made;
  for (int i = 0; i < kCount; ++i) {
    made.push_back(new JObject);
    made.back()->SetName(("Room" + std::to_string(i)).c_str());
  }
  std::vector<bool> gone(kCount, false);
  for (int step = 0; step < kCount / 2; ++step) {
    // 7919 shares no factor with 3000, so step times 7919 mod 3000 visits each index at most once;
    // step 1 gives 1919.
    const int i = (step * 7919) % kCount;  // scattered, each index once
    gone[i] = true;
    made[i]->Release();
    made[i] = nullptr;
  }
  int found = 0;
  for (int i = 0; i < kCount; ++i) {
    // Looked up in lower case while given as "Room", so each search also goes through the case
    // folding.
    JObject* object = Registry().FindObject(("room" + std::to_string(i)).c_str(), nullptr, nullptr);
    EXPECT_EQ(object, made[i]) << "room" << i;
    found += object ? 1 : 0;
  }
  // Half of 3000 released leaves 1500 found.
  EXPECT_EQ(found, kCount - kCount / 2);
  // 1919, which step 1 released.
  const int again = (1 * 7919) % kCount;
  ASSERT_TRUE(gone[again]);
  made[again] = new JObject;
  // Given again in upper case, the name must be found in lower case.
  made[again]->SetName(("ROOM" + std::to_string(again)).c_str());
  EXPECT_EQ(Registry().FindObject(("room" + std::to_string(again)).c_str(), nullptr, nullptr), made[again]);
  for (JObject* object : made) {
    if (object) object->Release();
  }
  // Room0 was released at step 0, and every other object now too, so nothing is found.
  EXPECT_EQ(Registry().FindObject("room0", nullptr, nullptr), nullptr);
}

}  // namespace
