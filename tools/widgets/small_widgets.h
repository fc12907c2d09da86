#pragma once
// Small display widgets of the authoring tools, each drawn in its pre-render hook during the
// GUI pass. JTextureView shows a render-server texture over its rectangle ("error_texture.dds"
// while it has none); JHeartBit plots the values written to it, one a pixel column, newest on
// the right; JBevel draws a nine-slice frame from its skin (tiled centre and edges, corners at
// their natural size); JColorBox shows a colour swatch with its alpha and opens the colour
// dialog on a click; JToolTip only holds its time-out.
//
// Without a draw or render server nothing is drawn. Nothing is logged but a texture index
// that names no texture.
#include <cstdint>
#include <deque>

#include "core/base/inline_string.h"
#include "window/base/widget.h"

class JTextureView : public JWidget {
  ENGINE_CLASS(JTextureView)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }

  const char* GetTextureName() const { return texture_name_.c_str(); }
  void SetTextureName(const char* name);  // stores it and loads the texture of that name
  int32_t GetTextureId() const { return texture_id_; }
  // Takes the texture's name; an index of no texture is logged and not kept. The index is
  // never saved: a saved view finds its texture by name in the next run.
  void SetTextureId(int32_t id);
  void Draw();

 private:
  InlineString texture_name_;
  int32_t texture_id_ = -1;
};

class JHeartBit : public JWidget {
  ENGINE_CLASS(JHeartBit)

  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }

  float GetValue() const { return values_.empty() ? 0.0f : values_.back(); }
  // Appends the value; the oldest go while more are kept than the width has whole pixels.
  void SetValue(float value);
  const std::deque<float>& Values() const { return values_; }
  void Draw();

  float min_val_ = 0.0f;
  float max_val_ = 1.0f;
  bool auto_scale_ = true;

 private:
  size_t Capacity() const;  // the width in whole pixels, 0 for none

  std::deque<float> values_;  // oldest first
};

class JBevel : public JWidget {
  ENGINE_CLASS(JBevel)

  JBevel();  // skin "sys_bevel"
  void Describe(ClassInfo& info) override;
  void Init() override { LoadResources(); }
  void PreRender() override { Draw(); }
  void Draw();

  int32_t left_top_ = 1, right_top_ = 2, left_bottom_ = 3, right_bottom_ = 4;
  int32_t left_ = 5, top_ = 6, right_ = 7, bottom_ = 8, center_ = 0;
};

class JColorBox : public JWidget {
  ENGINE_CLASS(JColorBox)

  JColorBox() = default;
  void Describe(ClassInfo& info) override;
  void PreRender() override { Draw(); }
  void OnMouse(MouseEvent* event) override;  // a left press on the colour opens the dialog

  uint32_t GetColor() const { return color_; }
  void SetColor(uint32_t argb);          // the text follows as upper-case hexadecimal
  const char* GetColorText() const { return color_text_.c_str(); }
  void SetColorText(const char* text);   // stores it; a hexadecimal number becomes the colour
  Rect ColorArea() const;                // the swatch inside a one-pixel border
  Rect AlphaArea() const;                // the quarter right of it; empty without HasAlpha
  void Draw();

  bool has_alpha_ = true;

 private:
  uint32_t color_ = 0xffffffff;
  InlineString color_text_{"FFFFFFFF"};
};

class JToolTip : public JWidget {
  ENGINE_CLASS(JToolTip)

  void Describe(ClassInfo& info) override;

  float timeout_ = 5.0f;  // seconds; kept for the tool tip's users
};
