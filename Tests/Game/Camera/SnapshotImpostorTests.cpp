// The snapshot impostors on 1/60 s frames: one render per activation, blends over the fade time, the
// layer out of the mask only at a full blend and back the moment no view is current, views chosen
// by direction (ties to the earlier; the surface counts as outside for the angle impostor and inside
// for the distance one), switches cross-fading (angle) or holding the old picture (face), a frozen
// mask, Disable, bad scene data (asserted and warned, never activated; no NaN in a material), and
// the saved records read back through a save file.
#include "Game/Camera/SnapshotImpostors.h"
#include "Runtime/Physics/SphereCollider.h"
#include "Tests/Common/FileSystemScopes.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/Core/Cutscene/CutsceneKitTestSupport.h"

#include <cmath>
#include <map>
#include <memory>

namespace GameTest::ImpostorSuite
{
using Game::AngleImpostor;
using Game::ImpostorView;
using TarvoEngine::Camera;
using TarvoEngine::Vector3;

// The tests place a player camera, run an impostor frame by frame and check four things together:
// the view's blend, the picture's renderer, the number of snapshot renders and this layer's bit in
// the player's culling mask. `ImpostorTest` supplies the scene helpers, counts renders in place of
// the engine's camera call and moves the clock by hand. `FaceImpostorTest` adds a game controller
// and three faces, whose changes choose the view instead of the player's position. An impostor
// needs its sphere, camera and views before `Start`, since `Start` checks them and switches the
// component off when the sphere or the camera is missing.
constexpr int32_t kLayer = 1 << 9;

// Base for both impostor suites. The two counters are static because the render hook is a plain
// static function with no test object to reach; `SetUp` clears them, so counts never carry over
// from one test to the next.
class ImpostorTest : public CutsceneKitFixture
{
  public:
    // Renders of each snapshot camera (by instance ID), each made while the camera was enabled.
    static inline std::map<int32_t, int32_t> s_Renders;
    // Stays 0 as long as each snapshot camera is switched on before it renders.
    static inline int32_t s_DisabledRenders = 0;

