#pragma once
// JWidget: the base of every 2-D element of the user interface. It adds to JObject a
// rectangle relative to the nearest widget ancestor (Extents), alignment inside that parent,
// a pivot, text, a font and a skin resolved lazily through the draw server, six state
// colours, focus, capture, drag and hover state, and the input hooks that routing calls.
// Absolute rectangles (window client pixels) are computed on demand by walking the ancestors,
// so moving a widget moves its whole subtree; nothing is cached. JWidget itself draws only
// its bounds; subclasses draw in their pre-render hook during the GUI pass.
//
// No draw-server call happens before LoadResources or the first draw; an unknown skin or
// font gives handle -1 and drawing with it draws nothing. Nothing is logged here.
#include <cstdint>

#include "core/base/inline_string.h"
#include "core/math/geometry2d.h"
#include "core/members/enum_table.h"
#include "core/objects/object.h"
#include "window/input/input_events.h"

class ChildWalk;

// Alignment of a widget in its parent ("enum_JXAlign" and "enum_JYAlign").
enum JXAlign : int32_t { kXAlignNone = 0, kXAlignLeft, kXAlignCenter, kXAlignRight, kXAlignParent, kXAlignContent };
enum JYAlign : int32_t { kYAlignNone = 0, kYAlignTop, kYAlignCenter, kYAlignBottom, kYAlignParent, kYAlignContent };

struct XAlignEnum {
  static constexpr const char* kName = "enum_JXAlign";
  static constexpr EnumEntry kTable[] = {{"None", kXAlignNone},     {"Left", kXAlignLeft},
                                         {"Center", kXAlignCenter}, {"Right", kXAlignRight},
                                         {"Parent", kXAlignParent}, {"Content", kXAlignContent},
                                         {"", -1}};
};
struct YAlignEnum {
  static constexpr const char* kName = "enum_JYAlign";
  static constexpr EnumEntry kTable[] = {{"None", kYAlignNone},     {"Top", kYAlignTop},
                                         {"Center", kYAlignCenter}, {"Bottom", kYAlignBottom},
                                         {"Parent", kYAlignParent}, {"Content", kYAlignContent},
                                         {"", -1}};
};

class JWidget : public JObject {
  ENGINE_CLASS(JWidget)

  static constexpr uint32_t kBoundsColor = 0xffffff00;  // the outline DrawBounds draws

  JWidget() = default;
  ~JWidget() override = default;

  void Describe(ClassInfo& info) override;
  void RenderBounds() override { DrawBounds(); }
  void LoadResources() override { ResolveNames(); }

  // Widget slots, after those of JObject.
  virtual bool HitTest(int32_t x, int32_t y);  // the absolute extents hold the point, edges included
  virtual void OnMouse(MouseEvent* /*event*/) {}
  virtual void OnWheel(WheelEvent* /*event*/) {}
  virtual void OnDrag(DragState* drag);        // moves a Draggable widget with the middle button
  virtual void OnKey(KeyEvent* /*event*/) {}
  virtual void OnFocusChanged(bool /*gained*/) {}
  virtual void Layout() {}                     // containers lay out their children here
  virtual void OnHoverStart() {}
  virtual void OnHoverEnd() {}
  // Whether the widget and its subtree hear the event at all; asked before anything else.
  virtual bool TakesMouse(const MouseEvent& /*event*/) { return true; }
  // What the press that gave the widget the mouse capture began is called off (see
  // LoseCapture): the widget lets the capture go and undoes the press, so that the rest of
  // that click acts on nothing. JWidget only lets the capture go.
  virtual void CallOffPress() { SetCapture(false); }

  // Rectangles.
  Rect GetExtents() const { return extents_; }
  void SetExtents(const Rect& extents) { extents_ = extents; }  // stored as it is
  Rect GetAbsoluteExtents() const;            // Extents plus the Left and Top of every widget ancestor
  Rect GetParentAbsoluteExtents() const;      // the nearest widget ancestor's; own Extents without one
  JWidget* ParentWidget() const;              // the nearest widget above it, maybe past plain objects
  void SetAbsoluteExtents(const Rect& rect);  // Extents such that the absolute extents are rect
  void Realign();                             // aligns in the parent by XAlign and YAlign, then Layout
  void FitToChildren();                       // Extents around the first and later widget children

