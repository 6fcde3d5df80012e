#pragma once
// The engine's list of connected displays (at most 8): a display keeps its entry while connected,
// a freed entry is reused by the next display, and each entry caches the display's rendering size
// until the display's surface is rebuilt. Main thread only.
#include <cstdint>

constexpr int kMaxNativeDisplays = 8;

struct NativeDisplayRecord
{
    void* handle; // the display's screen; null: a free entry
    int32_t renderingWidth;
    int32_t renderingHeight;
};

// The display manager's list of connected displays (main first). Entries of displays not in it are
// freed, new ones take the first free entry or are appended while fewer than 8 are used (else
// ignored), every cached size is dropped and the screen manager republishes the list.
void TarvoUpdateDisplays(void* const* displays, int count);
// The display's surface was rebuilt: its cached size is read again on next use.
void TarvoDisplaySurfaceRecreated(void* display);
// Used entries, free ones included.
int GetNativeDisplayCount();
// False for an index outside the used entries or a free entry. Reads the rendering size into the
// entry on first use after it was dropped.
bool GetDisplayRecord(int index, NativeDisplayRecord& out);
// Empties the list (clean-up).
void ResetNativeDisplayList();
