#pragma once
// The clamps of the 2D classes' consistency checks. A value below the lower bound becomes the
// bound, any other value is capped at the upper one; a value that is not finite (which neither
// comparison catches) becomes the field's default, with a warning.
#include "Runtime/Core/Logging/Log.h"

#include <cmath>
#include <cstdint>

namespace physics2d
{
struct ConsistencyContext
{
    const char* className;
    int32_t instanceID;
};

inline float ClampField(const ConsistencyContext& context, const char* field, float value, float low, float high,
                        float fallback)
{
    if (!std::isfinite(value))
    {
        WarningFormatObject(context.instanceID, "%s.%s is not a finite number; it is reset to %g.", context.className,
                            field, static_cast<double>(fallback));
        return fallback;
    }
    return value < low ? low : value > high ? high : value;
}

// Only the non-finite check (for fields without a range).
inline float FiniteField(const ConsistencyContext& context, const char* field, float value, float fallback)
{
    return ClampField(context, field, value, -INFINITY, INFINITY, fallback);
}
} // namespace physics2d
