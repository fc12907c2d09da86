/*
 * Hashes four bytes per round, each round folding two little-endian 16-bit halves into the running
 * value. It then mixes the one to three tail bytes in a case of their own and ends with shifts
 * that spread the last bits.
 */
#include "core/base/super_fast_hash.h"

namespace {

uint32_t Get16(const uint8_t* bytes) { return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8); }

}  // namespace

uint32_t SuperFastHash(const void* data, int32_t length) {
  if (!data || length <= 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // Seeding with the length makes it part of the hash; 6 bytes, for example, give one round and a
  // tail of 2.
  uint32_t hash = static_cast<uint32_t>(length);
  const int32_t tail = length & 3;
  for (int32_t blocks = length >> 2; blocks > 0; --blocks, bytes += 4) {
    hash += Get16(bytes);
    const uint32_t mixed = (Get16(bytes + 2) << 11) ^ hash;
    hash = (hash << 16) ^ mixed;
    hash += hash >> 11;
  }
  switch (tail) {
    case 3:
      hash += Get16(bytes);
      hash ^= hash << 16;
      hash ^= static_cast<uint32_t>(bytes[2]) << 18;
      hash += hash >> 11;
      break;
    case 2:
      hash += Get16(bytes);
      hash ^= hash << 11;
      hash += hash >> 17;
      break;
    case 1:
      hash += bytes[0];
      hash ^= hash << 10;
      hash += hash >> 1;
      break;
    default:
      break;
  }
  // Final avalanche of the last bits.
  hash ^= hash << 3;
  hash += hash >> 5;
  hash ^= hash << 4;
  hash += hash >> 17;
  hash ^= hash << 25;
  hash += hash >> 6;
  return hash;
}
