/*
 * Swings objects around poses recorded once, so nothing accumulates from frame to frame. Start
 * fills the start arrays and decides which motions may run; Update then resets each live object to
 * its recorded pose and applies the current offsets, so Start has to come first. Both methods
 * share one slot layout for rotations: 0 is the body, 1 to 3 the bobbing objects, 4 and 5 the
 * rocking ones. The save methods carry light switches only, so loading leaves the phases and poses
 * alone.
 */
#include "Game/Scripts/Ship/ShipSway.h"

#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>
#include <numbers>

QV_DEFINE_TYPE(Game::ShipSwayState, "", Game::Names::kShipSwayStateRecord) {}
QV_DEFINE_TYPE(Game::ShipSway, "", Game::Names::kShipSwayClass)
{
    t.Method<&ShipSway::Start>("Start");
    t.Method<&ShipSway::Update>("Update");
}

namespace Game
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

namespace
{
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

// Whole turns off: the sines read the phase as radians, so the pose never jumps.
float Advance(float phase, float speed, float dt)
{
    // With phase 6.2, speed 2 and a frame of 0.1 s the sum 6.4 wraps to about 0.117, which has the
    // same sine.
    phase = std::fmod(phase + speed * dt, kTurn);
    // fmod keeps the sign of its input, so a negative speed can give a value below zero: -0.1
    // becomes about 6.183, keeping the phase within one turn.
    return phase < 0.0f ? phase + kTurn : phase;
}
} // namespace

qv::Ref<qv::Array<Quaternion>> ShipSway::Identities()
{
    qv::Ref<qv::Array<Quaternion>> rotations = qv::Array<Quaternion>::New(6);
    // Identity is written out because an all-zero quaternion is not a rotation. A slot whose
    // object is not live in Start keeps this value.
    for (int32_t i = 0; i < 6; ++i)
        (*rotations)[i] = Quaternion::get_identity();
    return rotations;
}

// Hands its argument back so that a check can both warn and feed the flags in Start.
bool ShipSway::CheckFinite(bool finite, const char* field)
{
    if (!finite)
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(System::String::FromUtf8(Names::kShipSwayBadValue), get_gameObject()->get_name(),
                                   System::String::FromUtf8(": "), System::String::FromUtf8(field)),
            get_gameObject());
    return finite;
}

void ShipSway::Start()
{
    // Each result is stored before the two are combined, so a bad first rate does not hide the
    // warning for the second. Every motion uses both sines, so one bad rate stops all three.
    const bool rateA = CheckFinite(std::isfinite(phaseSpeedA), "phaseSpeedA");
    const bool rateB = CheckFinite(std::isfinite(phaseSpeedB), "phaseSpeedB");
    const bool rates = rateA && rateB;
    // The single & is deliberate: unlike &&, it evaluates every operand, so each bad field gets
    // its own warning instead of only one of them.
    bodyMoves = CheckFinite(TarvoEngine::IsFinite(bodyAxisA), "bodyAxisA") &
                CheckFinite(TarvoEngine::IsFinite(bodyAxisB), "bodyAxisB") &
                CheckFinite(std::isfinite(bodyAngleA), "bodyAngleA") &
                CheckFinite(std::isfinite(bodyAngleB), "bodyAngleB") & rates;
    bobMoves = CheckFinite(TarvoEngine::IsFinite(bobDirection), "bobDirection") &
               CheckFinite(std::isfinite(bobDistance), "bobDistance") &
               CheckFinite(TarvoEngine::IsFinite(bobTiltAxis), "bobTiltAxis") &
               CheckFinite(std::isfinite(bobTiltAngle), "bobTiltAngle") & rates;
    rockMoves = CheckFinite(TarvoEngine::IsFinite(rockAxisA), "rockAxisA") &
                CheckFinite(TarvoEngine::IsFinite(rockAxisB), "rockAxisB") &
                CheckFinite(std::isfinite(rockAngleA), "rockAngleA") &
                CheckFinite(std::isfinite(rockAngleB), "rockAngleB") & rates;
    // The flicker runs on its own clock and does not depend on the phase speeds.
    flickers = CheckFinite(std::isfinite(flickerRate), "flickerRate");
    // A NaN speed would turn the phase into NaN, and no later frame could bring it back. Zero
    // holds the phase still instead.
    if (!rateA)
        phaseSpeedA = 0.0f;
    if (!rateB)
        phaseSpeedB = 0.0f;

    // Normalising follows the checks, so they judge the values as they were set. Only the
    // direction of an axis counts; the size of the motion comes from its angle or distance field.
    bodyAxisA = Vector3::Normalize(bodyAxisA);
    bodyAxisB = Vector3::Normalize(bodyAxisB);
    if (qv::IsLive(body.get()))
        (*startRotations)[0] = body->get_transform()->get_localRotation();
    bobDirection = Vector3::Normalize(bobDirection);
    bobTiltAxis = Vector3::Normalize(bobTiltAxis);
    const qv::Ref<TarvoEngine::GameObject> bobs[] = {bobObject1, bobObject2, bobObject3};
    // Bob i uses rotation slot i + 1 but position slot i. Positions are recorded for the bobs
    // alone, since the body and the rocks only turn.
    for (int32_t i = 0; i < 3; ++i)
        if (qv::IsLive(bobs[i].get()))
        {
            qv::Ref<TarvoEngine::Transform> t = bobs[i]->get_transform();
            (*startRotations)[i + 1] = t->get_localRotation();
            (*startPositions)[i] = t->get_localPosition();
        }
    rockAxisA = Vector3::Normalize(rockAxisA);
    rockAxisB = Vector3::Normalize(rockAxisB);
    const qv::Ref<TarvoEngine::GameObject> rocks[] = {rockObject1, rockObject2};
    for (int32_t j = 0; j < 2; ++j)
        if (qv::IsLive(rocks[j].get()))
            (*startRotations)[j + 4] = rocks[j]->get_transform()->get_localRotation();
}

