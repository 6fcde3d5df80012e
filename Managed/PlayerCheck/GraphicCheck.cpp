/*
 * Small UI scripts that act on clicks or at fixed frames and print what happened through one
 * shared helper. The click receivers are reached through the interface their type description
 * registers, the others through a registered Start or Update. Each printed line carries the frame
 * count and an object's name, so the output can be matched to the frames of a replay.
 */
#include "Managed/PlayerCheck/GraphicCheck.h"

#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/UI.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Logging/Log.h"

QV_DEFINE_TYPE(PlayerCheck::QuadGraphic, "PlayerCheck", "QuadGraphic") {}
QV_DEFINE_TYPE(PlayerCheck::ClickLog, "PlayerCheck", "ClickLog")
{
    t.Interface<TarvoEngine::UI::IPointerClickReceiver>();
}
QV_DEFINE_TYPE(PlayerCheck::FadeOnClick, "PlayerCheck", "FadeOnClick")
{
    t.Interface<TarvoEngine::UI::IPointerClickReceiver>();
}
QV_DEFINE_TYPE(PlayerCheck::CullLog, "PlayerCheck", "CullLog")
{
    t.Method<&PlayerCheck::CullLog::Update>("Update", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(PlayerCheck::HitThreshold, "PlayerCheck", "HitThreshold")
{
    t.Method<&PlayerCheck::HitThreshold::Start>("Start", qv::kMethodAttrPrivate);
}
QV_DEFINE_TYPE(PlayerCheck::GraphicCheck, "PlayerCheck", "GraphicCheck")
{
    t.Method<&PlayerCheck::GraphicCheck::Update>("Update", qv::kMethodAttrPrivate);
}

namespace PlayerCheck
{
namespace
{
// Prints the name of the object that c sits on, which need not be the caller's own. The temporary
// UTF-8 string lives until the call ends, so its c_str() stays valid while printing.
void PrintGraphicCheck(TarvoEngine::Component& c, const char* what)
{
    PrintToConsole("GraphicCheck: %d %s %s\n", TarvoEngine::Time::get_frameCount(),
                   c.get_gameObject()->get_name()->ToUtf8().c_str(), what);
}
} // namespace

void ClickLog::OnPointerClicked(qv::Ref<TarvoEngine::UI::PointerEvent>)
{
    PrintGraphicCheck(*this, "click");
}

void FadeOnClick::OnPointerClicked(qv::Ref<TarvoEngine::UI::PointerEvent>)
{
    PrintGraphicCheck(*this, "click");
    qv::Ref<TarvoEngine::UI::Graphic> graphic = GetComponent<TarvoEngine::UI::Graphic>();
    // The click is already printed here, so an object without a graphic logs "click" and no
    // "fade".
    if (graphic == nullptr)
        return;
    graphic->FadeColor(TarvoEngine::Color{0, 0, 1, 1}, 0.1f, true, true);
    PrintGraphicCheck(*this, "fade");
}

void CullLog::Update()
{
    qv::Ref<TarvoEngine::CanvasRenderer> renderer = GetComponent<TarvoEngine::CanvasRenderer>();
    // Tests for equality, so a component whose first Update comes after frame 2 prints nothing.
    if (TarvoEngine::Time::get_frameCount() == 2 && renderer != nullptr)
        PrintGraphicCheck(*this, renderer->get_cull() ? "culled" : "drawn");
}

void HitThreshold::Start()
{
    qv::Ref<TarvoEngine::UI::Image> image = GetComponent<TarvoEngine::UI::Image>();
    if (image != nullptr)
        image->set_alphaHitTestMinimumThreshold(threshold);
}

void GraphicCheck::Update()
{
    const int32_t frame = TarvoEngine::Time::get_frameCount();
    // Each switch needs an Update on exactly its frame, and an unset reference skips both the
    // switch and its line.
    if (frame == 20 && noTarget != nullptr)
    {
        noTarget->SetRaycastTarget(false);
        // Passes the switched graphic, so the line names that object and not the one carrying this
        // script: "GraphicCheck: 20 NAME raycast-target-off".
        PrintGraphicCheck(*noTarget, "raycast-target-off");
    }
    if (frame == 40 && blocking != nullptr)
    {
        blocking->set_blockingObjects(TarvoEngine::UI::BlockerKind::None);
        PrintGraphicCheck(*blocking, "blocking-none");
    }
}
} // namespace PlayerCheck
