#pragma once
// A Metal GPU program: one shader function compiled at run time from the Metal source its blob
// carries (uint32 source offset s, the entry point's name NUL-terminated in [4, s), the source in
// [s, length)). A malformed blob or a source that does not compile leaves the program uncompiled
// (failed, one error); draws with it find no pipeline.
#include "Platform/Metal/MetalLibrary.h"
#include "Runtime/GfxDevice/GpuProgram.h"

#include <cstddef>
#include <cstdint>
#include <string>

enum
{
    kGpuProgramMetalImplementation = 2,
    kGpuProgramTypeMetalVertex = 23,
    kGpuProgramTypeMetalFragment = 24,
    kMetalStageVertex = 1,
    kMetalStageFragment = 2,
};

class GpuProgramMetal : public GpuProgram
{
  public:
    GpuProgramMetal();
    // Program type 23 is a vertex function, any other a fragment one; false (failed) when the
    // source does not compile or lacks the entry point.
    bool CreateFromPallastreSource(MTLDevice& device, int programType, const char* entryPoint, const char* source,
                                   size_t length);
    // The internal shaders: an explicit stage (1 vertex, 2 fragment).
    bool InitWithStage(MTLDevice& device, int stage, const char* entryPoint, const char* source, size_t length);
    bool Compile(MTLDevice& device, const char* source, size_t length, const char* entryPoint);

    const MTLRef<MTLFunction>& GetFunction() const { return m_Function; }
    int GetStage() const { return m_Stage; }
    const std::string& GetName() const { return m_Name; }
    void SetName(const char* name) { m_Name = name != nullptr ? name : ""; }
    // The stage and the base's program type alike (1 vertex, 2 fragment).
    void SetStage(int stage)
    {
        m_Stage = stage;
        m_Value = stage;
    }

    // The vertex attribute that reads an engine vertex channel (-1: the program reads none).
    int GetChannelAttribute(int channel) const
    {
        return channel >= 0 && channel < 8 ? m_ChannelAttributes[channel] : -1;
    }
    void SetChannelAttribute(int channel, int attribute)
    {
        if (channel >= 0 && channel < 8)
            m_ChannelAttributes[channel] = attribute;
    }

  private:
    int32_t m_ChannelAttributes[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_Name;
    MTLRef<MTLFunction> m_Function;
    int32_t m_Stage = 0;
};

// A program for the blob: uncompiled (and failed, one error) when the blob is malformed, uncompiled
// without an error when the source offset is the blob's length (no source).
GpuProgramMetal* CreateGpuProgramMetal(MTLDevice& device, int programType, const uint8_t* blob, size_t length);

// The library for the source (fast math as asked); null when it does not compile. The compiler's
// messages go out as one error, then the source as a log line.
MTLRef<MTLLibrary> NewMetalLibrary(MTLDevice& device, const char* source, size_t length, bool fastMath);
