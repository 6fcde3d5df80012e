#pragma once
// Random 128-bit identifiers and the hexadecimal text of 128-bit values.
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// A new random (version 4) identifier from the system's random source.
void GenerateUUID(unsigned char out[16]);
// Each word as 8 lowercase hex digits, most significant first; no terminator.
void UUIDWordsToHex(const uint32_t words[4], char out[32]);
// The 16 bytes read as four native 32-bit words.
core::string UUIDToString(const unsigned char bytes[16]);
// Two digits per byte, in byte order.
core::string Hash128ToString(const unsigned char bytes[16]);