// Resets to the recorded rotation before turning, otherwise each frame's angle would add to the
// last. The two turns do not commute, so swapping them changes the pose. With the default body
// angles, sA = 1 and sB = -0.5 give 15 degrees about axis A, then -2 about axis B.
void ShipSway::RockFromStart(const qv::Ref<TarvoEngine::Transform>& t, int32_t index, Vector3 axisA, float angleA,
                             Vector3 axisB, float angleB, float sA, float sB)
{
    t->set_localRotation((*startRotations)[index]);
    t->Rotate(axisA, sA * angleA);
    t->Rotate(axisB, sB * angleB);
}

void ShipSway::Update()
{
    // At the default speeds a full swing takes about 3.14 s for A and 2.09 s for B, so the
    // combined motion repeats about every 6.28 s.
    phaseA = Advance(phaseA, phaseSpeedA, TarvoEngine::Time::get_deltaTime());
    phaseB = Advance(phaseB, phaseSpeedB, TarvoEngine::Time::get_deltaTime());
    const float sA = static_cast<float>(std::sin(static_cast<double>(phaseA)));
    const float sB = static_cast<float>(std::sin(static_cast<double>(phaseB)));

    // A motion with a bad field stays at its start pose.
    if (qv::IsLive(body.get()))
    {
        qv::Ref<TarvoEngine::Transform> t = body->get_transform();
        if (bodyMoves)
            RockFromStart(t, 0, bodyAxisA, bodyAngleA, bodyAxisB, bodyAngleB, sA, sB);
        else
            t->set_localRotation((*startRotations)[0]);
    }

    const qv::Ref<TarvoEngine::GameObject> bobs[] = {bobObject1, bobObject2, bobObject3};
    for (int32_t i = 0; i < 3; ++i)
    {
        if (!qv::IsLive(bobs[i].get()))
            continue;
        qv::Ref<TarvoEngine::Transform> t = bobs[i]->get_transform();
        t->set_localPosition((*startPositions)[i]);
        t->set_localRotation((*startRotations)[i + 1]);
        if (!bobMoves)
            continue;
        // The offset is added in world space, after the local reset, so the bob follows its parent
        // but still moves along the world direction. The travel uses sA and the tilt sB, so the
        // two drift in and out of step.
        t->set_position(t->get_position() + (bobDirection * sA) * bobDistance);
        t->Rotate(bobTiltAxis, sB * bobTiltAngle);
    }

    const qv::Ref<TarvoEngine::GameObject> rocks[] = {rockObject1, rockObject2};
    for (int32_t j = 0; j < 2; ++j)
    {
        if (!qv::IsLive(rocks[j].get()))
            continue;
        qv::Ref<TarvoEngine::Transform> t = rocks[j]->get_transform();
        if (rockMoves)
            RockFromStart(t, j + 4, rockAxisA, rockAngleA, rockAxisB, rockAngleB, sA, sB);
        else
            t->set_localRotation((*startRotations)[j + 4]);
    }

    flickerTime += TarvoEngine::Time::get_deltaTime();
    if (!flickers)
        return;
    // One noise sample serves all the lights, so they flicker together. With the default limits a
    // sample of 0.5 gives an intensity of 0.9.
    const float intensity = IntensityAt(TarvoEngine::Mathf::PerlinNoise(flickerTime * flickerRate, 0.0f));
    for (const qv::Ref<TarvoEngine::Light>& light : {light1, light2, light3})
        if (qv::IsLive(light.get()))
            light->set_intensity(intensity);
}

qv::Ref<SavedState> ShipSway::CreateState()
{
    return qv::New<ShipSwayState>();
}

void ShipSway::SaveState(qv::Ref<SavedState> record)
{
    SaveableBehaviour::SaveState(record);
    qv::Ref<ShipSwayState> s = qv::As<ShipSwayState>(record);
    // A record of another type still gets the base class's part; only the light flags are skipped.
    if (s.IsNull())
        return;
    if (qv::IsLive(light2.get()))
        s->light2Enabled = light2->get_enabled();
    if (qv::IsLive(light3.get()))
        s->light3Enabled = light3->get_enabled();
}

void ShipSway::LoadState(qv::Ref<SavedState> record, int32_t version)
{
    SaveableBehaviour::LoadState(record, version);
    qv::Ref<ShipSwayState> s = qv::As<ShipSwayState>(record);
    if (s.IsNull())
        return;
    // A light that is not live is passed over, both here and when saving, where its flag in the
    // record is left untouched.
    if (qv::IsLive(light2.get()))
        light2->set_enabled(s->light2Enabled);
    if (qv::IsLive(light3.get()))
        light3->set_enabled(s->light3Enabled);
}
} // namespace Game
