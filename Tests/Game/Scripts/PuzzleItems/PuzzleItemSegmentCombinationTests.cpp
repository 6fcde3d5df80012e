// The segment combination watcher over 8-segment dials below it (set through their records): a
// combination matches at the same offsets from the first dial wherever the set stands, the last of
// two matches wins, no dials or no match write "-", and a combination shorter than the dial list
// never matches and is reported once at Start.
#include "Game/Scripts/PuzzleItems/PuzzleItemSegmentCombination.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/Scripts/PuzzleItems/RotateTestSupport.h"

#include <string>
#include <vector>

namespace GameTest::SegmentCombinationSuite
{
class SegmentCombinationTest : public RotateFixture
{
  protected:
    // The watcher with `dials` 8-segment dials as its children, started; its combinations listed.
    void Build(int dials, std::vector<std::vector<int32_t>> combinations)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Watcher");
        watcher = Add<Game::PuzzleItemSegmentCombination>(go);
        watcher->output = Add<Game::LabelWidget>(Make("Readout"));
        for (int i = 0; i < dials; ++i)
        {
            const std::string name = "Dial" + std::to_string(i);
            qv::Ref<Game::PuzzleItemRotateSegments> dial = Item<Game::PuzzleItemRotateSegments>(name.c_str());
            dial->segmentCount = 8;
            dial->get_transform()->SetParent(go->get_transform());
            Begin(dial);
            this->dials.push_back(dial);
        }
        for (const auto& c : combinations)
        {
            qv::Ref<Game::SegmentCombination> combination = qv::New<Game::SegmentCombination>();
            for (int32_t s : c)
                combination->segments->Add(s);
            watcher->combinations->Add(combination);
        }
        watcher->Start();
    }
    // Each dial at its segment's centre, then the watcher's frame; the text it wrote.
    std::string Show(std::vector<int32_t> segments)
    {
        for (size_t i = 0; i < segments.size(); ++i)
        {
            qv::Ref<Game::PuzzleItemRotateState> record = qv::As<Game::PuzzleItemRotateState>(dials[i]->CaptureState());
            record->angle = 45.0f * float(segments[i]);
            dials[i]->LoadState(record, 0);
        }
        watcher->Update();
        return watcher->output->text->ToUtf8();
    }

    qv::Ref<Game::PuzzleItemSegmentCombination> watcher;
    std::vector<qv::Ref<Game::PuzzleItemRotateSegments>> dials;
};

TEST_F(SegmentCombinationTest, ACombinationMatchesAtTheSameOffsetsWhereverTheSetStandsAndTheLastMatchWins)
{
    Build(3, {{7, 7, 7}, {0, 2, 5}, {4, 6, 1}});
    ASSERT_EQ(watcher->get_Dials()->get_Count(), 3);
    const struct
    {
        std::vector<int32_t> shown;
        const char* text;
    } frames[] = {
        {{0, 2, 5}, "2"}, // combinations 1 and 2 both show (offsets 2 and 5): the higher index
        {{1, 3, 6}, "2"}, // the set turned by one segment
        {{6, 0, 3}, "2"}, // and across the wrap
        {{3, 3, 3}, "0"}, {{0, 2, 6}, "-"},
    };
    for (const auto& f : frames)
    {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(Show(f.shown), f.text);
    }
}

TEST_F(SegmentCombinationTest, WithoutDialsTheDefaultTextIsWrittenEveryFrame)
{
    Build(0, {{0}});
    watcher->output->SetText(Text("stale"));
    watcher->Update();
    EXPECT_EQ(watcher->output->text->ToUtf8(), "-");
}

TEST_F(SegmentCombinationTest, ACombinationShorterThanTheDialsNeverMatchesAndIsReportedOnce)
{
    FailedAsserts asserts;
    Build(3, {{0, 2}, {5}, {0, 2, 5}});
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("Watcher"), std::string::npos);
    EXPECT_EQ(Show({0, 2, 5}), "2");
    EXPECT_EQ(Show({0, 2, 7}), "-") << "the two-entry list leaves the third dial unchecked: no match";
    for (int i = 0; i < 3; ++i)
        watcher->Update();
    EXPECT_EQ(asserts.size(), 1u) << "reported at Start only";
}
} // namespace GameTest::SegmentCombinationSuite
