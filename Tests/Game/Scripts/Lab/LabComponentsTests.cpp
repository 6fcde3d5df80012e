// The Lab components' graph-called operations at 0.1 s frames: the float switch's start value,
// saved switch and a material index the renderer lacks; the curve flash's pattern (0, 5, 2) and
// an empty pattern; the colour grid's cell 10, a repeated pick and a cell outside the grid; the
// rotor sequence's one Completed, the step past the last and a new run; the cog train's direction
// and tooth ratio; the corruption burst's decay and saved state; the item slots' places, views and
// texts, with more pieces than slots.
#include "Game/Scripts/Lab/LabItemSlots.h"
#include "Game/Scripts/Lab/LabMachinery.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <cmath>

namespace GameTest::LabComponentsSuite
{
using TarvoEngine::Vector3;

// Plays the part of both graph and engine for the Lab components: the tests add them to fresh
// objects, call their operations directly and step Update themselves. Results are read from the
// component, from the materials, transforms and renderers it drives, and from the log. Animated
// components switch themselves off when they are done, and Frames skips them from then on, so
// spare frames after the end change nothing. Where Start is called, it comes before the
// operations, because it records or sets the state they begin from.
class LabComponentsTest : public MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        s_DeltaTime = 0.1f;
    }
    template <class C> static void Frames(const qv::Ref<C>& c, int n)
    {
        // Enabled is asked before each frame, as a component may switch itself off during the run.
        for (int i = 0; i < n; ++i)
            if (c->get_enabled())
                c->Update();
    }
    size_t Warnings() const
    {
        // Log lines begin with their level, so a "2 " at position 0 picks out the warnings.
        return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                    [](const std::string& l) { return l.rfind("2 ", 0) == 0; }));
    }
};

TEST_F(LabComponentsTest, TheFloatSwitchRestoresItsStartValueLoadsItsFlagAndSaysOnceWhenItsMaterialIsMissing)
{
    qv::Ref<TarvoEngine::GameObject> go = Make("Glow Panel");
    qv::Ref<TarvoEngine::Renderer> renderer = RendererOn(go, 2);
    qv::Ref<Game::LabMaterialFloatSwitch> glow = Add<Game::LabMaterialFloatSwitch>(go);
    auto value = [&] { return renderer->get_materials()->Data()[1]->GetFloat(glow->propertyName); };
    // Set before Start, which records it as the value to return to when the switch goes off. 0.3
    // is neither 0 nor 1, so a switch that simply wrote 0 for off would be caught.
    renderer->get_materials()->Data()[1]->SetFloat(glow->propertyName, 0.3f);
    glow->Start();
    glow->SetOn(true);
    EXPECT_EQ(value(), 1.0f);
    glow->SetOn(false);
    EXPECT_FLOAT_EQ(value(), 0.3f) << "exactly the start value";
    qv::Ref<Game::SavedState> saved = glow->CreateState();
    glow->SetOn(true);
    glow->SaveState(saved);
    glow->SetOn(false);
    // Loading has to bring back the flag saved while the switch was on and also write it to the
    // material, which held 0.3 just before.
    glow->LoadState(saved, 0);
    EXPECT_TRUE(glow->get_IsOn());
    EXPECT_EQ(value(), 1.0f);

    qv::Ref<TarvoEngine::GameObject> bare = Make("Bare Panel");
    RendererOn(bare, 1);
    qv::Ref<Game::LabMaterialFloatSwitch> broken = Add<Game::LabMaterialFloatSwitch>(bare);
    LogLines().clear();
    broken->Start();
    // Start, five switches and a load all meet the missing material, and together they may leave
    // one warning. The loop ends with i = 4, an even number, so the switch is on before the load.
    for (int i = 0; i < 5; ++i)
        broken->SetOn(i % 2 == 0);
    broken->LoadState(saved, 0);
    EXPECT_EQ(Warnings(), 1u) << "index 1 of a one-material renderer, said once";
    EXPECT_NE(LogLines()[0].find("Bare Panel"), std::string::npos) << LogLines()[0];
    EXPECT_TRUE(broken->get_IsOn()) << "the flag still follows";
}

