/*
 * Builds the power corner's scene in code: the camera rig and controllers first, then the puzzle
 * objects, each made under the name that the fixture's helpers later look it up by. A test calls
 * BuildRoom once SetUp has run and before PlaceHost, whose event components are started on these
 * objects. A Spoil value changes one object and leaves the rest of the room as usual.
 */
#include "Tests/Game/Graphs/Lab/LabPowerTestRoom.h"

namespace GameTest::LabPower
{
// Runs during static initialisation, so the particle system class is listed before a test body can
// call Emitter, which adds that native component.
const bool s_PowerParticleClasses = AddSuiteClassList(&RegisterParticleSystemClass);

void LabPowerRoomTest::BuildRoom(Spoil spoil)
{
    rig = Make("Main Camera");
    rig->AddComponent<TarvoEngine::Camera>();
    Add<Game::TouchReceiver>(rig);
    camera = Add<Game::CameraController>(rig);
    camera->moveRate = 8.0f;
    camera->startRate = 8.0f;
    controller = Wake(Add<Game::GameController>(Make(kGameController)));
    controller->mainCamera = rig->get_transform();
    camera->SetActive(true);
    AddSavePath(Make("Managers"));
    inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
    qv::Ref<TarvoEngine::GameObject> music = Make("Music");
    // Kept inactive while the track list is filled, so the manager's object becomes active with
    // its track already in place.
    music->SetActive(false);
    qv::Ref<Game::MusicManager> moods = Add<Game::MusicManager>(music);
    qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
    track->name = Text(kPowerMood);
    track->clip = Clip("power mood.wav", 20.0f);
    moods->tracks->Add(track);
    music->SetActive(true);

    // The renamed object still carries its gauge, but a lookup by kPowerGauge finds nothing.
    Add<Game::TremblingGauge>(Make(spoil == Spoil::GaugeRenamed ? "Lab.Power.Gauge Renamed" : kPowerGauge));
    Add<Game::TremblingGauge>(Make(kPowerChargeGauge));
    qv::Ref<TarvoEngine::GameObject> cutsceneCamera = Make(kPowerCutsceneCamera);
    Add<TarvoEngine::Camera>(cutsceneCamera)->set_enabled(false);
    cutsceneCamera->get_transform()->set_position(TarvoEngine::Vector3{0.0f, 1.0f, -5.0f});
    // Hold adds to inventory->Items, so the inventory must exist by now. The other cell, made
    // further down, is not put in it.
    Hold(CellItem(Make(kPowerFirstCell)));
    qv::Ref<TarvoEngine::GameObject> slot = Make(kPowerCellSlot);
    Probe(slot, 0);
    Hidden(slot);
    qv::Ref<TarvoEngine::GameObject> cutscene =
        Make(spoil == Spoil::CutsceneRenamed ? "Lab.Power.Cutscene Renamed" : kPowerCutscene);
    // Here the object is found by name and only its Cutscene component is absent, unlike the
    // renamed case.
    if (spoil != Spoil::CutsceneWithoutScript)
        Add<Game::Cutscene>(cutscene);
    // Without its Face the object still gets its child view, camera and limits.
    FaceWithView(kPowerCutsceneFace, 0.0f, spoil != Spoil::CutsceneFaceWithoutFace);
    qv::Ref<Game::PuzzleItemCrank> crank = Add<Game::PuzzleItemCrank>(Make(kPowerCrank));
    crank->hints->Add(Text("LAB_POWER_CRANK_HINT"));
    HintSets(crank, 2);
    crank->SetLimited(true);
    crank->SetHintAvailable(false);
    const std::pair<const char*, const char*> clips[] = {{kPowerPiston, kPowerPistonClip},
                                                         {kPowerFlywheel, kPowerFlywheelClip},
                                                         {kPowerGenerator, kPowerGeneratorClip},
                                                         {kPowerCoil, kPowerCoilClip},
                                                         {kPowerPanel, kPowerPanelClip}};
    // Each clip lasts 0.25 s, which is 16 frames at 1/64 s. Animated also lists the animation for
    // Frame to advance.
    for (const auto& [name, clip] : clips)
        Animated(Make(name), clip);
    qv::Ref<TarvoEngine::GameObject> leverObject = Make(kPowerLever);
    qv::Ref<Game::PuzzleItemSwitch> lever = Add<Game::PuzzleItemSwitch>(leverObject);
    lever->hints->Add(Text("LAB_POWER_LEVER_HINT"));
    HintSets(lever, 1);
    lever->SetState(0);
    Sound(leverObject, "lever.wav");
    FaceWithView(kPowerGeneratorFace, 2.0f);
    Add<Game::PuzzleItemReceiveInventory>(Make(kPowerCellReceiver))->SetState(2);
    Item(kPowerCellReceiver)->hints->Add(Text("LAB_POWER_RECEIVER_HINT"));
    HintSets(Item(kPowerCellReceiver), 1);
    qv::Ref<TarvoEngine::GameObject> second = Make(kChargedCell);
    // The cell is an inventory item and a puzzle item on one object, so both Drop and Solve reach
    // it by the same name.
    CellItem(second);
    Probe(second, 2);
    qv::Ref<TarvoEngine::GameObject> hatch = Make(kPowerHatch);
    Animated(hatch, kPowerHatchClip);
    Sound(hatch, "hatch.wav");
    Add<Game::VisibilityController>(hatch)->SetVisible(true);
    Add<Game::PuzzleItemReceiveInventory>(Make(kPowerFuseReceiver))->SetState(0);
    Item(kPowerFuseReceiver)->hints->Add(Text("LAB_POWER_FUSE_HINT"));
    Add<Game::InventoryItem>(Make(kPowerFuse));
    qv::Ref<TarvoEngine::GameObject> key = Make(kPowerKey);
    Probe(key, 0);
    Add<Game::InventoryItem>(key);
    qv::Ref<TarvoEngine::GameObject> socket = Make(kPowerSocket);
    Add<Game::PuzzleItemReceiveInventory>(socket)->SetState(0);
    Add<Game::VisibilityController>(socket)->SetVisible(true);
    Item(kPowerSocket)->hints->Add(Text("LAB_POWER_SOCKET_HINT"));
    qv::Ref<TarvoEngine::GameObject> plug = Make(kPowerPlug);
    Add<Game::InventoryItem>(plug);
    Probe(plug, 2);
    qv::Ref<TarvoEngine::GameObject> fuseBox = Make(kPowerFuseBox);
    Probe(fuseBox, 0);
    Hidden(fuseBox);
    for (const char* name : {kPowerNotes, kKinetGaugeReceiver})
        Probe(Make(name), 2);
    FaceWithView(kPowerHatchFace, -2.0f);
    // Needs the Face that FaceWithView has just added. The four views stand at x = 0, 2, -2 and 4,
    // so no two faces share a camera position.
    On<Game::Face>(kPowerHatchFace)->Lock();
    FaceWithView(kPowerCrankFace, 4.0f);
    for (const char* name : {kPowerLamp1, kPowerLamp2, kPowerLamp3, kPowerLamp4, kPowerLamp5, kPowerLamp6})
        Add<Game::LabMaterialFloatSwitch>(Make(name));
    // Sparking reads emitters with at(), which throws for a name that was not registered here.
    for (const char* name : {kPowerSparks1, kPowerSparks2, kPowerSparks3, kPowerLeverSparks, kPowerGeneratorSparks})
        Emitter(name);
}
} // namespace GameTest::LabPower
