#pragma once
// Walks and tests used to find objects in the tree by text (ClassRegistry::FindObject): a
// depth-first iterator with an outward form, the distance between two objects through their
// nearest common ancestor, and the match of a dotted ancestor path. Names compare without
// regard to case. The iterator's stack grows as deep as the tree does.
#include <cstdint>
#include <vector>

class JObject;

// Pre-order walk of the subtree below a start object, which is the first current object.
// A walk re-reads each parent's list as it goes, so it never holds a pointer to a removed
// position; objects that a caller destroys while they are current are its own business.
class ObjectTreeIterator {
 public:
  explicit ObjectTreeIterator(JObject* start);

  JObject* Current() const { return current_; }  // null once the walk has ended
  JObject* Next();         // the first child when there is one, else NextSibling
  JObject* NextSibling();  // the next sibling, climbing as levels run out; null outside the start
  // The outward walk: the start and its subtree, then the start's parent and its subtree
  // without the branch already walked, then the grandparent likewise, up to the root. The
  // first call answers the start. Separate from Next/NextSibling: use one form per iterator.
  JObject* NextOutward();

 private:
  struct Level {
    JObject* parent;
    int32_t position;
  };
  JObject* Step(bool descend);  // one pre-order step below top_, never into skip_
  int32_t NextPosition(const JObject* parent, int32_t from) const;

  JObject* start_;
  JObject* current_;
  JObject* top_;             // the object whose subtree is being walked
  JObject* skip_ = nullptr;  // the branch below top_ that was walked before
  bool outward_started_ = false;
  std::vector<Level> stack_;
};

// The nearest common ancestor of a and b (each counts as its own ancestor) with the parent
// steps from each up to it. In different trees: null, and the steps are the lengths of the
// two ancestor chains (each object itself included).
JObject* TreeDistance(const JObject* a, const JObject* b, int32_t& steps_from_a, int32_t& steps_from_b);

// The last segment of the path equals the object's name and each earlier one, towards the
// front, the name of the next ancestor up. Running out of ancestors fails unless only an
// empty segment remains.
bool MatchesDottedPath(const JObject* object, const char* path);

// The object and every ancestor are Visible: the frame walk reaches it.
bool VisibleWithAncestors(const JObject* object);