TEST_F(LabComponentsTest, TheFlashPatternZeroFiveTwoWaitsThenFlashesEveryFiveThenEveryTwoSeconds)
{
    qv::Ref<Game::LabCurveFlash> flash = Add<Game::LabCurveFlash>(Make("Lightning"));
    auto keys = qv::Array<TarvoEngine::Keyframe>::New(2);
    // The curve's last key sets the length of a flash: from 1 down to 0 over 0.5 s, or 5 frames.
    keys->Data()[0] = TarvoEngine::Keyframe{0.0f, 1.0f, 0.0f, 0.0f};
    keys->Data()[1] = TarvoEngine::Keyframe{0.5f, 0.0f, 0.0f, 0.0f};
    flash->curve = qv::New<TarvoEngine::AnimationCurve>(keys);
    // Each NextPattern call moves on by one entry. The 0 starts nothing; the others are the
    // seconds to wait between flashes.
    flash->pattern = qv::Array<float>::New(3);
    flash->pattern->Data()[0] = 0.0f;
    flash->pattern->Data()[1] = 5.0f;
    flash->pattern->Data()[2] = 2.0f;
    flash->Start();
    // The frames at which flashes begin, over `frames` frames.
    auto starts = [&](int frames)
    {
        // Compares the flash count before and after each single frame. The numbers returned count
        // from this call, not from the start of the test.
        std::vector<int> begun;
        for (int i = 0; i < frames; ++i)
        {
            const int32_t before = flash->get_Flashes();
            Frames(flash, 1);
            if (flash->get_Flashes() != before)
                begun.push_back(i);
        }
        return begun;
    };
    // The index starts at -1, so this first call selects entry 0.
    flash->NextPattern();
    EXPECT_FALSE(flash->get_enabled()) << "entry 0: nothing";
    EXPECT_TRUE(starts(30).empty());
    flash->NextPattern();
    EXPECT_EQ(flash->get_PatternIndex(), 1);
    // Flashes of 0.5 s, each followed by 5 s of waiting: they begin 5.6 s apart (the frame the wait
    // runs out and the frame the flash ends take one each).
    std::vector<int> begun = starts(130);
    // 130 frames leave room for flashes at about 0, 56 and 112.
    ASSERT_GE(begun.size(), 3u);
    EXPECT_EQ(begun[0], 0) << "at once";
    EXPECT_NEAR(begun[1] - begun[0], 56, 1);
    EXPECT_NEAR(begun[2] - begun[1], 56, 1);
    // 1 s into a wait, the third entry shortens it to 2 s, and the flashes keep that interval.
    while (flash->get_IsFlashing())
        Frames(flash, 1);
    // 10 frames are 1 s of the 5 s wait. The new 2 s run in full from the call, so the next flash
    // comes about 20 frames on and not 10. After that the interval is 20 frames of waiting, 5 of
    // flash and 1 more, 26 in all.
    Frames(flash, 10);
    flash->NextPattern();
    EXPECT_NEAR(flash->get_Delay(), 2.0f, 1e-4f);
    begun = starts(80);
    ASSERT_GE(begun.size(), 3u);
    EXPECT_NEAR(begun[0], 20, 1);
    EXPECT_NEAR(begun[1] - begun[0], 26, 1);
    // During a flash a call changes only the index; entry 0 leaves the cycle as it was.
    while (!flash->get_IsFlashing())
        Frames(flash, 1);
    // From the last entry the index wraps to 0. The entry that started nothing at first does not
    // stop a cycle already running either: the interval of 26 frames goes on until StopFlashes.
    flash->NextPattern();
    EXPECT_EQ(flash->get_PatternIndex(), 0);
    EXPECT_TRUE(flash->get_IsFlashing());
    begun = starts(60);
    ASSERT_GE(begun.size(), 2u);
    EXPECT_NEAR(begun[1] - begun[0], 26, 1);
    flash->StopFlashes();
    EXPECT_TRUE(starts(60).empty());

    // An empty pattern is said and changes nothing.
    qv::Ref<Game::LabCurveFlash> empty = Add<Game::LabCurveFlash>(Make("Dry Lightning"));
    empty->Start();
    LogLines().clear();
    // There is no entry to move to, so the index must stay at its starting -1 and the component
    // disabled.
    empty->NextPattern();
    EXPECT_EQ(Warnings(), 1u);
    EXPECT_EQ(empty->get_PatternIndex(), -1);
    EXPECT_FALSE(empty->get_enabled());
}

