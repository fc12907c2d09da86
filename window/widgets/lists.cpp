#include "window/widgets/lists.h"

#include <algorithm>
#include <cstdio>

#include "core/base/log.h"
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/signal_interface.h"
#include "core/interfaces/window_interface.h"
#include "core/members/member_binders.h"
#include "core/members/value_types.h"
#include "core/members/value_types_text.h"
#include "window/server/window_server.h"
#include "window/widgets/text.h"
#include "window/widgets/widget_drawing.h"

void DrawItemTree(JObject* root, const Rect& area) {
  if (!root) return;
  const KeepAlive hold(root);
  JWidget* widget = AsWidget(root);
  const bool drawn = widget && Intersects(widget->GetAbsoluteExtents(), area);
  if (drawn) root->PreRender();
  for (int32_t i = 0; i < root->NumChildren(); ++i) {
    JObject* child = root->GetChild(i);
    if (child && child->IsVisible()) DrawItemTree(child, area);
  }
  if (drawn) root->PostRender();
}

JListBox::~JListBox() { DropTemplate(); }

void JListBox::Describe(ClassInfo& info) {
  if (!info.ClassName().Equals("listbox")) {
    info.SetBaseClassName("listbox");  // a subclass without members of its own
    return;
  }
  info.SetBaseClassName("widget");
  BindFloat(info, "MaxWidth", &JListBox::max_width_);
  BindFloat(info, "MaxHeight", &JListBox::max_height_);
  BindBool(info, "Vertical", &JListBox::vertical_);
  BindIntAccessor(info, "NumItems", &JListBox::GetNumItems, &JListBox::SetNumItems);
  BindIntAccessor(info, "SelectedItem", &JListBox::GetSelectedItem, &JListBox::SetSelectedItem);
  BindMethod(info, "ChangeSelection", &JListBox::ChangeSelection);
  BindStringListAccessor(info, "Strings", &JListBox::GetStrings, &JListBox::SetStrings);
  BindDword(info, "SelBgColor", &JListBox::sel_bg_color_);
  BindDword(info, "SelFgColor", &JListBox::sel_fg_color_);
  BindBool(info, "Selectable", &JListBox::selectable_);
  BindBool(info, "SelectOnHover", &JListBox::select_on_hover_);
  BindBool(info, "AutoSize", &JListBox::auto_size_);
  BindStringAccessor(info, "Template", &JListBox::GetTemplate, &JListBox::SetTemplate);
}

void JListBox::DropTemplate() {
  template_.Set(nullptr);
  if (JObject* old = counted_template_) {
    counted_template_ = nullptr;
    old->Release();
  }
}

// The count taken on the template keeps a made one alive (it is in no tree) and a found one
// usable while it is moved about; an earlier template's count is given back first.
// Initialising again finds the template again: a different widget of the name replaces the
// one in use; finding none keeps it (a label made earlier is not made a second time).
void JListBox::Init() {
  initialised_ = true;
  JWidget* found = FindWidget(template_name_.c_str(), this);
  if (found && (found == this || IsDescendantOf(found))) found = nullptr;  // no list of itself
  if (found ? found == counted_template_ : Template() != nullptr) return;
  DropTemplate();
  if (!found) {
    JLabel* label = new JLabel;
    label->SetName("Template");
    label->SetText("listbox item");
    label->SetFont(GetFont());
    label->SetFontHeight(GetFontHeight());
    label->SetFgColor(FgColor());
    // At the list's own top-left: items lie inside the list, so its place in its parent
    // would count twice.
    label->SetExtents({0.0f, 0.0f, GetExtents().Width, static_cast<float>(GetFontHeight())});
    found = label;
  }
  found->AddRef();
  counted_template_ = found;
  template_.Set(found);
}

void JListBox::SetTemplate(const char* name) {
  template_name_ = name ? name : "";
  if (!initialised_) return;
  DropTemplate();  // the old template is given back, found or made
  Init();
}

void JListBox::SetNumItems(int32_t count) {
  count = std::min(count, kMaxItems);  // a file's count makes that many widgets
  if (count == NumChildren() || count < 0) return;
  if (!Template()) Init();
  JWidget* source = Template();
  if (!source) return;
  RemoveAllChildren();
  char name[32];
  for (int32_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof(name), "Item%d", static_cast<int>(i));
    JObject* item = source->Clone(this, name, false);
    if (!item) break;
    item->SetVisible(false);
    item->SetTagRecursive(i, true);
    AddChild(item);
  }
  if (selected_ >= NumChildren()) selected_ = -1;
  Layout();
}

