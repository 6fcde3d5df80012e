// Linked into every benchmark program by tarvo_add_benchmark: the player's heap policy, applied
// before main so that both sides of every comparison and the player run under the same settings.
#include "Runtime/Core/Memory/HeapPolicy.h"

namespace
{
const bool g_BenchmarkHeapPolicyApplied = ApplyProcessHeapPolicy();
} // namespace
