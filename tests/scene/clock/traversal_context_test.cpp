/*
 * Checks TraversalContext field copying and resetting, and the TraversalStack rules. A stack
 * starts at depth 1 on its base entry; Push copies the top into a new entry and returns it, and
 * Pop goes back to the entry below. Past kCapacity a push is refused and logged, still hands back
 * a reference nobody reads, and is counted so that its matching pop is skipped. A pop at the base
 * is refused and logged. The program-wide stack is reached through PushContext, CurrentContext and
 * PopContext.
 */
#include "scene/clock/traversal_context.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"

namespace {

// The values both a new context and Reset must give: identity World, zero Offset and Destination,
// Scale 1 and an empty StateName.
void ExpectDefaults(const TraversalContext& c) {
  EXPECT_EQ(c.World, Mat4::Identity());
  EXPECT_EQ(c.Offset, Vec3{});
  EXPECT_EQ(c.Destination, Vec3{});
  EXPECT_EQ(c.Angle, 0.0f);
  EXPECT_EQ(c.Scale, 1.0f);
  EXPECT_EQ(c.Time, 0.0);
  EXPECT_EQ(c.DeltaTime, 0.0);
  EXPECT_FALSE(c.Skipping);
  EXPECT_TRUE(c.StateName.Empty());
}

// Every field differs from its default, so a field that CopyFrom misses or Reset keeps shows up as
// a failure.
TraversalContext Filled() {
  TraversalContext c;
  c.World.m[3][0] = 5.0f;
  c.Offset = {1, 2, 3};
  c.Destination = {4, 5, 6};
  c.Angle = 30.0f;
  c.Scale = 2.0f;
  c.Time = 1.25;
  c.DeltaTime = 0.02;
  c.Skipping = true;
  c.StateName = "a state name longer than the inline buffer of a string";
  return c;
}

}  // namespace

TEST(TraversalContext, CopyFromTakesEveryFieldAndResetRestoresTheDefaults) {
  const TraversalContext source = Filled();
  TraversalContext copy;
  copy.CopyFrom(source);
  EXPECT_EQ(copy.World, source.World);
  EXPECT_EQ(copy.Offset, source.Offset);
  EXPECT_EQ(copy.Destination, source.Destination);
  EXPECT_EQ(copy.Angle, source.Angle);
  EXPECT_EQ(copy.Scale, source.Scale);
  EXPECT_EQ(copy.Time, source.Time);
  EXPECT_EQ(copy.DeltaTime, source.DeltaTime);
  EXPECT_TRUE(copy.Skipping);
  EXPECT_EQ(copy.StateName, source.StateName);
  copy.Reset();
  ExpectDefaults(copy);
}

TEST(TraversalStack, PushCopiesTheTopAndPopRestoresIt) {
  TraversalStack stack;
  ExpectDefaults(stack.Current());
  EXPECT_EQ(stack.Depth(), 1);
  stack.Base().DeltaTime = 0.1;

  // Trace: base 0.1, outer copies 0.1 and doubles to 0.2, inner copies 0.2 and halves to 0.1; each
  // pop then brings back the value of the entry below.
  TraversalContext& outer = stack.Push();
  EXPECT_EQ(outer.DeltaTime, 0.1);
  outer.DeltaTime *= 2.0;
  TraversalContext& inner = stack.Push();
  inner.DeltaTime *= 0.5;  // tempos multiply down the tree
  inner.StateName = "move";
  EXPECT_EQ(stack.Depth(), 3);
  EXPECT_DOUBLE_EQ(stack.Current().DeltaTime, 0.1);

  stack.Pop();
  EXPECT_DOUBLE_EQ(stack.Current().DeltaTime, 0.2);
  EXPECT_TRUE(stack.Current().StateName.Empty());
  stack.Pop();
  EXPECT_EQ(stack.Depth(), 1);
  EXPECT_DOUBLE_EQ(stack.Current().DeltaTime, 0.1);

  // The popped entry is overwritten by the next push, not left over.
  EXPECT_TRUE(stack.Push().StateName.Empty());
  stack.Pop();
}

TEST(TraversalStack, APushPastTheLastEntryIsRefusedAndItsPopSkipped) {
  TraversalStack stack;
  // Pushes kCapacity - 1 entries over the base, the entry at depth k holding Time k - 1, so the
  // top holds kCapacity - 1.
  for (int i = 1; i < TraversalStack::kCapacity; ++i) stack.Push().Time = i;
  ASSERT_EQ(stack.Depth(), TraversalStack::kCapacity);

  LogCapture log;
  // The refused push still returns a writable entry, but Current() keeps the real top with Time
  // kCapacity - 1.
  TraversalContext& refused = stack.Push();
  refused.Time = -1.0;  // goes nowhere a reader looks
  TraversalContext& refused_again = stack.Push();
  refused_again.Time = -2.0;
  EXPECT_TRUE(log.Contains("Traversal stack full"));
  EXPECT_EQ(stack.Depth(), TraversalStack::kCapacity);
  EXPECT_EQ(stack.Current().Time, TraversalStack::kCapacity - 1);
  EXPECT_EQ(stack.RefusedPushes(), 2);

  // The first two pops only pay off RefusedPushes and leave the depth alone; the third removes the
  // real top, leaving Time kCapacity - 2.
  stack.Pop();
  stack.Pop();  // the two refused pushes' pops
  EXPECT_EQ(stack.Depth(), TraversalStack::kCapacity);
  stack.Pop();  // the last real push
  EXPECT_EQ(stack.Current().Time, TraversalStack::kCapacity - 2);
  // The remaining kCapacity - 2 pops bring the depth back to 1, and the refused count has gone
  // back to 0.
  for (int i = 2; i < TraversalStack::kCapacity; ++i) stack.Pop();
  EXPECT_EQ(stack.Depth(), 1);
  EXPECT_EQ(stack.RefusedPushes(), 0);
}

TEST(TraversalStack, APopAtTheBaseIsRefused) {
  TraversalStack stack;
  LogCapture log;
  stack.Pop();
  EXPECT_EQ(stack.Depth(), 1);
  EXPECT_TRUE(log.Contains("pop without a push"));
}

TEST(TraversalStack, TheProgramStackStartsAtTheBase) {
  // Relies on every other user of the singleton popping what it pushed.
  EXPECT_EQ(TraversalStack::Instance().Depth(), 1);
  TraversalContext& pushed = PushContext();
  EXPECT_EQ(&pushed, &CurrentContext());
  PopContext();
  EXPECT_EQ(&CurrentContext(), &TraversalStack::Instance().Base());
}