void JListBox::SetStrings(const StringList& strings) {
  SetNumItems(static_cast<int32_t>(strings.size()));
  for (int32_t i = 0; i < NumChildren() && i < static_cast<int32_t>(strings.size()); ++i) {
    if (JWidget* item = AsWidget(GetChild(i))) item->SetText(strings[static_cast<size_t>(i)].c_str());
  }
  Layout();
}

Rect JListBox::GetItemRect(int32_t index) {
  JWidget* item = AsWidget(GetChild(index));
  if (!item) return {};
  float before = 0.0f;
  for (int32_t i = 0; i < index; ++i) {
    if (const JWidget* earlier = AsWidget(GetChild(i))) {
      before += vertical_ ? earlier->GetExtents().Height : earlier->GetExtents().Width;
    }
  }
  const Rect own = item->GetExtents();
  return vertical_ ? Rect{own.Left, before, own.Width, own.Height} : Rect{before, own.Top, own.Width, own.Height};
}

void JListBox::Layout() {
  const Rect own = GetExtents();
  if (own.Width == 0.0f || own.Height == 0.0f) return;
  for (int32_t i = 0; i < NumChildren(); ++i) {
    JWidget* item = AsWidget(GetChild(i));
    if (!item) continue;
    Rect placed = GetItemRect(i);
    if (placed.Width == 0.0f) placed.Width = own.Width;
    if (placed.Height == 0.0f) placed.Height = own.Height;
    item->SetExtents(placed);
  }
  if (auto_size_) FitToChildren();
}

void JListBox::Draw() {
  const Rect area = GetAbsoluteExtents();
  {
    const ViewportScope viewport(ClipsToExtents(), area);
    for (int32_t i = 0; i < NumChildren(); ++i) {
      if (i != selected_ && AsWidget(GetChild(i))) DrawItemTree(GetChild(i), area);
    }
    JWidget* selected = AsWidget(GetChild(selected_));
    if (selected) {
      DrawItemTree(selected, area);
      if (DrawInterface* draw = g_draw_interface) {
        const Rect at = selected->GetAbsoluteExtents();
        draw->FillRect(at, sel_bg_color_);
        if (sel_fg_color_ != 0) draw->DrawRect(at, sel_fg_color_);
      }
    }
  }
}

int32_t JListBox::ItemAt(int32_t x, int32_t y) {
  for (int32_t i = 0; i < NumChildren(); ++i) {
    if (JWidget* item = AsWidget(GetChild(i)); item && item->HitTest(x, y)) return i;
  }
  return -1;
}

// A list reached by a press outside itself holds the capture: it is dropped down from the
// widget above it (a combo box). The press closes it without choosing; it goes on to the
// widget under the pointer, except on that widget itself, whose press would open it again.
bool JListBox::CloseOnPressOutside(const MouseEvent& event) {
  if (event.button != kMouseLeft || event.type != kMouseDown || HitTest(event.x, event.y)) return false;
  if (!g_window_interface || g_window_interface->GetCapture() != this) return false;
  CallOffPress();
  return true;
}

void JListBox::CallOffPress() {
  SetCapture(false);
  SetVisible(false);
}

void JListBox::OnMouse(MouseEvent* event) {
  if (!event) return;
  if (CloseOnPressOutside(*event)) {
    JWidget* above = ParentWidget();
    if (above && above->IsVisible() && above->HitTest(event->x, event->y)) event->handled = true;
    return;
  }
  if (!selectable_) return;
  if (event->button == kMouseLeft && event->type == kMouseDown) {
    if (const int32_t hit = ItemAt(event->x, event->y); hit >= 0) selected_ = hit;
    event->handled = true;
    Emit("ChangeSelection");
    Emit("SelectedItem");
  } else if (event->type == kMouseMove && select_on_hover_) {
    if (const int32_t hit = ItemAt(event->x, event->y); hit >= 0) selected_ = hit;
    event->handled = true;
  }
}

void JListBox::SetSelectedItem(int32_t index) {
  if (index < 0 || index >= NumChildren()) return;
  selected_ = index;
  Emit("ChangeSelection");
  Emit("SelectedItem");
}

JComboBox::JComboBox() { SetFocusable(true); }

void JComboBox::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindIntAccessor(info, "DropHeight", &JComboBox::GetDropHeight, &JComboBox::SetDropHeight);
  BindBoolAccessor(info, "DropVisible", &JComboBox::GetDropVisible, &JComboBox::SetDropVisible);
  BindBool(info, "ThumbLeft", &JComboBox::thumb_left_);
  BindMethod(info, "DropDown", &JComboBox::DropDown);
  BindMethod(info, "DropUp", &JComboBox::DropUp);
  BindIntAccessor(info, "SelectedItem", &JComboBox::GetSelectedItem, &JComboBox::SetSelectedItem);
}

