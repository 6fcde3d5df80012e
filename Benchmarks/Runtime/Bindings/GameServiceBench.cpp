// ScoreLoaderCallbackWrapper turning 10,000 flat score records into the Score array a script gets,
// against making the same Score objects directly from the same values.
#include "Benchmarks/Common/BenchmarkSupport.h"
#include "Managed/TarvoEngine/SocialPlatforms.h"
#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace TarvoEngine::SocialPlatforms;
using namespace TarvoEngine::SocialPlatforms::GameCenter;

constexpr int kScores = 10000;

// Lives in one root block that Data() never frees. Both benchmarks overwrite received on each
// round, so the newest array stays reachable and the block no longer holds the one before it.
struct ScoreBenchData
{
    qv::Ref<qv::Array<GcScoreData>> records;
    qv::Ref<ScoresCallback> callback;
    qv::Ref<qv::Array<qv::Ref<Score>>> received;
};

// The records and the callback, kept reachable by a root block.
ScoreBenchData& Data()
{
    // The lambda runs on the first call alone, so whichever benchmark comes first does the setup,
    // before its timed loop starts.
    static ScoreBenchData* data = []
    {
        GetMemoryManager().InitializeMainThread();
        qv::Start();
        auto* d = static_cast<ScoreBenchData*>(qv::Heap::AllocRoot(sizeof(ScoreBenchData)));
        // AllocRoot hands back plain storage; the references must be constructed in it before
        // anything is assigned to them.
        new (d) ScoreBenchData();
        d->records = qv::Array<GcScoreData>::New(kScores);
        qv::Ref<System::String> category = System::String::FromUtf8("rooms");
        qv::Ref<System::String> player = System::String::FromUtf8("G:1000000001");
        for (int i = 0; i < kScores; ++i)
        {
            GcScoreData& r = d->records->Data()[i];
            r.m_Category = category;
            // The two halves of a 64-bit score. Record 5 gets low 35 and high 1, which is
            // 4294967296 + 35 = 4294967331.
            r.m_ValueLow = i * 7;
            r.m_ValueHigh = i & 3;
            r.m_Date = 1700000000 + i;
            r.m_FormattedValue = System::String::FromUtf8(std::to_string(i * 7));
            r.m_PlayerID = player;
            r.m_Rank = i + 1;
        }
        // Capturing the raw pointer d works because the block is never released, so the delegate
        // can't outlive it.
        d->callback = qv::MakeDelegateFromLambda<ScoresCallback>([d](qv::Ref<qv::Array<qv::Ref<Score>>> scores)
                                                                 { d->received = scores; });
        return d;
    }();
    return *data;
}

void BM_ScoreLoaderCallbackWrapper(benchmark::State& state)
{
    ScoreBenchData& d = Data();
    for (auto _ : state)
    {
        GameCenterPlatform::ScoreLoaderCallbackWrapper(d.callback, d.records);
        benchmark::DoNotOptimize(d.received.get());
    }
    state.SetItemsProcessed(state.iterations() * kScores);
}
BENCHMARK(BM_ScoreLoaderCallbackWrapper);

// Baseline: the same Score objects made directly from the records' values.
void BM_ScoreObjectsDirect(benchmark::State& state)
{
    ScoreBenchData& d = Data();
    for (auto _ : state)
    {
        auto scores = qv::Array<qv::Ref<Score>>::New(kScores);
        for (int i = 0; i < kScores; ++i)
        {
            const GcScoreData& r = d.records->Data()[i];
            // Each half passes through uint32_t first, so a negative low half is not sign-extended
            // over the high one: low -1 with high 0 gives 4294967295, not -1.
            const int64_t value =
                static_cast<int64_t>((uint64_t(uint32_t(r.m_ValueHigh)) << 32) | uint32_t(r.m_ValueLow));
            scores->Data()[i] = Score::Create(r.m_Category, value, r.m_PlayerID, DateFromUnixSeconds(r.m_Date),
                                              r.m_FormattedValue, r.m_Rank);
        }
        // The same store the callback makes, so both sides end a round alike.
        d.received = scores;
        benchmark::DoNotOptimize(d.received.get());
    }
    state.SetItemsProcessed(state.iterations() * kScores);
    state.SetLabel("baseline");
}
BENCHMARK(BM_ScoreObjectsDirect);
} // namespace
