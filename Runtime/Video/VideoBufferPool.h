#pragma once
// The process's pool of 128 KiB buffers the resource loader serves movie bytes in. Buffers come
// back from any thread; while the pool holds any, a timer on the engine clock trims it once a
// second (the first tick at once): with n buffers waiting, one survives a tick while its age is
// below 10 - n (1 when n is 10; none past 10), so one idle buffer lives about nine seconds.
#include <cstddef>
#include <cstdint>

class DispatchQueue;

namespace VideoBufferPool
{
constexpr size_t kBufferSize = 131072;
// The Video module's start-up: the trim timer fires on `timerQueue` from its next start (the
// global queue until then).
void Start(DispatchQueue& timerQueue);
// The module's shut-down: stops the timer and frees every waiting buffer; a later release starts
// the pool again.
void Shutdown();
void* Acquire();
void Release(void* buffer);
void Trim();
// Buffers waiting in the pool (for tests).
size_t GetPooledCount();
} // namespace VideoBufferPool
