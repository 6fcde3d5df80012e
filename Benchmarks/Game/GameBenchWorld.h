#pragma once
// The game benchmarks' one scripting world (once per process): the engine started as the player
// starts it, the class library, the engine's and the game's assemblies, the benchmarks' own classes
// ("GameBench.dll") and a time manager.
#include "Game/UI/Widgets/Widget.h"

namespace GameBench
{
void EnsureGameBenchWorld();

// One quad in its colour ("GameBench.dll").
class BenchQuadWidget final : public Game::Widget
{
    QV_CLASS(BenchQuadWidget, Game::Widget)
  public:
    BenchQuadWidget() = default;
    bool get_KeepMaterial() override { return true; }
    void OnFill(qv::Ref<Game::Vector3List> vertices, qv::Ref<Game::Vector2List> uvs,
                qv::Ref<Game::Color32List> colors) override;
};
} // namespace GameBench
