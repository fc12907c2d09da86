// The interface pointers of the servers that the frame loop and the widgets call.
#include "core/interfaces/draw_interface.h"
#include "core/interfaces/model_interface.h"
#include "core/interfaces/render_interface.h"
#include "core/interfaces/sound_interface.h"
#include "core/interfaces/window_interface.h"

RenderInterface* g_render_interface = nullptr;
DrawInterface* g_draw_interface = nullptr;
ModelInterface* g_model_interface = nullptr;
SoundInterface* g_sound_interface = nullptr;
WindowInterface* g_window_interface = nullptr;
