#pragma once
// JBoundsEditor puts a gizmo on every object of a subtree that has a gizmo template for its
// class and keeps each gizmo bound to the object's members both ways. The object file gives
// the templates as the children of its child "templates", each named after a class (a base
// class applies to everything derived from it), with the binding list in its Text:
// "objMember<gizmoMember|objMember2" binds objMember to the gizmo's gizmoMember and
// objMember2 to the gizmo's "value". The clones live in its child "editors".
//
// Each visit the gizmos follow their objects' visibility (an object shows its gizmos only
// while it and all its ancestors are visible); an object that went loses its gizmos, and an
// object that answers to its path again (a reloaded copy) gets new ones. The bounds editor
// never puts gizmos on its own subtree. Nothing is logged.
#include <cstdint>
#include <vector>

#include "core/base/inline_string.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"

class JBoundsEditor : public JWidget {
  ENGINE_CLASS(JBoundsEditor)

  void Describe(ClassInfo& info) override;
  void Init() override;       // builds the gizmos of the current root
  void PreRender() override;  // visibility, objects gone and come back

  const char* GetRootPath() const { return root_path_.c_str(); }
  // A new root (compared without case): every gizmo is discarded and made again for the
  // object found, unless none is found or the bounds editor is hidden (the text is kept).
  void SetRootPath(const char* text);
  void Refresh();  // rebuilds every gizmo for the current root
  void CreateEditorsFor(JObject* object);
  void RemoveEditorsFor(const char* path);  // the gizmos of the object that had that path
  int32_t NumLinks() const { return static_cast<int32_t>(links_.size()); }

  bool root_only_ = false;

 private:
  struct EditorLink {
    WeakHandle object;
    WeakHandle editor;
    InlineString path;  // the object's full path when the link was made
  };

  JObject* Editors();    // the child "editors", made when missing
  JObject* Templates();  // the child "templates" or null
  void Bind(JObject* object, JObject* gizmo, const char* bindings);

  InlineString root_path_;
  std::vector<EditorLink> links_;
};
