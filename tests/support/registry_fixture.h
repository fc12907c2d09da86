#pragma once
// A test fixture that starts and ends every test with an empty class registry, so class
// registrations, prototypes and object names never leak from one test into the next.
// Objects a test creates must be gone by the end of the test; Keep holds a count on one until
// then (released last kept first, before the registry empties).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/members/member.h"
#include "core/objects/class_info.h"
#include "core/objects/class_registry.h"
#include "core/objects/object.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClassRegistry::Instance().Reset(); }
  void TearDown() override {
    ReleaseKept();
    ClassRegistry::Instance().Reset();
  }

  static ClassRegistry& Registry() { return ClassRegistry::Instance(); }
  static ClassInfo* RegisterObjectClass() { return RegisterClassOf<JObject>("JObject"); }
  // JObject and the two servers that object files go through: signals and persistence.
  static void RegisterServerClasses();
  // The names of a registered class's own members in binding order; empty when unknown.
  static std::vector<std::string> OwnMemberNames(const char* class_name) {
    std::vector<std::string> names;
    if (const ClassInfo* info = Registry().FindClass(class_name)) {
      for (const auto& member : info->Members()) names.emplace_back(member->Name().c_str());
    }
    return names;
  }

  template <class T>
  T* Keep(T* object) {
    if (object) {
      object->AddRef();
      kept_.push_back(object);
    }
    return object;
  }
  void ReleaseKept() {
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) (*it)->Release();
    kept_.clear();
  }

 private:
  std::vector<JObject*> kept_;
};
