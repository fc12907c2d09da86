/*
 * A global state advances by a fixed multiply-add, wrapping at 2^32; Random returns bits 16 to 30.
 */
#include "platform/system/random.h"

namespace platform {
namespace {

uint32_t g_state = 1;

}  // namespace

void SeedRandom(uint32_t seed) { g_state = seed; }

int Random() {
  g_state = g_state * 214013u + 2531011u;
  return static_cast<int>((g_state >> 16) & 0x7fffu);
}

double RandomUnit() { return Random() / 32767.0; }

}  // namespace platform
