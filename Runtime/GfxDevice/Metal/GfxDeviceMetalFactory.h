#pragma once
// The Metal back end as the device factory sees it (kept apart from the device's header so the
// registration unit does not pull in the stand-in).
#include <cstdint>

class GfxDevice;

// The device for renderer 16; null (the caller falls back to OpenGL ES) without the Metal
// framework or device, or when a descriptor class is missing (logged with its name).
GfxDevice* CreateGfxDeviceMetal(int renderer, uint32_t flags);
