#pragma once
// The process's pool of 128 KiB buffers the resource loader serves movie bytes in. Buffers come
// back from any thread; while the pool holds any, a timer on the engine clock trims it once a
// second (the first tick at once): with n buffers waiting, one survives a tick while its age is
// below 10 - n (1 when n is 10; none past 10), so one idle buffer lives about nine seconds.
#include <cstddef>
#include <cstdint>

namespace VideoBufferPool
{
constexpr size_t kBufferSize = 131072;
void* Acquire();
void Release(void* buffer);
void Trim();
// Buffers waiting in the pool (for tests).
size_t GetPooledCount();
} // namespace VideoBufferPool
