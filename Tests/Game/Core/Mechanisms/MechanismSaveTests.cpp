// The gear train's and the holder's records through the save manager: written from one scene and
// loaded into a fresh one of the same names, slides, cogs, plain driven elements and holders come
// back as they were; records with values that are not finite are reported and repaired.
#include "Game/Core/GameController.h"
#include "Game/Core/Mechanisms/DrivenCog.h"
#include "Game/Core/Mechanisms/GearWheel.h"
#include "Game/Core/Mechanisms/ItemHolder.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Tests/Game/SaveSceneSupport.h"

#include <limits>
#include <string>

namespace GameTest
{
namespace MechanismSaveTests
{
using TarvoEngine::Quaternion;
using TarvoEngine::Vector3;

// Saves and restores a drawer-like slide, a cog, a plain driven element and an item holder. The
// first test gives each a state that differs from a new scene's, saves, destroys the scene,
// rebuilds it and loads. The second goes without the save files and feeds LoadState edited records
// from two tables, one for cogs and one for slides, checking which value takes the place of a bad
// one and how many reports follow. SetUp prepares the controller and the saver first, since
// MakeScene registers its objects with the saver.
class MechanismSaveTest : public SaveSceneFixture
{
  protected:
    struct Scene
    {
        qv::Ref<Game::DrivenSlide> slide;
        qv::Ref<Game::DrivenCog> cog;
        qv::Ref<Game::DrivenElement> element;
        qv::Ref<Game::ItemHolder> holder;
        qv::Ref<Game::InventoryItem> item;
    };
    // The mechanisms on objects of fixed names, started as the engine would.
    Scene MakeScene()
    {
        Scene s;
        s.slide = Add<Game::DrivenSlide>(Make("Drawer"));
        s.slide->Start();
        s.cog = Add<Game::DrivenCog>(Make("Cog"));
        // Turned before Start, so the cog's starting pose is not the identity and a pose that was
        // lost would show.
        s.cog->get_transform()->set_localRotation(Quaternion::Euler(0, 30, 0));
        s.cog->Start();
        s.item = Add<Game::InventoryItem>(Make("Gear Item"));
        qv::Ref<TarvoEngine::GameObject> holderObject = Make("Holder");
        holderObject->AddComponent<TarvoEngine::BoxCollider>();
        holderObject->AddComponent<TarvoEngine::MeshRenderer>();
        Add<Game::TouchReceiver>(holderObject);
        s.element = Add<Game::DrivenElement>(holderObject);
        Add<Game::VisibilityController>(holderObject)->Start();
        s.holder = Add<Game::ItemHolder>(holderObject);
        s.holder->items->Add(s.item);
        // The item is both known to the holder and accepted by it, so a record can name it as the
        // held one.
        s.holder->acceptedItems->Add(s.item);
        s.holder->Start();
        saver->CollectSaveables();
        return s;
    }
    void DestroyScene(const Scene& s)
    {
        // The element has no entry of its own: it shares the holder's object and goes with it.
        for (const qv::Ref<TarvoEngine::Component>& c :
             {qv::Ref<TarvoEngine::Component>(s.slide), qv::Ref<TarvoEngine::Component>(s.cog),
              qv::Ref<TarvoEngine::Component>(s.holder), qv::Ref<TarvoEngine::Component>(s.item)})
            TarvoEngine::Object::DestroyImmediate(c->get_gameObject());
    }
    void SetUp() override
    {
        // The base fixture is set up first, since the managers are made with its helpers.
        SaveSceneFixture::SetUp();
        managers = Make("Managers");
        Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Workshop"));
        RestoreStartupSwitches();
        AddSavePath(managers);
    }

