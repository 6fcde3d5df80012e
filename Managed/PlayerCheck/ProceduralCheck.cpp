/*
 * Each Update first turns new touches into a colour change on a procedural material, then prints
 * how many outputs have been computed, so the effect of a tap can be followed in the counts of
 * later frames.
 */
#include "Managed/PlayerCheck/ProceduralCheck.h"

#include "Managed/TarvoEngine/Input.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::ProceduralCheck, "PlayerCheck", "ProceduralCheck")
{
    t.Method<&ProceduralCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
void ProceduralCheck::Update()
{
    using namespace ProceduralCheckData;
    ++m_Frame;
    const int32_t count = TarvoEngine::Input::get_touchCount();
    for (int32_t i = 0; i < count; ++i)
    {
        // A finger held down leaves the Began phase, so it sets the colour once; two fingers
        // landing in the same frame set it twice and print two lines.
        if (TarvoEngine::Input::GetTouch(i).get_phase() != TarvoEngine::TouchPhase::Began)
            continue;
        const bool set = ProceduralInputs::SetColour(System::String::FromUtf8(kTappedMaterial),
                                                     System::String::FromUtf8(kTappedInput), kTappedFrom[0],
                                                     kTappedFrom[1], kTappedFrom[2], kTappedFrom[3]);
        // A refused change is still reported, with " not set" at the end of the line.
        PrintToConsole("ProceduralCheck: tap at frame %d%s\n", static_cast<int>(m_Frame), set ? "" : " not set");
    }
    // Printed with or without a touch, and after the tap lines of the same frame.
    PrintToConsole("ProceduralCheck: frame %d computed %lld\n", static_cast<int>(m_Frame),
                   static_cast<long long>(ProceduralInputs::GetComputedOutputs()));
}
} // namespace PlayerCheck

#include "Managed/PlayerCheck/ProceduralCheck.api.inc"
