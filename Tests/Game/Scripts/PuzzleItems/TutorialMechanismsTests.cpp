// The tutorial's least mechanisms: the spinner turned by a drag and solved on release only near
// its current target; the code lock's three outcomes; a switch target's objects following it.
#include "Game/Scripts/PuzzleItems/TutorialMechanisms.h"
#include "Tests/Game/PuzzleTestSupport.h"

namespace GameTest::TutorialMechanisms
{
class TutorialMechanismsTest : public PuzzleFixture
{
  protected:
    static qv::Ref<Game::TouchInfo> Drag(float fromX, float toX)
    {
        qv::Ref<Game::TouchInfo> touch = qv::New<Game::TouchInfo>();
        touch->previousPixelPosition = TarvoEngine::Vector2{fromX, 0.0f};
        touch->pixelPosition = TarvoEngine::Vector2{toX, 0.0f};
        return touch;
    }
    std::vector<std::string> raised;
    void Note(const char* name) { raised.push_back(name); }
};

TEST_F(TutorialMechanismsTest, TheSpinnerSolvesOnReleaseOnlyWithinTheToleranceOfItsTarget)
{
    qv::Ref<Game::SoundLayerItem> spinner = Add<Game::SoundLayerItem>(Make("Spinner"));
    spinner->targets = Game::SoundLayerTargets::New(2);
    spinner->targets->Data()[0] = 90.0f;
    spinner->targets->Data()[1] = 180.0f;
    spinner->tolerance = 10.0f;
    spinner->Start();
    spinner->SetActive(true);
    EXPECT_EQ(spinner->get_State(), 2);
    spinner->OnTouchUpdate(Drag(0.0f, 160.0f)); // 80 degrees at 0.5 a pixel
    EXPECT_FLOAT_EQ(spinner->get_Angle(), 80.0f);
    spinner->OnTouchRemoved(nullptr);
    EXPECT_TRUE(spinner->get_IsSolved()) << "80 is within 10 of 90";
    spinner->MarkUnsolved();
    spinner->SetTargetIndex(7);
    EXPECT_EQ(spinner->targetIndex, 1) << "clamped to the last target";
    spinner->OnTouchRemoved(nullptr);
    EXPECT_FALSE(spinner->get_IsSolved()) << "80 is far from 180";
    spinner->ReturnToRest();
    EXPECT_FLOAT_EQ(spinner->get_Angle(), 0.0f);
    spinner->SetActive(false);
    EXPECT_EQ(spinner->get_State(), 1);
}

TEST_F(TutorialMechanismsTest, TheCodeLockTellsInactiveWrongAndRightApart)
{
    qv::Ref<Game::SymbolCodePuzzle> lock = Add<Game::SymbolCodePuzzle>(Make("Code Lock"));
    lock->code = Game::SymbolCode::New(2);
    lock->code->Data()[0] = 3;
    lock->code->Data()[1] = 1;
    lock->symbols = Game::SymbolCode::New(2);
    lock->add_WrongCode(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::WrongCodeHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("WrongCode"); }));
    lock->add_CheckedWhileInactive(qv::MakeDelegateFromLambda<Game::SymbolCodePuzzle::CheckedWhileInactiveHandler>(
        [this](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { Note("CheckedWhileInactive"); }));
    lock->Check();
    lock->SetState(2);
    lock->Check();
    lock->SetSymbol(0, 3);
    lock->SetSymbol(1, 1);
    lock->SetSymbol(5, 9); // outside the code: ignored
    lock->Check();
    EXPECT_EQ(raised, (std::vector<std::string>{"CheckedWhileInactive", "WrongCode"}));
    EXPECT_TRUE(lock->get_IsSolved());
}

TEST_F(TutorialMechanismsTest, ASwitchTargetShowsItsObjectsWhileOn)
{
    qv::Ref<Game::SwitchTargetVisibility> target = Add<Game::SwitchTargetVisibility>(Make("Switch Target"));
    qv::Ref<Game::VisibilityController> shown = Add<Game::VisibilityController>(Make("Shown"));
    target->shown = qv::New<Game::SwitchTargetControllers>();
    target->shown->Add(shown);
    target->Start();
    EXPECT_FALSE(shown->get_IsVisible()) << "off at start";
    target->SetOn(true);
    EXPECT_TRUE(target->get_IsOn());
    EXPECT_TRUE(shown->get_IsVisible());
}
} // namespace GameTest::TutorialMechanisms
