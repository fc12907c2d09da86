#pragma once
// SuperFastHash, the 32-bit hash of a byte block that names extracted texts in the string
// table and tells the persist server when a loaded object file has changed. Pairs of bytes
// count as little-endian 16-bit values and tail bytes as unsigned, so the value is the same
// on every machine. Stored hashes depend on it: never change the arithmetic.
#include <cstdint>

// The hash of length bytes; 0 for null data or a length of 0 or less.
uint32_t SuperFastHash(const void* data, int32_t length);
