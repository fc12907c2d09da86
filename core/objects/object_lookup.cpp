/*
 * Finds objects in the tree from text. ObjectTreeIterator walks a subtree in pre-order with a
 * stack of (parent, position) levels, and its outward form widens the walk one ancestor at a time,
 * which FindNearestOfClass uses. FindObject splits "class:path", takes the index's candidates for
 * the last path segment, filters them by scope, class and dotted path, and keeps the one nearest
 * the reference by TreeDistance.
 */
#include "core/objects/object_lookup.h"

#include <cstring>

#include "core/objects/class_registry.h"
#include "core/objects/object.h"

namespace {

// Objects from this one up to its root, itself included; 0 for null.
int32_t ChainLength(const JObject* object) {
  int32_t length = 0;
  for (; object; object = object->GetParent()) ++length;
  return length;
}

}  // namespace

ObjectTreeIterator::ObjectTreeIterator(JObject* start) : start_(start), current_(start), top_(start) {}

JObject* ObjectTreeIterator::Next() { return Step(true); }

JObject* ObjectTreeIterator::NextSibling() { return Step(false); }

// The list is re-read on each call, so a list changed since the last step is seen as it is now.
int32_t ObjectTreeIterator::NextPosition(const JObject* parent, int32_t from) const {
  for (int32_t position = from; position < parent->NumChildren(); ++position) {
    const JObject* child = parent->GetChild(position);
    if (child && child != skip_) return position;
  }
  return -1;
}

// Descends into current_'s first child, else climbs the stack to the deepest level with a next
// sibling. The stack starts empty at top_, so the walk never leaves top_'s subtree.
JObject* ObjectTreeIterator::Step(bool descend) {
  if (descend && current_) {
    const int32_t first = NextPosition(current_, 0);
    if (first >= 0) {
      stack_.push_back({current_, first});
      current_ = current_->GetChild(first);
      return current_;
    }
  }
  while (!stack_.empty()) {
    Level& level = stack_.back();
    const int32_t next = NextPosition(level.parent, level.position + 1);
    if (next >= 0) {
      level.position = next;
      current_ = level.parent->GetChild(next);
      return current_;
    }
    stack_.pop_back();
  }
  current_ = nullptr;
  return nullptr;
}

// Example: root R with children A and B, A with child C, start A: A, C, then R (skip_ = A), B,
// then null once R's parent turns out null.
JObject* ObjectTreeIterator::NextOutward() {
  if (!outward_started_) {
    outward_started_ = true;
    stack_.clear();
    top_ = start_;
    skip_ = nullptr;
    current_ = start_;
    return current_;
  }
  if (!top_) return nullptr;
  if (Step(true)) return current_;
  // The subtree below top_ is done: go on with its parent and the parent's other branches.
  skip_ = top_;
  top_ = top_->GetParent();
  stack_.clear();
  current_ = top_;
  return current_;
}

JObject* TreeDistance(const JObject* a, const JObject* b, int32_t& steps_from_a, int32_t& steps_from_b) {
  const int32_t length_a = ChainLength(a);
  const int32_t length_b = ChainLength(b);
  steps_from_a = 0;
  steps_from_b = 0;
  const JObject* up_a = a;
  const JObject* up_b = b;
  // The deeper object climbs alone to the other's depth, counting its steps; then both climb
  // together until they meet. Example: a two below the root and b the root: a climbs 2, steps 2
  // and 0.
  for (int32_t level = length_a; level > length_b; --level, ++steps_from_a) up_a = up_a->GetParent();
  for (int32_t level = length_b; level > length_a; --level, ++steps_from_b) up_b = up_b->GetParent();
  while (up_a != up_b) {
    up_a = up_a->GetParent();
    up_b = up_b->GetParent();
    ++steps_from_a;
    ++steps_from_b;
  }
  if (!up_a) {
    steps_from_a = length_a;
    steps_from_b = length_b;
    return nullptr;
  }
  return const_cast<JObject*>(up_a);
}