JListBox* JComboBox::List() const { return ObjectCast<JListBox>(list_.Get()); }
JButton* JComboBox::Thumb() const { return ObjectCast<JButton>(thumb_.Get()); }

namespace {

// The parent's own child of that name and class, made and appended when there is none.
template <class T>
T* ChildOrNew(JObject* parent, const char* name, bool* made_here = nullptr) {
  if (T* found = FindChildOf<T>(parent, name)) return found;
  T* made = new T;
  made->SetName(name);
  parent->AddChild(made);
  if (made_here) *made_here = true;
  return made;
}

}  // namespace

// The thumb and list are connected once: initialising again (a reload) with the same pair
// adds no second connection, so one click still opens the list once.
void JComboBox::Init() {
  bool list_made = false;
  JListBox* list = ChildOrNew<JListBox>(this, "DropList", &list_made);
  if (list_made) list->SetVisible(false);  // a list made here starts closed, as a written one is
  JButton* thumb = ChildOrNew<JButton>(this, "Thumb");
  list_.Set(list);
  thumb_.Set(thumb);
  if (g_signal_interface && (connected_thumb_.Get() != thumb || connected_list_.Get() != list)) {
    g_signal_interface->Connect(thumb, "unpress", this, "DropDown");
    g_signal_interface->Connect(list, "changeselection", this, "DropUp");
    connected_thumb_.Set(thumb);
    connected_list_.Set(list);
  }
  list->SetFont(GetFont());
  list->SetFontHeight(GetFontHeight());
  list->SetFgColor(FgColor());
  list->SetSelectedItem(selected_);
  Layout();
}

void JComboBox::Layout() {
  JListBox* list = List();
  JButton* thumb = Thumb();
  const Rect own = GetExtents();
  if (thumb) {
    const int32_t skin = thumb->GetSkinPackId();
    float tw = g_draw_interface ? static_cast<float>(g_draw_interface->GetFrameWidth(skin, thumb->NormalFrame())) : 0;
    float th = g_draw_interface ? static_cast<float>(g_draw_interface->GetFrameHeight(skin, thumb->NormalFrame())) : 0;
    if (tw == 0.0f) tw = own.Height;
    if (th == 0.0f) th = own.Height;
    thumb->SetExtents({own.Width - tw, 0.0f, tw, th});
  }
  if (list) {
    list->SetExtents({list->GetExtents().Left, own.Height, own.Width, static_cast<float>(drop_height_)});
    list->Layout();
  }
}

void JComboBox::OnMouse(MouseEvent* event) {
  if (!event || event->button != kMouseLeft) return;
  JButton* thumb = Thumb();
  if (event->type == kMouseDown) {
    if (thumb) thumb->Press();
    event->handled = true;
  } else if (event->type == kMouseUp) {
    if (thumb && thumb->IsPressed()) thumb->Unpress();
    event->handled = true;
  }
}

void JComboBox::DropDown() {
  JListBox* list = List();
  if (!list) return;
  if (list->IsVisible()) {
    DropUp();
    return;
  }
  // The focus first: a box that has it already is told it lost it and gained it again, and
  // losing it closes the list.
  SetFocus(true);
  list->SetVisible(true);
  KeepShownSelection(*list);
  dropped_from_ = list->GetSelectedItem();
  list->SetCapture(true);
}

void JComboBox::DropUp() {
  JListBox* list = List();
  if (!list) return;
  list->SetVisible(false);
  const int32_t chosen = list->GetSelectedItem();
  remembered_ = selected_ = chosen;
  list->SetSelectedItem(chosen);
  Emit("SelectedItem");
  SetFocus(false);
  list->SetCapture(false);
}

void JComboBox::SetSelectedItem(int32_t index) {
  selected_ = index;
  JListBox* list = List();
  // A selection that names none of the list's items is kept as it is and shows none.
  if (remembered_ == -1 || (list && !list->GetChild(index))) remembered_ = index;
  if (list) list->SetSelectedItem(index);
  Emit("SelectedItem");
}

void JComboBox::SetDropHeight(int32_t height) {
  drop_height_ = height;
  if (JListBox* list = List()) {
    list->SetMaxHeight(static_cast<float>(height));
    Rect r = list->GetExtents();
    r.Height = static_cast<float>(height);
    list->SetExtents(r);
  }
}

bool JComboBox::GetDropVisible() const {
  const JListBox* list = List();
  return list && list->IsVisible();
}

void JComboBox::SetDropVisible(bool visible) {
  if (JListBox* list = List()) list->SetVisible(visible);
}

