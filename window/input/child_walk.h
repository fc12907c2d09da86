#pragma once
// Walks of the widget tree that call hooks on the way, made safe against the hooks changing
// the tree under them.
//
// ChildWalk visits one object's children in one direction. The child handed out is held by a
// count until the next step, and each step starts from where the child due next (held
// weakly) stands then, so a visit may remove or destroy itself or any sibling: no child is
// touched after it died, and none is visited twice while the one due next survives.
//
// WidgetTreeIterator visits every object below a root, the root excluded, in reverse
// pre-order: the last child's subtree first, within it its last child's subtree first, and a
// parent after all of its children; this is the reverse of the drawing order, so the
// front-most object comes first. Its stack grows as deep as the tree does, and every level
// is held weakly and found again at each step, so the caller's hooks may change the tree.
#include <cstdint>
#include <vector>

#include "core/objects/weak_handle.h"

class JObject;

class ChildWalk {
 public:
  enum class Order { FirstToLast, LastToFirst };

  ChildWalk(JObject* parent, Order order);  // the caller keeps the parent alive
  ~ChildWalk();
  ChildWalk(const ChildWalk&) = delete;
  ChildWalk& operator=(const ChildWalk&) = delete;

  JObject* Next();  // the next child, held until the following call; null at the end

 private:
  void Drop();  // lets go of the child handed out last

  JObject* parent_;
  int32_t step_;               // +1 or -1
  int32_t position_ = -1;      // where the child handed out last stood
  JObject* current_ = nullptr;
  bool held_ = false;          // current_ carries a count of ours
  bool started_ = false;
  WeakHandle due_;             // the child after current_, as it was when current_ was handed out
};

class WidgetTreeIterator {
 public:
  explicit WidgetTreeIterator(JObject* root);

  JObject* First();  // the front-most object below the root; null when it has no children
  JObject* Next();   // the one after the current; null at the end
  JObject* Current() const { return current_.Get(); }

 private:
  struct Level {
    WeakHandle parent;
    WeakHandle child;   // the child of parent the walk is in (or has just handed out)
    int32_t index = 0;  // where that child stood
  };
  JObject* Descend(JObject* object);  // to the last child's last child ..., pushing levels
  JObject* Yield(JObject* object);

  WeakHandle root_;
  WeakHandle current_;
  std::vector<Level> stack_;
};

// Where child stands among parent's children, looked for at hint first; -1 when it is not there.
int32_t ChildPosition(const JObject* parent, const JObject* child, int32_t hint);
