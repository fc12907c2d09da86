#pragma once
// The logic module and the timeline on a registry with a signal and a persist server, so
// tests build their trees from JML text as object files hold them ("Load" also initialises
// the tree), run frames of the clock over them ("Frame") and read members back as text. A
// gauge class stands in for the objects that logic acts on: a text, a number, a switch that
// emits "Lit" when set, three indexed slots and a counting method.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/files/stream.h"
#include "core/members/member_binders.h"
#include "core/objectfiles/persist_server.h"
#include "core/signals/signal_server.h"
#include "scene/clock/traversal_context.h"
#include "scene/logic/logic_module.h"
#include "scene/scene_module.h"
#include "support/registry_fixture.h"

class Gauge : public JObject {
  ENGINE_CLASS(Gauge)

  void Describe(ClassInfo& info) override {
    info.SetBaseClassName("object");
    BindString(info, "Label", &Gauge::label);
    BindInt(info, "Level", &Gauge::level);
    BindBoolAccessor(info, "Lit", &Gauge::GetLit, &Gauge::SetLit);
    BindArgStringAccessor(info, "Slot", &Gauge::GetSlot, &Gauge::SetSlot);
    BindArgMethod(info, "Bump", &Gauge::Bump);
  }

  bool GetLit() const { return lit; }
  void SetLit(bool value) {
    lit = value;
    Emit("Lit");
  }
  // Slots 0 to 2; any other index reads "" and writes nothing.
  InlineString GetSlot(int32_t index) const { return index >= 0 && index < 3 ? slots[index] : InlineString(); }
  void SetSlot(const InlineString& text, int32_t index) {
    if (index >= 0 && index < 3) slots[index] = text;
  }
  void Bump(int32_t by) { bumps.push_back(by); }

  InlineString label;
  int32_t level = 0;
  bool lit = false;
  InlineString slots[3];
  std::vector<int32_t> bumps;
};

class LogicTest : public RegistryTest {
 protected:
  void SetUp() override {
    RegistryTest::SetUp();
    RegisterServerClasses();
    RegisterLogicModule();  // before the scene module, as at start-up
    RegisterSceneModule();
    RegisterClassOf<Gauge>("JGauge");
    TraversalStack::Instance().Base().Reset();
    signals_ = Hold(new JSignalServer);
    persist_ = Hold(new JPersistServer);
  }
  void TearDown() override {
    for (auto it = held_.rbegin(); it != held_.rend(); ++it) (*it)->Release();
    held_.clear();
    TraversalStack::Instance().Base().Reset();
    RegistryTest::TearDown();
  }

  template <class C>
  C* Hold(C* object) {
    if (object) {
      object->AddRef();
      held_.push_back(object);
    }
    return object;
  }

  // Builds a tree from JML text, initialises it and keeps it until the test ends.
  JObject* Load(const std::string& text) {
    MemInStream in(text.data(), static_cast<int32_t>(text.size()));
    JObject* root = Hold(persist_->LoadFromStream(in, ObjectFileKind::Jml, nullptr, nullptr));
    if (root) root->InitTree();
    return root;
  }

  // The object of that name, as a C (null when there is none or it is not one).
  template <class C = JObject>
  static C* Find(const char* name) {
    return ObjectCast<C>(ClassRegistry::Instance().FindObject(name, nullptr, nullptr));
  }

  // A member of the named object as text; "<none>" when it cannot be read.
  static std::string Text(const char* object, const char* member) {
    JObject* found = Find(object);
    InlineString text;
    if (!found || !found->GetMemberText(member, text)) return "<none>";
    return text.c_str();
  }

  static bool Play(const char* name) {
    JObject* found = Find(name);
    return found && found->InvokeMember("Play", -1);
  }

  // One frame of the clock with that step over the tree.
  static void Frame(JObject* root, double step) {
    TraversalStack::Instance().Base().DeltaTime = step;
    root->RenderTree();
    EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
  }

  JSignalServer* signals_ = nullptr;
  JPersistServer* persist_ = nullptr;

 private:
  std::vector<JObject*> held_;
};
