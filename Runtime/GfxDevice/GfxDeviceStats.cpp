/*
 * Keeps a device's counters, screen figures and timing in one object that free functions clear,
 * time and copy. The two counter blocks are cleared and copied whole, so a new counter is covered
 * without a change here. Timing works as a pair: BeginStatsTiming stores a start and
 * EndStatsTiming adds the elapsed seconds to a running total.
 */
#include "Runtime/GfxDevice/GfxDeviceStats.h"

#include <chrono>
#include <cstring>

static double StatsNowSeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

GfxDeviceStats::GfxDeviceStats()
{
    std::memset(&renderThread, 0, sizeof(renderThread));
    std::memset(&mainThread, 0, sizeof(mainThread));
    screenWidth = 64;
    screenHeight = 64;
    bytesA = bytesB = bytesC = 4;
    screenBytes = 64 * 64 * 12;
    timingStart = 0.0;
    timingTotal = 0.0f;
    timingActive = false;
}

void GfxDeviceStats::SetScreenParams(int width, int height, int b, int a, int c)
{
    screenWidth = width;
    screenHeight = height;
    if (b >= 0)
        bytesB = b;
    if (a >= 0)
        bytesA = a;
    if (c >= 0)
        bytesC = c;
    // 1920 x 1080 with 4 + 4 + 4 bytes gives 24883200. The product is a 32-bit int and must stay
    // below 2^31.
    screenBytes = width * height * (bytesA + bytesB + bytesC);
}

void ResetStats(GfxDeviceStats& stats)
{
    // Screen figures and timingTotal survive a reset.
    std::memset(&stats.renderThread, 0, sizeof(stats.renderThread));
    std::memset(&stats.mainThread, 0, sizeof(stats.mainThread));
}

void ResetMainThreadStats(GfxDeviceStats& stats)
{
    std::memset(&stats.mainThread, 0, sizeof(stats.mainThread));
}

void BeginStatsTiming(GfxDeviceStats& stats)
{
    stats.timingActive = true;
    stats.timingStart = StatsNowSeconds();
}

void EndStatsTiming(GfxDeviceStats& stats)
{
    stats.timingActive = false;
    // Subtracts in double before narrowing, because a float clock value would lose short spans.
    // Needs a preceding BeginStatsTiming.
    stats.timingTotal += static_cast<float>(StatsNowSeconds() - stats.timingStart);
}

void CopyRenderThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.renderThread = source.renderThread;
    destination.timingTotal = source.timingTotal;
}

void CopyMainThreadStats(GfxDeviceStats& destination, const GfxDeviceStats& source)
{
    destination.mainThread = source.mainThread;
}