TEST_F(LabComponentsTest, RowOneColumnThreeIsCellTenAndPickingTheLitCellAgainPlaysNothing)
{
    qv::Ref<Game::LabColourGrid> grid = Add<Game::LabColourGrid>(Make("Grid"));
    // 14 cells make two rows of 7, and a cell's index is row x 7 + column.
    for (int i = 0; i < 14; ++i)
        grid->cells->Add(RendererOn(Make(("Cell " + std::to_string(i)).c_str()), 1));
    // Start leaves cell 0 lit and the grid disabled until a pick gives it something to fade.
    grid->Start();
    EXPECT_FALSE(grid->get_enabled());
    EXPECT_TRUE(grid->cells->get_Item(0)->get_enabled());
    EXPECT_FALSE(grid->cells->get_Item(10)->get_enabled());
    // Each pick with a clip of its own: the pool reuses sources, so a clip counts one pick's sound.
    auto pick = [&](void (Game::LabColourGrid::*set)(int32_t), int32_t value)
    {
        // A fresh clip goes in before the call, so the number returned is 1 if this pick played
        // and 0 if it did not. Taking the setter as a member pointer lets rows and columns share
        // the check.
        grid->changeClip = Clip("change.wav", 0.2f);
        (grid.get()->*set)(value);
        return PooledWith(grid->changeClip);
    };
    // Row 1 gives 1 x 7 + 0 = 7, and column 3 then 7 + 3 = 10. No frame runs in between, so the
    // second pick replaces the target before cell 7 is lit.
    EXPECT_EQ(pick(&Game::LabColourGrid::SetRow, 1), 1);
    EXPECT_EQ(grid->get_TargetCell().get(), grid->cells->get_Item(7).get());
    EXPECT_EQ(pick(&Game::LabColourGrid::SetColumn, 3), 1);
    EXPECT_EQ(grid->get_TargetCell().get(), grid->cells->get_Item(10).get());
    // One frame is enough to fade cell 0 out; the renderers change over at that point, and five
    // more frames cover the fade in.
    Frames(grid, 1);
    EXPECT_EQ(grid->get_CurrentCell().get(), grid->cells->get_Item(10).get()) << "swapped once faded out";
    EXPECT_FALSE(grid->cells->get_Item(0)->get_enabled());
    EXPECT_TRUE(grid->cells->get_Item(10)->get_enabled());
    Frames(grid, 5);
    EXPECT_FALSE(grid->get_enabled()) << "faded in and stopped";
    EXPECT_EQ(grid->get_Fade(), 1.0f);
    EXPECT_EQ(pick(&Game::LabColourGrid::SetColumn, 3), 0) << "the lit cell again: no sound";
    EXPECT_FALSE(grid->get_enabled());
    LogLines().clear();
    // Row 2 gives 2 x 7 + 3 = 17, past the last index 13. The -1 of the next message counts from
    // that same row, 14 - 15. Both picks warn once and leave the target, the sound and the enabled
    // state alone.
    EXPECT_EQ(pick(&Game::LabColourGrid::SetRow, 2), 0) << "cell 17 is outside the grid";
    EXPECT_EQ(pick(&Game::LabColourGrid::SetColumn, -15), 0) << "and so is cell -1";
    EXPECT_EQ(Warnings(), 2u);
    EXPECT_EQ(grid->get_TargetCell().get(), grid->cells->get_Item(10).get());
    EXPECT_FALSE(grid->get_enabled());
}

