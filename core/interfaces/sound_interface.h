#pragma once
// What the frame loop needs of the sound server: the once-per-frame update that refills
// streamed sounds. The sound server publishes itself in g_sound_interface when constructed
// and clears it when destroyed; until then the global is null and the frame loop skips it.
// The operations on sounds and groups are added here by the sound server.

class SoundInterface {
 public:
  virtual ~SoundInterface() = default;

  virtual void Update() = 0;  // refills every streamed sound; called once per frame
};

extern SoundInterface* g_sound_interface;  // null until the sound server exists
