/*
 * Backs the program's one traversal stack with a fixed array and a depth counter. Push copies the
 * top entry into the next slot and Pop lowers the depth. The free functions send every hook to the
 * one static instance.
 */
#include "scene/clock/traversal_context.h"

#include "core/base/log.h"

namespace {
// Built by static initialisation, so hooks find it from the first frame on.
TraversalStack g_traversal_stack;
}  // namespace

void TraversalContext::CopyFrom(const TraversalContext& other) {
  if (&other == this) return;
  StateName = other.StateName;
  World = other.World;
  Offset = other.Offset;
  Destination = other.Destination;
  Angle = other.Angle;
  Scale = other.Scale;
  Time = other.Time;
  DeltaTime = other.DeltaTime;
  Skipping = other.Skipping;
}

void TraversalContext::Reset() { CopyFrom(TraversalContext{}); }

TraversalStack& TraversalStack::Instance() { return g_traversal_stack; }

TraversalContext& TraversalStack::Push() {
  if (depth_ >= kCapacity) {
    // depth_ - 1 counts the contexts pushed above the base entry, which is 128 when the stack is
    // full.
    LogError("Traversal stack full: %d contexts pushed; the push is ignored", depth_ - 1);
    // The scratch entry is refreshed from the top entry on each refusal, so a refused subtree
    // still starts from the enclosing values.
    scratch_.CopyFrom(Current());
    ++refused_;
    return scratch_;
  }
  TraversalContext& entry = entries_[depth_];
  // depth_ is at least 1, so depth_ - 1 always names the entry being copied.
  entry.CopyFrom(entries_[depth_ - 1]);
  ++depth_;
  return entry;
}

void TraversalStack::Pop() {
  // A waiting refused push absorbs this pop, so the last real entry stays on the stack.
  if (refused_ > 0) {
    --refused_;
    return;
  }
  if (depth_ <= 1) {
    LogError("Traversal stack: pop without a push is ignored");
    return;
  }
  --depth_;
}

TraversalContext& TraversalStack::Current() { return entries_[depth_ - 1]; }

TraversalContext& PushContext() { return g_traversal_stack.Push(); }
void PopContext() { g_traversal_stack.Pop(); }
TraversalContext& CurrentContext() { return g_traversal_stack.Current(); }
