// The track slider on a chain of three segments, each under a block of its own (the right block
// turned and moved, so that frames differ): the hop into a linked segment at an end zone, the
// re-parenting and its event held back while a finger is down, the item state by the neighbours'
// flags, solving by segment, the saved record read back (and hostile ones) and a start without a
// segment.
#include "Game/Core/GameNames.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"
#include "Game/Scripts/Saving/SaveableBehaviour.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/GameTestWorld.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <algorithm>
#include <cmath>

namespace GameTest
{
namespace TrackSliderTests
{
using TarvoEngine::Vector3;

// Counts the warnings logged so far that contain the text. The count runs on through a test, so
// callers take it before the step under test and compare the difference.
int32_t WarningsWith(const char* text)
{
    const std::vector<std::string> lines = WarningLines();
    return int32_t(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

// The rig is Box, then three blocks, then a segment under each block, with the slider under the
// middle block. Tests set it up with Build, put the slider somewhere with Place and run one update
// with Frame. Build can be called again within a test; the members then refer to the newest rig.
class TrackSliderTest : public PuzzleFixture
{
  protected:
    // These values index both `blocks` and `segments`, so their order has to match the two name
    // lists in Build.
    enum Which
    {
        kLeft,
        kMiddle,
        kRight
    };

    // Left <-> Middle <-> Right; the slider rests mid-track on the middle segment, under the middle
    // block at the origin, its track 2 long along world +x. The right segment is the solution.
    void Build(bool start = true)
    {
        // An earlier build stays in the scene: renamed, its keys no longer name anything here.
        if (qv::IsLive(box.get()))
            box->set_name(Text("Earlier Box"));
        box = Make("Box");
        const char* blockNames[] = {"Left Block", "Middle Block", "Right Block"};
        const char* segmentNames[] = {"Left Segment", "Middle Segment", "Right Segment"};
        for (int i = 0; i < 3; ++i)
        {
            blocks[i] = Make(blockNames[i])->get_transform();
            blocks[i]->SetParent(box->get_transform());
            qv::Ref<TarvoEngine::GameObject> s = Make(segmentNames[i]);
            s->get_transform()->SetParent(blocks[i]);
            segments[i] = Add<Game::SliderTrackSegment>(s);
        }
        // The blocks are moved after their segments were put under them, so each segment goes
        // along with its block.
        blocks[kLeft]->set_localPosition(Vector3{-3, 0, 0});
        blocks[kRight]->set_localPosition(Vector3{4, 1, 0});
        blocks[kRight]->set_localEulerAngles(Vector3{0, 0, 90});
        // The links are set on both sides, since the slider goes up the chain by `next` and back
        // down by `previous`.
        segments[kLeft]->next = segments[kMiddle];
        segments[kMiddle]->previous = segments[kLeft];
        segments[kMiddle]->next = segments[kRight];
        segments[kRight]->previous = segments[kMiddle];

        qv::Ref<TarvoEngine::GameObject> go = Make("Track Slider");
        go->get_transform()->SetParent(blocks[kMiddle]);
        receiver = Add<Game::TouchReceiver>(go);
        slider = Add<Game::PuzzleItemTrackSlider>(go);
        slider->slideAxis = Vector3{1, 0, 0};
        slider->slideLength = 2.0f;
        slider->startFraction = 0.5f;
        // The slider's own solved point never matches: the segment alone decides.
        slider->solveTolerance = 0.0f;
        // Tests go on moving the slider after it was solved, for example back from the right
        // segment, so solving must neither stick nor switch it off.
        slider->unsolveWhenMoved = false;
        slider->disableWhenSolved = false;
        slider->currentSegment = segments[kMiddle];
        slider->solutionSegment = segments[kRight];
        // The handler reads `slider` when it is called, so an event from the slider of an earlier
        // build would fail the sender check after a rebuild.
        slider->add_SegmentChanged(qv::MakeDelegateFromLambda<Game::PuzzleItemTrackSlider::Handler>(
            [this](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
            {
                EXPECT_EQ(sender.get(), slider.get());
                EXPECT_FALSE(args.IsNull());
                ++changes;
            }));
        // Without the start a test can still change the fields that Start looks at, such as the
        // current segment.
        if (start)
        {
            slider->Start();
            // State 2 is the one in which the slider can be moved on; the test of the neighbours'
            // flags shows it falling to 1.
            slider->SetState(2);
        }
    }
    void Frame(float dt = 0.1f)
    {
        s_DeltaTime = dt;
        // A disabled component gets no Update from the engine, so here too a switched-off slider
        // stays as it is.
        if (slider->get_enabled())
            slider->Update();
    }
    // At this fraction of the track (world x = 2 p, whatever the parent), at rest.
    void Place(float p) { slider->get_transform()->set_position(Vector3{2.0f * p, 0, 0}); }
    qv::Ref<TarvoEngine::Transform> Parent() { return slider->get_transform()->get_parent(); }

    qv::Ref<TarvoEngine::GameObject> box;
    qv::Ref<TarvoEngine::Transform> blocks[3];
    qv::Ref<Game::SliderTrackSegment> segments[3];
    qv::Ref<Game::TouchReceiver> receiver;
    qv::Ref<Game::PuzzleItemTrackSlider> slider;
    // Build does not reset this count; a test that builds more than once sets it back itself.
    int changes = 0;
};

TEST_F(TrackSliderTest, AtAnEndZoneItMovesOnToTheLinkedSegmentInTheSameFrameAndRidesWithItsParent)
{
    // An end zone takes the slider on only if there is a link on that side: 0.05 goes left with
    // `previous` set and stays without it. The fourth row is the same for `next`. At exactly 0.1
    // the slider is not yet in the zone, so it stays although both links are there.
    const struct
    {
        float at;
        bool linkPrevious, linkNext;
        Which lands;
    } rows[] = {
        {0.05f, true, true, kLeft},    {0.05f, false, true, kMiddle}, {0.95f, true, true, kRight},
        {0.95f, true, false, kMiddle}, {0.1f, true, true, kMiddle},   {0.5f, true, true, kMiddle},
    };
    for (const auto& row : rows)
    {
        changes = 0;
        Build();
        // Only the middle segment's own link is cut; the neighbour still points back, which must
        // not matter.
        if (!row.linkPrevious)
            segments[kMiddle]->previous = nullptr;
        if (!row.linkNext)
            segments[kMiddle]->next = nullptr;
        Place(row.at);
        // One frame has to do it all: change the segment, set both flags, re-parent and raise the
        // event, because no finger holds the slider.
        Frame();
        const bool moved = row.lands != kMiddle;
        EXPECT_EQ(slider->currentSegment.get(), segments[row.lands].get()) << row.at;
        EXPECT_FALSE(segments[row.lands]->free) << row.at;
        EXPECT_EQ(segments[kMiddle]->free, moved) << row.at << ": the segment left behind is free";
        EXPECT_EQ(Parent().get(), blocks[row.lands].get()) << row.at << ": untouched, it goes with the segment";
        EXPECT_EQ(changes, moved ? 1 : 0) << row.at;
        EXPECT_NEAR(slider->get_transform()->get_position().x, 2.0f * row.at, 1e-5f) << "the world position stays";
        // The track has to be converted to the new parent's frame. Left as it was in the middle
        // block's frame, it would be turned and shifted under the right block, and the same world
        // position would no longer read as 0.95.
        EXPECT_NEAR(slider->GetPosition(), row.at, 1e-5f) << "the track is carried into the new frame";
        EXPECT_EQ(slider->get_IsSolved(), row.lands == kRight) << row.at;
        // Both limits are strict, so the row at 0.1 expects false.
        EXPECT_EQ(slider->IsInEndZone(), row.at < 0.1f || row.at > 0.9f) << row.at;
    }
}

TEST_F(TrackSliderTest, HeldItChangesSegmentAtOnceButReparentsAndReportsOnlyOnceLetGo)
{
    Build();
    qv::Ref<Game::TouchInfo> touch = TouchAt(slider->get_transform()->get_position());
    receiver->AddTouch(touch);
    // The slider is set down directly instead of being dragged; the touch is there only to make it
    // count as held.
    Place(0.95f);
    Frame();
    EXPECT_EQ(slider->currentSegment.get(), segments[kRight].get());
    EXPECT_TRUE(slider->get_IsSolved()) << "solved by the segment, held or not";
    // More frames under the same finger must not bring the re-parenting or the event forward.
    for (int i = 0; i < 3; ++i)
        Frame();
    EXPECT_EQ(Parent().get(), blocks[kMiddle].get());
    EXPECT_EQ(changes, 0);

    receiver->RemoveTouch(touch);
    Frame();
    EXPECT_EQ(Parent().get(), blocks[kRight].get());
    EXPECT_EQ(changes, 1);
    Frame();
    EXPECT_EQ(changes, 1) << "raised once per re-parenting";

    // Back along the track: onto the middle segment and under its block again, unsolved.
    Place(0.05f);
    // Now no finger is down, so the segment, the parent and the event all change in this one
    // frame. It goes one segment back, not on to the left one, although 0.05 lies in the middle
    // segment's end zone as well.
    Frame();
    EXPECT_EQ(slider->currentSegment.get(), segments[kMiddle].get());
    EXPECT_EQ(Parent().get(), blocks[kMiddle].get());
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(slider->get_IsSolved());
}

TEST_F(TrackSliderTest, BetweenTwoOccupiedSegmentsItIsInactive)
{
    // One free neighbour is enough for state 2. The last row has both neighbours free but no
    // links, and still expects 1: a segment that cannot be reached counts for nothing.
    const struct
    {
        bool leftFree, rightFree, linked;
        int32_t state;
    } rows[] = {{false, false, true, 1}, {true, false, true, 2}, {false, true, true, 2}, {true, true, false, 1}};
    for (const auto& row : rows)
    {
        Build();
        // The flags are set by hand after the start, as if other sliders stood there. The slider
        // itself rests at mid-track, so the frame cannot move it on and change them.
        segments[kLeft]->free = row.leftFree;
        segments[kRight]->free = row.rightFree;
        if (!row.linked)
            segments[kMiddle]->previous = segments[kMiddle]->next = nullptr;
        Frame();
        EXPECT_EQ(slider->get_State(), row.state) << row.leftFree << row.rightFree << row.linked;
        EXPECT_FALSE(segments[kMiddle]->free) << "its own segment is marked taken every frame";
    }
}

TEST_F(TrackSliderTest, ALoadRestoresSegmentParentAndTrackFrameBeforeThePosition)
{
    Build();
    Place(0.95f);
    Frame();
    ASSERT_EQ(Parent().get(), blocks[kRight].get());
    qv::Ref<Game::SavedState> saved = slider->CreateState();
    slider->SaveState(saved);
    ASSERT_EQ(saved->GetClass(), qv::TypeOf<Game::PuzzleItemTrackSlider::State>());
    EXPECT_EQ(qv::FullNameOf(saved->GetClass()), "PuzzleItemTrackSlider+State");
    auto record = qv::As<Game::PuzzleItemTrackSlider::State>(saved);
    EXPECT_EQ(record->segmentKey->ToUtf8(), Game::SaveKey::GetPath(segments[kRight])->ToUtf8());
    EXPECT_EQ(record->parentPath->ToUtf8(), "/Box/Right Block");
    // At 0.95 this is (1.9, 0, 0). In the right block's frame, from (4, 1, 0) and turned by 90
    // degrees, the same point is (-1, 2.1, 0), so a local position read before the parent is
    // restored would end up far off the track.
    const Vector3 world = slider->get_transform()->get_position();

    // Back onto the middle segment, then further along it.
    Place(0.05f);
    Frame();
    // Taken out of the end zone before the next frame, so that it stays on the middle segment
    // instead of going further left.
    Place(0.5f);
    Frame();
    ASSERT_EQ(slider->currentSegment.get(), segments[kMiddle].get());
    ASSERT_EQ(Parent().get(), blocks[kMiddle].get());

    FailedAsserts asserted;
    // Cleared after the moves above, so that the check further down sees only events from the load
    // and the frame after it.
    changes = 0;
    slider->LoadState(saved, 1);
    EXPECT_TRUE(asserted.empty());
    EXPECT_EQ(slider->currentSegment.get(), segments[kRight].get());
    // The load has to move the flags too: the segment left is freed and the restored one taken, as
    // in a hop.
    EXPECT_FALSE(segments[kRight]->free);
    EXPECT_TRUE(segments[kMiddle]->free);
    EXPECT_EQ(Parent().get(), blocks[kRight].get());
    // The saved local position is in the right block's frame: read in any other it lands elsewhere.
    EXPECT_NEAR(Vector3::Distance(slider->get_transform()->get_position(), world), 0.0f, 1e-5f);
    EXPECT_NEAR(slider->GetPosition(), 0.95f, 1e-5f);
    Frame();
    EXPECT_EQ(changes, 0) << "already under the segment's parent";
    EXPECT_TRUE(slider->get_IsSolved());
}

TEST_F(TrackSliderTest, SavedKeysThatNoLongerResolveKeepTheCurrentValuesWithOneReportEach)
{
    // Each row spoils one field of an otherwise good record. The first key does name a live
    // component, but of the wrong class; the second names nothing at all.
    const struct
    {
        const char* what;
        void (*spoil)(Game::PuzzleItemTrackSlider::State&, Game::PuzzleItemTrackSlider&);
        const char* report;
    } rows[] = {
        {"a segment key naming another class",
         [](Game::PuzzleItemTrackSlider::State& r, Game::PuzzleItemTrackSlider& s)
         { r.segmentKey = Game::SaveKey::GetPath(s.get_gameObject()->GetComponent<Game::TouchReceiver>()); },
         Game::Names::kTrackSliderLostSegment},
        {"a segment key of nothing",
         [](Game::PuzzleItemTrackSlider::State& r, Game::PuzzleItemTrackSlider&)
         { r.segmentKey = System::String::FromUtf8("/Box/Gone#SliderTrackSegment"); },
         Game::Names::kTrackSliderLostSegment},
        {"a lost parent",
         [](Game::PuzzleItemTrackSlider::State& r, Game::PuzzleItemTrackSlider&)
         { r.parentPath = System::String::FromUtf8("/Box/Gone"); },
         Game::Names::kTrackSliderLostParent},
        {"a track frame that is not a number",
         [](Game::PuzzleItemTrackSlider::State& r, Game::PuzzleItemTrackSlider&) {
             // One component that is not a number is enough to make the frame unusable.
             r.startPoint = Vector3{std::nanf(""), 0, 0};
         },
         Game::Names::kTrackSliderBadFrame},
    };
    for (const auto& row : rows)
    {
        Build();
        Place(0.5f);
        qv::Ref<Game::SavedState> saved = slider->CreateState();
        slider->SaveState(saved);
        auto record = qv::As<Game::PuzzleItemTrackSlider::State>(saved);
        // Saved on the right segment under its block; the slider is still on the middle one.
        record->segmentKey = Game::SaveKey::GetPath(segments[kRight]);
        record->parentPath = Game::SaveKey::GetObjectPath(blocks[kRight]->get_gameObject());
        row.spoil(*record, *slider);
        // Two rows share the lost-segment report, so the count before the load is needed to see
        // this row's own warning.
        const int32_t warningsBefore = WarningsWith(row.report);
        FailedAsserts asserted;
        slider->LoadState(saved, 1);
        ASSERT_EQ(asserted.size(), 1u) << row.what;
        EXPECT_NE(asserted[0].find(row.report), std::string::npos) << asserted[0];
        EXPECT_NE(asserted[0].find("Track Slider"), std::string::npos) << "names the object";
        EXPECT_EQ(WarningsWith(row.report), warningsBefore + 1) << row.what;
        // These compare addresses, not text, which works because the rows take their reports from
        // the same named constants.
        const bool segmentKept = row.report == Game::Names::kTrackSliderLostSegment;
        const bool parentKept = row.report == Game::Names::kTrackSliderLostParent;
        // The fields fail independently: with a lost parent the segment is still restored to the
        // right one, and with a bad frame both segment and parent are.
        EXPECT_EQ(slider->currentSegment.get(), segments[segmentKept ? kMiddle : kRight].get()) << row.what;
        EXPECT_EQ(Parent().get(), blocks[parentKept ? kMiddle : kRight].get()) << row.what;
        EXPECT_TRUE(TarvoEngine::IsFinite(slider->get_transform()->get_position())) << row.what;
        // A bad track frame might do no harm until an update reckons with it, so the position is
        // checked again after a frame.
        Frame();
        EXPECT_TRUE(TarvoEngine::IsFinite(slider->get_transform()->get_position())) << row.what;
    }
}

TEST_F(TrackSliderTest, WithoutACurrentSegmentItIsReportedOnceAtStartAndStaysOff)
{
    Build(false);
    slider->currentSegment = nullptr;
    const int32_t warningsBefore = WarningsWith(Game::Names::kTrackSliderNoSegment);
    // This list stays in use to the end of the test, so the later check for one entry also shows
    // that running on reports nothing more.
    FailedAsserts asserted;
    slider->Start();
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Track Slider"), std::string::npos) << asserted[0];
    EXPECT_EQ(WarningsWith(Game::Names::kTrackSliderNoSegment), warningsBefore + 1);
    EXPECT_FALSE(slider->get_enabled());

    // Switched on again by a moved solved point: it runs as a plain slider, without a crash.
    slider->ChangeSolvedPosition(0.5f);
    // This is inside the end zone, where a slider with a segment would look for a link; without
    // one it has to stay under its block.
    Place(0.95f);
    Frame();
    EXPECT_EQ(asserted.size(), 1u);
    EXPECT_EQ(Parent().get(), blocks[kMiddle].get());
}
} // namespace TrackSliderTests
} // namespace GameTest
