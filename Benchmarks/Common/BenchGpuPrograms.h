#pragma once
// A GLSL program factory for benchmarks on the recording or null device: programs that compile
// nothing, so set-pass and render-loop figures measure the engine's side only.
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GpuProgram.h"

inline GpuProgram* MakeBenchGlslProgram(const char*, GpuProgramOutput*)
{
    GpuProgram* program = TARVO_NEW(GpuProgram, kMemGfxDevice)();
    program->m_ImplementationKind = 6;
    return program;
}
