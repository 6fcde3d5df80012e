// The water puzzle's mechanism at 1/60 s frames on a rig of its own: a sequence played turn by turn
// (each element 120 degrees with its own clip, SequenceFinished once after the last), an empty
// sequence (one warning, the finish in the next update), Configure with a target lacking its group
// or a null argument, the pulse only while armed and never without a target group, and the solve
// once every target element has finished, undone by the next Configure.
#include "Game/Scripts/Ship/WaterPuzzleMechanism.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace GameTest::WaterPuzzleMechanismSuite
{
using Game::WaterElement;
using Game::WaterElementGroup;
using Game::WaterPuzzleMechanism;

class WaterPuzzleMechanismTest : public PuzzleFixture
{
  public:
    void SetUp() override
    {
        PuzzleFixture::SetUp();
        s_DeltaTime = 1.0f / 60.0f;
    }
    qv::Ref<WaterElement> Element(const std::string& name)
    {
        qv::Ref<WaterElement> e = Add<WaterElement>(Make(name.c_str()));
        e->turnSounds->Add(Clip((name + ".wav").c_str(), 0.1f));
        e->SetState(2);
        everything.push_back(e);
        return e;
    }
    qv::Ref<WaterElementGroup> Group(const char* name, int elements)
    {
        qv::Ref<WaterElementGroup> g = Add<WaterElementGroup>(Make(name));
        for (int i = 0; i < elements; ++i)
            g->elements->Add(Element(std::string(name) + ".element" + std::to_string(i)));
        return g;
    }
    // The mechanism with two own elements, a source and a target group, a three-step sequence A and an
    // empty sequence B; the next groups on objects of their own, and an object without a group.
    void Build()
    {
        mechanism = Add<WaterPuzzleMechanism>(Make("Water Mechanism"));
        for (int i = 0; i < 2; ++i)
            mechanism->elements->Add(Element("own" + std::to_string(i)));
        mechanism->elements->get_Item(0)->linkedItem = Element("linked");
        mechanism->sourceGroup = Group("source", 1);
        mechanism->targetGroup = Group("target", 2);
        for (int i = 0; i < 3; ++i)
            mechanism->sequenceA->Add(Element("step" + std::to_string(i)));
        nextSource = Group("nextSource", 1);
        nextTarget = Group("nextTarget", 1);
        bare = Make("No Group");
        mechanism->add_SequenceFinished(qv::MakeDelegateFromLambda<WaterPuzzleMechanism::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++finished; }));
        mechanism->add_Solved(qv::MakeDelegateFromLambda<Game::PuzzleItem::Handler>(
            [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++solves; }));
        LogLines().clear();
    }
    void Frame()
    {
        for (const qv::Ref<WaterElement>& e : everything)
            e->Update();
        mechanism->Update();
    }
    void Frames(int n)
    {
        for (int i = 0; i < n; ++i)
            Frame();
    }
    // The player's taps turn every element of the group to its finish.
    void FinishAll(const qv::Ref<WaterElementGroup>& g)
    {
        for (int32_t i = 0; i < g->elements->get_Count(); ++i)
            g->elements->get_Item(i)->OnTouchAdded(nullptr);
        Frames(31);
    }
    static float AngleOf(const qv::Ref<WaterElement>& e) { return e->get_transform()->get_localEulerAngles().z; }
    int Pulsing(const qv::Ref<WaterElementGroup>& g)
    {
        int n = 0;
        for (int32_t i = 0; i < g->elements->get_Count(); ++i)
            n += g->elements->get_Item(i)->get_IsPulsing() ? 1 : 0;
        return n;
    }

    qv::Ref<WaterPuzzleMechanism> mechanism;
    qv::Ref<WaterElementGroup> nextSource, nextTarget;
    qv::Ref<TarvoEngine::GameObject> bare;
    std::vector<qv::Ref<WaterElement>> everything;
    int finished = 0, solves = 0;
};

