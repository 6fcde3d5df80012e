// The material switch saver and the plain saveable through the save manager: a chosen material and
// marked fields come back in a fresh scene; records of another type change nothing; an index outside
// the list (authored, asked for, or loaded) never reaches the renderer; the plain saveable's debug
// ray is drawn only while shown.
#include "Game/Core/GameController.h"
#include "Game/Scripts/Saving/PlainSaveable.h"
#include "Game/Scripts/Saving/SwitchMaterialSaver.h"
#include "Game/Scripts/Saving/Telemetry.h"
#include "Managed/TarvoEngine/Renderer.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/DrawnLines.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace GameTest::SwitchMaterialSaverSuite
{
using TarvoEngine::Vector3;

// An error is a line whose first character is '0'; the count covers the log since it was last
// cleared.
size_t SaverErrorCount()
{
    size_t n = 0;
    for (const std::string& line : LogLines())
        n += line[0] == '0' ? 1 : 0;
    return n;
}

class SwitchMaterialSaverTest : public SaveSceneFixture
{
  protected:
    void TearDown() override
    {
        // The base goes first, so the native materials outlive whatever its teardown does with the
        // scene that used them.
        SaveSceneFixture::TearDown();
        for (::Object* o : m_Natives)
            DestroySingleObject(o);
    }
    // The raw pointer is kept for TearDown to destroy, while the caller gets the scripting
    // wrapper. The tests compare materials by the address of that wrapper.
    qv::Ref<TarvoEngine::Material> NewMaterial()
    {
        ::Material* m = ::Material::CreateMaterial(nullptr, 0);
        m_Natives.push_back(m);
        return qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(m));
    }
    // "Lamp" with a one-slot renderer (holding `shown`) and a saver over the three choices, started.
    qv::Ref<Game::SwitchMaterialSaver> Lamp(int32_t initialIndex, qv::Ref<TarvoEngine::Material> shown = nullptr)
    {
        // The same object name on every call lets a record saved from one lamp find the next. The
        // renderer member is overwritten too, so it belongs to the lamp made last.
        qv::Ref<TarvoEngine::GameObject> go = Make("Lamp");
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(go.get()));
        renderer =
            qv::AsObject<TarvoEngine::Renderer>(GetOrCreateScriptingWrapper(::AddComponent<MeshRenderer>(native)));
        // Set before Start, so a test can tell whether Start replaced the material or left it
        // alone.
        renderer->set_sharedMaterial(shown);
        qv::Ref<Game::SwitchMaterialSaver> saver = Add<Game::SwitchMaterialSaver>(go);
        saver->materials = Game::MaterialArray::New(3);
        for (int32_t i = 0; i < 3; ++i)
            saver->materials->Data()[i] = choices[size_t(i)];
        saver->initialIndex = initialIndex;
        // Called by hand once the list and the index are in place, because Start is what puts the
        // initial choice on the renderer.
        saver->Start();
        return saver;
    }
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        choices = {NewMaterial(), NewMaterial(), NewMaterial()};
    }

    // In the same order as the saver's own list, so a material index can be used directly as an
    // index here.
    std::vector<qv::Ref<TarvoEngine::Material>> choices;
    qv::Ref<TarvoEngine::Renderer> renderer;
    std::vector<::Object*> m_Natives;
};

