#pragma once
// The OpenGL ES back end as the device factory sees it (kept apart from the device's header so the
// registration unit does not pull in GL).
#include <cstdint>

class GfxDevice;

// The device for renderers 8, 11 and 17; null when initialisation fails.
GfxDevice* CreateGfxDeviceGLES(int renderer, uint32_t flags);
