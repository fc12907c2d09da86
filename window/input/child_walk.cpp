/*
 * ChildPosition looks for a child at a remembered index before searching for it. ChildWalk works
 * out its place again on each Next. It uses the weakly held next sibling if it is still there,
 * else the child it handed out last, else its old index. It holds a count on the child it hands
 * out until the following call. WidgetTreeIterator keeps one weak level per depth and checks that
 * level's child under its parent again on each step.
 */
#include "window/input/child_walk.h"

#include <algorithm>

#include "core/objects/object.h"

int32_t ChildPosition(const JObject* parent, const JObject* child, int32_t hint) {
  if (!parent || !child) return -1;
  if (parent->GetChild(hint) == child) return hint;
  return parent->IndexOf(child);
}

ChildWalk::ChildWalk(JObject* parent, Order order)
    : parent_(parent), step_(order == Order::FirstToLast ? 1 : -1) {}

ChildWalk::~ChildWalk() { Drop(); }

void ChildWalk::Drop() {
  if (held_) current_->Release();
  held_ = false;
  current_ = nullptr;
}

JObject* ChildWalk::Next() {
  if (!parent_) return nullptr;
  const int32_t count = parent_->NumChildren();
  int32_t position;
  if (!started_) {
    started_ = true;
    position = step_ > 0 ? 0 : count - 1;
  } else {
    // Example, first to last over A B C: while B (position 1) is visited, a hook removes A. C, due
    // next, now stands at 1, so the hint 2 misses and IndexOf gives 1. C still comes next and
    // nothing is skipped.
    JObject* due = due_.Get();
    if (due && due->GetParent() == parent_) {
      position = ChildPosition(parent_, due, position_ + step_);
    } else if (current_ && current_->GetParent() == parent_) {
      position = ChildPosition(parent_, current_, position_) + step_;
    } else if (step_ > 0) {
      position = std::min(position_, count);  // the next child moved into the place it left
    } else {
      position = std::min(position_, count) - 1;
    }
  }
  // The previous child is released before the range check, so reaching the end lets it go too.
  Drop();
  if (position < 0 || position >= count) {
    due_.Set(nullptr);
    return nullptr;
  }
  position_ = position;
  current_ = parent_->GetChild(position);
  // Only a child that already carries a count is held; one with none is handed out without a
  // count.
  if (current_->RefCount() > 0) {
    current_->AddRef();
    held_ = true;
  }
  due_.Set(parent_->GetChild(position + step_));
  return current_;
}

WidgetTreeIterator::WidgetTreeIterator(JObject* root) : root_(root) {}

JObject* WidgetTreeIterator::Yield(JObject* object) {
  current_.Set(object);
  return object;
}

JObject* WidgetTreeIterator::Descend(JObject* object) {
  while (object->NumChildren() > 0) {
    const int32_t last = object->NumChildren() - 1;
    JObject* child = object->GetChild(last);
    stack_.push_back(Level{WeakHandle(object), WeakHandle(child), last});
    object = child;
  }
  return object;
}

JObject* WidgetTreeIterator::First() {
  stack_.clear();
  JObject* root = root_.Get();
  if (!root || root->NumChildren() == 0) return Yield(nullptr);
  return Yield(Descend(root));
}

// Example: root with A and B, where B has B0 and B1. First gives B1, then Next gives B0, then B
// (its level pops and the level above still matches), then A, then null.
JObject* WidgetTreeIterator::Next() {
  while (!stack_.empty()) {
    Level& top = stack_.back();
    JObject* parent = top.parent.Get();
    if (!parent) {  // the whole branch is gone: the level above finds its child missing
      stack_.pop_back();
      continue;
    }
    JObject* child = top.child.Get();
    int32_t index = -1;
    if (child && child->GetParent() == parent) index = ChildPosition(parent, child, top.index);
    // A child that left the list leaves its earlier siblings before its old place.
    if (index < 0) index = std::min(top.index, parent->NumChildren());
    if (index > 0) {
      JObject* previous = parent->GetChild(index - 1);
      top.index = index - 1;
      top.child.Set(previous);
      return Yield(Descend(previous));
    }
    stack_.pop_back();  // every child of parent is done: parent itself comes next
    if (stack_.empty()) break;  // parent is the root, which the walk leaves out
    const Level& up = stack_.back();
    // A parent that moved away from the level above is not yielded. The next pass finds it missing
    // there and goes on with the siblings before its old place.
    if (up.child.Get() == parent && parent->GetParent() == up.parent.Get()) return Yield(parent);
  }
  return Yield(nullptr);
}
