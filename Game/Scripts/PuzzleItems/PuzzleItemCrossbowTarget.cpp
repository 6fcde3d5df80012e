/*
 * Answers a bolt's hit by playing a sound, lodging a copy of the bolt in the target, knocking an
 * object and solving the puzzle item. The crossbow's own search only reads aimAngle to name a
 * target; the solving happens in OnBoltHit, where a missing reference skips its step without
 * stopping the rest.
 */
#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemCrossbowTarget, "", Game::Names::kPuzzleItemCrossbowTargetClass)
{
    t.Method<&PuzzleItemCrossbowTarget::OnBoltHit>("OnBoltHit");
}
QV_DEFINE_TYPE(Game::BoltTip, "", Game::Names::kBoltTipClass) {}

namespace Game
{
void PuzzleItemCrossbowTarget::OnBoltHit(qv::Ref<TarvoEngine::Transform> bolt)
{
    if (qv::IsLive(hitSound.get()))
        SoundPool::PlayClip(hitSound, nullptr, 1.0f);
    if (qv::IsLive(stuckBolt.get()))
    {
        qv::Ref<VisibilityController> shown = stuckBolt->GetComponent<VisibilityController>();
        if (qv::IsLive(shown.get()))
            shown->SetVisible(true);
        else
            GameDebug::Warn(System::String::Concat(QV_STR(u"PuzzleItemCrossbowTarget: no VisibilityController on "),
                                                   stuckBolt->get_name()),
                            stuckBolt);
        qv::Ref<TarvoEngine::Transform> copy = stuckBolt->get_transform();
        if (qv::IsLive(bolt.get()))
        {
            copy->set_position(bolt->get_position());
            copy->set_rotation(bolt->get_rotation());
        }
        // The tip is handled after the copy has been posed, since its world position follows from
        // that pose. Only the tip's transform is moved onto the bounds, not the copy's.
        qv::Ref<BoltTip> tip = stuckBolt->GetComponentInChildren<BoltTip>(true);
        qv::Ref<TarvoEngine::Collider> surface = get_gameObject()->GetComponent<TarvoEngine::Collider>();
        if (qv::IsLive(tip.get()) && qv::IsLive(surface.get()))
        {
            qv::Ref<TarvoEngine::Transform> point = tip->get_transform();
            point->set_position(surface->ClosestPointOnBounds(point->get_position()));
        }
    }
    if (qv::IsLive(knockedObject.get()) && qv::IsLive(bolt.get()))
        knockedObject->Hit(bolt->get_up());
    // Reached even with a null bolt, for which the copy keeps its own pose and nothing is knocked.
    Solve();
}
} // namespace Game
