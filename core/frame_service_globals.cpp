// The interface pointers of the servers that the frame loop and the widgets call.
#include "core/draw_interface.h"
#include "core/render_interface.h"
#include "core/sound_interface.h"
#include "core/window_interface.h"

RenderInterface* g_render_interface = nullptr;
DrawInterface* g_draw_interface = nullptr;
SoundInterface* g_sound_interface = nullptr;
WindowInterface* g_window_interface = nullptr;
