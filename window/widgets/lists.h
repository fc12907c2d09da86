#pragma once
// Lists, menus and selectors. JListBox shows item widgets cloned from a template widget,
// stacked vertically or horizontally, with a selection; JPopupMenu is a list box that does
// not draw its items itself; JComboBox joins a thumb button ("Thumb") and a drop-down list
// ("DropList"); JWidgetRef draws and operates a widget that lives elsewhere in the tree;
// JStringSelector holds a string list and an index and draws nothing.
//
// Items are invisible to the GUI pass and to input routing: the list draws them (each
// drawn node gets its pre- and post-render hooks, so what they push they also pop) and does
// their selection itself. A list holds a count on its template while it uses it and lets go
// of it when the template is replaced or the list dies.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/base/string_list.h"
#include "core/objects/weak_handle.h"
#include "window/base/widget.h"
#include "window/widgets/buttons.h"
#include "window/widgets/widget_lookup.h"

// Pre- and post-render hooks of a widget subtree, in drawing order: the root although it
// may be hidden, below it only visible nodes; a node is drawn when its absolute rectangle
// meets `area`. Objects that are not widgets are walked through without being drawn.
void DrawItemTree(JObject* root, const Rect& area);

class JListBox : public JWidget {
  ENGINE_CLASS(JListBox)

  ~JListBox() override;
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void Init() override;  // finds or makes the template (once; again when Template changes)
  void OnMouse(MouseEvent* event) override;
  void Layout() override;
  // A list holds the capture while it is dropped down: losing it, it closes without choosing.
  void CallOffPress() override;
  // List slots, after those of JWidget.
  virtual Rect GetItemRect(int32_t index);  // stacked after the items before it
  virtual void OnChangeSelection() {}

  void Draw();
  static constexpr int32_t kMaxItems = 4096;  // more items, or strings, make this many

  int32_t GetNumItems() const { return NumChildren(); }
  void SetNumItems(int32_t count);  // new items cloned from the template, hidden, tagged by index
  int32_t GetSelectedItem() const { return selected_; }
  void SetSelectedItem(int32_t index);  // only an existing item; emits "ChangeSelection", "SelectedItem"
  StringList GetStrings() const { return {}; }  // always empty
  void SetStrings(const StringList& strings);   // as many items, their texts the strings
  const char* GetTemplate() const { return template_name_.c_str(); }
  void SetTemplate(const char* name);  // initialises again once the list has been
  JWidget* Template() const { return AsWidget(template_.Get()); }
  void ChangeSelection() { OnChangeSelection(); }
  void SetMaxHeight(float height) { max_height_ = height; }

 private:
  void DropTemplate();
  bool CloseOnPressOutside(const MouseEvent& event);  // a dropped-down list's press elsewhere
  int32_t ItemAt(int32_t x, int32_t y);  // the first item hit, or -1

  float max_width_ = 0.0f;   // stored and saved only
  float max_height_ = 0.0f;  // stored and saved only
  bool vertical_ = true;
  int32_t selected_ = -1;
  uint32_t sel_bg_color_ = 0x552222ff;
  uint32_t sel_fg_color_ = 0;  // 0: no outline
  bool selectable_ = true;
  bool select_on_hover_ = false;
  bool auto_size_ = false;
  InlineString template_name_{"Template"};
  WeakHandle template_;
  JObject* counted_template_ = nullptr;  // the template this list holds a count on
  bool initialised_ = false;
};

class JPopupMenu : public JListBox {
  ENGINE_CLASS(JPopupMenu)

  void PreRender() override {}  // a popup menu does not draw its items itself
};

class JComboBox : public JWidget {
  ENGINE_CLASS(JComboBox)

  JComboBox();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void Init() override;  // finds or makes "Thumb" and "DropList" and connects them once
  void OnMouse(MouseEvent* event) override;
  void OnFocusChanged(bool gained) override;
  void Layout() override;

  void Draw();
  void DropDown();  // opens the list, or closes it when open
  void DropUp();    // closes the list and takes its selection
  int32_t GetDropHeight() const { return drop_height_; }
  void SetDropHeight(int32_t height);
  bool GetDropVisible() const;
  void SetDropVisible(bool visible);
  int32_t GetSelectedItem() const { return selected_; }
  void SetSelectedItem(int32_t index);
  JListBox* List() const;
  JButton* Thumb() const;

 private:
  void KeepShownSelection(const JListBox& list);

  int32_t drop_height_ = 100;
  bool thumb_left_ = false;  // stored and saved only
  int32_t selected_ = -1;
  int32_t remembered_ = -1;  // the selection the box shows
  int32_t dropped_from_ = -1;  // the list's selection when it last opened
  WeakHandle thumb_;
  WeakHandle list_;
  WeakHandle connected_thumb_;  // the thumb and list whose signals are connected
  WeakHandle connected_list_;
};

class JWidgetRef : public JWidget {
  ENGINE_CLASS(JWidgetRef)

  JWidgetRef();
  void Describe(ClassInfo& info) override;
  void PreRender() override { Update(); }
  void Init() override { SetWidget(name_.c_str()); }
  void OnMouse(MouseEvent* event) override;
  void OnWheel(WheelEvent* event) override;
  void OnKey(KeyEvent* event) override;

  void Update();  // draws the widget where it stands, finding it again when it died
  const char* GetWidget() const { return name_.c_str(); }
  void SetWidget(const char* name);
  JWidget* Target() const;  // the live referenced widget, unless it is this one or an ancestor

 private:
  InlineString name_;
  WeakHandle widget_;
  bool loop_logged_ = false;
};

class JStringSelector : public JObject {
  ENGINE_CLASS(JStringSelector)

  void Describe(ClassInfo& info) override;

  StringList GetItems() const { return items_; }
  void SetItems(const StringList& items);  // lowers the index into the new list
  const char* GetSelectedItem() const { return ""; }
  int32_t GetSelectedItemIdx() const { return selected_; }
  bool CanSelect() const { return true; }
  void SelectNext() {}
  void SelectPrevious() {}

 private:
  StringList items_;
  int32_t selected_ = -1;
};
