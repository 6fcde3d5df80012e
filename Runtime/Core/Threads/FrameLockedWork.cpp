/*
 * Keeps one process-wide flag; the relaxed order makes no other data visible between threads.
 */
#include "Runtime/Core/Threads/FrameLockedWork.h"

#include <atomic>

namespace
{
std::atomic<bool> g_FrameLocked{false};
}

void SetFrameLockedWork(bool locked)
{
    g_FrameLocked.store(locked, std::memory_order_relaxed);
}

bool IsFrameLockedWork()
{
    return g_FrameLocked.load(std::memory_order_relaxed);
}
