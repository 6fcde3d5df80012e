/*
 * Keeps a fixed table of connected displays in which a display's index stays the same while others
 * come and go. TarvoUpdateDisplays matches the table against a fresh handle list, and
 * GetDisplayRecord measures an entry only when somebody asks for it. All functions share one
 * global without a lock, so they must run on one thread.
 */
#include "Classes/Display/NativeDisplayList.h"

#include "Classes/Display/DisplayManager.h"
#include "Classes/Shell/ScreenManagerShell.h"

#include <cstring>

namespace
{
struct NativeDisplayList
{
    uint32_t count = 0;
    NativeDisplayRecord entries[kMaxNativeDisplays] = {};
    uint8_t sizeCached[kMaxNativeDisplays] = {};
};
NativeDisplayList g_List;

bool Listed(void* const* displays, int count, void* handle)
{
    for (int i = 0; i < count; ++i)
        if (displays[i] == handle)
            return true;
    return false;
}
} // namespace

void TarvoUpdateDisplays(void* const* displays, int count)
{
    // Departed displays are cleared before new ones are placed, so a newcomer can take their
    // slots. With entries A, B, C and a new list A, C, D, slot 1 is emptied and then given to D,
    // while C keeps index 2.
    for (uint32_t i = 0; i < g_List.count; ++i)
        if (g_List.entries[i].handle != nullptr && !Listed(displays, count, g_List.entries[i].handle))
            g_List.entries[i] = NativeDisplayRecord{};
    for (int d = 0; d < count; ++d)
    {
        void* handle = displays[d];
        bool present = false;
        for (uint32_t i = 0; i < g_List.count && !present; ++i)
            present = g_List.entries[i].handle == handle;
        if (present || handle == nullptr)
            continue;
        uint32_t slot = 0;
        while (slot < g_List.count && g_List.entries[slot].handle != nullptr)
            ++slot;
        if (slot == g_List.count)
        {
            if (g_List.count == kMaxNativeDisplays)
                continue;
            ++g_List.count;
        }
        g_List.entries[slot] = NativeDisplayRecord{handle, 0, 0};
    }
    // Dropping every flag also covers reused slots, which would otherwise report the former
    // display's size as already read.
    std::memset(g_List.sizeCached, 0, sizeof g_List.sizeCached);
    GetShellScreen().MarkDisplayListChanged();
}

void TarvoDisplaySurfaceRecreated(void* display)
{
    for (uint32_t i = 0; i < g_List.count; ++i)
        if (g_List.entries[i].handle == display)
            g_List.sizeCached[i] = 0;
}

int GetNativeDisplayCount()
{
    return static_cast<int>(g_List.count);
}

bool GetDisplayRecord(int index, NativeDisplayRecord& out)
{
    // A failed lookup leaves `out` as it was.
    if (index < 0 || static_cast<uint32_t>(index) >= g_List.count || g_List.entries[index].handle == nullptr)
        return false;
    NativeDisplayRecord& entry = g_List.entries[index];
    if (!g_List.sizeCached[index])
    {
        int width = 0, height = 0;
        TarvoGetDisplayRenderingSize(static_cast<UIScreen*>(entry.handle), &width, &height);
        entry.renderingWidth = width;
        entry.renderingHeight = height;
        g_List.sizeCached[index] = 1;
    }
    out = entry;
    return true;
}

void ResetNativeDisplayList()
{
    g_List = NativeDisplayList();
}
