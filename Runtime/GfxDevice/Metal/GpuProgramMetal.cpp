/*
 * Turns a program blob, or bare Metal source, into the shader function a GpuProgramMetal holds.
 * The blob path checks the framing first, then sets the stage and passes name and source to
 * Compile, which builds a library and takes the named function from it. Errors are logged where
 * they occur and remembered in m_Failed; the blob path returns an object even then, so a caller
 * has to look at the program's state and not at the pointer.
 */
#include "Runtime/GfxDevice/Metal/GpuProgramMetal.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstdio>
#include <cstring>
#include <string>

GpuProgramMetal::GpuProgramMetal()
{
    m_ImplementationKind = kGpuProgramMetalImplementation;
}

MTLRef<MTLLibrary> NewMetalLibrary(MTLDevice& device, const char* source, size_t length, bool fastMath)
{
    MTLCompileOptions options;
    options.setFastMathEnabled(fastMath);
    // The source is ASCII text; a byte above 127 cannot be part of it.
    std::string text(source != nullptr ? source : "", source != nullptr ? length : 0);
    for (char& c : text)
        if (static_cast<unsigned char>(c) > 127)
            c = '?';
    MTLRef<NSError> error;
    MTLRef<MTLLibrary> library = device.newLibraryWithSource(text, options, &error);
    // An error object does not settle the outcome: Metal also reports warnings this way beside a
    // usable library. The library is returned as it came, and callers test it for null.
    if (error != nullptr)
    {
        const std::string message =
            (error->localizedDescription.empty() ? std::string("<unknown>") : error->localizedDescription) + "\n" +
            error->localizedFailureReason + "\n\n";
        ErrorString(message.c_str());
        LogString(text.c_str());
    }
    return library;
}

bool GpuProgramMetal::Compile(MTLDevice& device, const char* source, size_t length, const char* entryPoint)
{
    MTLRef<MTLLibrary> library = NewMetalLibrary(device, source, length, true);
    if (library == nullptr)
        return false;
    m_Function = library->newFunctionWithName(entryPoint);
    if (m_Function == nullptr)
    {
        char message[320];
        std::snprintf(message, sizeof(message), "Metal: Failed to get shader entry point '%s'\n",
                      entryPoint != nullptr ? entryPoint : "");
        ErrorString(message);
        return false;
    }
    return true;
}

bool GpuProgramMetal::CreateFromPallastreSource(MTLDevice& device, int programType, const char* entryPoint,
                                                const char* source, size_t length)
{
    SetStage(programType == kGpuProgramTypeMetalVertex ? kMetalStageVertex : kMetalStageFragment);
    // m_Failed is only ever set here, not cleared, so the return value also reflects an earlier
    // failure of the same object.
    if (!Compile(device, source, length, entryPoint))
        m_Failed = true;
    return !m_Failed;
}

bool GpuProgramMetal::InitWithStage(MTLDevice& device, int stage, const char* entryPoint, const char* source,
                                    size_t length)
{
    SetStage(stage);
    if (!Compile(device, source, length, entryPoint))
        m_Failed = true;
    return !m_Failed;
}

GpuProgramMetal* CreateGpuProgramMetal(MTLDevice& device, int programType, const uint8_t* blob, size_t length)
{
    GpuProgramMetal* program = TARVO_NEW(GpuProgramMetal, kMemGfxDevice)();
    const int stage = programType == kGpuProgramTypeMetalVertex ? kMetalStageVertex : kMetalStageFragment;
    uint32_t offset = 0;
    if (blob != nullptr && length >= 4)
        std::memcpy(&offset, blob, 4);
    // The entry point must end inside [4, s) and the source offset lie within the blob.
    const bool framed = blob != nullptr && length >= 4 && offset > 4 && offset <= length &&
                        std::memchr(blob + 4, 0, offset - 4) != nullptr;
    // For the name "main0" the smallest offset that passes is 10: four offset bytes, five letters
    // and the NUL. The terminator found before the source is what lets blob + 4 go on as a C
    // string.
    if (!framed)
    {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "Metal: malformed program data (source offset %u, length %zu); the program is not compiled",
                      offset, length);
        ErrorString(message);
        program->SetStage(stage);
        program->m_Failed = true;
        return program;
    }
    // Leaves before Compile, since an empty source would be reported as a failure.
    if (offset == length)
    {
        program->SetStage(stage);
        return program; // no source: stays uncompiled
    }
    // The result can be dropped because m_Failed already carries it.
    program->CreateFromPallastreSource(device, programType, reinterpret_cast<const char*>(blob + 4),
                                       reinterpret_cast<const char*>(blob + offset), length - offset);
    return program;
}
