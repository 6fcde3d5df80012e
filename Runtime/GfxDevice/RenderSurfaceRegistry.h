#pragma once
// The process-wide registry of live render surfaces: every surface the device creates is entered
// and leaves when it is destroyed, so a holder can tell whether a handle still names a surface.
// Created by device creation, destroyed with the device; calls without a registry do nothing
// (devices made directly, in tests, have none). Any thread may use it.
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>

namespace RenderSurfaceRegistry
{
void Initialize();
void Cleanup();
bool IsInitialized();
void Add(RenderSurfaceHandle surface);
void Remove(RenderSurfaceHandle surface);
bool Contains(RenderSurfaceHandle surface);
size_t GetCount();
} // namespace RenderSurfaceRegistry
