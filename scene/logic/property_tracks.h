#pragma once
// One-shot tracks that act on other objects found by path, relative to the track: JSetProp
// writes a property from its Value, from a random whole number or from another object's
// property; JToggleProp flips a property between "true" and "false"; JSwapProp exchanges two
// properties; JCall invokes a method by name (a name the class does not bind goes to the
// object's CallUnbound, so a JScript runs the Lua function of that name). Properties move as
// text, with the track's Tag as the element index. Each does its work within its Play and,
// having no children, is done in the same call; a target that cannot be found makes the Play
// do nothing.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "scene/timeline/animation.h"

class JSetProp : public JAnimation {
  ENGINE_CLASS(JSetProp)

  void Describe(ClassInfo& info) override;
  void Init() override;  // finds Object and SrcObject
  // Writes Prop from Value. With MinVal and MaxVal both set, Value is first MinVal plus a
  // random number below MaxVal - MinVal (MinVal itself when that range is empty); with a
  // source object it is first SrcProp of that object.
  void OnPlay() override;

  JObject* Target() const { return object_.Get(); }
  JObject* Source() const { return source_.Get(); }

  InlineString object_path_;
  InlineString prop_;
  InlineString value_;
  int32_t min_val_ = -1;  // -1: no random range
  int32_t max_val_ = -1;
  InlineString src_object_path_;
  InlineString src_prop_;

 private:
  WeakHandle object_;
  WeakHandle source_;
};

class JToggleProp : public JAnimation {
  ENGINE_CLASS(JToggleProp)

  void Describe(ClassInfo& info) override;
  void Init() override;    // finds Object
  void OnPlay() override;  // "true" (any case) becomes "false", anything else "true"

  JObject* Target() const { return object_.Get(); }

  InlineString object_path_;
  InlineString prop_;

 private:
  WeakHandle object_;
};

class JSwapProp : public JAnimation {
  ENGINE_CLASS(JSwapProp)

  void Describe(ClassInfo& info) override;
  void Init() override;  // finds Object1 and Object2
  // Exchanges the two properties' texts; nothing is written unless both could be read.
  void OnPlay() override;

  InlineString object1_path_;
  InlineString prop1_;
  InlineString object2_path_;
  InlineString prop2_;

 private:
  WeakHandle object1_;
  WeakHandle object2_;
};

class JCall : public JAnimation {
  ENGINE_CLASS(JCall)

  void Describe(ClassInfo& info) override;
  void Init() override;    // finds Object; logs a missing object or a method its class lacks
  void OnPlay() override;  // invokes Method with the track's Tag as the argument

  JObject* Target() const { return object_.Get(); }

  InlineString object_path_;
  InlineString method_;

 private:
  WeakHandle object_;
};