TEST_F(WaterPuzzleMechanismTest, SequencesConfigurePulseAndSolve)
{
    using Test = WaterPuzzleMechanismTest;
    const struct
    {
        const char* name;
        std::function<void(Test&)> run;
    } cases[] = {
        {"a sequence of three steps finishes once after the third turn",
         [](Test& t)
         {
             t.mechanism->PlaySequenceA();
             EXPECT_TRUE(t.mechanism->sequenceA->get_Item(0)->get_IsMoving());
             for (int step = 0; step < 3; ++step)
             {
                 qv::Ref<WaterElement> e = t.mechanism->sequenceA->get_Item(step);
                 EXPECT_EQ(t.finished, 0) << step;
                 t.Frames(30);
                 EXPECT_FALSE(e->get_IsMoving()) << step;
                 EXPECT_NEAR(AngleOf(e), 120.0f, 0.01f) << step;
                 EXPECT_EQ(PooledWith(e->turnSounds->get_Item(0)), 1) << "its own clip, once: " << step;
                 EXPECT_FALSE(e->get_IsFinished()) << "a sequence's turn is no tap";
             }
             EXPECT_EQ(t.finished, 1);
             t.Frames(60);
             EXPECT_EQ(t.finished, 1);
             EXPECT_TRUE(LogLines().empty());
         }},
        {"an empty sequence warns once and finishes in the next update, not in the call",
         [](Test& t)
         {
             t.mechanism->PlaySequenceB();
             EXPECT_EQ(t.finished, 0);
             ASSERT_EQ(WarningLines().size(), 1u);
             EXPECT_NE(WarningLines()[0].find("Water Mechanism"), std::string::npos) << WarningLines()[0];
             t.Frame();
             EXPECT_EQ(t.finished, 1);
             t.Frames(5);
             EXPECT_EQ(t.finished, 1);
             EXPECT_EQ(WarningLines().size(), 1u);
         }},
        {"Configure with a target lacking its group asserts once, keeps the groups and arms",
         [](Test& t)
         {
             qv::Ref<WaterElementGroup> source = t.mechanism->sourceGroup, target = t.mechanism->targetGroup;
             t.FinishAll(target);
             EXPECT_FALSE(t.mechanism->get_IsArmed()) << "the solve disarms";
             FailedAsserts asserts;
             t.mechanism->Configure(t.nextSource->get_gameObject(), t.bare);
             ASSERT_EQ(asserts.size(), 1u);
             EXPECT_NE(asserts[0].find("Water Mechanism"), std::string::npos) << asserts[0];
             EXPECT_EQ(t.mechanism->sourceGroup, source);
             EXPECT_EQ(t.mechanism->targetGroup, target);
             EXPECT_TRUE(t.mechanism->get_IsArmed());
             EXPECT_FALSE(t.mechanism->get_IsSolved());
         }},
        {"a null Configure argument fails with a null reference and changes nothing",
         [](Test& t)
         {
             t.mechanism->Solve();
             EXPECT_THROW(t.mechanism->Configure(nullptr, t.nextTarget->get_gameObject()),
                          System::NullReferenceException*);
             EXPECT_THROW(t.mechanism->Configure(t.nextSource->get_gameObject(), nullptr),
                          System::NullReferenceException*);
             EXPECT_TRUE(t.mechanism->get_IsSolved());
         }},
        {"the targets pulse while armed and ready; not armed, nothing; no target group fails",
         [](Test& t)
         {
             qv::Ref<WaterElementGroup> target = t.mechanism->targetGroup;
             target->elements->get_Item(1)->OnTouchAdded(nullptr);
             t.mechanism->PulseTargets(0);
             EXPECT_EQ(t.Pulsing(target), 1) << "a moving element is not ready";
             const float low = target->elements->get_Item(0)->get_DisplayValue();
             t.Frames(10);
             EXPECT_NE(target->elements->get_Item(0)->get_DisplayValue(), low);
             t.FinishAll(target);
             ASSERT_FALSE(t.mechanism->get_IsArmed());
             t.mechanism->targetGroup = t.nextTarget;
             t.mechanism->PulseTargets(0);
             EXPECT_EQ(t.Pulsing(t.nextTarget), 0) << "not armed";
             t.mechanism->Configure(t.nextSource->get_gameObject(), t.nextTarget->get_gameObject());
             t.mechanism->PulseTargets(0);
             EXPECT_EQ(t.Pulsing(t.nextTarget), 1);
             t.mechanism->targetGroup = nullptr;
             EXPECT_THROW(t.mechanism->PulseTargets(0), System::NullReferenceException*);
         }},
        {"every target element finished solves it once; Configure after undoes it and wakes the items",
         [](Test& t)
         {
             qv::Ref<WaterElementGroup> target = t.mechanism->targetGroup;
             target->elements->get_Item(0)->OnTouchAdded(nullptr);
             t.Frames(31);
             EXPECT_TRUE(target->elements->get_Item(0)->get_IsFinished());
             EXPECT_EQ(t.solves, 0) << "one of two";
             t.FinishAll(target);
             EXPECT_EQ(t.solves, 1);
             EXPECT_TRUE(t.mechanism->get_IsSolved());
             t.Frames(5);
             EXPECT_EQ(t.solves, 1);
             for (int32_t i = 0; i < 2; ++i)
                 t.mechanism->elements->get_Item(i)->SetState(0);
             t.mechanism->elements->get_Item(0)->linkedItem->SetState(0);
             t.mechanism->Configure(t.nextSource->get_gameObject(), t.nextTarget->get_gameObject());
             EXPECT_FALSE(t.mechanism->get_IsSolved());
             EXPECT_TRUE(t.mechanism->get_IsArmed());
             EXPECT_EQ(t.mechanism->targetGroup, t.nextTarget);
             EXPECT_EQ(t.mechanism->sourceGroup, t.nextSource);
             EXPECT_TRUE(t.nextTarget->get_InUse());
             ASSERT_EQ(t.mechanism->get_Targets()->get_Count(), 1);
             EXPECT_EQ(t.mechanism->get_Targets()->get_Item(0), t.nextTarget);
             for (int32_t i = 0; i < 2; ++i)
                 EXPECT_EQ(t.mechanism->elements->get_Item(i)->get_State(), 2) << i;
             EXPECT_EQ(t.mechanism->elements->get_Item(0)->linkedItem->get_State(), 2);
             t.FinishAll(t.nextTarget);
             EXPECT_EQ(t.solves, 2) << "the next group solves it again";
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        everything.clear();
        finished = solves = 0;
        Build();
        c.run(*this);
    }
}
} // namespace GameTest::WaterPuzzleMechanismSuite
