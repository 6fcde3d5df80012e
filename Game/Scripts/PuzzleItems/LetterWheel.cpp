#include "Game/Scripts/PuzzleItems/LetterWheel.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Scripts/Saving/BadRecord.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>

QV_DEFINE_TYPE(Game::LetterWheelState, "", "LetterWheelState") {}
QV_DEFINE_TYPE(Game::LetterWheel, "", "LetterWheel")
{
    t.Method<&LetterWheel::Start>("Start", qv::kMethodAttrPrivate);
    t.Method<&LetterWheel::Update>("Update", qv::kMethodAttrPrivate);
    t.Method<&LetterWheel::ShowIndex>("ShowIndex");
    t.Method<&LetterWheel::Reset>("Reset");
}

namespace Game
{
using TarvoEngine::Quaternion;

namespace
{
// Unit length; a zero (or not finite) one becomes the identity.
Quaternion NormalisedRotation(Quaternion q)
{
    const float length = std::sqrt(Quaternion::Dot(q, q));
    if (!std::isfinite(length) || length < 1e-6f)
        return Quaternion::get_identity();
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}
} // namespace

void LetterWheel::Start()
{
    baseRotation = get_transform()->get_localRotation();
}

void LetterWheel::ShowIndex(int32_t index)
{
    targetAngle = std::clamp((static_cast<float>(index) + 1.0f) * step, 0.0f, kFullTurn);
    if (!std::isfinite(targetAngle))
        targetAngle = 0.0f;
    settled = false;
    if (!clickSound.IsNull())
        SoundPool::PlayClip(clickSound, nullptr, 1.0f);
}

void LetterWheel::Reset()
{
    targetAngle = 0.0f;
    settled = false;
}

void LetterWheel::Update()
{
    const float dt = TarvoEngine::Time::get_deltaTime();
    // A frame without time moves nothing, so it cannot count as a step that changed nothing.
    if (settled || !(dt > 0.0f))
        return;
    const float next = TarvoEngine::Mathf::Lerp(currentAngle, targetAngle, easeRate * dt);
    // Easing only ever halves the gap: once a step leaves the angle where it was (or the gap is
    // below the smallest float), the wheel stands on its target.
    if (!std::isfinite(next) || next == currentAngle || std::fabs(targetAngle - next) <= 1.4e-45f)
    {
        currentAngle = targetAngle;
        settled = true;
    }
    else
        currentAngle = next;
    if (TarvoEngine::IsFinite(axis))
        get_transform()->set_localRotation(baseRotation * Quaternion::AngleAxis(currentAngle, axis));
}

qv::Ref<SavedState> LetterWheel::CreateState()
{
    return qv::New<State>();
}

void LetterWheel::SaveState(qv::Ref<SavedState> record)
{
    if (qv::Ref<State> s = qv::As<State>(record))
    {
        s->baseRotation = baseRotation;
        s->currentAngle = currentAngle;
        s->targetAngle = targetAngle;
        s->settled = settled;
    }
}

void LetterWheel::LoadState(qv::Ref<SavedState> record, int32_t)
{
    qv::Ref<State> s = qv::As<State>(record);
    if (s.IsNull())
        return;
    const Quaternion q = s->baseRotation;
    if (!std::isfinite(s->currentAngle) || !std::isfinite(s->targetAngle) || !std::isfinite(q.x) ||
        !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w))
    {
        ReportBadRecord(qv::Ref<SaveableBehaviour>(this), GraphRuntimeLiterals::LabRecordNotANumber());
        return;
    }
    // The fields only: an unsettled wheel eases on from here, a settled one keeps its pose.
    baseRotation = NormalisedRotation(q);
    currentAngle = s->currentAngle;
    targetAngle = std::clamp(s->targetAngle, 0.0f, kFullTurn);
    settled = s->settled;
}
} // namespace Game