TEST_F(LabComponentsTest, ThreeAdvancesRaiseCompletedOnceAndAResetAllowsANewRun)
{
    // Collects for the whole test, so the one assertion raised past the last part can be counted
    // and the second run shown to add none.
    FailedAsserts asserts;
    qv::Ref<Game::LabRotorSequence> sequence = Add<Game::LabRotorSequence>(Make("Rotors"));
    for (int i = 0; i < 3; ++i)
    {
        qv::Ref<Game::LabRotor> rotor = Add<Game::LabRotor>(Make(("Rotor " + std::to_string(i)).c_str()));
        rotor->Start();
        sequence->parts->Add(rotor);
        sequence->loopClips->Add(Clip(("loop" + std::to_string(i) + ".wav").c_str(), 1.0f));
    }
    // One step clip fewer than there are parts: the last Advance has a loop clip but no step clip,
    // and must cope with the shorter list.
    for (int i = 0; i < 2; ++i)
        sequence->stepClips->Add(Clip(("step" + std::to_string(i) + ".wav").c_str(), 0.2f));
    sequence->Start();
    int completed = 0;
    // The handler counts into a local, so an event raised too early or twice shows in the check
    // after each step.
    sequence->add_Completed(qv::MakeDelegateFromLambda<Game::LabRotorSequence::Handler>(
        [&](qv::Ref<System::Object> sender, qv::Ref<System::EventArgs> args)
        {
            EXPECT_EQ(sender.get(), sequence.get());
            EXPECT_FALSE(args.IsNull());
            ++completed;
        }));
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(sequence->parts->get_Item(i)->get_enabled());
        sequence->Advance();
        EXPECT_TRUE(sequence->parts->get_Item(i)->get_enabled());
        EXPECT_EQ(sequence->get_Audio()->get_clip().get(), sequence->loopClips->get_Item(i).get());
        EXPECT_EQ(completed, i == 2 ? 1 : 0) << "step " << i;
    }
    EXPECT_EQ(PooledWith(sequence->stepClips->get_Item(0)) + PooledWith(sequence->stepClips->get_Item(1)), 2)
        << "the third step has no step clip";
    // A fourth Advance with three parts: the count stays at 3 and Completed is not raised again.
    sequence->Advance();
    EXPECT_EQ(asserts.size(), 1u) << "past the last part";
    EXPECT_EQ(sequence->get_Count(), 3);
    EXPECT_EQ(completed, 1);
    // Sets the count back to 0 without stopping the rotors, so the second run advances over parts
    // already enabled and must raise Completed all the same.
    sequence->ResetSequence();
    EXPECT_EQ(sequence->get_Count(), 0);
    EXPECT_TRUE(sequence->parts->get_Item(2)->get_enabled()) << "the rotors keep running";
    for (int i = 0; i < 3; ++i)
        sequence->Advance();
    EXPECT_EQ(completed, 2);
    EXPECT_EQ(asserts.size(), 1u);

    // A saved count outside the parts is clamped, with one error naming the save key.
    qv::Ref<Game::LabRotorSequenceState> state = qv::New<Game::LabRotorSequenceState>();
    // With three parts the valid counts are 0 to 3, so 9 becomes 3.
    state->count = 9;
    LogLines().clear();
    sequence->LoadState(state, 0);
    EXPECT_EQ(sequence->get_Count(), 3);
    // The log is searched for this sequence's own key, which ties the error to the saved entry it
    // came from.
    const std::string key = sequence->GetKey()->ToUtf8();
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [&](const std::string& l) { return l.find(key) != std::string::npos; }),
              1);
}