  protected:
    void SetUp() override
    {
        CutsceneKitFixture::SetUp();
        s_Renders.clear();
        s_DisabledRenders = 0;
        // From here until `TearDown` resets it, camera renders arrive in `CountRender`.
        m_Render.emplace(TarvoEngine::icall::Camera_Render, &CountRender);
        m_Home = std::make_unique<ScopedPlatformApplicationHome>(m_Folder.Path().c_str());
        // At this step the 0.3 s fade takes 18 frames, which is where the frame counts in the
        // tests come from.
        s_DeltaTime = 1.0f / 60.0f;
        player = Add<Camera>(Make("Player"));
        // All bits set, so the layer is visible until an impostor takes it out.
        player->set_cullingMask(-1);
    }
    void TearDown() override
    {
        // The camera reference is dropped before the base clears the scene. The render hook goes
        // last, so a render during the clean-up would still land in it.
        player = nullptr;
        CutsceneKitFixture::TearDown();
        m_Home.reset();
        m_Render.reset();
    }
    void Place(Vector3 at) { player->get_transform()->set_position(at); }
    bool LayerInMask() { return (player->get_cullingMask() & kLayer) != 0; }
    // Indexing the map adds a missing camera with 0, so one that never rendered reads as 0.
    static int32_t Renders(const qv::Ref<Camera>& camera) { return s_Renders[camera->GetInstanceID()]; }
    // A view whose marker stands at `at`, its snapshot camera and impostor renderer on its own object.
    qv::Ref<ImpostorView> View(const char* name, Vector3 at)
    {
        qv::Ref<ImpostorView> view = qv::New<ImpostorView>();
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->set_position(at);
        view->marker = go->get_transform();
        view->snapshotCamera = Add<Camera>(go);
        // The picture sits on a separate object from the marker and the camera.
        view->impostorRenderer = RendererOn(Make((std::string(name) + " picture").c_str()), 1);
        return view;
    }
    // The value as the material has it. It can differ from `view->blend`: `Disable` sets the field
    // to 0 and leaves the material as it was.
    static float MaterialBlend(const qv::Ref<ImpostorView>& view)
    {
        return view->impostorRenderer->get_material()->GetFloat(view->blendProperty);
    }
    // An angle impostor at the origin with a sphere of `radius` (Start has run).
    qv::Ref<AngleImpostor> Angle(float radius, std::initializer_list<qv::Ref<ImpostorView>> views)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("Angle");
        // The collider has to be there before `Start`, which switches an impostor without a sphere
        // off.
        Sphere(go, radius);
        qv::Ref<AngleImpostor> impostor = Add<AngleImpostor>(go);
        impostor->layer = TarvoEngine::LayerMask::FromInt(kLayer);
        impostor->playerCamera = player;
        impostor->views = Game::ImpostorViewArray::New(int32_t(views.size()));
        int32_t i = 0;
        for (const qv::Ref<ImpostorView>& v : views)
            impostor->views->Data()[i++] = v;
        // Sent only after all fields are filled, because `Start` reads them.
        Send(impostor, "Start");
        return impostor;
    }
    static void Sphere(qv::Ref<TarvoEngine::GameObject> go, float radius)
    {
        qv::Ref<TarvoEngine::SphereCollider> sphere = go->AddComponent<TarvoEngine::SphereCollider>();
        // The radius is set on the native collider behind the managed wrapper.
        static_cast<::SphereCollider*>(GetCachedNativePointer(sphere.get()))->SetRadius(radius);
    }
    // Moves the clock one step before each `Update`, so after n calls n/60 s have passed.
    void Frames(qv::Ref<System::Object> component, int32_t n)
    {
        for (int32_t i = 0; i < n; ++i)
        {
            s_Now += s_DeltaTime;
            Send(component, "Update");
        }
    }
    // The records through a save file and back.
    static qv::Ref<Game::SavedState> ThroughSaveFile(qv::Ref<Game::SavedState> record)
    {
        auto doc = qv::New<Game::LevelStateDocument>();
        doc->levelName = Text("Room");
        doc->states->Add(record);
        std::string error;
        const std::string path = Game::SaveManager::GetLocalSlotPath(1);
        // GoogleTest's fatal asserts work only in functions that return void, so a failure is
        // noted here and execution goes on to the load.
        EXPECT_TRUE(Game::SaveManager::WriteSaveFile(path, qv::New<Game::SlotRecord>(Text("Game")), doc, error))
            << error;
        qv::Ref<Game::LevelStateDocument> back = Game::SaveManager::LoadLevelStateFile(path);
        EXPECT_FALSE(back.IsNull());
        // Anything but exactly one record gives null, and the callers assert on that before they
        // read the record.
        return back.IsNull() || back->states->get_Count() != 1 ? nullptr : back->states->get_Item(0);
    }

    qv::Ref<Camera> player;

  private:
    static void CountRender(qv::Ref<Camera> camera)
    {
        ++s_Renders[camera->GetInstanceID()];
        // Adds 1 when the camera was disabled at the moment of the call and 0 otherwise.
        s_DisabledRenders += !camera->get_enabled();
    }
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Camera_Render)>> m_Render;
    TemporaryFolder m_Folder;
    std::unique_ptr<ScopedPlatformApplicationHome> m_Home;
};