    qv::Ref<TarvoEngine::GameObject> managers;
};

TEST_F(MechanismSaveTest, SlidesCogsElementsAndHoldersComeBackInAFreshScene)
{
    Scene first = MakeScene();
    // The slide is asked to go 4 but Limit cuts that down; it ends at 0.4, the value expected
    // after loading.
    first.slide->Move(first.slide->Limit(4.0f));
    first.slide->driving = false;
    first.cog->Move(5.0f);
    // The reversal separates the two values: the position adds up to 5 - 1 = 4, while the
    // accumulated turn starts over with the new direction and is -1. A load that mixed them up
    // would fail.
    first.cog->Move(-1.0f);
    first.element->driving = false;
    // The element loses both flags while the slide above loses just driving and stays enabled, so
    // the two flags are checked apart from each other.
    first.element->set_enabled(false);
    // The item is put into the holder by way of a record instead of a touch: the current state is
    // captured, the item's name written in and the record loaded back. The name has to match the
    // item's object name from MakeScene, by which the holder finds it.
    qv::Ref<Game::ItemHolderState> held = qv::As<Game::ItemHolderState>(first.holder->CreateState());
    first.holder->SaveState(held);
    held->heldItemName = Text("Gear Item");
    first.holder->LoadState(held, 1);
    ASSERT_EQ(first.holder->get_HeldItem().get(), first.item.get());
    // Taken as a value before the scene is destroyed, to compare with the new cog's pose.
    const Quaternion pose = first.cog->get_transform()->get_localRotation();
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    DestroyScene(first);

    // Starts here so that it covers the building of the new scene and the load, and nothing from
    // the first scene.
    FailedAsserts asserts;
    Scene fresh = MakeScene();
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_FLOAT_EQ(fresh.slide->get_Position(), 0.4f);
    // The slide runs along z from the origin, so its position of 0.4 is also its local z.
    EXPECT_EQ(fresh.slide->get_transform()->get_localPosition(), (Vector3{0, 0, 0.4f}));
    EXPECT_FALSE(fresh.slide->driving);
    EXPECT_TRUE(fresh.slide->get_enabled());
    EXPECT_FLOAT_EQ(fresh.cog->get_Position(), 4.0f);
    EXPECT_FLOAT_EQ(fresh.cog->get_AccumulatedTurn(), -1.0f);
    EXPECT_TRUE(Game::MathUtil::ApproxEqual(fresh.cog->get_transform()->get_localRotation(), pose, 1e-6f));
    EXPECT_FALSE(fresh.element->driving);
    EXPECT_FALSE(fresh.element->get_enabled());
    // The holder must hold the new scene's item; the one that was held when saving has been
    // destroyed.
    EXPECT_EQ(fresh.holder->get_HeldItem().get(), fresh.item.get());
    EXPECT_TRUE(asserts.empty());
    for (const std::string& line : LogLines())
        EXPECT_NE(line[0], '0') << line;
}

TEST_F(MechanismSaveTest, LoadedValuesThatAreNotFiniteAreReportedAndRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Each row spoils at most one field, so one report is expected for it and none for the good
    // record. The zero quaternion counts as bad although its parts are finite, because without a
    // length it describes no rotation.
    const struct
    {
        const char* name;
        Quaternion rotation;
        float position, accumulated;
        bool initialRotation;
        // What the cog should have after the load. A bad position becomes 0, whereas a bad
        // accumulated turn keeps the 7 that the cog had before; the other fields of the same
        // record are still taken over.
        float loadedPosition, loadedAccumulated;
        size_t reports;
    } cogCases[] = {
        {"a good record", Quaternion::Euler(0, 0, 90), 3.0f, 2.0f, false, 3.0f, 2.0f, 0},
        {"x not a number", Quaternion{nan, 0, 0, 1}, 3.0f, 2.0f, true, 3.0f, 2.0f, 1},
        {"w infinite", Quaternion{0, 0, 0, inf}, 3.0f, 2.0f, true, 3.0f, 2.0f, 1},
        {"no length", Quaternion{0, 0, 0, 0}, 3.0f, 2.0f, true, 3.0f, 2.0f, 1},
        {"position not a number", Quaternion::Euler(0, 0, 90), nan, 2.0f, false, 0.0f, 2.0f, 1},
        {"position infinite", Quaternion::Euler(0, 0, 90), -inf, 2.0f, false, 0.0f, 2.0f, 1},
        {"turn not a number", Quaternion::Euler(0, 0, 90), 3.0f, nan, false, 3.0f, 7.0f, 1},
    };
    for (const auto& c : cogCases)
    {
        // Made anew for each case, so the reports of an earlier row are not counted.
        FailedAsserts asserts;
        qv::Ref<Game::DrivenCog> cog = Add<Game::DrivenCog>(Make(c.name));
        const Quaternion initial = Quaternion::Euler(0, 45, 0);
        // Set before Start, since the pose the cog starts with is the one a bad rotation falls
        // back to.
        cog->get_transform()->set_localRotation(initial);
        cog->Start();
        // Moves position, turn and pose away from their starting values, so that a fallback to the
        // start, a kept value and a loaded value can be told apart.
        cog->Move(7.0f);
        qv::Ref<Game::DrivenCogState> record = qv::As<Game::DrivenCogState>(cog->CreateState());
        cog->SaveState(record);
        record->localRotation = c.rotation;
        record->position = c.position;
        record->accumulatedTurn = c.accumulated;
        cog->LoadState(record, 1);
        const Quaternion pose = cog->get_transform()->get_localRotation();
        // A tolerance is used because the rotation may pass through rounding on its way into the
        // transform.
        EXPECT_TRUE(Game::MathUtil::ApproxEqual(pose, c.initialRotation ? initial : c.rotation, 1e-5f)) << c.name;
        EXPECT_FLOAT_EQ(cog->get_Position(), c.loadedPosition) << c.name;
        EXPECT_FLOAT_EQ(cog->get_AccumulatedTurn(), c.loadedAccumulated) << c.name;
        EXPECT_EQ(asserts.size(), c.reports) << c.name;
    }

    const struct
    {
        const char* name;
        Vector3 local;
        float position;
        size_t reports;
    } slideCases[] = {
        {"a good record", Vector3{0, 0, 0.7f}, 0.7f, 0},
        {"a local position not a number", Vector3{0, nan, 0.7f}, 0.7f, 1},
        {"an infinite position", Vector3{0, 0, 0.7f}, inf, 1},
    };
    for (const auto& c : slideCases)
    {
        FailedAsserts asserts;
        qv::Ref<Game::DrivenSlide> slide = Add<Game::DrivenSlide>(Make(c.name));
        // Not zero, so that falling back to the start position differs from falling back to 0. It
        // must be set before Start.
        slide->startPosition = 0.3f;
        slide->Start();
        qv::Ref<Game::DrivenSlideState> record = qv::As<Game::DrivenSlideState>(slide->CreateState());
        slide->SaveState(record);
        record->localPosition = c.local;
        record->position = c.position;
        slide->LoadState(record, 1);
        // The two fields are repaired separately. With a bad local position and a position of 0.7,
        // the slide is placed at z = 0.3 and still reports 0.7; with an infinite position, the
        // local z of 0.7 is kept and the position becomes 0.3.
        const bool goodLocal = TarvoEngine::IsFinite(c.local), goodPosition = std::isfinite(c.position);
        EXPECT_EQ(slide->get_transform()->get_localPosition(), (goodLocal ? c.local : Vector3{0, 0, 0.3f})) << c.name;
        EXPECT_FLOAT_EQ(slide->get_Position(), goodPosition ? c.position : 0.3f) << c.name;
        EXPECT_EQ(asserts.size(), c.reports) << c.name;
        // The good record leaves the list empty, so there is no first entry to read for it.
        if (c.reports > 0)
        {
            EXPECT_NE(asserts[0].find(c.name), std::string::npos) << asserts[0];
        }
    }
}
} // namespace MechanismSaveTests
} // namespace GameTest