bool MatchesDottedPath(const JObject* object, const char* path) {
  if (!path) return false;
  const char* end = path + std::strlen(path);
  for (;;) {
    const char* segment = end;
    while (segment > path && segment[-1] != '.') --segment;
    const bool more = segment > path;  // a '.' precedes this segment
    const InlineString name(segment, static_cast<int32_t>(end - segment));
    // Out of ancestors: only the empty segment of a leading '.' succeeds, as ".a.b" on b under a
    // root a.
    if (!object) return name.Empty() && !more;
    if (!object->Name().EqualsNoCase(name.c_str())) return false;
    if (!more) return true;
    end = segment - 1;
    object = object->GetParent();
  }
}

bool IsOfClassNamed(const JObject* object, const char* class_name) {
  if (!object || !class_name) return false;
  const InlineString key = ClassKey(class_name);
  for (const ClassInfo* info = object->GetClassInfo(); info; info = info->BaseClass()) {
    if (info->ClassName().EqualsNoCase(key.c_str())) return true;
  }
  return false;
}

JObject* ClassRegistry::FindNearestOfClass(const InlineString& class_part, JObject* reference) const {
  ObjectTreeIterator walk(reference);
  // The class part is already a key: compared as it is, never put through the key rule again.
  for (JObject* object = walk.NextOutward(); object; object = walk.NextOutward()) {
    for (const ClassInfo* info = object->GetClassInfo(); info; info = info->BaseClass()) {
      // Exact comparison; the first hit in outward order wins, so the reference's own subtree
      // comes before an ancestor's other branches.
      if (info->ClassName() == class_part) return object;
    }
  }
  return nullptr;
}

JObject* ClassRegistry::FindObject(const char* text, JObject* scope, JObject* reference) const {
  if (!text) return nullptr;
  const char* colon = std::strchr(text, ':');
  // No colon or an empty class part means any class. The path is lower-cased and its last segment
  // is the name looked up.
  InlineString class_part = colon ? ClassKey(InlineString(text, static_cast<int32_t>(colon - text)).c_str()) : "*";
  if (class_part.Empty()) class_part = "*";
  InlineString path(colon ? colon + 1 : text);
  path.ToLower();
  const char* last_dot = std::strrchr(path.c_str(), '.');
  const InlineString name(last_dot ? last_dot + 1 : path.c_str());
  const bool any_class = class_part.Equals("*");
  if (!reference) reference = scope;

  if (name.Equals("*")) return any_class ? reference : FindNearestOfClass(class_part, reference);

  const NameBearers* entries = NamedObjects(name);
  if (!entries) return nullptr;
  const ClassInfo* wanted = any_class ? nullptr : FindClassByKey(class_part);
  if (!any_class && !wanted) return nullptr;  // an unknown class fits no candidate
  JObject* best = nullptr;
  int32_t best_from_candidate = 0;
  int32_t best_from_reference = 0;
  for (size_t i = 0; i < entries->Size(); ++i) {
    JObject* candidate = entries->At(i);
    if (scope && candidate != scope && !candidate->IsDescendantOf(scope)) continue;
    if (wanted) {
      const ClassInfo* info = candidate->GetClassInfo();
      if (!info || !info->IsKindOf(wanted)) continue;
    }
    if (last_dot && !MatchesDottedPath(candidate, path.c_str())) continue;
    if (!reference) {
      best = candidate;  // without a reference the last registered name wins
      continue;
    }
    int32_t from_candidate = 0;
    int32_t from_reference = 0;
    // Ranked by the candidate's steps to the common ancestor, ties by the reference's. Example:
    // reference X, its child Y scores (1, 0) and beats X's sibling of the same name at (1, 1).
    TreeDistance(candidate, reference, from_candidate, from_reference);
    if (!best || from_candidate < best_from_candidate ||
        (from_candidate == best_from_candidate && from_reference < best_from_reference)) {
      best = candidate;
      best_from_candidate = from_candidate;
      best_from_reference = from_reference;
    }
  }
  return best;
}

// Null counts as visible.
bool VisibleWithAncestors(const JObject* object) {
  for (; object; object = object->GetParent()) {
    if (!object->IsVisible()) return false;
  }
  return true;
}
