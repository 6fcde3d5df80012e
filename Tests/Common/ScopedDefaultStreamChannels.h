#pragma once
// The channels the device gives default vertex streams for (the graphics caps' mask) for one
// scope, the earlier mask put back.
#include "Runtime/ShaderData/GraphicsCaps.h"

class ScopedDefaultStreamChannels
{
  public:
    explicit ScopedDefaultStreamChannels(int mask) : m_Old(GetGraphicsCaps().defaultVertexChannelMask)
    {
        GetGraphicsCaps().defaultVertexChannelMask = mask;
    }
    ~ScopedDefaultStreamChannels() { GetGraphicsCaps().defaultVertexChannelMask = m_Old; }
    ScopedDefaultStreamChannels(const ScopedDefaultStreamChannels&) = delete;
    ScopedDefaultStreamChannels& operator=(const ScopedDefaultStreamChannels&) = delete;

  private:
    int m_Old;
};
