#pragma once
// Published non-cryptographic hashes used for lookup and change detection: SpookyHash V2
// (128-bit content hashes), CityHash64 v1.1, Robert Jenkins' 32-bit integer hash and 32-bit
// FNV-1a. None takes a secret.
#include <cstddef>
#include <cstdint>

namespace SpookyHash
{
// hash1 and hash2 are the two seeds on entry and the two 64-bit halves of the result on return.
// Chaining calls continues from the previous outputs (by seed, not by streaming).
void Hash128(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
// Messages shorter than 192 bytes; Hash128 uses it for them.
void Short(const void* message, size_t length, uint64_t* hash1, uint64_t* hash2);
uint64_t Hash64(const void* message, size_t length, uint64_t seed);
uint32_t Hash32(const void* message, size_t length, uint32_t seed);
} // namespace SpookyHash

uint64_t CityHash64(const char* bytes, size_t length);

uint32_t HashInteger32(uint32_t key);

// 32-bit FNV-1a over the bytes before the terminator.
uint32_t HashStringFNV1a(const char* text);
uint32_t HashBytesFNV1a(const void* bytes, size_t length);

// xxHash32 with an explicit seed (the engine's string maps use 0x8F37154B).
uint32_t HashXXH32(const void* bytes, size_t length, uint32_t seed);
uint64_t HashXXH64(const void* bytes, size_t length, uint64_t seed);
