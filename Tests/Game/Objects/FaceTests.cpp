// Faces: the view chosen for the device, their own colliders off until a neighbour is current,
// neighbours gathered by layer, ownership after the camera's arrival, the eyepiece's lens value,
// locking and the hint offer (never a second entry from a second unlock), consuming hints with the
// eyepiece, and the saved record through the save system's file.
#include "Game/Camera/Goggles.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HintManager.h"
#include "Game/Scripts/DeviceSettings.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Shaders/Shader.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/Scripts/Saving/SaveTestFolder.h"

#include <algorithm>

namespace GameTest::FaceSuite
{
using Game::Face;
using Game::FaceView;
using Game::HintManager;

// Every test gets a hint manager and an eyepiece in the scene before any face is made, on top of
// the save folder of the base fixture. Faces are built by the helpers with their Awake and Start
// still to come, so a test can set fields first and then run each stage by hand.
class FaceTest : public SaveFolderFixture
{
  protected:
    void SetUp() override
    {
        SaveFolderFixture::SetUp();
        hints = Add<HintManager>(Make("Hints"));
        // Awake is called by hand only when adding the component has not already made it the
        // instance, so it does not run twice. The eyepiece below is treated the same way.
        if (HintManager::get_Instance().get() != hints.get())
            hints->Awake();
        goggles = Add<Game::Goggles>(Make("Goggles"));
        if (Game::Goggles::get_Instance().get() != goggles.get())
            goggles->Awake();
    }
    // A face object with a box collider and, optionally, one hint; Awake not yet run.
    qv::Ref<Face> MakeFace(const char* name, bool withHint = true)
    {
        // The collider and the hint are in place before a test calls Awake or Start, which act on
        // them. A face named "Front" gets the single hint "Front.hint".
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        Add<TarvoEngine::BoxCollider>(go);
        qv::Ref<Face> face = Add<Face>(go);
        if (withHint)
            face->Hints->Add(System::String::FromUtf8(std::string(name) + ".hint"));
        return face;
    }
    // Adds a view on a child object of the face. It has to be called before the face's Awake,
    // because that is where the views are found and one is chosen by SmallScreen.
    qv::Ref<FaceView> View(qv::Ref<Face> face, const char* name, bool small)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        go->get_transform()->SetParent(face->get_transform());
        qv::Ref<FaceView> view = Add<FaceView>(go);
        view->SmallScreen = small;
        return view;
    }
    // Works only for faces from MakeFace, which puts the box collider on the face's own object;
    // the lookup result is used without a null check.
    static bool ColliderOn(const qv::Ref<Face>& face)
    {
        return face->get_gameObject()->GetComponent<TarvoEngine::BoxCollider>()->get_enabled();
    }
    // Counts the hints on offer, not the faces known to the manager: a locked face is in
    // Registered and adds nothing here.
    int32_t Entries() const { return hints->Available->get_Count(); }

    qv::Ref<HintManager> hints;
    qv::Ref<Game::Goggles> goggles;
};

