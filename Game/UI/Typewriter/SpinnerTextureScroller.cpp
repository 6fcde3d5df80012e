/*
 * Turns a spinner's rotation into a texture offset. Start checks the settings and stores the
 * material and the starting angle; Update then writes a new offset each frame from those two, so
 * it depends on Start having run to its end.
 */
#include "Game/UI/Typewriter/SpinnerTextureScroller.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/Typewriter/TypewriterReport.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::SpinnerTextureScroller, "", Game::Names::kSpinnerTextureScrollerClass)
{
    t.Method<&SpinnerTextureScroller::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&SpinnerTextureScroller::Update>("Update", qv::kMethodAttrPrivate);
}

namespace Game
{
void SpinnerTextureScroller::Start()
{
    // Each early return below leaves this true, which keeps Update from using a missing part.
    idle = true;
    // Without a slot name there is nothing to scroll.
    if (System::String::IsNullOrEmpty(textureProperty))
    {
        ReportTypewriterFault(this, Names::kSpinnerScrollerNoProperty, true);
        return;
    }
    if (!qv::IsLive(spinner.get()))
    {
        ReportTypewriterFault(this, Names::kSpinnerScrollerNoSpinner, false);
        return;
    }
    // Update divides by this value. The negated test also catches NaN, which fails every
    // comparison.
    if (!(degreesPerRepeat > 0.0f) || !std::isfinite(degreesPerRepeat))
    {
        ReportTypewriterFault(this, Names::kSpinnerScrollerBadRepeat, false);
        return;
    }
    qv::Ref<TarvoEngine::Renderer> renderer = get_gameObject()->GetComponent<TarvoEngine::Renderer>();
    material = qv::IsLive(renderer.get()) ? renderer->get_material() : nullptr;
    if (!qv::IsLive(material.get()))
    {
        material = nullptr;
        ReportTypewriterFault(this, Names::kSpinnerScrollerNoRenderer, false);
        return;
    }
    // Read last, so the offset begins at 0 wherever the spinner stands.
    startAngle = spinner->GetTotalAngle();
    idle = false;
}

void SpinnerTextureScroller::Update()
{
    // Both objects can be destroyed after Start, hence the check each frame.
    if (idle || !qv::IsLive(spinner.get()) || !qv::IsLive(material.get()))
        return;
    // Turning back scrolls back only to 0, then on again.
    const float offset = std::fabs(spinner->GetTotalAngle() - startAngle) / degreesPerRepeat;
    // With a start angle of 30 and a total angle of -40, the turn is 70 degrees; at 140 per repeat
    // that gives 0.5.
    material->SetTextureOffset(textureProperty, TarvoEngine::Vector2{offset, 0.0f});
}
} // namespace Game
