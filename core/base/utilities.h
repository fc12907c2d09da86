#pragma once
// Small helpers shared by several subsystems: a stopwatch on the high-resolution counter,
// the packing of a float colour into a 32-bit ARGB value, and the memory-mapped file record
// kept by sprite packs. Nothing here allocates or throws.
#include <cstdint>

// Seconds since the last reset, optionally folded into a repeating period.
class Stopwatch {
 public:
  Stopwatch();                        // reads the counter frequency, then Reset(0)
  void Reset(float period = 0.0f);    // stores the period (0: none) and the counter now
  float Seconds(bool raw = false) const;  // elapsed; modulo the period unless raw or no period

 private:
  int64_t start_ = 0;      // counter value at the last reset
  int64_t frequency_ = 0;  // counter steps per second
  double period_ = 0.0;    // seconds; 0 means none
};

// A colour as four float channels in the order A, R, G, B, each nominally 0..1.
struct FloatColor {
  float a = 0.0f, r = 0.0f, g = 0.0f, b = 0.0f;
};

// ARGB value: each channel clamped to [0, 1] (NaN counts as 0), times 255, truncated.
uint32_t PackColor(const FloatColor& color);

// A memory-mapped view of a file; nothing opens one yet, so it normally stays closed.
struct MappedFile {
  void* view = nullptr;   // the mapped bytes
  int64_t view_size = 0;  // bytes in the view
  int file = -1;          // file handle, -1 when closed

  // Unmaps the view and closes the file when a view is present; false (logged) when the
  // view cannot be unmapped.
  bool CloseIfOpen();
};
