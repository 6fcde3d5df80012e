#include "Game/Scripts/PuzzleItems/PuzzleItemCrossbowTarget.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/GameNames.h"
#include "Game/Objects/GameDebug.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::PuzzleItemCrossbowTarget, "", Game::Names::kPuzzleItemCrossbowTargetClass)
{
    t.Method<&PuzzleItemCrossbowTarget::OnBoltHit>("OnBoltHit");
}

namespace Game
{
void PuzzleItemCrossbowTarget::OnBoltHit(qv::Ref<TarvoEngine::Transform> bolt)
{
    if (qv::IsLive(hitSound.get()))
        SoundPool::PlayClip(hitSound, nullptr, 1.0f);
    if (!qv::IsLive(stuckBolt.get()))
        return;
    qv::Ref<VisibilityController> shown = stuckBolt->GetComponent<VisibilityController>();
    if (qv::IsLive(shown.get()))
        shown->SetVisible(true);
    else
        GameDebug::Warn(System::String::Concat(QV_STR(u"PuzzleItemCrossbowTarget: no VisibilityController on "),
                                               stuckBolt->get_name()),
                        stuckBolt);
    qv::Ref<TarvoEngine::Transform> copy = stuckBolt->get_transform();
    copy->set_position(bolt->get_position());
    copy->set_rotation(bolt->get_rotation());
}
} // namespace Game