TEST_F(LabComponentsTest, TheCogTrainTurnsBackwardsOnRunFalseAndEachCogAtTheToothRatioTheOtherWay)
{
    auto angles = [&](bool forward)
    {
        // Each direction gets a train and cogs of its own, so both runs start from the same
        // angles.
        qv::Ref<Game::LabCogTrain> train = Add<Game::LabCogTrain>(Make("Cogs"));
        // The first cog sets the pace. 20 teeth against 10 turn at half its rate, and the last cog
        // with 10 at the full rate. Each neighbour reverses the direction, so the third cog turns
        // just as the first does.
        for (int32_t teeth : {10, 20, 10})
        {
            qv::Ref<Game::LabCogTrain::Cog> cog = qv::New<Game::LabCogTrain::Cog>();
            cog->transform = Make("Cog")->get_transform();
            cog->teeth = teeth;
            train->gears->Add(cog);
        }
        train->Start();
        train->Run(forward);
        Frames(train, 20); // 2 s: a second of ramp, then full speed
        EXPECT_FLOAT_EQ(train->get_Speed(), 360.0f);
        std::vector<float> z;
        for (int32_t i = 0; i < 3; ++i)
        {
            float angle = 0;
            Vector3 axis;
            train->gears->get_Item(i)->transform->get_localRotation().ToAngleAxis(angle, axis);
            // The axis may come back as -z, so the angle takes its sign from it; without that a
            // backward turn would read as a forward one.
            z.push_back(axis.z >= 0 ? angle : -angle);
        }
        // Together with the 20 frames before, this makes 5 s, a second past the time at which the
        // train stops by itself.
        Frames(train, 30);
        EXPECT_FALSE(train->get_enabled()) << "stopped after its 4 s";
        EXPECT_EQ(train->get_Speed(), 0.0f);
        return z;
    };
    const std::vector<float> forward = angles(true), backward = angles(false);
    // Angles compared round the circle.
    auto apart = [](float a, float b) { return std::fabs(std::remainder(a - b, 360.0f)); };
    // The first cog has gone more than once round by now, so plain differences would mislead: 359
    // against -1 is 360, which remainder turns into 0.
    for (int i = 0; i < 3; ++i)
        EXPECT_LT(apart(backward[i], -forward[i]), 0.05f) << "cog " << i;
    // Backs up the other comparisons, which would also hold if no cog had moved at all.
    EXPECT_GT(apart(forward[0], 0.0f), 10.0f);
    EXPECT_LT(apart(forward[1], -forward[0] / 2.0f), 0.05f) << "half the rate, the other way";
    EXPECT_LT(apart(forward[2], forward[0]), 0.05f);
}

TEST_F(LabComponentsTest, TheCorruptionBurstFallsByHalfASecondUntilItStopsAndALoadedBurstIsOver)
{
    qv::Ref<Game::LabCorruptionEffect> effect = Add<Game::LabCorruptionEffect>(Make("Corruption"));
    qv::Ref<Game::SavedState> saved = effect->CreateState();
    effect->BurstAndFade();
    EXPECT_EQ(effect->get_Intensity(), 3.0f);
    // The intensity falls by 0.5 a second: after 2 s, 3 - 2 x 0.5 = 2. It reaches 0 after 6 s, or
    // 60 frames; the 41 below bring the total to 61, one spare for rounding.
    Frames(effect, 20);
    EXPECT_NEAR(effect->get_Intensity(), 2.0f, 1e-4f);
    Frames(effect, 41);
    EXPECT_EQ(effect->get_Intensity(), 0.0f);
    EXPECT_FALSE(effect->get_enabled());
    // Saved after the burst has died down. The component that loads it never had a burst of its
    // own, yet it reports Fading with intensity 0 and stays disabled, so loading does not play the
    // burst again.
    effect->SaveState(saved);
    qv::Ref<Game::LabCorruptionEffect> loaded = Add<Game::LabCorruptionEffect>(Make("Loaded Corruption"));
    loaded->LoadState(saved, 0);
    EXPECT_TRUE(loaded->get_Fading());
    EXPECT_EQ(loaded->get_Intensity(), 0.0f);
    EXPECT_FALSE(loaded->get_enabled());
}

