// The culling-mask saver through the save manager (a mask the graphs changed after the save comes
// back on load; records of another kind and objects without a camera change nothing) and the
// slider-position node over its targets (clamped, null entries skipped, a target without a slider
// asserted by name, a position that is not finite moving nothing).
#include "Game/Camera/SmallComponents.h"
#include "Game/Core/GameController.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSlider.h"
#include "Game/Scripts/Saving/LayerSaver.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <limits>
#include <string>

namespace GameTest::SmallComponentsSceneSuite
{
// Three scene tests check two small camera helpers by what they leave behind in the scene. The
// mask saver is driven first through a whole save and load and then by direct calls with hand-made
// records. The slider node is called on an array of targets, and its outcome is read from the
// slider, the failed asserts and the log. `Warnings` is the shared log reader, so a test that
// counts with it has to empty the log before each case.
class SmallComponentsSceneTest : public SaveSceneFixture
{
  protected:
    static int32_t Warnings(const char* text)
    {
        // Searching backwards from position 0 can only match at the start, so a line counts when
        // it begins with "2 " and holds the text anywhere.
        int32_t n = 0;
        for (const std::string& line : LogLines())
            n += line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos;
        return n;
    }
};

TEST_F(SmallComponentsSceneTest, ALoadedSaveGivesTheCameraTheMaskItHadWhenSaved)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Masks"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    qv::Ref<TarvoEngine::GameObject> eye = Make("Eye");
    qv::Ref<TarvoEngine::Camera> camera = eye->AddComponent<TarvoEngine::Camera>();
    Add<Game::CameraCullingMaskSaver>(eye);
    // Bits 9 and 12 are cleared and the rest stay set: ~0x1200 is 0xFFFFEDFF.
    const int32_t saved = ~(1 << 9) & ~(1 << 12); // two layers hidden by the graphs before the save
    camera->set_cullingMask(saved);
    // The saver component and its mask are in place before collecting and saving, so the record
    // holds this mask.
    saver->CollectSaveables();
    progress->RequestSave();
    ASSERT_TRUE(Saved());

    // Without a different mask here, the last check would pass even if loading did nothing.
    camera->set_cullingMask(saved | (1 << 9)); // shown again after the save
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_EQ(camera->get_cullingMask(), saved);
}

TEST_F(SmallComponentsSceneTest, TheMaskSaverIgnoresOtherRecordsAndObjectsWithoutACamera)
{
    qv::Ref<TarvoEngine::GameObject> eye = Make("Eye");
    qv::Ref<TarvoEngine::Camera> camera = eye->AddComponent<TarvoEngine::Camera>();
    camera->set_cullingMask(5);
    qv::Ref<Game::CameraCullingMaskSaver> keeper = Add<Game::CameraCullingMaskSaver>(eye);
    qv::Ref<Game::CameraCullingMaskSaver::State> record =
        qv::As<Game::CameraCullingMaskSaver::State>(keeper->CaptureState());
    // The cast gives null for a record of another class, and the next line reads through it.
    ASSERT_FALSE(record.IsNull());
    EXPECT_EQ(record->cullingMask, 5);
    // A layer record is not this saver's kind, so the camera keeps its 5.
    keeper->LoadState(qv::New<Game::LayerSaverState>(), 0);
    EXPECT_EQ(camera->get_cullingMask(), 5);

    // With no camera on the object, saving must leave the record's 77 alone and loading must
    // simply return.
    qv::Ref<Game::CameraCullingMaskSaver> blind = Add<Game::CameraCullingMaskSaver>(Make("Blind"));
    qv::Ref<Game::CameraCullingMaskSaver::State> empty = qv::New<Game::CameraCullingMaskSaver::State>();
    empty->cullingMask = 77;
    blind->SaveState(empty);
    blind->LoadState(empty, 0);
    EXPECT_EQ(empty->cullingMask, 77);
}

TEST_F(SmallComponentsSceneTest, TheSliderNodeClampsSkipsNullEntriesAndNamesTargetsWithoutASlider)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float position;
        float expected; // the slider's solved point afterwards (it starts at 0.25)
    } cases[] = {{0.5f, 0.5f}, {1.7f, 1.0f}, {-3.0f, 0.0f}, {nan, 0.25f}};
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.position);
        // The warnings are counted per case, so lines from the previous case have to go first.
        LogLines().clear();
        FailedAsserts asserts;
        qv::Ref<TarvoEngine::GameObject> drawer = Make("Drawer");
        qv::Ref<Game::PuzzleItemSlider> slider = Add<Game::PuzzleItemSlider>(drawer);
        slider->solvedPosition = 0.25f;
        // The slider starts disabled, so being enabled afterwards proves that the node reached it.
        slider->set_enabled(false);
        qv::Ref<TarvoEngine::GameObject> plain = Make("Shelf");
        auto targets = TarvoEngine::GameObjectArray::New(3);
        // The null entry comes first: a node that stopped there would never move the drawer or
        // name the shelf.
        targets->Data()[0] = nullptr;
        targets->Data()[1] = drawer;
        targets->Data()[2] = plain;
        Game::SetSliderPositionNode::SetPosition(targets, k.position);
        EXPECT_EQ(slider->solvedPosition, k.expected);
        const bool moved = !std::isnan(k.position);
        EXPECT_EQ(slider->get_enabled(), moved);
        // A finite position gives one assert, for the shelf. With NaN the node gives up before it
        // looks at any target, so the shelf is not named either.
        EXPECT_EQ(asserts.size(), moved ? 1u : 0u);
        if (moved)
        {
            EXPECT_NE(asserts[0].find("Shelf"), std::string::npos);
            EXPECT_EQ(Warnings(Game::Names::kSliderPositionNoSlider), 1);
        }
        else
        {
            EXPECT_EQ(Warnings(Game::Names::kSliderPositionNotFinite), 1);
        }
        TarvoEngine::Object::DestroyImmediate(drawer);
        TarvoEngine::Object::DestroyImmediate(plain);
    }
    // A null array has no result to check; the call only has to return.
    Game::SetSliderPositionNode::SetPosition(nullptr, 1.0f);
}
} // namespace GameTest::SmallComponentsSceneSuite