TEST_F(ImpostorTest, OutsideTheNearestViewRendersOnceFadesInAndThenDropsTheLayer)
{
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    qv::Ref<ImpostorView> back = View("back", Vector3{0, 0, 5});
    // 10 units from the centre, well outside the radius of 2, and almost exactly in the direction
    // of the front marker.
    Place(Vector3{0.5f, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(2.0f, {front, back});
    // `Start` leaves the picture and the snapshot camera off until a view is chosen.
    EXPECT_FALSE(front->impostorRenderer->get_enabled());
    EXPECT_FALSE(front->snapshotCamera->get_enabled());
    // 18 frames finish the fade; two more leave room for rounding in the summed steps.
    for (int32_t frame = 1; frame <= 20; ++frame)
    {
        Frames(impostor, 1);
        if (frame == 9)
        {
            EXPECT_NEAR(front->blend, 0.5f, 1e-4f) << "0.15 s of a 0.3 s fade";
            EXPECT_NEAR(MaterialBlend(front), 0.5f, 1e-4f);
        }
        // Checked on every frame: the real geometry may go only when the picture covers it
        // completely, otherwise a hole would show during the fade.
        EXPECT_EQ(LayerInMask(), front->blend < 1.0f) << frame;
    }
    EXPECT_EQ(impostor->get_CurrentView().get(), front.get());
    EXPECT_EQ(Renders(front->snapshotCamera), 1);
    EXPECT_EQ(Renders(back->snapshotCamera), 0);
    EXPECT_EQ(s_DisabledRenders, 0);
    EXPECT_FALSE(front->snapshotCamera->get_enabled()) << "off again after its one render";
    EXPECT_TRUE(front->impostorRenderer->get_enabled());

    // Inside: the layer is back in that frame, the picture falls and goes off at 0.
    Place(Vector3{0, 0, -1});
    // One unit from the centre is inside the radius of 2, so no view is current. The layer does
    // not wait for the picture to fade out.
    Frames(impostor, 1);
    EXPECT_TRUE(LayerInMask());
    EXPECT_TRUE(impostor->get_CurrentView().IsNull());
    EXPECT_LT(front->blend, 1.0f);
    // More than the 18 frames a full fade needs, so the blend must stop at exactly 0 and not run
    // below it.
    Frames(impostor, 25);
    EXPECT_EQ(front->blend, 0.0f);
    EXPECT_FALSE(front->impostorRenderer->get_enabled());
}

TEST_F(ImpostorTest, TheSurfaceIsOutsideForTheAngleAndInsideForTheDistanceImpostor)
{
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    // Exactly on the surface: distance 2, radius 2.
    Place(Vector3{0, 0, -2});
    qv::Ref<AngleImpostor> angle = Angle(2.0f, {front});
    Frames(angle, 1);
    EXPECT_EQ(angle->get_CurrentView().get(), front.get());

    qv::Ref<TarvoEngine::GameObject> go = Make("Distance");
    Sphere(go, 2.0f);
    qv::Ref<Game::DistanceImpostor> distance = Add<Game::DistanceImpostor>(go);
    // The same starting point as the angle impostor, with the opposite answer expected.
    distance->startsEnabled = true;
    distance->layer = TarvoEngine::LayerMask::FromInt(kLayer);
    distance->playerCamera = player;
    distance->impostorRenderer = RendererOn(Make("distance picture"), 1);
    Send(distance, "Start");
    Frames(distance, 1);
    EXPECT_FALSE(distance->get_Shown());
    // Half a unit past the surface is enough to show the picture.
    Place(Vector3{0, 0, -2.5f});
    Frames(distance, 1);
    EXPECT_TRUE(distance->get_Shown());
    EXPECT_TRUE(distance->impostorRenderer->get_enabled());
}

TEST_F(ImpostorTest, EqualDotsTakeTheEarlierViewAndNoViewsLeaveTheLayerShown)
{
    qv::Ref<ImpostorView> left = View("left", Vector3{-5, 0, 0});
    qv::Ref<ImpostorView> right = View("right", Vector3{5, 0, 0});
    // Both markers are at right angles to the player's direction, so both dots are 0 and only the
    // order in the array can decide.
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> tie = Angle(1.0f, {left, right});
    Frames(tie, 1);
    EXPECT_EQ(tie->get_CurrentView().get(), left.get());

    qv::Ref<AngleImpostor> empty = Angle(1.0f, {});
    // 30 frames would finish any fade, so a layer still shown means that nothing was ever
    // activated.
    Frames(empty, 30);
    EXPECT_TRUE(empty->get_CurrentView().IsNull());
    EXPECT_TRUE(empty->get_LayerShown());
}

TEST_F(ImpostorTest, ASwitchFadesTheNewViewInFromNothingWhileTheOldOneFalls)
{
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    qv::Ref<ImpostorView> side = View("side", Vector3{5, 0, 0});
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(1.0f, {front, side});
    Frames(impostor, 30);
    ASSERT_EQ(front->blend, 1.0f);
    // The side marker now has a dot of 1 and the front one a dot of 0.
    Place(Vector3{10, 0, 0});
    Frames(impostor, 1);
    EXPECT_EQ(impostor->get_CurrentView().get(), side.get());
    // One frame is (1/60) / 0.3 = 1/18 of the fade. The old view loses the same share in the same
    // frame, which leaves 17/18.
    EXPECT_NEAR(side->blend, 1.0f / 18.0f, 1e-4f);
    EXPECT_NEAR(front->blend, 1.0f - 1.0f / 18.0f, 1e-4f);
    EXPECT_FALSE(LayerInMask()) << "the two pictures cover the switch: the layer stays out";
    // 21 frames since the move, past the 18 that both fades take.
    Frames(impostor, 20);
    EXPECT_EQ(side->blend, 1.0f);
    EXPECT_EQ(front->blend, 0.0f);
    EXPECT_FALSE(LayerInMask());
}

TEST_F(ImpostorTest, AFrozenMaskIsNeverWrittenAndDisableShowsTheRealGeometry)
{
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(1.0f, {front});
    impostor->SetMaskFrozen(true);
    // Bit 9 and bit 0. At a full blend an unfrozen impostor would clear bit 9, so the unchanged
    // value shows that the freeze held it back.
    player->set_cullingMask(kLayer | 1);
    Frames(impostor, 30);
    // Freezing holds only the mask; the fade itself still runs to its end.
    EXPECT_EQ(front->blend, 1.0f);
    EXPECT_EQ(player->get_cullingMask(), kLayer | 1);

    // The blend is already full, so one `Update` is enough to take the layer out.
    impostor->SetMaskFrozen(false);
    Frames(impostor, 1);
    EXPECT_FALSE(LayerInMask());
    // Kept for the comparison after `Disable`, which drops the view's blend to 0 at once instead
    // of fading it.
    const float before = MaterialBlend(front);
    impostor->Disable();
    EXPECT_FALSE(impostor->get_enabled());
    EXPECT_TRUE(LayerInMask());
    EXPECT_FALSE(front->impostorRenderer->get_enabled());
    EXPECT_EQ(front->blend, 0.0f);
    EXPECT_EQ(MaterialBlend(front), before) << "the material is untouched";
}

TEST_F(ImpostorTest, BadSceneDataIsReportedAndNeverReachesAMaterialAsNaN)
{
    FailedAsserts asserts;
    qv::Ref<ImpostorView> broken = View("broken", Vector3{0, 0, -5});
    // The broken view is the one facing the player, so it would win on direction if it were not
    // skipped. The good one lies on the far side.
    broken->snapshotCamera = nullptr;
    qv::Ref<ImpostorView> good = View("good", Vector3{0, 0, 5});
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(1.0f, {broken, good});
    EXPECT_EQ(WarningsWith(Game::Names::kImpostorBadView), 1);
    // NaN fails every comparison with 0, so a check must ask whether the time is above 0 and not
    // whether it is 0 or less.
    impostor->fadeTime = std::nanf("");
    // A second `Start` checks the views again and so asserts the broken one again, which the total
    // at the end counts.
    Send(impostor, "Start");
    EXPECT_EQ(WarningsWith("fade time is not above 0"), 1);
    Frames(impostor, 1);
    EXPECT_EQ(impostor->get_CurrentView().get(), good.get()) << "the broken view is never activated";
    EXPECT_EQ(good->blend, 1.0f) << "a fade time that is not a number ends the fade in one frame";
    EXPECT_EQ(MaterialBlend(good), 1.0f);

    // A camera at the centre of a sphere without radius picks no view.
    qv::Ref<AngleImpostor> point = Angle(0.0f, {View("v", Vector3{0, 0, -5})});
    // With distance 0 and radius 0 the camera is on the surface, which counts as outside for this
    // impostor. What is missing is a direction, as the vector from centre to camera has no length.
    Place(Vector3{0, 0, 0});
    Frames(point, 3);
    EXPECT_TRUE(point->get_CurrentView().IsNull());

    // No sphere, or no player camera: asserted, warned about and switched off.
    qv::Ref<AngleImpostor> noSphere = Add<AngleImpostor>(Make("no sphere"));
    // The camera is set, so the sphere is the only thing missing; the next case is the reverse.
    noSphere->playerCamera = player;
    Send(noSphere, "Start");
    EXPECT_FALSE(noSphere->get_enabled());
    qv::Ref<TarvoEngine::GameObject> lonely = Make("no camera");
    Sphere(lonely, 1.0f);
    qv::Ref<AngleImpostor> noCamera = Add<AngleImpostor>(lonely);
    Send(noCamera, "Start");
    EXPECT_FALSE(noCamera->get_enabled());
    EXPECT_EQ(WarningsWith(Game::Names::kImpostorNoSphere), 1);
    EXPECT_EQ(WarningsWith(Game::Names::kImpostorNoCamera), 1);
    EXPECT_EQ(asserts.size(), 4u) << "the broken view at each of the two starts, the sphere, the camera";
}

TEST_F(ImpostorTest, TheSavedRecordsComeBackThroughTheSaveFile)
{
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(1.0f, {front});
    Frames(impostor, 30);
    // Disabling first gives a record with two telling values: the component off and the layer
    // visible.
    impostor->Disable();
    qv::Ref<Game::SavedState> back = ThroughSaveFile(impostor->CaptureState());
    qv::Ref<Game::AngleImpostorState> record = qv::As<Game::AngleImpostorState>(back);
    // The type has to survive the file as well, since the cast gives null for any other record.
    ASSERT_FALSE(record.IsNull());
    EXPECT_FALSE(record->enabled);
    EXPECT_TRUE(record->layerVisible);
    // Both values are turned round before loading, so neither of the checks below can pass on
    // leftovers.
    impostor->Enable();
    player->set_cullingMask(0);
    impostor->LoadState(record, 2);
    EXPECT_FALSE(impostor->get_enabled());
    // The mask was 0, so loading itself must have set the bit.
    EXPECT_TRUE(LayerInMask());

    // The distance impostor loads unshown and decides again in its next Update.
    qv::Ref<TarvoEngine::GameObject> go = Make("Distance");
    Sphere(go, 2.0f);
    qv::Ref<Game::DistanceImpostor> distance = Add<Game::DistanceImpostor>(go);
    distance->startsEnabled = true;
    distance->layer = TarvoEngine::LayerMask::FromInt(kLayer);
    distance->playerCamera = player;
    distance->impostorRenderer = RendererOn(Make("distance picture"), 1);
    Send(distance, "Start");
    // One frame is enough here: the player is 10 units away from a sphere of radius 2, and this
    // impostor shows its picture without a fade.
    Frames(distance, 1);
    ASSERT_TRUE(distance->get_Shown());
    qv::Ref<Game::DistanceImpostorState> saved =
        qv::As<Game::DistanceImpostorState>(ThroughSaveFile(distance->CaptureState()));
    ASSERT_FALSE(saved.IsNull());
    EXPECT_TRUE(saved->enabled);
    // Loading hides the picture and brings the layer back although the record says enabled.
    // Whether to show it depends on where the player is now, and the next `Update` works that out.
    distance->LoadState(saved, 2);
    EXPECT_FALSE(distance->get_Shown());
    EXPECT_TRUE(LayerInMask());
    Frames(distance, 1);
    EXPECT_TRUE(distance->get_Shown());
    EXPECT_FALSE(LayerInMask());
    // Disabled, the real geometry is back.
    distance->Disable();
    EXPECT_TRUE(LayerInMask());
    EXPECT_FALSE(distance->impostorRenderer->get_enabled());
    // A record of another type is ignored.
    distance->LoadState(qv::New<Game::AngleImpostorState>(), 2);
    EXPECT_FALSE(distance->get_enabled());
}

TEST_F(ImpostorTest, TheSaveManagerReadsTheRecordsBackByKeyAndTellsTheFacePicture)
{
    qv::Ref<Game::SaveManager> manager = Add<Game::SaveManager>(Make("Save Manager"));
    // `Awake` is called by hand only when adding the component has not already made this manager
    // the instance.
    if (Game::SaveManager::get_Instance().get() != manager.get())
        manager->Awake();
    qv::Ref<ImpostorView> front = View("front", Vector3{0, 0, -5});
    Place(Vector3{0, 0, -10});
    qv::Ref<AngleImpostor> impostor = Angle(1.0f, {front});
    // Registered before the load, so that the manager can match the record in the file to this
    // impostor.
    impostor->Register();
    Frames(impostor, 30);
    ASSERT_FALSE(LayerInMask());
    impostor->Disable();
    auto doc = qv::New<Game::LevelStateDocument>();
    // Only the angle impostor's record goes into the file. The face impostor has none, so its
    // extra render can come only from being told that a level was loaded.
    doc->states->Add(impostor->CaptureState());
    std::string error;
    const std::string path = Game::SaveManager::GetLocalSlotPath(2);
    ASSERT_TRUE(Game::SaveManager::WriteSaveFile(path, qv::New<Game::SlotRecord>(Text("Game")), doc, error)) << error;

    // A face picture current when the save is read renders once more.
    qv::Ref<Game::FaceImpostor> face = Add<Game::FaceImpostor>(Make("FaceImpostor"));
    // Switching the object off and on runs `OnEnable`, where the face impostor subscribes, with
    // the manager already there.
    face->get_gameObject()->SetActive(false);
    face->get_gameObject()->SetActive(true);
    qv::Ref<Game::FaceImpostorView> picture = qv::New<Game::FaceImpostorView>();
    picture->snapshotCamera = Add<Camera>(Make("face camera"));
    picture->impostorRenderer = RendererOn(Make("face picture"), 1);
    qv::Ref<Game::Face> north = Add<Game::Face>(Make("North"));
    picture->faces->Add(north);
    face->views = Game::FaceImpostorViewArray::New(1);
    face->views->Data()[0] = picture;
    // Called directly, as this test has no controller to announce the face.
    face->OnFaceChanged(north);
    ASSERT_EQ(Renders(picture->snapshotCamera), 1);

    // Enabled and with an empty mask, the opposite of what the record holds.
    impostor->Enable();
    player->set_cullingMask(0);
    ASSERT_TRUE(manager->LoadLevelState(path));
    EXPECT_FALSE(impostor->get_enabled());
    EXPECT_TRUE(LayerInMask()) << "loaded disabled with its layer bit";
    // One render from the activation and one from the load.
    EXPECT_EQ(Renders(picture->snapshotCamera), 2);
    // `get_Instance` is static, so the manager is destroyed here and not left behind for the next
    // test.
    TarvoEngine::Object::DestroyImmediate(manager->get_gameObject());
}

// Adds what face impostors listen to. The controller is made in `SetUp`, before any impostor,
// because the impostor subscribes to it in `OnEnable`.
class FaceImpostorTest : public ImpostorTest
{
  protected:
    void SetUp() override
    {
        ImpostorTest::SetUp();
        controller = Add<Game::GameController>(Make("Game Controller"));
        // The order gives the indices used by `FaceView` and `Focus`: 0 is North, 1 is East, 2 is
        // West.
        for (const char* name : {"North", "East", "West"})
            faces.push_back(Add<Game::Face>(Make(name)));
    }
    void TearDown() override
    {
        controller = nullptr;
        faces.clear();
        ImpostorTest::TearDown();
    }
    qv::Ref<Game::FaceImpostorView> FaceView(const char* name, std::initializer_list<int32_t> faceIndices)
    {
        qv::Ref<Game::FaceImpostorView> view = qv::New<Game::FaceImpostorView>();
        view->snapshotCamera = Add<Camera>(Make(name));
        view->impostorRenderer = RendererOn(Make((std::string(name) + " picture").c_str()), 1);
        for (int32_t i : faceIndices)
            view->faces->Add(faces[size_t(i)]);
        return view;
    }
    qv::Ref<Game::FaceImpostor> Impostor(std::initializer_list<qv::Ref<Game::FaceImpostorView>> views)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make("FaceImpostor");
        // Kept inactive while the fields are filled, so that `OnEnable` first runs on a complete
        // component.
        go->SetActive(false);
        qv::Ref<Game::FaceImpostor> impostor = Add<Game::FaceImpostor>(go);
        impostor->layer = TarvoEngine::LayerMask::FromInt(kLayer);
        impostor->playerCamera = player;
        impostor->views = Game::FaceImpostorViewArray::New(int32_t(views.size()));
        int32_t i = 0;
        for (const auto& v : views)
            impostor->views->Data()[i++] = v;
        go->SetActive(true); // OnEnable subscribes to the controller
        Send(impostor, "Start");
        return impostor;
    }
    static int32_t Queue(const qv::Ref<Game::FaceImpostorView>& view)
    {
        // The queue is read from the native material behind the managed wrapper.
        auto* m = static_cast<::Material*>(GetCachedNativePointer(view->impostorRenderer->get_material().get()));
        return m->GetCustomRenderQueue();
    }
    // A negative index clears the current face.
    void Focus(int32_t face) { controller->SetCurrentFace(face < 0 ? nullptr : faces[size_t(face)]); }

    qv::Ref<Game::GameController> controller;
    std::vector<qv::Ref<Game::Face>> faces;
};

TEST_F(FaceImpostorTest, TheOldPictureStaysUntilTheNewOneIsFullyShown)
{
    qv::Ref<Game::FaceImpostorView> a = FaceView("A", {0});
    qv::Ref<Game::FaceImpostorView> b = FaceView("B", {1});
    qv::Ref<Game::FaceImpostor> impostor = Impostor({a, b});
    // The view changes inside this call, so it is current and rendered before any frame has run.
    Focus(0);
    EXPECT_EQ(impostor->get_CurrentView().get(), a.get());
    EXPECT_EQ(Renders(a->snapshotCamera), 1);
    Frames(impostor, 18);
    EXPECT_EQ(a->blend, 1.0f);
    EXPECT_FALSE(LayerInMask());
    Focus(1);
    // A higher queue draws later, so the new picture at 3500 fades in over the old one at 3000.
    EXPECT_EQ((std::vector<int32_t>{Queue(a), Queue(b)}), (std::vector<int32_t>{3000, 3500}));
    // Stops as soon as the new picture is full, so the old one is checked at 1 on every frame up
    // to and including that one. The limit of 25 keeps a stuck fade from looping for ever.
    for (int32_t frame = 1; frame <= 25 && b->blend < 1.0f; ++frame)
    {
        Frames(impostor, 1);
        EXPECT_EQ(a->blend, 1.0f) << frame;
    }
    ASSERT_EQ(b->blend, 1.0f);
    // The old picture starts to fall only in the frame after the new one is complete.
    Frames(impostor, 1);
    EXPECT_LT(a->blend, 1.0f);
    // A face in no view shows the layer.
    Focus(2);
    Frames(impostor, 1);
    EXPECT_TRUE(impostor->get_CurrentView().IsNull());
    EXPECT_TRUE(LayerInMask());
}

TEST_F(FaceImpostorTest, RenderRepeatRendersEveryFrameForItsTimeAndALoadRendersOnce)
{
    qv::Ref<Game::FaceImpostorView> a = FaceView("A", {0});
    qv::Ref<Game::FaceImpostor> impostor = Impostor({a});
    // 0.5 s at 60 frames a second is 30 further renders after the first.
    impostor->renderRepeatTime = 0.5f;
    Focus(0);
    // Ten frames more than the repeat time, so a repeat that never stopped would show as a larger
    // count.
    Frames(impostor, 40);
    const int32_t repeated = Renders(a->snapshotCamera);
    // The tolerance of 1 covers rounding in the summed frame times.
    EXPECT_NEAR(repeated, 1 + 30, 1) << "the activation, then every frame of 0.5 s";
    qv::Ref<Game::SaveManager> manager = Add<Game::SaveManager>(Make("Save Manager"));
    // Subscribed at enable: again after the manager exists.
    impostor->get_gameObject()->SetActive(false);
    impostor->get_gameObject()->SetActive(true);
    // The repeat time has run out by now, so a load adds exactly one render.
    impostor->OnLevelStateLoaded();
    EXPECT_EQ(Renders(a->snapshotCamera), repeated + 1);
    // Disabled, it hears no face changes.
    impostor->get_gameObject()->SetActive(false);
    // The face is cleared first, so that setting it again is a real change which a subscribed
    // impostor would answer with a render.
    Focus(-1);
    Focus(0);
    EXPECT_EQ(Renders(a->snapshotCamera), repeated + 1);
    TarvoEngine::Object::DestroyImmediate(manager->get_gameObject());
}
} // namespace GameTest::ImpostorSuite