TEST_F(SwitchMaterialSaverTest, TheChosenMaterialAndMarkedFieldsComeBackInAFreshSceneNotTheAuthoredOnes)
{
    qv::Ref<TarvoEngine::GameObject> managers = Make("Managers");
    Wake(Add<Game::GameController>(managers))->set_CurrentLevelName(Text("Savers"));
    RestoreStartupSwitches();
    AddSavePath(managers);
    qv::Ref<Game::SwitchMaterialSaver> lamp = Lamp(0);
    EXPECT_EQ(renderer->get_sharedMaterial().get(), choices[0].get()) << "the initial index at start";
    // Different from the initial index 0, so a restored 2 cannot be mistaken for the authored
    // choice.
    lamp->SetMaterial(2);
    EXPECT_EQ(renderer->get_sharedMaterial().get(), choices[2].get());
    qv::Ref<MarkedPlainSaveable> plain = Add<MarkedPlainSaveable>(Make("Plain"));
    plain->steps = 7;
    plain->note = Text("left");
    plain->unmarkedSteps = 3;
    saver->CollectSaveables();
    progress->RequestSave();
    ASSERT_TRUE(Saved());
    // Both objects go before their successors are made, since those have the same names and must
    // be the only holders of their keys.
    TarvoEngine::Object::DestroyImmediate(lamp->get_gameObject());
    TarvoEngine::Object::DestroyImmediate(plain->get_gameObject());

    qv::Ref<Game::SwitchMaterialSaver> fresh = Lamp(0);
    qv::Ref<MarkedPlainSaveable> freshPlain = Add<MarkedPlainSaveable>(Make("Plain"));
    // The earlier collection took the components that are now destroyed; the new ones must be
    // collected before the load can reach them.
    saver->CollectSaveables();
    // Start has put choice 0 on the fresh renderer, so the change to choice 2 below is due to the
    // load alone.
    ASSERT_EQ(renderer->get_sharedMaterial().get(), choices[0].get());
    ASSERT_TRUE(saver->LoadCurrentLevelState());
    EXPECT_EQ(renderer->get_sharedMaterial().get(), choices[2].get());
    EXPECT_EQ(fresh->currentIndex, 2);
    EXPECT_EQ(freshPlain->steps, 7);
    ASSERT_FALSE(freshPlain->note.IsNull());
    EXPECT_EQ(freshPlain->note->ToUtf8(), "left");
    // It was 3 when the save was made; the fresh component keeps its own 0.
    EXPECT_EQ(freshPlain->unmarkedSteps, 0) << "only marked fields travel";
    EXPECT_EQ(SaverErrorCount(), 0u);
}