  // Pivot and positions.
  Vec2 GetPivot() const { return pivot_; }
  void SetPivot(const Vec2& pivot) { pivot_ = pivot; }
  Vec2 GetPivotAbs() const;                // absolute top-left plus Pivot
  void SetPivotAbs(const Vec2& point);     // changes Pivot so that GetPivotAbs gives the point
  Vec2 GetPosition() const;                // (Left, Top) plus Pivot
  void SetPosition(const Vec2& point);     // moves the widget in its parent, size kept
  void SetPositionAbs(const Vec2& point);  // moves it so that its absolute top-left is point - Pivot

  // Alignment; setting either stores and re-aligns.
  int32_t GetXAlign() const { return x_align_; }
  void SetXAlign(int32_t align);
  int32_t GetYAlign() const { return y_align_; }
  void SetYAlign(int32_t align);

  // Text, font and skin.
  const char* GetText() const { return text_.c_str(); }
  void SetText(const char* text) {
    text_ = text;
    ++text_version_;
  }
  uint32_t TextVersion() const { return text_version_; }  // changes with every SetText
  const char* GetFont() const { return font_.c_str(); }
  void SetFont(const char* name);  // stores the name and resolves FontID at once
  void ResolveFont();              // FontID again from Font
  int32_t GetFontId();  // the handle, looked up from Font when it has none yet
  int32_t GetFontHeight();         // FontHeight, or the font's frame-0 height while it is -1
  const char* GetSkinPack() const { return skin_pack_.c_str(); }
  void SetSkinPack(const char* name);  // resolved at once when the old skin already was
  int32_t GetSkinPackId();             // the skin's handle, resolved on first use
  int32_t GetSkinFrame() const { return skin_frame_; }
  void SetSkinFrame(int32_t frame);  // and where an object file set it
  // A skin frame past the end of its pack draws nothing: named once (until SkinFrame is set
  // again), with where it was set, by a widget that draws that one frame.
  void NameFramePastEnd(int32_t pack, int32_t frame);
  void ResolveNames();  // skin and font handles from their names
  void DrawBounds();    // yellow outline of the absolute extents

  // Alpha of FgColor and BgColor as 0..1; the setters keep the colours' other components.
  float GetAlpha() const;
  void SetAlpha(float alpha);
  float GetBgAlpha() const;
  void SetBgAlpha(float alpha);

  // Input dispatch. A mouse event goes to the children first (last first), then to the widget
  // itself when its hit test succeeds: hover signals, OnMouse, the button signal, the drag.
  // Hidden or disabled widgets take no part, nor do their subtrees; a hidden one's subtree
  // is no longer hovered (EndHoverOfSubtree). The route (the window
  // server's) marks subtrees offered the event already and the capture widget; without one
  // the event is offered to the whole subtree.
  void DispatchMouse(MouseEvent* event, DragState* drag, MouseRoute* route = nullptr);
  static void DispatchMouseToChildren(JObject* object, MouseEvent* event, DragState* drag,
                                      MouseRoute* route = nullptr);
  // The pointer left the widget: "OnStopHover" when it was over it.
  void EndHover();
  // The siblings that rest has still to hand out lie behind one that took a mouse event, so
  // the pointer is over none of them: each, and every widget below them, hears it leave
  // (EndHover), except what the route offered the event to already.
  static void EndHoverBehind(ChildWalk& rest, MouseRoute* route);
  // A hidden object is under the pointer nowhere: every widget in its subtree that was
  // hovered hears the pointer leave, so that shown again it is drawn as not hovered.
  static void EndHoverOfSubtree(JObject* object);
  void DispatchKey(KeyEvent* event, bool include_self);  // widget children last first, then itself
  void DispatchWheel(WheelEvent* event);                 // the same with OnWheel, itself included

  // Focus and capture.
  bool HasFocus() const { return has_focus_; }
  // The parent chain first, then this widget takes or drops the focus; dropping it does
  // nothing unless the focus lies with this widget or below it.
  void SetFocus(bool value);
  bool HoldsFocus() const;  // the focus widget is this one or lies below it
  // SetFocus for the chain below an ancestor (which keeps its focus state): a widget that has
  // the focus hands it on to a descendant this way without being told of the focus again.
  void SetFocusBelow(const JWidget* ancestor, bool value);
  void SetCapture(bool take);  // takes the capture, or releases it when this widget holds it
  // The widget holding the capture loses it without letting it go itself: its page closes or
  // changes, it or a widget above it is hidden, a page shows, another widget takes the
  // capture, the game it works in pauses. Every such loss comes here: the widget hears
  // CallOffPress while it is kept alive (a stone goes back where it was picked up, a button
  // comes up without acting), and the capture is let go even when its call-off kept it. A
  // widget that does not hold the capture hears nothing; a deleted one holds none.
  void LoseCapture();
  // LoseCapture of the capture widget when it lies in within's subtree (anywhere for null).
  static void CallOffCapture(const JObject* within = nullptr);
  void SetFocusFlag(bool value) { has_focus_ = value; }  // the flag alone, no focus change

