#pragma once
// The game benchmarks' one scripting world (once per process): the engine started as the player
// starts it, the class library, the engine's and the game's assemblies, the benchmarks' own classes
// ("GameBench.dll") and a time manager.
#include "Game/UI/Widgets/Widget.h"
#include "Platform/Qorvex/Heap.h"

#include <cstddef>
#include <new>
#include <vector>

namespace GameBench
{
void EnsureGameBenchWorld();

// A benchmark's own records of managed references live where the collector scans them: memory from
// `new` and a std::vector's buffer are hidden from it, so an object held only there could be freed
// while the benchmark still uses it. Made once, never freed.
template <class T> T* NewBenchRecords()
{
    return ::new (qv::Heap::AllocRoot(sizeof(T))) T();
}

template <class T> struct BenchRootAllocator
{
    using value_type = T;
    BenchRootAllocator() = default;
    template <class U> BenchRootAllocator(const BenchRootAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(qv::Heap::AllocRoot(n * sizeof(T))); }
    void deallocate(T* p, size_t) { qv::Heap::FreeRoot(p); }
    template <class U> bool operator==(const BenchRootAllocator<U>&) const { return true; }
};

// A list of managed references the collector sees.
template <class T> using BenchRefVector = std::vector<qv::Ref<T>, BenchRootAllocator<qv::Ref<T>>>;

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
