// The small scene components: the material switcher's range check and its saved index (-1 keeps
// the authored material, an index no material answers is refused), the small-screen boost and
// transform match and the scaler (a scale not above 0 refused) on either kind of device, the facer's start-up up
// direction, the culling-mask match, and the missing cameras they meet (one warning, never a throw every frame).
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/Scene/FaceMainCamera.h"
#include "Game/Scripts/Scene/MatchCameraCullingMask.h"
#include "Game/Scripts/Scene/MaterialSwitcher.h"
#include "Game/Scripts/Scene/SmallScreenLightBoost.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/MaterialTestSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"

#include <limits>
#include <string>

namespace SmallSceneHelpersTests
{
using Game::MaterialSwitcher;
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Each test builds a component on a small made-up object, runs its start-up or frame step by hand
// and compares the object with what it was before. The device settings are one shared instance
// that the tests overwrite, so the fixture notes the small-screen flag after the base SetUp and
// puts it back before the base TearDown. Without that a test's choice of device would leak into
// the next. Warnings are counted from the shared log, which a test clears just before the part it
// measures.
class SmallSceneHelpersTest : public GameTest::MaterialFixture
{
  protected:
    void SetUp() override
    {
        MaterialFixture::SetUp();
        m_Small = Game::DeviceSettings::get_Instance()->SmallScreen;
    }
    void TearDown() override
    {
        Game::DeviceSettings::get_Instance()->SmallScreen = m_Small;
        MaterialFixture::TearDown();
    }
    // Returns a switcher with three materials, so 0 to 2 are its valid indices. The renderer's
    // first material is handed out through the parameter and is not in the list, so a test can
    // tell "nothing chosen" from any choice.
    qv::Ref<MaterialSwitcher> Switcher(qv::Ref<TarvoEngine::Material>& authored)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Switched Panel");
        authored = RendererOn(go, 1)->get_sharedMaterial();
        qv::Ref<MaterialSwitcher> s = Add<MaterialSwitcher>(go);
        for (int i = 0; i < 3; ++i)
            s->materials->Add(NewMaterial());
        return s;
    }
    static qv::Ref<TarvoEngine::Material> Shown(const qv::Ref<MaterialSwitcher>& s)
    {
        return s->get_gameObject()->GetComponent<TarvoEngine::Renderer>()->get_sharedMaterial();
    }
    static size_t Warnings(const char* text)
    {
        size_t n = 0;
        // Searching backwards from position 0 can only match at the very start, so a "2 " further
        // along a message does not make the line count as a warning.
        for (const std::string& line : GameTest::LogLines())
            if (line.rfind("2 ", 0) == 0 && line.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool m_Small = false;
};

TEST_F(SmallSceneHelpersTest, TheSwitcherSetsOnlyIndicesInItsListAndSavesTheChosenOne)
{
    qv::Ref<TarvoEngine::Material> authored;
    qv::Ref<MaterialSwitcher> s = Switcher(authored);
    // 3 is the first index past the list. -1 is what the switcher reports before any choice, yet
    // asking for it is refused like the other values.
    for (int32_t index : {5, 3, -1, -7})
    {
        s->SetMaterial(index);
        EXPECT_EQ(s->get_CurrentIndex(), -1) << index;
        EXPECT_EQ(Shown(s).get(), authored.get()) << index;
    }
    // Saved before any choice: -1 comes back and the authored material stays.
    qv::Ref<Game::SavedState> early = s->CreateState();
    s->SaveState(early);
    // Stops the test if the state is of another type, because the cast result is dereferenced on
    // the next line.
    ASSERT_FALSE(qv::As<Game::MaterialSwitcherState>(early).IsNull());
    EXPECT_EQ(qv::As<Game::MaterialSwitcherState>(early)->materialIndex, -1);
    s->SetMaterial(2);
    EXPECT_EQ(Shown(s).get(), s->materials->get_Item(2).get());
    // A second state object, so the early one still holds -1 when it is loaded further down.
    qv::Ref<Game::SavedState> late = s->CreateState();
    s->SaveState(late);
    EXPECT_EQ(qv::As<Game::MaterialSwitcherState>(late)->materialIndex, 2);

    qv::Ref<TarvoEngine::Material> authoredToo;
    // Has three materials of its own. Only the index travels in the state, so the material shown
    // later must come from this list and not from the first switcher's.
    qv::Ref<MaterialSwitcher> restored = Switcher(authoredToo);
    restored->LoadState(early, 1);
    EXPECT_EQ(restored->get_CurrentIndex(), -1);
    EXPECT_EQ(Shown(restored).get(), authoredToo.get());
    restored->LoadState(late, 1);
    EXPECT_EQ(restored->get_CurrentIndex(), 2);
    EXPECT_EQ(Shown(restored).get(), restored->materials->get_Item(2).get());
    // An index no material answers would be saved again for good: refused, one warning.
    GameTest::LogLines().clear();
    // The cast gives the same object, so this changes the state that is loaded next. 7 lies past
    // the three materials.
    qv::As<Game::MaterialSwitcherState>(late)->materialIndex = 7;
    restored->LoadState(late, 1);
    // The refused index leaves the earlier choice in place; it does not fall back to -1.
    EXPECT_EQ(restored->get_CurrentIndex(), 2);
    EXPECT_EQ(Warnings("a saved index outside its materials"), 1u);
}

TEST_F(SmallSceneHelpersTest, TheSmallScreenComponentsActOnlyOnASmallScreenAndEachBoostCounts)
{
    for (bool small : {false, true})
    {
        Game::DeviceSettings::get_Instance()->SmallScreen = small;
        qv::Ref<TarvoEngine::Light> shared = Add<TarvoEngine::Light>(Make("Shared Lamp"));
        shared->set_intensity(1.0f);
        // Two boosters share one lamp and each multiplies the intensity it finds: 1 * 1.2 * 1.2 =
        // 1.44. Setting a fixed value instead would end at 1.2.
        for (int i = 0; i < 2; ++i)
        {
            qv::Ref<Game::SmallScreenLightBoost> boost = Add<Game::SmallScreenLightBoost>(Make("Booster"));
            boost->lights = Game::LightArray::New(2);
            (*boost->lights)[0] = shared; // the second entry stays null and is skipped
            boost->Start();
        }
        EXPECT_FLOAT_EQ(shared->get_intensity(), small ? 1.44f : 1.0f) << small;

        qv::Ref<TarvoEngine::GameObject> pose = Make("Phone Pose");
        pose->get_transform()->set_position(Vector3{1, 2, 3});
        pose->get_transform()->set_rotation(Quaternion::Euler(0, 90, 0));
        pose->get_transform()->set_localScale(Vector3{2, 2, 2});
        qv::Ref<Game::SmallScreenTransformMatch> match = Add<Game::SmallScreenTransformMatch>(Make("Posed"));
        match->reference = pose->get_transform();
        match->Start();
        qv::Ref<TarvoEngine::Transform> t = match->get_transform();
        EXPECT_EQ(t->get_position(), small ? (Vector3{1, 2, 3}) : (Vector3{0, 0, 0})) << small;
        EXPECT_EQ(t->get_localScale(), small ? (Vector3{2, 2, 2}) : (Vector3{1, 1, 1})) << small;
        // On a large screen the object keeps its identity rotation, so the comparison itself has
        // to come out false there.
        EXPECT_EQ(t->get_rotation() == Quaternion::Euler(0, 90, 0), small) << small;
    }
}

TEST_F(SmallSceneHelpersTest, TheFacerKeepsItsStartUpDirectionAndTheMaskFollowsItsSource)
{
    qv::Ref<TarvoEngine::Camera> main = TarvoEngine::Camera::get_main();
    qv::Ref<Game::FaceMainCamera> facer = Add<Game::FaceMainCamera>(Make("Facer"));
    facer->get_transform()->set_position(Vector3{0, 0, 5});
    facer->get_transform()->set_rotation(Quaternion::Euler(0, 0, -90)); // up is +x
    facer->Start();
    EXPECT_NEAR(facer->get_Up().x, 1.0f, 1e-5f);
    // The turn is taken away after Start, so the object's present up is +y. Only a direction
    // remembered from Start can give the +x expected below.
    facer->get_transform()->set_rotation(Quaternion::get_identity());
    facer->Update();
    qv::Ref<TarvoEngine::Transform> t = facer->get_transform();
    const Vector3 toCamera = (main->get_transform()->get_position() - t->get_position()).get_normalized();
    // Both vectors have length 1, so a dot product of 1 means that they point the same way.
    EXPECT_NEAR(Vector3::Dot(t->get_forward(), toCamera), 1.0f, 1e-5f);
    EXPECT_NEAR(t->get_up().x, 1.0f, 1e-5f) << "the start-up up, not the world's";

    qv::Ref<TarvoEngine::Camera> own = Add<TarvoEngine::Camera>(Make("Follower Camera"));
    qv::Ref<Game::MatchCameraCullingMask> mask = Add<Game::MatchCameraCullingMask>(own->get_gameObject());
    mask->source = main;
    main->set_cullingMask(0x55);
    mask->Update();
    EXPECT_EQ(own->get_cullingMask(), 0x55);
    mask->source = nullptr;
    // Changed to a different mask, so a component that still followed the old source would show
    // 0x0f.
    main->set_cullingMask(0x0f);
    mask->Update();
    EXPECT_EQ(own->get_cullingMask(), 0x55) << "no source, no change";
}

TEST_F(SmallSceneHelpersTest, MissingCamerasAreWarnedAboutOnceAndNeverThrowEveryFrame)
{
    // The transform match does nothing on a large screen, so without this it would not get as far
    // as looking for a camera.
    Game::DeviceSettings::get_Instance()->SmallScreen = true;
    // Fetched before the tag is removed: the main camera is found by its tag, so afterwards there
    // would be no way to reach the object and tag it again.
    qv::Ref<TarvoEngine::GameObject> mainObject = TarvoEngine::Camera::get_main()->get_gameObject();
    mainObject->set_tag(QV_STR(u"Untagged"));
    GameTest::LogLines().clear();
    qv::Ref<Game::FaceMainCamera> facer = Add<Game::FaceMainCamera>(Make("Lonely Facer"));
    facer->Start();
    qv::Ref<Game::SmallScreenTransformMatch> match = Add<Game::SmallScreenTransformMatch>(Make("Lonely Pose"));
    match->reference = Make("Pose")->get_transform();
    // Away from the origin, so a pose copied in spite of the missing camera would be seen.
    match->reference->set_position(Vector3{4, 4, 4});
    for (int i = 0; i < 3; ++i)
        EXPECT_NO_THROW(facer->Update());
    EXPECT_NO_THROW(match->Start());
    EXPECT_EQ(match->get_transform()->get_position(), (Vector3{0, 0, 0}));
    EXPECT_EQ(Warnings("FaceMainCamera: no main camera"), 1u);
    EXPECT_EQ(Warnings("SmallScreenTransformMatch: no main camera"), 1u);
    // Tagged again because the next part needs a valid source. There the missing camera is the one
    // on the component's own object.
    mainObject->set_tag(QV_STR(u"MainCamera"));

    qv::Ref<Game::MatchCameraCullingMask> mask = Add<Game::MatchCameraCullingMask>(Make("No Camera Here"));
    mask->source = TarvoEngine::Camera::get_main();
    mask->Update();
    EXPECT_FALSE(mask->get_enabled()) << "disabled, so it does not warn every frame";
    EXPECT_EQ(Warnings("MatchCameraCullingMask: no camera"), 1u);
}
} // namespace SmallSceneHelpersTests

namespace SmallSceneHelpersTests
{
TEST_F(SmallSceneHelpersTest, TheScalerEnlargesOnlyOnASmallScreenAndOnlyByAPositiveScale)
{
    const struct
    {
        // Infinity is above 0 and still refused, so the scale has to be finite too. Every
        // comparison with a value that is not a number is false, so testing for "0 or less" would
        // let that one through.
        bool small;
        float scale;
        Vector3 expected;
        size_t warnings;
    } cases[] = {
        {false, 1.7f, {0.5f, 0.5f, 0.5f}, 0},
        {true, 1.7f, {1.7f, 1.7f, 1.7f}, 0},
        {true, 0.0f, {0.5f, 0.5f, 0.5f}, 1},
        {true, -2.0f, {0.5f, 0.5f, 0.5f}, 1},
        {true, std::numeric_limits<float>::quiet_NaN(), {0.5f, 0.5f, 0.5f}, 1},
        {true, std::numeric_limits<float>::infinity(), {0.5f, 0.5f, 0.5f}, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.small << " " << c.scale);
        Game::DeviceSettings::get_Instance()->SmallScreen = c.small;
        qv::Ref<Game::SmallScreenScaler> scaler = Add<Game::SmallScreenScaler>(Make("Knob"));
        EXPECT_FLOAT_EQ(scaler->scale, 1.7f) << "the default";
        // Set before Start to tell replacing from multiplying: the expected 1.7 is the scale
        // itself, where a product would be 0.85.
        scaler->get_transform()->set_localScale(Vector3{0.5f, 0.5f, 0.5f});
        scaler->scale = c.scale;
        // Made anew for each case, so the count covers this Start alone. The refusals are counted
        // as failed assertions and not as log lines.
        GameTest::FailedAsserts asserts;
        scaler->Start();
        EXPECT_EQ(scaler->get_transform()->get_localScale(), c.expected);
        EXPECT_EQ(asserts.size(), c.warnings);
    }
}
} // namespace SmallSceneHelpersTests
