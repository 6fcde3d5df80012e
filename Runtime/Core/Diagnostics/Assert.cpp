#include "Runtime/Core/Diagnostics/Assert.h"

#include "Runtime/Core/Logging/Log.h"

#include <cstdio>
#include <cstdlib>

namespace tarvo_detail
{
void AssertionFailed(const char* condition, const char* message, const char* file, int line)
{
    char text[1024];
    snprintf(text, sizeof text, "Assertion failed: %s%s%s", condition, message ? ": " : "", message ? message : "");
    LogMessage(text, 0, file, line, kLogModeAssert, 0);
    // The log may go only to standard output or a hook; the reason for the abort always reaches
    // standard error.
    fprintf(stderr, "%s (%s:%d)\n", text, file, line);
    std::abort();
}
} // namespace tarvo_detail