TEST_F(LabComponentsTest, TheSlotsPlaceTheShownPiecesInOrderPickTheirViewAndTextAndPlaceAtMostThree)
{
    qv::Ref<TarvoEngine::GameObject> item = Make("Lens Item");
    qv::Ref<Game::LabItemSlots> slots = Add<Game::LabItemSlots>(item);
    auto anchor = [&](float x)
    {
        qv::Ref<TarvoEngine::Transform> t = Make("Anchor")->get_transform();
        // The x value tells which anchor a piece took: 0 for the single one, 10 and 11 for the
        // pair, 20 to 22 for the triple.
        t->set_position(Vector3{x, 7, 0});
        return t;
    };
    slots->singleAnchor = anchor(0);
    for (int32_t i = 0; i < 2; ++i)
        slots->pairAnchors->Data()[i] = anchor(10.0f + i);
    for (int32_t i = 0; i < 3; ++i)
        slots->tripleAnchors->Data()[i] = anchor(20.0f + i);
    for (int i = 0; i < 4; ++i)
    {
        qv::Ref<TarvoEngine::Renderer> piece = RendererOn(Make(("Piece " + std::to_string(i)).c_str()), 1);
        // A piece counts as shown while its renderer is enabled. They start hidden, so the first
        // Arrange finds none.
        piece->set_enabled(false);
        slots->pieces->Add(piece);
    }
    qv::Ref<TarvoEngine::GameObject> views = Make("Views");
    // Three components on one object are enough here, since the views are told apart by pointer.
    slots->singleView = Add<Game::LabItemSlots>(views);
    slots->pairView = Add<Game::LabItemSlots>(views);
    slots->tripleView = Add<Game::LabItemSlots>(views);
    slots->model = Add<Game::InventoryItemRenderer>(item);
    slots->choiceHolder = Add<Game::LabelWidget>(Make("Item Text"));
    slots->singleChoice = Text("ONE_PIECE");
    slots->multiChoice = Text("PIECES");
    auto piece = [&](int i) { return slots->pieces->get_Item(i); };
    auto x = [&](int i) { return piece(i)->get_transform()->get_position().x; };

    slots->Arrange();
    EXPECT_TRUE(slots->model->CurrentView.IsNull()) << "no piece: the view stays";
    // Shown pieces are numbered among themselves: piece 2 is the second one shown and takes the
    // second pair anchor, whatever its own index.
    piece(0)->set_enabled(true);
    piece(2)->set_enabled(true);
    slots->Arrange();
    slots->PickVariant();
    EXPECT_EQ(x(0), 10.0f);
    EXPECT_EQ(x(2), 11.0f) << "the first and third pieces take the two pair slots in order";
    EXPECT_EQ(slots->model->CurrentView.get(), slots->pairView.get());
    EXPECT_EQ(slots->choiceHolder->GetText()->ToUtf8(), "PIECES");
    // Leaves piece 2 alone, so it moves from 11 to the single anchor at 0, and view and text
    // change to the single ones.
    piece(0)->set_enabled(false);
    slots->Arrange();
    slots->UpdateText();
    EXPECT_EQ(x(2), 0.0f);
    EXPECT_EQ(slots->model->CurrentView.get(), slots->singleView.get());
    EXPECT_EQ(slots->choiceHolder->GetText()->ToUtf8(), "ONE_PIECE");

    // Four shown pieces meet three anchors. Pieces 0 to 2 take them, and piece 3, never placed
    // before, keeps its x of 0. No view is meant for four, so the one from the last arrangement
    // remains.
    for (int i = 0; i < 4; ++i)
        piece(i)->set_enabled(true);
    LogLines().clear();
    slots->Arrange();
    // The line has to name the item, so the literal is looked for with the object's name directly
    // after it.
    const std::string tooMany = Game::GraphRuntimeLiterals::LabTooManyPieces()->ToUtf8() + "Lens Item";
    EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                            [&](const std::string& l) { return l.find(tooMany) != std::string::npos; }),
              1);
    EXPECT_EQ(x(0), 20.0f);
    EXPECT_EQ(x(2), 22.0f);
    EXPECT_EQ(x(3), 0.0f) << "the fourth stays where it was";
    EXPECT_EQ(slots->model->CurrentView.get(), slots->singleView.get()) << "four: the view stays";
}
} // namespace GameTest::LabComponentsSuite
