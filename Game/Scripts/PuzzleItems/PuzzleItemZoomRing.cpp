/*
 * Reads rotator angles through GetTotalAngle and turns them into camera and material values, a
 * snapping velocity, a one-time sound and view, or a speed limit. The order around the base
 * FixedUpdate matters: the ring reads its angle after that step, while the spinner sets its limit
 * before it. The snap rotator acts from UpdateUntouched, and the watcher polls another item's
 * angle in Update.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemZoomRing.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_INTERFACE(Game::TwoValueEffect, "", "TwoValueEffect")
{
    t.Method<&TwoValueEffect::SetEffectValues>("SetEffectValues", qv::kMethodAttrPublic | qv::kMethodAttrVirtual |
                                                                      qv::kMethodAttrAbstract);
}
QV_DEFINE_TYPE(Game::PuzzleItemZoomRing, "", Game::Names::kPuzzleItemZoomRingClass)
{
    t.Method<&PuzzleItemZoomRing::Start>("Start");
}
QV_DEFINE_TYPE(Game::PuzzleItemSnapRotator, "", Game::Names::kPuzzleItemSnapRotatorClass) {}
QV_DEFINE_TYPE(Game::PuzzleItemOpeningWatcher, "", Game::Names::kPuzzleItemOpeningWatcherClass)
{
    t.Method<&PuzzleItemOpeningWatcher::Start>("Start");
    t.Method<&PuzzleItemOpeningWatcher::Update>("Update");
}
QV_DEFINE_TYPE(Game::PuzzleItemGatedSegmentSpinner, "", Game::Names::kPuzzleItemGatedSegmentSpinnerClass)
{
    t.Method<&PuzzleItemGatedSegmentSpinner::Start>("Start");
}

namespace Game
{
namespace
{
// The range's x is the value at t = 0 and its y the value at t = 1, so x may be the larger: (0.8,
// 0.4) at 0.25 gives 0.7.
float LerpRange(TarvoEngine::Vector2 range, float t)
{
    return TarvoEngine::Mathf::Lerp(range.x, range.y, t);
}

// Dereferences the component unchecked, so it must be live.
void ReportLinked(const qv::Ref<TarvoEngine::Component>& on, const char* text)
{
    GameDebug::AssertAndWarnWithContext(
        System::String::Concat(System::String::FromUtf8(text), on->get_gameObject()->get_name()), on->get_gameObject());
}
} // namespace

void PuzzleItemZoomRing::Start()
{
    PuzzleItemFreeRotate::Start();
    // The same exact comparison guards FixedUpdate, where equal stops would make the divisor 0.
    if (upperAngle == lowerAngle)
        FailSetUp("equal stops; the ring is switched off,");
}

void PuzzleItemZoomRing::FixedUpdate()
{
    // Cleared before the base step, so a solved ring enters it without leftover speed.
    if (solved)
        velocity = 0.0f;
    PuzzleItemFreeRotateBetweenPoints::FixedUpdate();
    const float a = GetTotalAngle();
    // lastAngle defaults to -1, so a ring starting at another angle applies its values on the
    // first step.
    if (a == lastAngle || upperAngle == lowerAngle)
        return;
    lastAngle = a;
    // With stops 0 and 200, an angle of 50 gives t = 0.25; a field of view range of (60, 20) then
    // yields 50.
    const float t = (a - lowerAngle) / (upperAngle - lowerAngle);
    if (qv::IsLive(cameraObject.get()))
    {
        qv::Ref<qv::Array<qv::Ref<TarvoEngine::Component>>> components =
            cameraObject->GetComponents<TarvoEngine::Component>();
        // TwoValueEffect is not a component type, so the components are searched with a cast. The
        // first match is driven and the rest are ignored.
        for (int32_t i = 0; !components.IsNull() && i < components->get_Length(); ++i)
            if (auto* effect = dynamic_cast<TwoValueEffect*>((*components)[i].get()); effect != nullptr)
            {
                effect->SetEffectValues(LerpRange(effectValueARange, t), LerpRange(effectValueBRange, t));
                break;
            }
        if (qv::Ref<TarvoEngine::Camera> camera = cameraObject->GetComponent<TarvoEngine::Camera>();
            qv::IsLive(camera.get()))
            camera->set_fieldOfView(LerpRange(fieldOfViewRange, t));
    }
    if (qv::IsLive(materialRenderer.get()))
        if (qv::Ref<TarvoEngine::Material> m = materialRenderer->get_sharedMaterial(); qv::IsLive(m.get()))
        {
            m->SetFloat(System::String::FromUtf8(Names::kZoomRingMaterialProperty), LerpRange(materialValueRange, t));
            // Runs against the ring: 1 at the lower stop, 0 at the upper one.
            m->SetFloat(System::String::FromUtf8(Names::kZoomRingScrollProperty), 1.0f - t);
        }
}

void PuzzleItemSnapRotator::UpdateUntouched()
{
    const float a = GetTotalAngle();
    const float dt = TarvoEngine::Time::get_deltaTime();
    if (a > upperSnapAngle)
        velocity += snapAcceleration * dt;
    else if (a < lowerSnapAngle)
        velocity -= snapAcceleration * dt;
    ShowSolvedMaterial();
}

void PuzzleItemSnapRotator::ShowSolvedMaterial()
{
    if (!solved || !qv::IsLive(solvedRenderer.get()) || !qv::IsLive(solvedMaterial.get()))
        return;
    qv::Ref<TarvoEngine::Material> shown = solvedRenderer->get_sharedMaterial();
    // This method is called repeatedly, so finding either material already shown ends it;
    // otherwise each call would create another copy.
    if (shown.get() == solvedMaterial.get() || (!m_SolvedCopy.IsNull() && shown.get() == m_SolvedCopy.get()))
        return;
    m_SolvedCopy = TarvoEngine::Material::Create(solvedMaterial);
    solvedRenderer->set_sharedMaterial(m_SolvedCopy);
}

// Calls PuzzleItemRotate's version by name, bypassing any override in the classes between. The
// material is refreshed at once instead of waiting for the next untouched update.
void PuzzleItemSnapRotator::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    PuzzleItemRotate::LoadState(record, version);
    ShowSolvedMaterial();
}

void PuzzleItemOpeningWatcher::Start()
{
    PuzzleItem::Start();
    if (!qv::IsLive(rotator.get()))
        ReportLinked(this, Names::kOpeningWatcherNoRotator);
}

void PuzzleItemOpeningWatcher::Update()
{
    if (!qv::IsLive(rotator.get()))
        return;
    const float a = rotator->GetTotalAngle();
    // State 2 is required, and the small tolerance absorbs float error at the stop. Solving comes
    // before the solved test, so the opening checks can follow in the same call.
    if (state == 2 && std::fabs(a - rotator->lowerAngle) <= 0.0001f)
        Solve();
    if (!solved)
        return;
    // Without a clip soundPlayed stays false. By default the sound comes past 10 and the view past
    // 45.
    if (a > soundAngle && !openSound.IsNull() && !soundPlayed)
    {
        SoundPool::PlayClip(openSound, nullptr, 1.0f);
        soundPlayed = true;
    }
    if (!viewShown && a > viewAngle)
    {
        // Set before the target and controller are checked, so a missing one uses up the single
        // attempt.
        viewShown = true;
        qv::Ref<GameController> controller = GameController::get_Instance();
        if (qv::IsLive(viewTarget.get()) && qv::IsLive(controller.get()))
            controller->FocusOnFace(viewTarget->get_gameObject());
    }
}

void PuzzleItemGatedSegmentSpinner::Start()
{
    PuzzleItemRotateSegments::Start();
    // FixedUpdate overwrites maxSpeed, so the configured limit has to be captured before its first
    // run.
    unlockedMaxSpeed = maxSpeed;
    if (!qv::IsLive(gateRotator.get()))
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(System::String::FromUtf8(Names::kGatedSpinnerNoGate), get_gameObject()->get_name()),
            get_gameObject());
}

void PuzzleItemGatedSegmentSpinner::FixedUpdate()
{
    // DeltaAngle ignores whole turns: a total of 719.5 against a gate angle of 0 differs by 0.5
    // and opens at tolerance 1. A difference equal to the tolerance stays closed.
    const bool open =
        qv::IsLive(gateRotator.get()) &&
        std::fabs(TarvoEngine::Mathf::DeltaAngle(gateRotator->GetTotalAngle(), gateAngle)) < gateTolerance;
    // Written on each step, so a lasting change of speed belongs in unlockedMaxSpeed.
    maxSpeed = open ? unlockedMaxSpeed : 0.0f;
    PuzzleItemRotateSegments::FixedUpdate();
}
} // namespace Game
