/*
 * Turns the handle's velocity into the motion of a roped weight on each fixed step. FixedUpdate
 * lets the base class step first and reads velocity after it; WinchStep then updates ropeLength,
 * weightSpeed and depth, places the weight, and calls ShapeRope to fit links and nodes to the
 * result. Start has to run before that, because it captures the weightRest and restSpan that later
 * steps measure from. Signs matter: a negative velocity shortens the rope and drives depth down
 * towards the negative default of bottomDepth.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemBoatHandle.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Attributes.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Platform/Qorvex/Reflection.h"

#include <cmath>

QV_DEFINE_TYPE(Game::PuzzleItemBoatHandle, "", Game::Names::kPuzzleItemBoatHandleClass)
{
    t.Attr(&TarvoEngine::ComponentMenuAttribute::s_Type, "Plinket/Puzzle Items/Puzzle Item Boat Handle");
    t.Method<&PuzzleItemBoatHandle::Start>("Start");
}

namespace Game
{
using TarvoEngine::Mathf;
using TarvoEngine::Vector3;

void PuzzleItemBoatHandle::Start()
{
    PuzzleItemFreeRotate::Start();
    if (!qv::IsLive(ropeTop.get()) || !qv::IsLive(ropeBottom.get()))
        GameDebug::AssertAndWarnWithContext(
            System::String::Concat(System::String::FromUtf8(Names::kBoatHandleNoRopeEnd), get_gameObject()->get_name()),
            get_gameObject());
    receiver = touchReceiver;
    ropeLength = maxRopeLength;
    if (qv::IsLive(rope.get()))
    {
        // Walks the list to its last node to record the straight distance between the rope's ends,
        // which ShapeRope later divides by.
        qv::Ref<VerletRopeNode> first = rope->FirstNode();
        qv::Ref<VerletRopeNode> last = first;
        while (qv::IsLive(last.get()) && qv::IsLive(last->GetNext().get()))
            last = last->GetNext();
        if (qv::IsLive(first.get()))
            restSpan = (last->get_transform()->get_position() - first->get_transform()->get_position()).get_magnitude();
    }
    if (qv::IsLive(weight.get()))
        weightRest = weight->get_localPosition();
    // The loops start at volume 0 and keep playing, so WinchStep only has to set volumes. A null
    // source is stored as it is and tested for at each use.
    auto loop = [this](const qv::Ref<TarvoEngine::AudioClip>& clip) -> qv::Ref<TarvoEngine::AudioSource>
    {
        qv::Ref<TarvoEngine::AudioSource> source = SoundPool::AddLoopSource(get_gameObject(), clip, 0.0f);
        if (!source.IsNull())
            source->Play();
        return source;
    };
    weightSource = loop(weightSound);
    speedSource = loop(speedSound);
    slackSource = loop(slackSound);
}

void PuzzleItemBoatHandle::FixedUpdate()
{
    PuzzleItemFreeRotate::FixedUpdate();
    const float dt = TarvoEngine::Time::get_deltaTime();
    const float v = velocity;
    if (qv::IsLive(ropeTop.get()) && qv::IsLive(ropeBottom.get()) && qv::IsLive(rope.get()) && qv::IsLive(weight.get()))
        WinchStep(v, dt);
    if (qv::IsLive(reel.get()))
        reel->Rotate(reelAxis, v * reelRatio * dt, TarvoEngine::Space::Self);
    if (qv::IsLive(scrollObject.get()))
    {
        // The offset accumulates in scroll instead of being read back from the material, so a step
        // without a live renderer still counts.
        scroll += v * scrollRate * dt;
        qv::Ref<TarvoEngine::Renderer> r = scrollObject->GetComponent<TarvoEngine::Renderer>();
        if (qv::IsLive(r.get()))
            if (qv::Ref<TarvoEngine::Material> m = r->get_material(); qv::IsLive(m.get()))
                m->SetTextureOffset(System::String::FromUtf8(Names::kBoatHandleScrollProperty),
                                    TarvoEngine::Vector2{scroll, 0.0f});
    }
}

bool PuzzleItemBoatHandle::CanSleep()
{
    // Damping shrinks the speed by a ratio and does not bring it to exactly 0, hence a threshold.
    // At the default damping a speed of 1 needs about 10 seconds to fall below 0.001.
    return std::fabs(weightSpeed) < 1e-3f;
}

void PuzzleItemBoatHandle::WinchStep(float v, float dt)
{
    // weightDamping is the share of speed lost per second, whatever the step length: 0.5 leaves
    // half after one second. Above 1 the base would be negative and pow would give NaN for a
    // fractional dt, so the speed becomes 0 instead.
    const float keep = 1.0f - weightDamping;
    weightSpeed = keep < 0.0f ? 0.0f : weightSpeed * std::pow(keep, dt);
    ropeLength = Mathf::Clamp(ropeLength + v * windRate * dt, minRopeLength, maxRopeLength);
    // Only a taut rope passes the turn on. With the defaults a velocity of -1 needs 2.5 seconds to
    // wind 0.75 down to 0.5 before the weight is driven.
    if (ropeLength <= minRopeLength)
        weightSpeed += v * liftGain * dt;
    // A range of 0 or less has no fade to divide by: the slack loop stays silent.
    if (qv::IsLive(slackSource.get()))
        slackSource->set_volume(slackRange > 0.0f ? Mathf::Clamp01((minRopeLength + slackRange - ropeLength) /
                                                                   slackRange * std::fabs(v) / loopVolumeSpeed)
                                                  : 0.0f);
    // depth is the whole offset from rest, not a step, so the weight goes back to its rest
    // position first; otherwise the offset would add up on every step.
    weight->set_localPosition(weightRest);
    depth += weightSpeed * dt;
    if (depth < bottomDepth)
    {
        depth = bottomDepth;
        Solve();
        SetHintAvailable(false);
    }
    weight->set_position(weight->get_position() + weightDirection * depth);
    if (qv::IsLive(depthDriver.get()))
        depthDriver->SetValue(depth);
    // Silent at rest and loudest near the bottom: a depth of -6.72 against -13.44 gives 0.5. The
    // zero test avoids a division by 0.
    if (qv::IsLive(weightSource.get()))
        weightSource->set_volume(solved || bottomDepth == 0.0f ? 0.0f : std::fabs(depth) / std::fabs(bottomDepth));
    if (qv::IsLive(speedSource.get()))
    {
        // Fades in between the two limits: with 0.2 and 0.4, a speed of 0.3 gives 0.5. Equal
        // limits turn the fade into a switch at that speed.
        const float span = std::fabs(speedSoundMax - speedSoundMin);
        const float over = std::fabs(weightSpeed) - speedSoundMin;
        speedSource->set_volume(span > 0.0f ? Mathf::Clamp01(over / span) : (over > 0.0f ? 1.0f : 0.0f));
    }
    ShapeRope();
    // A weight at rest pulls out no rope. At speed 2 and a step of 0.02, 4% of the remaining slack
    // returns, so 0.5 becomes 0.51; the links show it on the next step.
    if (!IsHeld())
        ropeLength = Mathf::Lerp(ropeLength, maxRopeLength, std::fabs(weightSpeed) * dt);
    // Lifts nodes that are below the minimum world height.
    for (qv::Ref<VerletRopeNode> n = rope->FirstNode(); qv::IsLive(n.get()); n = n->GetNext())
    {
        qv::Ref<TarvoEngine::Transform> t = n->get_transform();
        Vector3 p = t->get_position();
        if (p.y < minNodeHeight)
        {
            p.y = minNodeHeight;
            t->set_position(p);
        }
    }
}

void PuzzleItemBoatHandle::ShapeRope()
{
    int32_t links = 0;
    for (qv::Ref<VerletRopeLink> l = rope->FirstLink(); qv::IsLive(l.get()); l = l->GetNext())
        ++links;
    if (links > 0)
    {
        // ropeLength is a factor on the distance between the ends: ends 4 apart, a factor of 0.75
        // and 10 links give 0.3 per link.
        const float each =
            (ropeTop->get_position() - ropeBottom->get_position()).get_magnitude() * ropeLength / float(links);
        for (qv::Ref<VerletRopeLink> l = rope->FirstLink(); qv::IsLive(l.get()); l = l->GetNext())
            l->SetLength(each);
    }
    // Ends that met at Start give no span to scale by: the nodes keep their scales.
    qv::Ref<VerletRopeNode> first = rope->FirstNode();
    if (!(restSpan > 0.0f) || !qv::IsLive(first.get()))
        return;
    qv::Ref<VerletRopeNode> last = first;
    while (qv::IsLive(last->GetNext().get()))
        last = last->GetNext();
    // Stretch relative to the span at Start, written to x only: a span of 3 against 2 gives 1.5.
    const float s =
        (last->get_transform()->get_position() - first->get_transform()->get_position()).get_magnitude() / restSpan;
    for (qv::Ref<VerletRopeNode> n = first; qv::IsLive(n.get()); n = n->GetNext())
    {
        qv::Ref<TarvoEngine::Transform> t = n->get_transform();
        Vector3 scale = t->get_localScale();
        scale.x = s;
        t->set_localScale(scale);
    }
}
} // namespace Game
