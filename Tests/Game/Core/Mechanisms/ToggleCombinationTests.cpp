// The toggle combination over four toggle children, frame by frame, with its four sounds counted at
// the sound pool: steps, the failed third, the exact set, more on than required, a toggle going off
// and a member that is no toggle.
#include "Game/Core/Mechanisms/ToggleCombination.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"

#include <string>

namespace GameTest::ToggleCombinationSuite
{
class ToggleCombinationTest : public MaterialFixture
{
  protected:
    // Four toggles "A".."D" under the combination; `required` names the ones that must be on.
    void Build(const std::string& required, bool withPlainItem = false)
    {
        qv::Ref<TarvoEngine::GameObject> root = Make("Combination");
        combo = Add<Game::ToggleCombination>(root);
        for (char name : std::string("ABCD"))
        {
            qv::Ref<TarvoEngine::GameObject> go = Make(std::string(1, name).c_str());
            // The children have to be in place before the combination starts, at the end of Build.
            go->get_transform()->SetParent(root->get_transform());
            RendererOn(go, 1);
            qv::Ref<Game::MaterialToggleButton> t = Add<Game::MaterialToggleButton>(go);
            t->onMaterial = NewMaterial();
            t->solveOnRelease = false;
            t->Start();
            // Appended in the order A to D, which lets Frame find a toggle by its letter. Build
            // never clears the list, so a test that builds twice must do so itself.
            toggles.push_back(t);
            if (required.find(name) != std::string::npos)
                combo->required->Add(t);
        }
        if (withPlainItem)
        {
            qv::Ref<TarvoEngine::GameObject> plain = Make("Plain Button");
            plain->get_transform()->SetParent(root->get_transform());
            Add<Game::PuzzleItemButton>(plain);
        }
        step = Clip("step.wav", 5.0f);
        solvedClip = Clip("solved.wav", 5.0f);
        fail = Clip("fail.wav", 5.0f);
        unstep = Clip("unstep.wav", 5.0f);
        combo->stepClip = step;
        combo->solvedClip = solvedClip;
        combo->failClip = fail;
        combo->unstepClip = unstep;
        combo->Start();
    }
    // The named toggles switched on (or off), then one frame.
    void Frame(const std::string& names, bool on = true)
    {
        // All the named toggles change before the single Update, so the combination sees them as
        // one change: "AB" gives one step, not two. Only the letters A to D are valid, as the
        // letter becomes the index.
        for (char name : names)
            toggles[size_t(name - 'A')]->set_IsOn(on);
        combo->Update();
    }
    // Writes the four counts as one line, so a failed comparison shows all of them together. The
    // counts add up over the frames of a case.
    std::string Sounds()
    {
        return std::to_string(PooledWith(step)) + " step, " + std::to_string(PooledWith(solvedClip)) + " solved, " +
               std::to_string(PooledWith(fail)) + " fail, " + std::to_string(PooledWith(unstep)) + " unstep";
    }
    // Tells whether the combination switched its toggles off again, as it does after a wrong set.
    int On()
    {
        int n = 0;
        for (const auto& t : toggles)
            n += t->get_IsOn() ? 1 : 0;
        return n;
    }

    qv::Ref<Game::ToggleCombination> combo;
    std::vector<qv::Ref<Game::MaterialToggleButton>> toggles;
    qv::Ref<TarvoEngine::AudioClip> step, solvedClip, fail, unstep;
};

TEST_F(ToggleCombinationTest, FramesOfTogglesGiveTheirSoundsAndSolveOnlyOnTheExactSet)
{
    const struct
    {
        const char* what;
        const char* required;
        // An empty string is a frame in which no toggle changes.
        std::vector<std::string> frames; // toggles switched on, one frame each
        const char* sounds;
        bool solved;
        int onAfter;
    } cases[] = {
        {"two on, a wrong third", "ABC", {"A", "B", "D"}, "2 step, 0 solved, 1 fail, 0 unstep", false, 0},
        {"the exact set", "ABC", {"A", "C", "B"}, "2 step, 1 solved, 0 fail, 0 unstep", true, 3},
        {"two at once, then the third", "ABC", {"AB", "C"}, "1 step, 1 solved, 0 fail, 0 unstep", true, 3},
        {"more on than required", "A", {"BC", "D"}, "2 step, 0 solved, 0 fail, 0 unstep", false, 3},
        {"nothing changes", "AB", {"", ""}, "0 step, 0 solved, 0 fail, 0 unstep", false, 0},
    };
    // In the first case A and B each give a step; D makes three on, as many as required but the
    // wrong ones, so it fails and all go off. In the fourth, two are on at once where one is
    // required: the count passes the required number without meeting it, so there are steps but no
    // failure, and the toggles stay on.
    for (const auto& c : cases)
    {
        toggles.clear();
        Build(c.required);
        for (const std::string& f : c.frames)
            Frame(f);
        EXPECT_EQ(Sounds(), c.sounds) << c.what;
        EXPECT_EQ(combo->get_IsSolved(), c.solved) << c.what;
        EXPECT_EQ(On(), c.onAfter) << c.what;
        // Removes the pooled sources, so that no case starts with those of the one before.
        if (qv::Ref<TarvoEngine::GameObject> pool = Game::SoundPool::Root())
            TarvoEngine::Object::DestroyImmediate(pool);
    }
}

TEST_F(ToggleCombinationTest, TheExactSetSolvesInTheFrameItsLastToggleGoesOnAndAToggleOffUnsteps)
{
    Build("AC");
    Frame("A");
    EXPECT_FALSE(combo->get_IsSolved());
    Frame("C");
    EXPECT_TRUE(combo->get_IsSolved());
    // Switching off one toggle of the solved set gives the unstep sound and leaves C on. The frame
    // that solved it played the solved sound instead of a step, hence one step in total.
    Frame("A", false);
    EXPECT_EQ(Sounds(), "1 step, 1 solved, 0 fail, 1 unstep");
    EXPECT_EQ(On(), 1);
}

TEST_F(ToggleCombinationTest, AMemberThatIsNoToggleIsReportedOnceAndLeftOut)
{
    // Has to exist before Build, because the report comes while the combination is being set up
    // there.
    FailedAsserts asserted;
    Build("AB", true);
    ASSERT_EQ(asserted.size(), 1u);
    EXPECT_NE(asserted[0].find("Plain Button"), std::string::npos);
    // The plain button is a child as well but is not counted among the toggles.
    EXPECT_EQ(combo->get_Toggles()->get_Count(), 4);
    Frame("AB");
    EXPECT_TRUE(combo->get_IsSolved());
    // The later frame does not report the member again.
    EXPECT_EQ(asserted.size(), 1u);
}
} // namespace GameTest::ToggleCombinationSuite
