/*
 * Holds the initial values of the solver's tuning variables and forwards its memory and log calls
 * to the engine. Memory from b2Alloc must go back through b2Free, which uses the same label.
 */
#include "Runtime/Physics2D/Solver/Common/SolverSettings.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdarg>
#include <cstdio>

float b2_polygonRadius = 0.01f;
float b2_velocityThreshold = 1.0f;
float b2_maxLinearCorrection = 0.2f;
float b2_maxAngularCorrection = 0.13962635f;
float b2_maxTranslation = 100.0f;
// Must stay the square of the limit above; nothing here derives one from the other, so change them
// together. The rotation pair follows the same rule.
float b2_maxTranslationSquared = 10000.0f;
float b2_maxRotation = 157.07964f;
float b2_maxRotationSquared = 24674.012f;
float b2_baumgarte = 0.2f;
float b2_toiBaumgarte = 0.75f;
float b2_timeToSleep = 0.5f;
float b2_linearSleepTolerance = 0.01f;
float b2_angularSleepTolerance = 0.034906588f;

void* b2Alloc(int32_t size)
{
    return MallocWithLabel(static_cast<size_t>(size), 16, kMemPhysics2D, kAllocateOptionNone, "", 0);
}

void b2Free(void* mem)
{
    FreeWithLabel(mem, kMemPhysics2D);
}

void b2Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The engine's console: standard output unless a console hook takes the text.
    WriteToConsole(kConsoleTypePrint, format, args);
    va_end(args);
}
