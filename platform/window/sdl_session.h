#pragma once
// SDL as the platform layer uses it: the event and video subsystems are started on first use
// and kept for the rest of the run, until ShutdownSdl. Main thread only.
#include <string>

namespace platform {

bool EnsureSdlEvents();                     // the event queue; false when SDL cannot start it
bool EnsureSdlVideo(std::string* error);    // the video subsystem; false (with the reason) when no display opens
                                            // (SDL's offscreen and dummy drivers count only when SDL_VIDEODRIVER names them)
void ShutdownSdl();                         // stops what the two above started; windows still open go with it

}  // namespace platform
