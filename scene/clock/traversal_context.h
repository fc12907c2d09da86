#pragma once
// Time and placement carried down the per-frame walk of the object tree. One stack of
// TraversalContext records belongs to the main thread: the animation clock writes the base
// entry at the start of every walk; objects that change time or placement for their subtree
// push a copy of the top entry in their pre-render hook, change the copy, and pop it in their
// post-render hook, so the depth is back where it was after every object. Readers only look
// at the top entry.
//
// The stack never grows past its fixed capacity: a push beyond it is refused with an error
// and hands out a scratch copy of the top entry that nothing reads, and the matching pop is
// skipped, so pushes and pops stay paired and the depth stays within the stack. A pop at the
// base entry is refused the same way. Nothing here throws.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/math/math3d.h"

struct TraversalContext {
  Mat4 World;              // world matrix of the subtree; identity in the base entry
  Vec3 Offset;             // placement offset added by enclosing objects
  Vec3 Destination;        // the enclosing character controller's destination point
  float Angle = 0.0f;      // degrees added by enclosing objects
  float Scale = 1.0f;      // multiplied in by enclosing objects
  double Time = 0.0;       // local time of the innermost playing animation, seconds
  double DeltaTime = 0.0;  // the frame step as the subtree sees it, seconds
  bool Skipping = false;   // inside a skip: tracks take their fast path
  InlineString StateName;  // the state the subtree is in

  void CopyFrom(const TraversalContext& other);  // every field, the state name as text
  void Reset();                                  // every field back to its default
};

class TraversalStack {
 public:
  static constexpr int32_t kCapacity = 129;  // the base entry plus 128 pushed contexts

  TraversalStack() = default;
  TraversalStack(const TraversalStack&) = delete;
  TraversalStack& operator=(const TraversalStack&) = delete;

  static TraversalStack& Instance();  // the program's stack, built before the entry runs

  // Grows the stack by one entry holding a copy of the top one and returns it. When the
  // stack is full: error, and a scratch copy that no reader sees; the next pop is skipped.
  TraversalContext& Push();
  void Pop();                   // drops the top entry; never below the base entry
  TraversalContext& Current();  // the top entry
  TraversalContext& Base() { return entries_[0]; }
  int32_t Depth() const { return depth_; }            // 1 while only the base entry is in use
  int32_t RefusedPushes() const { return refused_; }  // refused pushes still waiting for their pop

 private:
  TraversalContext entries_[kCapacity];
  TraversalContext scratch_;  // what a refused push hands out
  int32_t depth_ = 1;
  int32_t refused_ = 0;
};

// The program stack's operations, as the tree's hooks call them.
TraversalContext& PushContext();
void PopContext();
TraversalContext& CurrentContext();