TEST_F(SwitchMaterialSaverTest, ALoadedRecordAppliesOnlyAnIndexOfItsOwnTypeInsideTheList)
{
    // The lamp starts at 0, so shownAfter 0 means the record changed nothing. A record of another
    // type is ignored without a word, while an index outside the three choices logs one error;
    // index 1 is the only one here that applies.
    const struct
    {
        const char* what;
        std::function<qv::Ref<Game::SavedState>()> record;
        int32_t shownAfter; // index into choices
        size_t errors;
    } cases[] = {
        {"its own record",
         []
         {
             auto r = qv::New<Game::SwitchMaterialSaverState>();
             r->materialIndex = 1;
             return qv::Ref<Game::SavedState>(r);
         },
         1, 0},
        {"a plain record", [] { return qv::New<Game::SavedState>(); }, 0, 0},
        {"another saver's record",
         []
         {
             auto r = qv::New<Game::TelemetryState>();
             r->hintLevel = 2;
             return qv::Ref<Game::SavedState>(r);
         },
         0, 0},
        {"index 5 of 3",
         []
         {
             auto r = qv::New<Game::SwitchMaterialSaverState>();
             r->materialIndex = 5;
             return qv::Ref<Game::SavedState>(r);
         },
         0, 1},
        {"index -1",
         []
         {
             auto r = qv::New<Game::SwitchMaterialSaverState>();
             r->materialIndex = -1;
             return qv::Ref<Game::SavedState>(r);
         },
         0, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        LogLines().clear();
        qv::Ref<Game::SwitchMaterialSaver> lamp = Lamp(0);
        lamp->LoadState(c.record(), 1);
        EXPECT_EQ(renderer->get_sharedMaterial().get(), choices[size_t(c.shownAfter)].get());
        EXPECT_EQ(lamp->currentIndex, c.shownAfter);
        // Stops the test on a wrong count, so the last log line read below is known to exist when
        // an error was expected.
        ASSERT_EQ(SaverErrorCount(), c.errors);
        if (c.errors != 0)
        {
            // The message carries the key of the saver, which tells which object in the scene had
            // the bad record.
            EXPECT_NE(LogLines().back().find(lamp->GetKey()->ToUtf8()), std::string::npos) << LogLines().back();
        }
        // Removed at the end of the pass, so the next one does not meet a second "Lamp".
        TarvoEngine::Object::DestroyImmediate(lamp->get_gameObject());
    }
}

TEST_F(SwitchMaterialSaverTest, AnIndexOutsideTheListNeverReachesTheRenderer)
{
    qv::Ref<TarvoEngine::Material> own = NewMaterial();
    // The two nearest misses for a list of three: 3 is one past the last index, -1 one before the
    // first.
    for (int32_t bad : {3, -1})
    {
        SCOPED_TRACE(bad);
        LogLines().clear();
        qv::Ref<Game::SwitchMaterialSaver> lamp = Lamp(bad, own);
        // Start logs one error and leaves the material the renderer already had, instead of
        // falling back to some other choice.
        EXPECT_EQ(renderer->get_sharedMaterial().get(), own.get()) << "an authored index outside the list";
        ASSERT_EQ(SaverErrorCount(), 1u);
        EXPECT_NE(LogLines().back().find("Lamp"), std::string::npos);
        // Moves to a valid choice first, so the checks after the exception can show that neither
        // the renderer nor currentIndex was touched by the failed call.
        lamp->SetMaterial(1);
        // Unlike Start and LoadState, which log a bad index and carry on, a direct call throws to
        // its caller.
        qv::Ref<System::Exception> e = qv::Catch([&] { lamp->SetMaterial(bad); });
        ASSERT_FALSE(e.IsNull());
        EXPECT_STREQ(e->GetClass()->name, "IndexOutOfRangeException");
        EXPECT_EQ(renderer->get_sharedMaterial().get(), choices[1].get());
        EXPECT_EQ(lamp->currentIndex, 1);
        TarvoEngine::Object::DestroyImmediate(lamp->get_gameObject());
    }
}

TEST_F(SwitchMaterialSaverTest, ThePlainSaveablesWhiteUnitRayIsDrawnOnlyWhileShown)
{
    const ScopedDrawnLines draw;
    qv::Ref<Game::PlainSaveable> plain = Add<Game::PlainSaveable>(Make("Pointer"));
    plain->get_transform()->set_position(Vector3{1, 2, 3});
    // A quarter turn about y takes the forward axis (0, 0, 1) to (1, 0, 0). From (1, 2, 3) a ray
    // of length one then ends at (2, 2, 3); the end is compared with a tolerance because the
    // rotation rounds.
    plain->get_transform()->set_rotation(TarvoEngine::Quaternion::AngleAxis(90.0f, Vector3{0, 1, 0}));
    EXPECT_TRUE(plain->hideDebugRay) << "hidden from construction";
    plain->Update();
    EXPECT_TRUE(DrawnLines().empty());
    plain->hideDebugRay = false;
    plain->Update();
    ASSERT_EQ(DrawnLines().size(), 1u);
    const DrawnLine& line = DrawnLines()[0];
    EXPECT_EQ(line.start, (Vector3{1, 2, 3}));
    EXPECT_NEAR(line.end.x, 2.0f, 1e-5f);
    EXPECT_NEAR(line.end.y, 2.0f, 1e-5f);
    EXPECT_NEAR(line.end.z, 3.0f, 1e-5f);
    EXPECT_EQ(line.colour, (TarvoEngine::Color{1, 1, 1, 1}));
    EXPECT_EQ(line.duration, 0.0f) << "one frame";
    EXPECT_TRUE(line.depthTest);
    plain->HideDebugRay();
    plain->Update();
    // The recorded lines pile up over the updates, so a count that stays at 1 means the last
    // Update added none.
    EXPECT_EQ(DrawnLines().size(), 1u);
    EXPECT_STREQ(plain->CreateState()->GetClass()->name, "SavedState") << "a plain record";
}
} // namespace GameTest::SwitchMaterialSaverSuite
