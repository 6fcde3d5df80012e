/*
 * Keeps a fixed table of setter names, each with an installed flag, filled from the front and
 * never emptied. Lookups scan without a lock and stop at the first empty name; only adding a name
 * takes the mutex. The table stores the caller's pointer, so the name must outlive every later
 * lookup.
 */
#include "Runtime/Core/Callbacks/Seams.h"

#include <array>
#include <atomic>
#include <cstring>
#include <mutex>

namespace
{
struct SeamState
{
    std::atomic<const char*> name{nullptr};
    std::atomic<bool> installed{false};
};
// More than the seam table holds; a setter beyond it is simply not recorded.
constexpr size_t kMaxSeams = 96;
std::array<SeamState, kMaxSeams> g_Seams;
std::mutex g_SeamInsert;

SeamState* FindSeam(const char* setter)
{
    for (SeamState& seam : g_Seams)
    {
        const char* name = seam.name.load(std::memory_order_acquire);
        if (name == nullptr)
            return nullptr;
        if (std::strcmp(name, setter) == 0)
            return &seam;
    }
    return nullptr;
}
} // namespace

void NoteSeamInstalled(const char* setter, bool installed)
{
    SeamState* seam = FindSeam(setter);
    if (seam == nullptr)
    {
        std::lock_guard<std::mutex> lock(g_SeamInsert);
        // Another thread may have added this name between the first search and the lock.
        seam = FindSeam(setter);
        for (size_t i = 0; seam == nullptr && i < kMaxSeams; ++i)
            if (g_Seams[i].name.load(std::memory_order_relaxed) == nullptr)
            {
                seam = &g_Seams[i];
                // Publishes the entry to FindSeam's acquire load; until the flag is stored below,
                // readers see false.
                seam->name.store(setter, std::memory_order_release);
            }
        if (seam == nullptr)
            return;
    }
    seam->installed.store(installed, std::memory_order_release);
}

bool IsSeamInstalled(const char* setter)
{
    const SeamState* seam = FindSeam(setter);
    return seam != nullptr && seam->installed.load(std::memory_order_acquire);
}
