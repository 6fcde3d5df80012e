#pragma once
// A short list of text lines drawn on screen (file errors of the scene tools and other developer
// notes): at most 21, the oldest dropped first. Outside play the lines go to the log instead. The
// overlay's object is made with the first line and survives scene loads.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class DebugLineOverlay;
}
#include "Game/UI/DebugLineOverlay.api.h"

namespace Game
{
class DebugLineOverlay final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(DebugLineOverlay, TarvoEngine::GameBehaviour)
    QV_API_Game_DebugLineOverlay public : static constexpr int32_t kMaxLines = 21;

    static void AddLine(qv::Ref<System::String> text);
    // The rectangle centre +- extents in the plane z = centre.z, as red debug lines.
    static void DrawBoundsLines(TarvoEngine::Bounds bounds);
    static qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>> Lines() { return S().lines; }
    static qv::Ref<DebugLineOverlay> Instance() { return S().instance; }
    void OnGUI();
};
} // namespace Game
