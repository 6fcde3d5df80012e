#pragma once
// Benchmarks on real pixels: the engine (with the benchmark's classes) and an OpenGL ES 3 device on
// the headless display. Null without an OpenGL ES context.
#include "Benchmarks/Common/SceneBenchSupport.h"
#include "Platform/OpenGLES/EAGLContext.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLESFactory.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

inline GfxDevice* StartLiveBenchDevice(void (*registerClasses)())
{
    StartSceneBenchEngine(registerClasses);
    if (!EAGLContext::IsAvailable(nullptr))
        return nullptr;
    SetGfxBackendFactory(kGfxRendererOpenGLES3, &CreateGfxDeviceGLES);
    return InitializeGfxDevice(0, 3, true);
}
