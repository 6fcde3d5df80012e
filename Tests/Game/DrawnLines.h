#pragma once
// Records the debug lines drawn in a scope in place of the native (which draws nothing). Make it
// after the test world: the world's registration of the natives would put the native back.
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <vector>

namespace GameTest
{
struct DrawnLine
{
    TarvoEngine::Vector3 start, end;
    TarvoEngine::Color colour;
    float duration;
    bool depthTest;
};

inline std::vector<DrawnLine>& DrawnLines()
{
    static std::vector<DrawnLine> lines;
    return lines;
}

class ScopedDrawnLines
{
  public:
    ScopedDrawnLines() : m_Call(TarvoEngine::icall::Debug_INTERNAL_CALL_DrawLine, &Record) { DrawnLines().clear(); }
    ~ScopedDrawnLines() { DrawnLines().clear(); }
    ScopedDrawnLines(const ScopedDrawnLines&) = delete;
    ScopedDrawnLines& operator=(const ScopedDrawnLines&) = delete;

  private:
    static void Record(TarvoEngine::Vector3& start, TarvoEngine::Vector3& end, TarvoEngine::Color& colour,
                       float duration, bool depthTest)
    {
        DrawnLines().push_back({start, end, colour, duration, depthTest});
    }
    ScopedInternalCall<decltype(TarvoEngine::icall::Debug_INTERNAL_CALL_DrawLine)> m_Call;
};
} // namespace GameTest
