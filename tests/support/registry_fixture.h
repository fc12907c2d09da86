#pragma once
// A test fixture that starts and ends every test with an empty class registry, so class
// registrations, prototypes and object names never leak from one test into the next.
// Objects a test creates must be gone by the end of the test.
#include <gtest/gtest.h>

#include "core/objects/class_registry.h"
#include "core/objects/object.h"

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override { ClassRegistry::Instance().Reset(); }
  void TearDown() override { ClassRegistry::Instance().Reset(); }

  static ClassRegistry& Registry() { return ClassRegistry::Instance(); }
  static ClassInfo* RegisterObjectClass() { return RegisterClassOf<JObject>("JObject"); }
};
