// The main thread's share of a save against the writer thread's: building the level-state document
// of 1,000 puzzle-item records (what the capture makes; the component look-ups by name need the
// engine's objects and are left out) against serializing, compressing and writing it atomically.
#include "Game/GameAssembly.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemState.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Managed/TarvoEngine/TarvoEngineAssembly.h"
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/Qorvex/Runtime.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <unistd.h>

namespace
{
// Both benchmarks report this many items per iteration, so their items-per-second figures can be
// compared directly.
constexpr int kRecords = 1000;

void StartGameClasses()
{
    // A function-local static runs its initializer once per process: the first benchmark to get
    // here pays for the start-up, before its timed loop, and later calls return at once.
    static const bool started = []
    {
        qv::Start();
        qv::RegisterClassLibrary();
        RegisterTarvoEngineAssembly();
        Game::RegisterGameAssembly();
        return true;
    }();
    (void)started;
}

qv::Ref<Game::LevelStateDocument> Capture()
{
    auto doc = qv::New<Game::LevelStateDocument>();
    doc->levelName = QV_STR(u"Seance_Cabinet");
    for (int i = 0; i < kRecords; ++i)
    {
        auto record = qv::New<Game::PuzzleItemState>();
        record->objectName = QV_STR(u"Item");
        record->typeName = QV_STR(u"PuzzleItemRotate");
        // Odd records are solved while State cycles through 0, 1, 2, so six records in a row cover
        // all six pairs: record 3 is solved with State 0, record 4 unsolved with State 1.
        record->Solved = (i & 1) != 0;
        record->State = i % 3;
        record->Enabled = true;
        // The list stays empty, so neither benchmark measures the cost of saved field values.
        record->fieldValues = qv::New<System::Collections::Generic::List<qv::Ref<Game::SavedFieldValue>>>();
        doc->states->Add(record);
    }
    return doc;
}

void BM_SaveCapture1000(benchmark::State& state)
{
    StartGameClasses();
    for (auto _ : state)
        benchmark::DoNotOptimize(Capture().get());
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
    state.SetLabel("vs BM_SaveWrite1000");
}
BENCHMARK(BM_SaveCapture1000);

void BM_SaveWrite1000(benchmark::State& state)
{
    StartGameClasses();
    // mkdtemp replaces the X's in place, so this has to be a writable array.
    char folder[] = "/tmp/tarvo-save-bench-XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string path = std::string(folder) + "/slot0.save";
    // Built once, outside the loop, so that only the write is timed.
    qv::Ref<Game::LevelStateDocument> doc = Capture();
    qv::Ref<Game::SlotRecord> progress = qv::New<Game::SlotRecord>(QV_STR(u"Bench"));
    std::string error;
    for (auto _ : state)
        if (!Game::SaveManager::WriteSaveFile(path, progress, doc, error))
        {
            state.SkipWithError(error.c_str());
            // SkipWithError does not leave the loop by itself; break, unlike return, still reaches
            // the removal of the file and folder.
            break;
        }
    ::unlink(path.c_str());
    ::rmdir(folder);
    state.SetItemsProcessed(int64_t(state.iterations()) * kRecords);
}
BENCHMARK(BM_SaveWrite1000);
} // namespace
