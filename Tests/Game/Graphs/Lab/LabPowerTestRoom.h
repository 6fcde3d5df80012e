#pragma once
// The power corner's room for graph tests: its 40 names, each on one object with the components its
// role needs and in the state the room starts in, a camera rig and the game controller, the save
// path, the inventory and a music manager, at 1/64 s frames; a graph host of any class placed beside
// it (PlaceHost), the frame step and the scene events a player's touches raise (drops, solves), with
// probes of what the chains change.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Lab/LAB_Power.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/SmallEffects.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Lab/LabMaterialEffects.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemCrank.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemSwitch.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/TemporaryFolder.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Camera/GraphRecordSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace GameTest::LabPower
{
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Lab/LAB_Power.literals.inc"
#undef GRAPH_LITERAL

// The failed assertions but the progress's note that the crank's checkpoint (saved at every charge)
// is reached again.
inline std::string Unexpected(const FailedAsserts& asserts)
{
    const std::string again = std::string("checkpoint already reached: ") + kPowerCheckpoint2;
    std::string all;
    for (size_t i = 0; i < asserts.size(); ++i)
        if (asserts[i].find(again) == std::string::npos)
            all += asserts[i] + "\n";
    return all;
}

// The log lines holding `text`.
inline size_t Logged(const std::string& text)
{
    return size_t(std::count_if(LogLines().begin(), LogLines().end(),
                                [&](const std::string& line) { return line.find(text) != std::string::npos; }));
}

// How many handlers an event field of a component holds.
inline int32_t Subscribers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

class LabPowerRoomTest : public SaveSceneFixture
{
  public:
    // What BuildRoom leaves out or spoils, for the cutscene's failure cases.
    enum class Spoil
    {
        None,
        CutsceneRenamed,
        CutsceneWithoutScript,
        CutsceneFaceWithoutFace,
        GaugeRenamed,
    };

  protected:
    static constexpr float kClipSeconds = 0.25f;

    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        s_DeltaTime = 1.0f / 64.0f;
        s_LevelTime = 0.0f;
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    void TearDown() override
    {
        host = nullptr;
        levelTime.reset();
        SaveSceneFixture::TearDown();
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
    }
    qv::Ref<TarvoEngine::GameObject> Named(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    template <class T> qv::Ref<T> On(const char* name) { return Named(name)->GetComponent<T>(); }
    void Emitter(const char* name)
    {
        auto* native = static_cast<::GameObject*>(GetCachedNativePointer(Make(name).get()));
        ::ParticleSystem* ps = ::AddComponent<::ParticleSystem>(native);
        ps->GetSettings().playOnAwake = false;
        ps->Stop(false);
        emitters[name] = ps;
    }
    void Animated(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
        legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
        animation->AddClip(qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                           Text(clip));
        animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
    }
    // A face whose view sits at `x` on the z = -5 plane, facing +z as the rig does.
    void FaceWithView(const char* name, float x, bool withFace = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<TarvoEngine::GameObject> view = Make((std::string(name) + " View").c_str());
        view->get_transform()->SetParent(go->get_transform(), false);
        view->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
        Add<Game::FaceView>(view);
        Add<TarvoEngine::Camera>(view)->set_enabled(false);
        Add<Game::CameraLimitsFixed>(view);
        if (withFace)
            Add<Game::Face>(go);
    }
    // `count` hint sets of one hint each.
    static void HintSets(const qv::Ref<Game::PuzzleItem>& item, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            qv::Ref<Game::PuzzleItemHintSet> set = qv::New<Game::PuzzleItemHintSet>();
            set->hints->Add(Text("LAB_POWER_HINT_SET"));
            item->hintSets->Add(set);
        }
    }
    qv::Ref<ProbeItem> Probe(const qv::Ref<TarvoEngine::GameObject>& go, int32_t state)
    {
        qv::Ref<ProbeItem> item = Add<ProbeItem>(go);
        item->hints->Add(Text("LAB_POWER_HINT"));
        item->SetState(state);
        item->SetHintAvailable(false);
        return item;
    }
    qv::Ref<Game::InventoryItem> CellItem(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<Game::InventoryItem> item = Add<Game::InventoryItem>(go);
        item->State = Text(kDrainedState);
        return item;
    }
    void Sound(const qv::Ref<TarvoEngine::GameObject>& go, const char* clip)
    {
        Add<TarvoEngine::AudioSource>(go)->set_clip(Clip(clip, 5.0f));
    }
    void Hidden(const qv::Ref<TarvoEngine::GameObject>& go) { Add<Game::VisibilityController>(go)->SetVisible(false); }
    // Every name on one object with the components its role needs, in the states the room starts in.
    void BuildRoom(Spoil spoil = Spoil::None);
    // The graph's host (a graph component of class Host) with its saver on an object of that name,
    // started as the engine starts it; the event components it added start too. Frame updates it.
    template <class Host> qv::Ref<Host> PlaceHost(const char* name)
    {
        qv::Ref<Host> placed = AddHost<Host>(name);
        placed->Start();
        StartEventComponents();
        Saved();
        LogLines().clear();
        return placed;
    }
    // The host and its saver only (Awake has run, Start not yet); Frame updates it from now on.
    template <class Host> qv::Ref<Host> AddHost(const char* name)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        qv::Ref<Host> added = Add<Host>(go);
        stateSaver = Add<Game::GraphStateSaver>(go);
        host = added;
        updateHost = [](TarvoEngine::GameBehaviour* h) { static_cast<Host*>(h)->Update(); };
        return added;
    }
    void StartEventComponents()
    {
        for (const char* name :
             {kPowerCrank, kPowerLever, kPowerCellSlot, kPowerKey, kPowerFuseBox, kChargedCell, kPowerPlug})
            if (qv::Ref<Game::PuzzleItemSolvedEvent> e = On<Game::PuzzleItemSolvedEvent>(name); !e.IsNull())
                e->Start();
        for (const char* name : {kPowerCellReceiver, kPowerFuseReceiver, kPowerSocket})
            if (qv::Ref<Game::InventoryDroppedOnReceiverEvent> e = On<Game::InventoryDroppedOnReceiverEvent>(name);
                !e.IsNull())
                e->Start();
    }
    // One frame: animation time, the cutscene, the camera, the graph.
    void Frame()
    {
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        if (qv::Ref<TarvoEngine::GameObject> go = Named(kPowerCutscene); go != nullptr)
            UpdateIfPlaying(go->GetComponent<Game::Cutscene>());
        camera->Update();
        camera->LateUpdate();
        if (!host.IsNull())
            updateHost(host.get());
    }
    template <class F> int FramesUntil(F done, int limit = 900)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    void Hold(const qv::Ref<Game::InventoryItem>& item) { inventory->Items->Add(item); }
    bool Holds(const char* name) { return inventory->Items->Contains(On<Game::InventoryItem>(name)); }
    // Dropped from the inventory onto the receiver, as a touch drops it.
    void Drop(const char* receiver, const char* item)
    {
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    qv::Ref<Game::PuzzleItem> Item(const char* name) { return On<Game::PuzzleItem>(name); }
    // Solved as its touch solves it: the item must be unsolved (a solved item raises nothing).
    void Solve(const char* name)
    {
        EXPECT_FALSE(Item(name)->get_IsSolved()) << name;
        Item(name)->Solve();
    }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    float Gauge(const char* name) { return On<Game::TremblingGauge>(name)->get_Target(); }
    bool LampOn(const char* name) { return On<Game::LabMaterialFloatSwitch>(name)->get_IsOn(); }
    bool Sounding(const char* name) { return On<TarvoEngine::AudioSource>(name)->get_isPlaying(); }
    bool Sparking(const char* name) { return emitters.at(name)->IsPlaying(); }
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    std::string StateOf(const char* item) { return On<Game::InventoryItem>(item)->State->ToUtf8(); }
    qv::Ref<Game::PuzzleItemCrank> Crank() { return On<Game::PuzzleItemCrank>(kPowerCrank); }
    int32_t Blocks() { return controller->InputBlockCount(); }
    // The checkpoints asked for so far, each once, in the order first reached.
    std::vector<int32_t> Checkpoints()
    {
        std::vector<int32_t> ids;
        qv::Ref<Game::SlotRecord> record = progress->get_CurrentSlot();
        for (int32_t i = 0; !record->checkpoints.IsNull() && i < record->checkpoints->get_Count(); ++i)
            if (std::find(ids.begin(), ids.end(), record->checkpoints->get_Item(i)) == ids.end())
                ids.push_back(record->checkpoints->get_Item(i));
        return ids;
    }
    static int32_t Id(const char* checkpoint) { return Game::GameProgress::CheckpointId(Text(checkpoint)); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names)
    {
        std::vector<int32_t> ids;
        for (const char* n : names)
            ids.push_back(Id(n));
        return ids;
    }
    bool Reached(const char* checkpoint)
    {
        const std::vector<int32_t> ids = Checkpoints();
        return std::find(ids.begin(), ids.end(), Id(checkpoint)) != ids.end();
    }
    // The cutscene (a timeline of no length) ends in its next update, and the camera hands over to
    // the end face.
    void EndCutscene()
    {
        ASSERT_TRUE(On<Game::Cutscene>(kPowerCutscene)->IsPlaying());
        FramesUntil([&] { return !controller->get_IsCutscenePending(); });
    }
    // A cell placed on the cell receiver and its cutscene played out.
    void PlaceCell(const char* cell)
    {
        Drop(kPowerCellReceiver, cell);
        EndCutscene();
    }
    // The crank charged: its face, its two clips, then the lever active.
    void ChargeCrank()
    {
        Solve(kPowerCrank);
        FramesUntil([&] { return Item(kPowerLever)->get_IsActive(); });
    }
    // The lever pulled and its run played to its checkpoint.
    void PullLever(const char* checkpoint)
    {
        Solve(kPowerLever);
        FramesUntil([&] { return Reached(checkpoint); });
    }

    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    std::map<std::string, ::ParticleSystem*> emitters;
    double now = 0.0;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<TarvoEngine::GameBehaviour> host;
    void (*updateHost)(TarvoEngine::GameBehaviour*) = nullptr;
    qv::Ref<Game::GraphStateSaver> stateSaver;
    static float LevelTime() { return s_LevelTime; }
    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
};
} // namespace GameTest::LabPower
