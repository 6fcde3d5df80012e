#pragma once
// The fixed block of common type and field names that type trees refer to by offset (bit 31 set).
// Its order and spelling are part of the serialized-file format.
#include <cstdint>

constexpr uint32_t kCommonStringFlag = 0x80000000u;
constexpr uint32_t kCommonStringBufferSize = 1058;
constexpr uint32_t kCommonStringEmptyOffset = 1057;

const char* GetCommonStringBuffer();
// Offset of `name` in the buffer when it equals a common string (the empty string included), else -1.
int32_t FindCommonStringOffset(const char* name);
// Whether `offset` is the start of one of the common strings (or the empty string).
bool IsCommonStringStart(uint32_t offset);
bool IsCommonStringPointer(const char* p);
// Pointer compare when both lie in the buffer, content compare otherwise.
bool CommonStringEquals(const char* a, const char* b);
