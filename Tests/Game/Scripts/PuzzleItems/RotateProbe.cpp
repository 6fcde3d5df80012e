/*
 * Defines the reflection types of the three probes; only the effect probe also lists an interface,
 * Game::TwoValueEffect.
 */
#include "Tests/Game/Scripts/PuzzleItems/RotateProbe.h"

#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_TYPE(GameTest::RotateProbe, "GameTest", "RotateProbe") {}
QV_DEFINE_TYPE(GameTest::SegmentLeverProbe, "GameTest", "SegmentLeverProbe") {}
QV_DEFINE_TYPE(GameTest::TwoValueEffectProbe, "GameTest", "TwoValueEffectProbe")
{
    t.Interface<Game::TwoValueEffect>();
}
