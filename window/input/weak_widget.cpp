/*
 * A JWidget held through handle_, returned cast back to JWidget.
 */
#include "window/base/widget.h"
#include "window/input/input_events.h"

WeakWidget& WeakWidget::operator=(JWidget* widget) {
  handle_.Set(widget);
  return *this;
}

JWidget* WeakWidget::Get() const { return static_cast<JWidget*>(handle_.Get()); }
