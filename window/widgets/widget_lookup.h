#pragma once
// Lookups the widget set uses to find the widgets it works with.
#include "core/objects/object.h"
#include "window/base/widget.h"
#include "window/dialogs/dialog.h"  // FindWidget

// The parent's own child of that name (any case) and class, or null: a namesake elsewhere
// (another combo box's list, another bar's button) is never taken.
template <class T>
T* FindChildOf(JObject* parent, const char* name) {
  for (int32_t i = 0; parent && i < parent->NumChildren(); ++i) {
    JObject* child = parent->GetChild(i);
    if (T* typed = ObjectCast<T>(child); typed && child->Name().EqualsNoCase(name)) return typed;
  }
  return nullptr;
}