TEST_F(FaceTest, OfTwoViewsOnlyTheDevicesMatchIsActiveAndWithoutOneTheFirstAsserted)
{
    // The device's own setting is read, so small is the matching kind and !small the mismatch on
    // whatever device the test runs.
    const bool small = Game::DeviceSettings::get_Instance()->SmallScreen;
    {
        qv::Ref<Face> face = MakeFace("Lid");
        // The mismatch is added first, so simply taking the first view would fail here.
        qv::Ref<FaceView> other = View(face, "Other", !small);
        qv::Ref<FaceView> match = View(face, "Match", small);
        FailedAsserts asserts;
        face->Awake();
        EXPECT_EQ(face->get_View().get(), match.get());
        EXPECT_TRUE(match->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(other->get_gameObject()->get_activeSelf());
        EXPECT_TRUE(asserts.empty());
    }
    {
        qv::Ref<Face> face = MakeFace("Side");
        qv::Ref<FaceView> first = View(face, "First", !small);
        // Neither view matches now. The face must fall back to the first one and still switch the
        // second off.
        qv::Ref<FaceView> second = View(face, "Second", !small);
        FailedAsserts asserts;
        LogLines().clear();
        face->Awake();
        EXPECT_EQ(face->get_View().get(), first.get());
        EXPECT_TRUE(first->get_gameObject()->get_activeSelf());
        EXPECT_FALSE(second->get_gameObject()->get_activeSelf());
        ASSERT_EQ(asserts.size(), 1u);
        EXPECT_NE(asserts[0].find("Side"), std::string::npos);
        // Log lines start with a digit for their kind: '2' is what a warning writes, '0' what an
        // assertion writes. The fallback therefore gives one collected assertion and one warning,
        // both naming the face.
        EXPECT_EQ(std::count_if(LogLines().begin(), LogLines().end(),
                                [](const std::string& l)
                                { return l[0] == '2' && l.find("Side") != std::string::npos; }),
                  1);
    }
    {
        // One view keeps its authored activation; the camera target is its camera.
        qv::Ref<Face> face = MakeFace("Base");
        // The lone view does not match the device either, yet it is taken: the screen size decides
        // only between several views.
        qv::Ref<FaceView> only = View(face, "Only", !small);
        qv::Ref<TarvoEngine::Camera> camera = Add<TarvoEngine::Camera>(only->get_gameObject());
        face->Awake();
        EXPECT_EQ(face->get_View().get(), only.get());
        EXPECT_TRUE(only->get_gameObject()->get_activeSelf());
        EXPECT_EQ(face->GetCameraTarget().get(), camera.get());
    }
}

TEST_F(FaceTest, CollidersAreOffAfterAwakeAndOnWhileAnAdjacentFaceIsCurrent)
{
    qv::Ref<Face> front = MakeFace("Front");
    qv::Ref<Face> lid = MakeFace("Lid");
    // The link runs one way. Front lists Lid, Lid does not list Front, so entering Front may
    // switch on Lid's collider only.
    front->AdjacentFaces->Add(lid->get_transform());
    front->Awake();
    lid->Awake();
    EXPECT_FALSE(ColliderOn(front));
    EXPECT_FALSE(ColliderOn(lid));
    front->Enter();
    EXPECT_TRUE(ColliderOn(lid));
    // The current face keeps its own collider off; only its neighbours can be hit.
    EXPECT_FALSE(ColliderOn(front));
    // Enter also enables the component itself and Exit disables it again.
    EXPECT_TRUE(front->get_enabled());
    front->Exit();
    EXPECT_FALSE(ColliderOn(lid));
    EXPECT_FALSE(front->get_enabled());
}

TEST_F(FaceTest, FindAdjacentFacesSkipsItselfAndOtherLayers)
{
    qv::Ref<Face> centre = MakeFace("Centre");
    qv::Ref<Face> same = MakeFace("Same");
    qv::Ref<Face> apart = MakeFace("Apart");
    // Only this face leaves the common layer, so the search has to pass over it although it is a
    // face like the others.
    apart->get_gameObject()->set_layer(9);
    centre->FindAdjacentFaces = true;
    // An entry set by hand is replaced by the search, not added to. Were it kept, the list would
    // hold Apart and Same and the count would be 2.
    centre->AdjacentFaces->Add(apart->get_transform());
    centre->Awake();
    ASSERT_EQ(centre->AdjacentFaces->get_Count(), 1);
    EXPECT_EQ(centre->AdjacentFaces->get_Item(0).get(), same->get_transform().get());
}

TEST_F(FaceTest, OwnsOnlyAfterTheCameraArrivedOrAlwaysWhenOwningAll)
{
    qv::Ref<Face> face = MakeFace("Front");
    qv::Ref<TarvoEngine::GameObject> item = Make("Dial");
    face->Items->Add(item->get_transform());
    face->Awake();
    face->Enter();
    // Entering is not enough: the item is in the list, but the camera is still on its way.
    EXPECT_FALSE(face->Owns(item));
    face->OnCameraArrived();
    EXPECT_TRUE(face->Owns(item));
    EXPECT_FALSE(face->Owns(Make("Stranger")));
    // Exit forgets the arrival, so the next visit has to wait for the camera again.
    face->Exit();
    EXPECT_FALSE(face->Owns(item));
    // With this flag neither the list nor the camera matters: the face has been left and the
    // object is in no list.
    face->OwnsAllObjects = true;
    EXPECT_TRUE(face->Owns(Make("Anything")));
}

TEST_F(FaceTest, EnterHandsTheEyepieceTheLensValueAndExitOne)
{
    qv::Ref<Face> face = MakeFace("Front");
    // Differs from the 1 that Exit writes and from the -1 set below, so each value read back shows
    // which step wrote it.
    face->GogglesLensValue = 0.25f;
    int focused = 0, unfocused = 0;
    face->add_Focused(qv::MakeDelegateFromLambda<Face::Handler>(
        [&focused](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++focused; }));
    face->add_Unfocused(qv::MakeDelegateFromLambda<Face::Handler>(
        [&unfocused](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { ++unfocused; }));
    // The eyepiece hands the value to its lens material, made at its Start from the lens shader; this
    // scene has no lens effect and no HUD, which its Start asserts.
    auto* shader =
        static_cast<::Shader*>(::Object::Produce(::TypeOf<::Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    goggles->lensShader = qv::AsObject<TarvoEngine::Shader>(GetOrCreateScriptingWrapper(shader));
    {
        // Collects the assertions of the eyepiece's Start in a scope of its own, which closes
        // before the face is exercised.
        FailedAsserts asserts;
        goggles->Start();
    }
    qv::Ref<TarvoEngine::Material> lens = goggles->get_MainMaterial();
    ASSERT_FALSE(lens.IsNull());
    qv::Ref<System::String> property = Game::GraphRuntimeLiterals::GogglesFaceProperty();
    // A value neither Enter nor Exit writes; reading 0.25 and later 1 proves that both really set
    // the property.
    lens->SetFloat(property, -1.0f);
    face->Awake();
    face->Enter();
    EXPECT_EQ(lens->GetFloat(property), 0.25f);
    EXPECT_EQ(focused, 1);
    face->Exit();
    EXPECT_EQ(lens->GetFloat(property), 1.0f);
    EXPECT_EQ(unfocused, 1);
    // Taken down in order of use: the eyepiece lets go of the shader, the material made from it is
    // destroyed, then the shader itself.
    goggles->lensShader = nullptr;
    TarvoEngine::Object::DestroyImmediate(lens);
    DestroySingleObject(shader);
}

TEST_F(FaceTest, ItemsHearTheirFaceOnTheCameraArrivalAndBeforeUnfocused)
{
    qv::Ref<Face> face = MakeFace("Front");
    qv::Ref<ProbeItem> item = Add<ProbeItem>(Make("Dial"));
    face->Items->Add(item->get_transform());
    face->add_Unfocused(qv::MakeDelegateFromLambda<Face::Handler>(
        [](qv::Ref<System::Object>, qv::Ref<System::EventArgs>) { SaveCalls().push_back("unfocused"); }));
    face->Awake();
    // The call log is shared, so whatever was written up to Awake is dropped before counting.
    SaveCalls().clear();
    face->Enter();
    // Items are not told on Enter; they hear "focus on" only when the camera arrives.
    EXPECT_TRUE(SaveCalls().empty());
    face->OnCameraArrived();
    face->Exit();
    // The order matters: on Exit the items are told first, and subscribers to Unfocused run after
    // them.
    EXPECT_EQ(SaveCalls(), (std::vector<std::string>{"focus on", "focus off", "unfocused"}));
    // A missing entry is asserted and skipped.
    face->Items->Add(nullptr);
    FailedAsserts asserts;
    face->Enter();
    face->OnCameraArrived();
    EXPECT_EQ(asserts.size(), 1u);
}

TEST_F(FaceTest, StartOffersTheHintsOfAnUnlockedFaceOnly)
{
    qv::Ref<Face> locked = MakeFace("Locked");
    qv::Ref<Face> open = MakeFace("Open");
    // A face starts out locked, so the open and the bare one are unlocked through the field,
    // before Start reads it.
    open->Locked = false;
    qv::Ref<Face> bare = MakeFace("Bare", false);
    bare->Locked = false;
    for (const qv::Ref<Face>& f : {locked, open, bare})
        f->Start();
    // All three faces register, but an entry needs both an unlocked face and at least one hint,
    // which leaves only Open.
    EXPECT_EQ(hints->Registered->get_Count(), 3);
    ASSERT_EQ(Entries(), 1);
    EXPECT_EQ(hints->Available->get_Item(0)->Provider.get(), open.get());
    // Start leaves the component disabled even for an unlocked face; Enter is what enables it.
    EXPECT_FALSE(open->get_enabled());
}

TEST_F(FaceTest, TwoUnlocksAndOneLockLeaveNoEntry)
{
    qv::Ref<Face> face = MakeFace("Front");
    face->Start();
    face->Unlock();
    // The second unlock must find the entry already there. A duplicate could outlive the single
    // Lock below and keep offering hints of a locked face.
    face->Unlock();
    EXPECT_EQ(Entries(), 1);
    face->Lock();
    EXPECT_EQ(Entries(), 0);
}

TEST_F(FaceTest, SetHintAvailableOnALockedFaceOnlyStores)
{
    qv::Ref<Face> face = MakeFace("Front");
    face->Start();
    face->SetHintAvailable(false);
    EXPECT_FALSE(face->HintAvailable);
    EXPECT_EQ(Entries(), 0);
    // Unlock looks at the stored flag: it was set to false while locked, so nothing is offered.
    face->Unlock();
    EXPECT_EQ(Entries(), 0);
    // On an unlocked face the setter acts at once, with no further Unlock.
    face->SetHintAvailable(true);
    EXPECT_EQ(Entries(), 1);
    // Without hints the flag does not even change.
    qv::Ref<Face> bare = MakeFace("Bare", false);
    bare->SetHintAvailable(false);
    EXPECT_TRUE(bare->HintAvailable);
}

TEST_F(FaceTest, ConsumeHintsNeedingTheEyepieceWithdrawsOnlyWhileItIsOn)
{
    qv::Ref<Face> face = MakeFace("Front");
    face->HintNeedsGoggles = true;
    face->Locked = false;
    face->Start();
    ASSERT_EQ(Entries(), 1);
    FailedAsserts asserts; // no controller focuses the face here
    // The eyepiece is off and these hints need it, so the call changes neither the entry nor the
    // flag.
    face->ConsumeHints();
    EXPECT_EQ(Entries(), 1);
    EXPECT_TRUE(face->HintAvailable);
    goggles->SetOn(true);
    face->ConsumeHints();
    EXPECT_EQ(Entries(), 0);
    EXPECT_FALSE(face->HintAvailable);
    // Two calls, two assertions: the call that withdrew nothing asserts as well.
    EXPECT_EQ(asserts.size(), 2u);
}

TEST_F(FaceTest, TheSavedRecordRoundTripsThroughTheSaveFile)
{
    qv::Ref<Face> face = MakeFace("Front");
    qv::Ref<Face> link = MakeFace("Back");
    // These three values are captured, then turned round before loading, so each check afterwards
    // can pass only if LoadState wrote the field.
    face->Locked = false;
    face->HintAvailable = false;
    face->set_FaceLink(link);
    auto doc = qv::New<Game::LevelStateDocument>();
    doc->levelName = Text("Seance_Cabinet");
    doc->states->Add(face->CaptureState());
    std::string error;
    const std::string path = Game::SaveManager::GetLocalSlotPath(1);
    ASSERT_TRUE(Game::SaveManager::WriteSaveFile(path, qv::New<Game::SlotRecord>(Text("Game")), doc, error)) << error;
    qv::Ref<Game::LevelStateDocument> back = Game::SaveManager::LoadLevelStateFile(path);
    ASSERT_FALSE(back.IsNull());
    ASSERT_EQ(back->states->get_Count(), 1);
    // The list holds states of a general kind. The cast gives null unless the file kept the
    // record's actual type.
    qv::Ref<Game::FaceState> state = qv::As<Game::FaceState>(back->states->get_Item(0));
    ASSERT_FALSE(state.IsNull());
    // The link is saved as the path of the linked face, not as a reference, and is looked up in
    // the scene again on loading.
    EXPECT_EQ(state->FaceLinkPath->ToUtf8(), Game::SaveKey::GetPath(link)->ToUtf8());

    face->Locked = true;
    face->HintAvailable = true;
    face->set_FaceLink(nullptr);
    face->LoadState(state, 2);
    EXPECT_FALSE(face->get_Locked());
    EXPECT_FALSE(face->HintAvailable);
    EXPECT_EQ(face->get_FaceLink().get(), link.get());
    // Loading offers nothing: the hint manager restores its own list.
    EXPECT_EQ(Entries(), 0);
    // A key naming something that is no face links nothing.
    state->FaceLinkPath = Game::SaveKey::GetPath(goggles);
    // Only the path differs from the load before. The link set by that load must be cleared, not
    // kept, when the path leads to no face.
    face->LoadState(state, 2);
    EXPECT_TRUE(face->get_FaceLink().IsNull());
}
} // namespace GameTest::FaceSuite