void JComboBox::OnFocusChanged(bool gained) {
  JListBox* list = List();
  if (gained || !list) return;
  list->SetVisible(false);
  if (list->GetSelectedItem() != dropped_from_) {
    remembered_ = list->GetSelectedItem();  // moved in the open list
  } else {
    KeepShownSelection(*list);
  }
}

// The box goes on showing the list's selection, or none for a selection of its own that names
// none of the items (a value it is joined to), which the list does not take.
void JComboBox::KeepShownSelection(const JListBox& list) {
  remembered_ = list.GetChild(selected_) ? list.GetSelectedItem() : selected_;
}

// The shown item is drawn over the box's own rectangle (its top moved up by the list's
// offset below the box), where the skin then frames it.
void JComboBox::Draw() {
  JListBox* list = List();
  JButton* thumb = Thumb();
  if (!list || !thumb) return;
  if (!list->IsVisible()) {
    if (remembered_ != list->GetSelectedItem() && list->GetChild(remembered_)) SetSelectedItem(remembered_);
  } else if (!HasFocus()) {
    SetSelectedItem(remembered_);
    DropUp();
  }
  if (JWidget* item = AsWidget(list->GetChild(remembered_))) {
    const Rect saved = item->GetExtents();
    item->SetExtents({saved.Left, -list->GetExtents().Top, saved.Width, saved.Height});
    DrawItemTree(item, item->GetAbsoluteExtents());
    item->SetExtents(saved);
  }
  DrawInterface* draw = g_draw_interface;
  if (!draw) return;
  draw->Flush();
  if (const int32_t skin = GetSkinPackId(); skin >= 0) {
    draw->DrawSprite(GetAbsoluteExtents(), skin, GetSkinFrame(), 0xffffffff, 0.0f, false);
  }
  draw->Flush();
}

JWidgetRef::JWidgetRef() { SetAlignment(kXAlignParent, kYAlignParent); }

void JWidgetRef::Describe(ClassInfo& info) {
  info.SetBaseClassName("widget");
  BindStringAccessor(info, "Widget", &JWidgetRef::GetWidget, &JWidgetRef::SetWidget);
}

void JWidgetRef::SetWidget(const char* name) {
  name_ = name ? name : "";
  widget_.Set(FindWidget(name_.c_str(), this));
}

// A reference to itself or to an ancestor would draw its own subtree inside itself without
// end: it draws and forwards nothing, and says so once.
JWidget* JWidgetRef::Target() const {
  JWidget* widget = AsWidget(widget_.Get());
  if (!widget) return nullptr;
  if (widget == this || IsDescendantOf(widget)) {
    if (!loop_logged_) {
      InlineString path;
      GetFullPath(path);
      LogError("JWidgetRef at path <%s>: the widget <%s> holds the reference itself", path.c_str(), name_.c_str());
      const_cast<JWidgetRef*>(this)->loop_logged_ = true;
    }
    return nullptr;
  }
  return widget;
}

void JWidgetRef::Update() {
  if (widget_.IsEmpty()) {
    SetWidget(name_.c_str());
    return;
  }
  if (JWidget* widget = Target()) widget->RenderTree();
}

void JWidgetRef::OnMouse(MouseEvent* event) {
  JWidget* widget = Target();
  JWindowServer* server = JWindowServer::Instance();
  if (event && widget && widget->IsVisible() && server) widget->DispatchMouse(event, &server->Drag());
}

void JWidgetRef::OnWheel(WheelEvent* event) {
  JWidget* widget = Target();
  if (event && widget && widget->IsVisible()) widget->DispatchWheel(event);
}

void JWidgetRef::OnKey(KeyEvent* event) {
  JWidget* widget = Target();
  if (event && widget && widget->IsVisible()) widget->DispatchKey(event, true);
}

void JStringSelector::Describe(ClassInfo& info) {
  info.SetBaseClassName("object");
  BindStringListAccessor(info, "Items", &JStringSelector::GetItems, &JStringSelector::SetItems);
  BindStringAccessor(info, "SelectedItem", &JStringSelector::GetSelectedItem, nullptr);
  BindIntAccessor(info, "SelectedItemIdx", &JStringSelector::GetSelectedItemIdx, nullptr);
  BindBoolAccessor(info, "CanSelectNext", &JStringSelector::CanSelect, nullptr);
  BindBoolAccessor(info, "CanSelectPrevious", &JStringSelector::CanSelect, nullptr);
  BindMethod(info, "SelectNext", &JStringSelector::SelectNext);
  BindMethod(info, "SelectPrevious", &JStringSelector::SelectPrevious);
}

void JStringSelector::SetItems(const StringList& items) {
  items_ = items;
  const int32_t count = static_cast<int32_t>(items_.size());
  if (selected_ >= count) selected_ = count - 1;
}
