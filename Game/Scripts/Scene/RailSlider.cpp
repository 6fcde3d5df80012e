/*
 * Registers Setup under the name Start and has it copy the configured rail ends into separate
 * working fields, so later changes to endA or endB leave railEndA and railEndB untouched.
 */
#include "Game/Scripts/Scene/RailSlider.h"

#include "Game/Camera/SoundPool.h"
#include "Game/Core/GameNames.h"
#include "Game/Scripts/Scene/MechanismFlag.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(Game::MechanismFlag, "", Game::Names::kMechanismFlagClass) {}
QV_DEFINE_TYPE(Game::RailSlider, "", Game::Names::kRailSliderClass)
{
    t.Method<&RailSlider::Setup>("Start");
}

namespace Game
{
void RailSlider::Setup()
{
    endA = railEndA;
    endB = railEndB;
    touchReceiver = get_gameObject()->GetComponent<TouchReceiver>();
    slideSource = SoundPool::AddLoopSource(get_gameObject(), slideClip, 0.0f);
}
} // namespace Game