  // Hover and button hooks as reflected methods.
  void HoverMethod() { OnHoverStart(); }
  void StopHoverMethod() { OnHoverEnd(); }
  void ButtonHook() {}  // the empty members that button-signal connections name

  bool IsHovered() const { return hovered_; }
  void SetHovered(bool hovered);  // kept among the hovered widgets, for a subtree hidden under the pointer
  bool IsBeingDragged() const { return being_dragged_; }
  void SetBeingDragged(bool dragged) { being_dragged_ = dragged; }

  bool IsFocusable() const { return focusable_; }
  bool IsDraggable() const { return draggable_; }
  bool ClipsToExtents() const { return clip_to_ext_; }
  void SetClipsToExtents(bool clip) { clip_to_ext_ = clip; }
  const InlineString& Cursor() const { return cursor_; }
  void SetCursor(const char* name) { cursor_ = name; }
  uint32_t FgColor() const { return fg_color_; }
  uint32_t BgColor() const { return bg_color_; }
  uint32_t HoverFgColor() const { return hover_fg_color_; }
  uint32_t HoverBgColor() const { return hover_bg_color_; }
  bool FiltersFont() const { return filter_font_; }
  bool BlendsAdditively() const { return blend_add_; }
  bool ConsumesEvents() const { return consume_events_; }
  // Defaults that subclasses' constructors change.
  void SetFgColor(uint32_t argb) { fg_color_ = argb; }
  void SetBgColor(uint32_t argb) { bg_color_ = argb; }
  void SetFontHeight(int32_t height) { font_height_ = height; }
  void SetFocusable(bool focusable) { focusable_ = focusable; }
  void SetAlignment(int32_t x_align, int32_t y_align) { x_align_ = x_align, y_align_ = y_align; }  // no re-alignment

 private:
  float GetLeft() const { return extents_.Left; }
  void SetLeft(float value) { extents_.Left = value; }
  float GetTop() const { return extents_.Top; }
  void SetTop(float value) { extents_.Top = value; }
  float GetWidth() const { return extents_.Width; }
  void SetWidth(float value) { extents_.Width = value; }
  float GetHeight() const { return extents_.Height; }
  void SetHeight(float value) { extents_.Height = value; }

  InlineString text_;
  uint32_t text_version_ = 0;
  Rect extents_;
  Vec2 pivot_;
  InlineString font_;
  int32_t font_id_ = -1;
  int32_t font_height_ = 12;  // -1: the font's own height
  bool filter_font_ = true;
  uint32_t fg_color_ = 0xffffffff;
  uint32_t bg_color_ = 0xff000000;
  uint32_t hover_fg_color_ = 0xffffffff;
  uint32_t hover_bg_color_ = 0xff000000;
  uint32_t disable_fg_color_ = 0xff777777;
  uint32_t disable_bg_color_ = 0xff000000;
  bool blend_add_ = false;
  InlineString cursor_;  // the cursor wanted while the pointer is over the widget
  bool always_cache_skin_ = false;
  bool consume_events_ = false;
  bool clip_to_ext_ = false;
  bool has_focus_ = false;
  bool draggable_ = false;
  int32_t x_align_ = kXAlignNone;
  int32_t y_align_ = kYAlignNone;
  bool focusable_ = false;
  InlineString skin_pack_;
  InlineString font_named_at_, skin_named_at_;  // where an object file named them; empty otherwise
  InlineString frame_named_at_;                 // where it set SkinFrame
  int32_t skin_frame_ = -1;
  bool frame_past_end_named_ = false;
  int32_t skin_index_ = -1;  // the resolved skin handle; -1 until resolved
  bool hovered_ = false;     // the pointer was inside at the last dispatch
  bool being_dragged_ = false;
};

// The object as a widget when JWidget is its class or a base of it; null otherwise.
JWidget* AsWidget(JObject* object);

// rect placed in parent: Left/Top, Center, Right/Bottom move it; Parent also takes the
// parent's size on that axis; None and Content leave that axis alone.
Rect AlignRect(const Rect& rect, const Rect& parent, int32_t x_align, int32_t y_align);
