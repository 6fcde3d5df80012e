#pragma once
// Spin-then-sleep: a thread about to sleep until another one hands it work polls first, for about
// as long as a wake-up would cost. Work of one frame comes in bursts a few microseconds apart; a
// thread that slept in between pays a wake-up of tens of microseconds on the critical path.
#include <chrono>
#include <sched.h>

constexpr std::chrono::microseconds kSpinWaitBudget{50};

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

// Polls `ready` (reads only, so pollers share the cache lines) until it answers true or `budget`
// is over; answers the last result.
template <typename Ready> bool SpinUntil(std::chrono::nanoseconds budget, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    for (;;)
    {
        for (int i = 0; i < 64; ++i)
        {
            if (ready())
                return true;
            CpuRelax();
        }
        if (std::chrono::steady_clock::now() >= until)
            return ready();
    }
}

// The same, giving the processor to other runnable threads between polls: for a waiter whose work
// runs on threads that may share its processors.
template <typename Ready> bool YieldUntil(std::chrono::nanoseconds budget, Ready ready)
{
    const auto until = std::chrono::steady_clock::now() + budget;
    while (!ready())
    {
        if (std::chrono::steady_clock::now() >= until)
            return ready();
        sched_yield();
    }
    return true;
}
