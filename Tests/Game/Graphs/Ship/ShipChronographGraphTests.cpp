// The chronograph on a room holding its 102 names at 1/60 s frames: the binding (Start fills the
// 215 references and adds the missing event components, a second Start changes nothing, a destroyed
// hooked object is found again by name, a reference changed but not yet synced is unbound on the
// object it holds), the three Ship hosts' components against the runtime version, and the flows by
// the events that start them ("Begin", the receivers, the solved items and their clips after a
// second held, the component steps, the eyepiece view in and out, the hint check's three steps, the
// ending), each giving the input-block count back, with the faults the chronograph meets: a face
// without its view, a delay restarted while it runs, a cutscene object without its cutscene.
#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/NotchedSlider.h"
#include "Game/Camera/SmallComponents.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Graphs/Ship/Ship_ChestDarien.graph.h"
#include "Game/Graphs/Ship/Ship_ChestWaterPuzzle.graph.h"
#include "Game/Graphs/Ship/Ship_Chronograph.graph.h"
#include "Game/Graphs/Ship/ship.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/InventoryDroppedOnReceiverEvent.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/ScreenFader.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/Nodes/PuzzleItemSolvedEvent.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemDoor.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemReceiveInventory.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemRotate.h"
#include "Game/Scripts/Saving/SaveManager.h"
#include "Game/Scripts/Scene/GogglesViewSwitch.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Animation.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Game/AnimationTestSupport.h"
#include "Tests/Game/Graphs/CheckpointSupport.h"
#include "Tests/Game/Graphs/GraphEventSupport.h"
#include "Tests/Game/PuzzleTestSupport.h"
#include "Tests/Game/SaveSceneSupport.h"
#include "Tests/Game/SavingTestSupport.h"
#include "Tests/Game/ScopedInternalCall.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace GameTest::ShipChronographGraph
{
// Each entry of the included list expands to one string constant: the id gets the prefix k and
// takes the text as its value, while the graph and role arguments are dropped. An entry with the
// id ChronoGear would become kChronoGear. The macro is undefined right after the include, so the
// name is free for another definition.
#define GRAPH_LITERAL(graph, id, text, role) constexpr const char* k##id = text;
#include "Game/Graphs/Ship/Ship_Chronograph.literals.inc"
#undef GRAPH_LITERAL

using Game::Ship_Chronograph;
using Game::Ship_ChronographComponent;

// BuildRoom puts this item in the inventory strip but on no receiver's list of accepted items. A
// drop of it is therefore recorded by the graph and never matched.
constexpr const char* kWrongItem = "Ship.Chronograph.WrongItem";
// All clips of the room share this length: 0.25 s is 15 frames at 1/60 s. That is well below the
// one-second holds of 60 frames, so a test can tell a clip's end from a hold's end.
constexpr float kClipSeconds = 0.25f;

// Reads the event's delegate field by its name and counts the entries of its invocation list. An
// event without subscribers holds a null delegate, which has no list to ask, so null is answered
// with 0 before the call.
int32_t Handlers(System::Object* source, const char* event)
{
    qv::Ref<System::Delegate> list = FieldOf<qv::Ref<System::Delegate>>(source, event);
    return list.IsNull() ? 0 : list->GetInvocationList()->Length();
}

// What the room puts on each name: the puzzle item's class, a face (and whether it starts locked),
// a visibility controller (and whether it starts shown), the clips it plays.
enum class Kind
{
    // A plain object gets no puzzle item at all, only what the visibility and clip columns of its
    // row add. Solve, State and Hintable cannot be used on it, because they go through a
    // PuzzleItem component.
    Plain,
    // Uses ProbeItem, the test's own puzzle item class. It is also what the clock, slider and
    // spinner turn into when the room is built with Spoil::NoScripts.
    Item,
    Pickup,
    Receiver,
    Clock,
    Slider,
    Spinner,
    Winder,
    // Faces are built on a separate path in BuildRoom that ends with a continue, so the visibility
    // and clip columns of a face's row are not read. Their rows hold -1 and an empty list.
    Face,
    Cutscene,
};
struct Named
{
    const char* name;
    Kind kind;
    // Read for faces only. Other rows carry 0 here as filler.
    int locked;  // faces: 1 locked, 0 open
    // 0 adds a controller that starts hidden and 1 one that starts shown. The start value is
    // chosen opposite to what the graph should do, so that the change can be seen: the placed
    // objects start at 0, the hidden weights at 1.
    int visible; // -1 no visibility controller
    std::vector<const char*> clips;
    // Kept as a name and resolved after all rows are built, because the receivers stand before the
    // pickups in the table and the item does not exist yet when the receiver is made.
    const char* expects; // receivers: the item they take
};
const std::vector<Named>& Room()
{
    // Built once on the first call and shared by all later rounds, since the rows are only read.
    // Row order matters in one way: the faces take their x positions from it. The six faces that
    // "Begin" opens start locked and the twelve it locks start open, so that test cannot pass on
    // the starting state alone.
    static const std::vector<Named> room = {
        {kChronoReceiverA, Kind::Receiver, 0, -1, {}, kChronoPickupA},
        {kChronoReceiverB, Kind::Receiver, 0, -1, {}, kChronoPickupB},
        {kChronoReceiverC, Kind::Receiver, 0, -1, {}, kChronoPickupC},
        {kChronoReceiverD, Kind::Receiver, 0, -1, {}, kChronoPickupD},
        {kChronoReceiverE, Kind::Receiver, 0, -1, {}, kChronoPickupE},
        {kChronoReceiverF, Kind::Receiver, 0, -1, {}, kChronoPickupF},
        {kChronoReceiverG, Kind::Receiver, 0, 1, {}, kChronoPickupG},
        {kChronoPickupA, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoPickupB, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoPickupC, Kind::Pickup, 0, -1, {kChronoClip49}, nullptr},
        {kChronoPickupD, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoPickupE, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoPickupF, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoPickupG, Kind::Pickup, 0, -1, {}, nullptr},
        {kChronoClock, Kind::Clock, 0, -1, {}, nullptr},
        {kChronoSlider, Kind::Slider, 0, -1, {}, nullptr},
        {kChronoSpinner, Kind::Spinner, 0, -1, {kChronoClip16}, nullptr},
        {kChronoWinder, Kind::Winder, 0, -1, {}, nullptr},
        {kChronoDial, Kind::Item, 0, -1, {}, nullptr},
        {kChronoPlacedC, Kind::Item, 0, 0, {}, nullptr},
        {kChronoPlacedE, Kind::Item, 0, 0, {}, nullptr},
        {kChronoPlacedG, Kind::Item, 0, 0, {}, nullptr},
        {kChronoLever, Kind::Item, 0, -1, {}, nullptr},
        {kChronoHand, Kind::Item, 0, -1, {kChronoClip62, kChronoClip109}, nullptr},
        {kChronoPointer, Kind::Item, 0, -1, {kChronoClip81}, nullptr},
        {kChronoBell, Kind::Item, 0, -1, {}, nullptr},
        {kChronoKey, Kind::Item, 0, -1, {}, nullptr},
        {kChronoLastItem, Kind::Item, 0, 0, {}, nullptr},
        {kChronoKnob, Kind::Item, 0, -1, {}, nullptr},
        {kChronoGear, Kind::Item, 0, -1, {}, nullptr},
        {kChronoButton, Kind::Item, 0, -1, {}, nullptr},
        {kChronoSpring, Kind::Item, 0, -1, {}, nullptr},
        {kChronoSliderGauge, Kind::Plain, 0, -1, {kChronoClip63}, nullptr},
        {kChronoLid, Kind::Plain, 0, 1, {kChronoClip70}, nullptr},
        {kChronoDrawer, Kind::Plain, 0, -1, {kChronoClip20, kChronoClip69}, nullptr},
        {kChronoPendulum, Kind::Plain, 0, -1, {kChronoClip37, kChronoClip88, kChronoClip120}, nullptr},
        {kChronoChime, Kind::Plain, 0, 0, {kChronoClip89, kChronoClip91, kChronoClip92}, nullptr},
        {kChronoDialPart, Kind::Plain, 0, -1, {kChronoClip46}, nullptr},
        {kChronoFlagA, Kind::Plain, 0, -1, {kChronoClip47}, nullptr},
        {kChronoFlagB, Kind::Plain, 0, -1, {kChronoClip48}, nullptr},
        {kChronoCover, Kind::Plain, 0, -1, {kChronoClip57}, nullptr},
        {kChronoSliderPart, Kind::Plain, 0, -1, {kChronoClip65}, nullptr},
        {kChronoLeverPart, Kind::Plain, 0, -1, {kChronoClip76}, nullptr},
        {kChronoPlacedA, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoPlacedB, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoPlacedD, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoWeightsShownA, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoWeightsShownB, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoWeightsHiddenA, Kind::Plain, 0, 1, {}, nullptr},
        {kChronoWeightsHiddenB, Kind::Plain, 0, 1, {}, nullptr},
        {kChronoWeightsHiddenC, Kind::Plain, 0, 1, {}, nullptr},
        {kChronoWeightsHiddenD, Kind::Plain, 0, 1, {}, nullptr},
        {kChronoChimeShownA, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoChimeShownB, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoChimeShownC, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoEndShown, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoEndHidden, Kind::Plain, 0, 1, {}, nullptr},
        {kChronoMarker, Kind::Plain, 0, 0, {}, nullptr},
        {kChronoSpare, Kind::Plain, 0, -1, {}, nullptr},
        {kChronoPickupCutscene, Kind::Cutscene, 0, -1, {}, nullptr},
        {kChronoViewCutscene, Kind::Cutscene, 0, -1, {}, nullptr},
        {kChronoEndCutscene, Kind::Cutscene, 0, -1, {}, nullptr},
        {kChronoHatchCutscene, Kind::Cutscene, 0, -1, {}, nullptr},
        // The faces: "Begin" opens the first six and locks the next twelve.
        {kChronoOpenFace42, Kind::Face, 1, -1, {}, nullptr},
        {kChronoMainFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoOpenFace37, Kind::Face, 1, -1, {}, nullptr},
        {kChronoOpenFace110, Kind::Face, 1, -1, {}, nullptr},
        {kChronoOpenFace196, Kind::Face, 1, -1, {}, nullptr},
        {kChronoOpenFace14, Kind::Face, 1, -1, {}, nullptr},
        {kChronoLockedFace197, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace202, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace112, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace4, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace1, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace207, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace15, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace19, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace28, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace113, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace48, Kind::Face, 0, -1, {}, nullptr},
        {kChronoLockedFace180, Kind::Face, 0, -1, {}, nullptr},
        {kChronoClockFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoDialFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoSideFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoWatchedFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoLeverFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoCutsceneFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoUpperFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoLowerFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoHatchFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoGearFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoCoverFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoSpringFace, Kind::Face, 0, -1, {}, nullptr},
        {kChronoGearSideFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoHandFace, Kind::Face, 0, -1, {}, nullptr},
        {kChronoButtonFace, Kind::Face, 1, -1, {}, nullptr},
        {kChronoViewEndFace, Kind::Face, 0, -1, {}, nullptr},
        {kChronoEndFace, Kind::Face, 0, -1, {}, nullptr},
    };
    return room;
}

// Each of the 215 references and the name it is found by, in binding order.
struct Slot
{
    // A pointer to one of the graph's getters, called on the logic object as (logic->*value)(). It
    // lets one loop check all references without naming them again.
    qv::Ref<TarvoEngine::GameObject> (Ship_Chronograph::*value)() const;
    const char* name;
};
// The graph keeps a separate reference for each step that uses an object, so one name appears
// several times: kGameController is expected from controller212, controller214, controller130 and
// controller181. All must resolve to the same object. The names that are not in Room() (the
// controller, the cutscene camera, the goggles, the view switch) are set up by BuildRoom itself.
const Slot kSlots[] = {
    {&Game::Ship_Chronograph::Value_controller212, kGameController},
    {&Game::Ship_Chronograph::Value_cutsceneCamera213, kCutsceneCamera},
    {&Game::Ship_Chronograph::Value_controller214, kGameController},
    {&Game::Ship_Chronograph::Value_cutsceneCamera215, kCutsceneCamera},
    {&Game::Ship_Chronograph::Value_openFace42, kChronoOpenFace42},
    {&Game::Ship_Chronograph::Value_lockedFace197, kChronoLockedFace197},
    {&Game::Ship_Chronograph::Value_lockedFace202, kChronoLockedFace202},
    {&Game::Ship_Chronograph::Value_lockedFace207, kChronoLockedFace207},
    {&Game::Ship_Chronograph::Value_lockedFace1, kChronoLockedFace1},
    {&Game::Ship_Chronograph::Value_lockedFace4, kChronoLockedFace4},
    {&Game::Ship_Chronograph::Value_lockedFace112, kChronoLockedFace112},
    {&Game::Ship_Chronograph::Value_lockedFace15, kChronoLockedFace15},
    {&Game::Ship_Chronograph::Value_lockedFace19, kChronoLockedFace19},
    {&Game::Ship_Chronograph::Value_lockedFace28, kChronoLockedFace28},
    {&Game::Ship_Chronograph::Value_mainFace115, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_openFace37, kChronoOpenFace37},
    {&Game::Ship_Chronograph::Value_hand80, kChronoHand},
    {&Game::Ship_Chronograph::Value_mainFace90, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_upperFace96, kChronoUpperFace},
    {&Game::Ship_Chronograph::Value_gear142, kChronoGear},
    {&Game::Ship_Chronograph::Value_gear152, kChronoGear},
    {&Game::Ship_Chronograph::Value_mainFace161, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_gearFace174, kChronoGearFace},
    {&Game::Ship_Chronograph::Value_spring177, kChronoSpring},
    {&Game::Ship_Chronograph::Value_spring185, kChronoSpring},
    {&Game::Ship_Chronograph::Value_springFace108, kChronoSpringFace},
    {&Game::Ship_Chronograph::Value_spinner191, kChronoSpinner},
    {&Game::Ship_Chronograph::Value_spinner192, kChronoSpinner},
    {&Game::Ship_Chronograph::Value_mainFace193, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_lowerFace109, kChronoLowerFace},
    {&Game::Ship_Chronograph::Value_button194, kChronoButton},
    {&Game::Ship_Chronograph::Value_button195, kChronoButton},
    {&Game::Ship_Chronograph::Value_openFace110, kChronoOpenFace110},
    {&Game::Ship_Chronograph::Value_openFace196, kChronoOpenFace196},
    {&Game::Ship_Chronograph::Value_buttonFace198, kChronoButtonFace},
    {&Game::Ship_Chronograph::Value_pickupG199, kChronoPickupG},
    {&Game::Ship_Chronograph::Value_gearSideFace111, kChronoGearSideFace},
    {&Game::Ship_Chronograph::Value_receiverG200, kChronoReceiverG},
    {&Game::Ship_Chronograph::Value_marker201, kChronoMarker},
    {&Game::Ship_Chronograph::Value_receiverG203, kChronoReceiverG},
    {&Game::Ship_Chronograph::Value_pickupG204, kChronoPickupG},
    {&Game::Ship_Chronograph::Value_placedG205, kChronoPlacedG},
    {&Game::Ship_Chronograph::Value_placedG206, kChronoPlacedG},
    {&Game::Ship_Chronograph::Value_placedG208, kChronoPlacedG},
    {&Game::Ship_Chronograph::Value_pointer209, kChronoPointer},
    {&Game::Ship_Chronograph::Value_pointer210, kChronoPointer},
    {&Game::Ship_Chronograph::Value_receiverA211, kChronoReceiverA},
    {&Game::Ship_Chronograph::Value_receiverA2, kChronoReceiverA},
    {&Game::Ship_Chronograph::Value_placedA3, kChronoPlacedA},
    {&Game::Ship_Chronograph::Value_receiverB5, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_placedB6, kChronoPlacedB},
    {&Game::Ship_Chronograph::Value_pickupB7, kChronoPickupB},
    {&Game::Ship_Chronograph::Value_clockFace8, kChronoClockFace},
    {&Game::Ship_Chronograph::Value_clock9, kChronoClock},
    {&Game::Ship_Chronograph::Value_clockFace10, kChronoClockFace},
    {&Game::Ship_Chronograph::Value_clock11, kChronoClock},
    {&Game::Ship_Chronograph::Value_clock12, kChronoClock},
    {&Game::Ship_Chronograph::Value_clockFace13, kChronoClockFace},
    {&Game::Ship_Chronograph::Value_openFace14, kChronoOpenFace14},
    {&Game::Ship_Chronograph::Value_clock16, kChronoClock},
    {&Game::Ship_Chronograph::Value_dialFace17, kChronoDialFace},
    {&Game::Ship_Chronograph::Value_dialPart18, kChronoDialPart},
    {&Game::Ship_Chronograph::Value_flagB20, kChronoFlagB},
    {&Game::Ship_Chronograph::Value_flagA21, kChronoFlagA},
    {&Game::Ship_Chronograph::Value_dial22, kChronoDial},
    {&Game::Ship_Chronograph::Value_pickupC23, kChronoPickupC},
    {&Game::Ship_Chronograph::Value_lockedFace113, kChronoLockedFace113},
    {&Game::Ship_Chronograph::Value_sideFace24, kChronoSideFace},
    {&Game::Ship_Chronograph::Value_receiverG25, kChronoReceiverG},
    {&Game::Ship_Chronograph::Value_pickupC26, kChronoPickupC},
    {&Game::Ship_Chronograph::Value_receiverC27, kChronoReceiverC},
    {&Game::Ship_Chronograph::Value_receiverC29, kChronoReceiverC},
    {&Game::Ship_Chronograph::Value_pickupC30, kChronoPickupC},
    {&Game::Ship_Chronograph::Value_placedC31, kChronoPlacedC},
    {&Game::Ship_Chronograph::Value_placedC114, kChronoPlacedC},
    {&Game::Ship_Chronograph::Value_placedC32, kChronoPlacedC},
    {&Game::Ship_Chronograph::Value_mainFace33, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_cover34, kChronoCover},
    {&Game::Ship_Chronograph::Value_watchedFace35, kChronoWatchedFace},
    {&Game::Ship_Chronograph::Value_clockFace36, kChronoClockFace},
    {&Game::Ship_Chronograph::Value_dialFace116, kChronoDialFace},
    {&Game::Ship_Chronograph::Value_knob117, kChronoKnob},
    {&Game::Ship_Chronograph::Value_knob118, kChronoKnob},
    {&Game::Ship_Chronograph::Value_mainFace38, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_coverFace39, kChronoCoverFace},
    {&Game::Ship_Chronograph::Value_slider40, kChronoSlider},
    {&Game::Ship_Chronograph::Value_sliderGauge41, kChronoSliderGauge},
    {&Game::Ship_Chronograph::Value_slider119, kChronoSlider},
    {&Game::Ship_Chronograph::Value_slider120, kChronoSlider},
    {&Game::Ship_Chronograph::Value_sliderPart43, kChronoSliderPart},
    {&Game::Ship_Chronograph::Value_sliderGauge44, kChronoSliderGauge},
    {&Game::Ship_Chronograph::Value_pickupCutscene45, kChronoPickupCutscene},
    {&Game::Ship_Chronograph::Value_lid46, kChronoLid},
    {&Game::Ship_Chronograph::Value_spare47, kChronoSpare},
    {&Game::Ship_Chronograph::Value_lockedFace48, kChronoLockedFace48},
    {&Game::Ship_Chronograph::Value_pickupD49, kChronoPickupD},
    {&Game::Ship_Chronograph::Value_pickupD50, kChronoPickupD},
    {&Game::Ship_Chronograph::Value_receiverD51, kChronoReceiverD},
    {&Game::Ship_Chronograph::Value_receiverD52, kChronoReceiverD},
    {&Game::Ship_Chronograph::Value_pickupD53, kChronoPickupD},
    {&Game::Ship_Chronograph::Value_placedD54, kChronoPlacedD},
    {&Game::Ship_Chronograph::Value_pickupE55, kChronoPickupE},
    {&Game::Ship_Chronograph::Value_pickupE56, kChronoPickupE},
    {&Game::Ship_Chronograph::Value_receiverE121, kChronoReceiverE},
    {&Game::Ship_Chronograph::Value_receiverE57, kChronoReceiverE},
    {&Game::Ship_Chronograph::Value_placedE58, kChronoPlacedE},
    {&Game::Ship_Chronograph::Value_receiverD122, kChronoReceiverD},
    {&Game::Ship_Chronograph::Value_pickupA59, kChronoPickupA},
    {&Game::Ship_Chronograph::Value_lever60, kChronoLever},
    {&Game::Ship_Chronograph::Value_lever61, kChronoLever},
    {&Game::Ship_Chronograph::Value_leverFace62, kChronoLeverFace},
    {&Game::Ship_Chronograph::Value_leverPart63, kChronoLeverPart},
    {&Game::Ship_Chronograph::Value_pickupB123, kChronoPickupB},
    {&Game::Ship_Chronograph::Value_receiverB64, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_pickupA65, kChronoPickupA},
    {&Game::Ship_Chronograph::Value_drawer66, kChronoDrawer},
    {&Game::Ship_Chronograph::Value_drawer67, kChronoDrawer},
    {&Game::Ship_Chronograph::Value_pendulum68, kChronoPendulum},
    {&Game::Ship_Chronograph::Value_hand69, kChronoHand},
    {&Game::Ship_Chronograph::Value_goggles70, kShipGoggles},
    {&Game::Ship_Chronograph::Value_pickupF71, kChronoPickupF},
    {&Game::Ship_Chronograph::Value_pickupF72, kChronoPickupF},
    {&Game::Ship_Chronograph::Value_pointer73, kChronoPointer},
    {&Game::Ship_Chronograph::Value_winder74, kChronoWinder},
    {&Game::Ship_Chronograph::Value_winder75, kChronoWinder},
    {&Game::Ship_Chronograph::Value_winder76, kChronoWinder},
    {&Game::Ship_Chronograph::Value_mainFace124, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_cutsceneFace77, kChronoCutsceneFace},
    {&Game::Ship_Chronograph::Value_mainFace78, kChronoMainFace},
    {&Game::Ship_Chronograph::Value_cutsceneFace125, kChronoCutsceneFace},
    {&Game::Ship_Chronograph::Value_receiverF126, kChronoReceiverF},
    {&Game::Ship_Chronograph::Value_receiverF79, kChronoReceiverF},
    {&Game::Ship_Chronograph::Value_pickupF81, kChronoPickupF},
    {&Game::Ship_Chronograph::Value_weightsHiddenA127, kChronoWeightsHiddenA},
    {&Game::Ship_Chronograph::Value_weightsHiddenC128, kChronoWeightsHiddenC},
    {&Game::Ship_Chronograph::Value_lid82, kChronoLid},
    {&Game::Ship_Chronograph::Value_weightsHiddenB83, kChronoWeightsHiddenB},
    {&Game::Ship_Chronograph::Value_weightsShownA84, kChronoWeightsShownA},
    {&Game::Ship_Chronograph::Value_weightsShownB85, kChronoWeightsShownB},
    {&Game::Ship_Chronograph::Value_pendulum86, kChronoPendulum},
    {&Game::Ship_Chronograph::Value_chime87, kChronoChime},
    {&Game::Ship_Chronograph::Value_bell129, kChronoBell},
    {&Game::Ship_Chronograph::Value_bell88, kChronoBell},
    {&Game::Ship_Chronograph::Value_chimeShownB89, kChronoChimeShownB},
    {&Game::Ship_Chronograph::Value_chimeShownA91, kChronoChimeShownA},
    {&Game::Ship_Chronograph::Value_chimeShownC92, kChronoChimeShownC},
    {&Game::Ship_Chronograph::Value_chime93, kChronoChime},
    {&Game::Ship_Chronograph::Value_viewSwitch94, kChronoViewSwitch},
    {&Game::Ship_Chronograph::Value_goggles95, kShipGoggles},
    {&Game::Ship_Chronograph::Value_controller130, kGameController},
    {&Game::Ship_Chronograph::Value_viewCutscene131, kChronoViewCutscene},
    {&Game::Ship_Chronograph::Value_cutsceneCamera132, kCutsceneCamera},
    {&Game::Ship_Chronograph::Value_viewEndFace133, kChronoViewEndFace},
    {&Game::Ship_Chronograph::Value_viewSwitch134, kChronoViewSwitch},
    {&Game::Ship_Chronograph::Value_lastItem135, kChronoLastItem},
    {&Game::Ship_Chronograph::Value_viewSwitch136, kChronoViewSwitch},
    {&Game::Ship_Chronograph::Value_endCutscene137, kChronoEndCutscene},
    {&Game::Ship_Chronograph::Value_endShown97, kChronoEndShown},
    {&Game::Ship_Chronograph::Value_endHidden138, kChronoEndHidden},
    {&Game::Ship_Chronograph::Value_lastItem139, kChronoLastItem},
    {&Game::Ship_Chronograph::Value_endFace140, kChronoEndFace},
    {&Game::Ship_Chronograph::Value_dial141, kChronoDial},
    {&Game::Ship_Chronograph::Value_watchedFace143, kChronoWatchedFace},
    {&Game::Ship_Chronograph::Value_goggles144, kShipGoggles},
    {&Game::Ship_Chronograph::Value_placedE145, kChronoPlacedE},
    {&Game::Ship_Chronograph::Value_handFace146, kChronoHandFace},
    {&Game::Ship_Chronograph::Value_hand147, kChronoHand},
    {&Game::Ship_Chronograph::Value_hand148, kChronoHand},
    {&Game::Ship_Chronograph::Value_placedE149, kChronoPlacedE},
    {&Game::Ship_Chronograph::Value_lowerFace98, kChronoLowerFace},
    {&Game::Ship_Chronograph::Value_gearFace150, kChronoGearFace},
    {&Game::Ship_Chronograph::Value_upperFace151, kChronoUpperFace},
    {&Game::Ship_Chronograph::Value_marker153, kChronoMarker},
    {&Game::Ship_Chronograph::Value_marker154, kChronoMarker},
    {&Game::Ship_Chronograph::Value_pickupA155, kChronoPickupA},
    {&Game::Ship_Chronograph::Value_pickupB156, kChronoPickupB},
    {&Game::Ship_Chronograph::Value_pickupG157, kChronoPickupG},
    {&Game::Ship_Chronograph::Value_pendulum99, kChronoPendulum},
    {&Game::Ship_Chronograph::Value_clock158, kChronoClock},
    {&Game::Ship_Chronograph::Value_lever159, kChronoLever},
    {&Game::Ship_Chronograph::Value_placedE160, kChronoPlacedE},
    {&Game::Ship_Chronograph::Value_receiverE162, kChronoReceiverE},
    {&Game::Ship_Chronograph::Value_button163, kChronoButton},
    {&Game::Ship_Chronograph::Value_receiverA164, kChronoReceiverA},
    {&Game::Ship_Chronograph::Value_placedG100, kChronoPlacedG},
    {&Game::Ship_Chronograph::Value_receiverB165, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_receiverG166, kChronoReceiverG},
    {&Game::Ship_Chronograph::Value_receiverB167, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_clock168, kChronoClock},
    {&Game::Ship_Chronograph::Value_dial101, kChronoDial},
    {&Game::Ship_Chronograph::Value_receiverC169, kChronoReceiverC},
    {&Game::Ship_Chronograph::Value_receiverF170, kChronoReceiverF},
    {&Game::Ship_Chronograph::Value_receiverG171, kChronoReceiverG},
    {&Game::Ship_Chronograph::Value_receiverA172, kChronoReceiverA},
    {&Game::Ship_Chronograph::Value_receiverB173, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_winder175, kChronoWinder},
    {&Game::Ship_Chronograph::Value_winder176, kChronoWinder},
    {&Game::Ship_Chronograph::Value_key102, kChronoKey},
    {&Game::Ship_Chronograph::Value_key178, kChronoKey},
    {&Game::Ship_Chronograph::Value_key179, kChronoKey},
    {&Game::Ship_Chronograph::Value_lockedFace180, kChronoLockedFace180},
    {&Game::Ship_Chronograph::Value_controller181, kGameController},
    {&Game::Ship_Chronograph::Value_hatchCutscene182, kChronoHatchCutscene},
    {&Game::Ship_Chronograph::Value_cutsceneCamera183, kCutsceneCamera},
    {&Game::Ship_Chronograph::Value_hatchFace103, kChronoHatchFace},
    {&Game::Ship_Chronograph::Value_pickupE104, kChronoPickupE},
    {&Game::Ship_Chronograph::Value_hatchFace184, kChronoHatchFace},
    {&Game::Ship_Chronograph::Value_receiverB186, kChronoReceiverB},
    {&Game::Ship_Chronograph::Value_leverFace105, kChronoLeverFace},
    {&Game::Ship_Chronograph::Value_weightsHiddenD187, kChronoWeightsHiddenD},
    {&Game::Ship_Chronograph::Value_chime188, kChronoChime},
    {&Game::Ship_Chronograph::Value_lastItem106, kChronoLastItem},
    {&Game::Ship_Chronograph::Value_spinner107, kChronoSpinner},
    {&Game::Ship_Chronograph::Value_watchedFace189, kChronoWatchedFace},
    {&Game::Ship_Chronograph::Value_sideFace190, kChronoSideFace},
};

// The 34 hooked objects in binding order and the events the graph hears on each (0 solved event, 1
// receiver, 2 pickup, 3 face, 4 eyepiece on).
struct Hook
{
    const char* name;
    // Selects the case in EventsOf. Kinds 0 and 1 are also the ones whose event component is not
    // put there by the room, so the first test expects it to be absent until the graph has
    // started.
    int kind;
};
// The totals in the first test come from this table: 24 entries of kind 0 with one event each, 7
// receivers with two, one pickup with four, one face with two and the eyepiece with one give 24 +
// 14 + 4 + 2 + 1 = 45 handlers on 34 objects. An entry added or moved to another kind changes
// those totals too.
constexpr Hook kHooks[] = {
    {kChronoHand, 0},      {kChronoGear, 0},     {kChronoSpring, 0},      {kChronoSpinner, 0},   {kChronoButton, 0},
    {kChronoReceiverG, 1}, {kChronoPlacedG, 0},  {kChronoPointer, 0},     {kChronoReceiverA, 1}, {kChronoReceiverB, 1},
    {kChronoClock, 0},     {kChronoDial, 0},     {kChronoPickupC, 0},     {kChronoReceiverC, 1}, {kChronoPlacedC, 0},
    {kChronoKnob, 0},      {kChronoSlider, 0},   {kChronoPickupD, 0},     {kChronoReceiverD, 1}, {kChronoPickupE, 0},
    {kChronoReceiverE, 1}, {kChronoLever, 0},    {kChronoPickupF, 2},     {kChronoWinder, 0},    {kChronoReceiverF, 1},
    {kChronoBell, 0},      {kChronoLastItem, 0}, {kChronoWatchedFace, 3}, {kShipGoggles, 4},     {kChronoPlacedE, 0},
    {kChronoPickupA, 0},   {kChronoPickupB, 0},  {kChronoPickupG, 0},     {kChronoKey, 0}};

// Drives the graph in a complete scene without an engine loop. A test calls BuildRoom, then Place,
// then triggers something by Solve, Drop or Activate, and moves time on with Frame, FramesUntil or
// Settle. Nothing advances between those calls, so what is asserted right after a trigger happened
// inside the call itself.
class ShipChronographGraphTest : public SaveSceneFixture
{
  public:
    // What BuildRoom leaves out for the tests of incomplete scenes. The named objects still exist
    // in each variant, so the graph's lookup by name succeeds and only the component is absent.
    enum class Spoil
    {
        None,
        NoScripts,       // the clock, slider and spinner as plain items
        EndCutsceneBare, // the closing cutscene's object without its cutscene
        SpringFaceBare,  // the spring's face without its view
    };

  protected:
    void SetUp() override
    {
        SaveSceneFixture::SetUp();
        // The fixed step is what turns seconds into frame counts in the tests: 1 s is 60 frames, 2
        // s are 120 and 15 s are 900. Changing it breaks the expected counts.
        s_DeltaTime = 1.0f / 60.0f;
        s_LevelTime = 0.0f;
        // Puts the fixture's own clock behind the engine's level time for as long as the optional
        // holds the replacement, so that time moves only when Frame adds to it.
        levelTime.emplace(TarvoEngine::icall::Time_get_timeSinceLevelLoad, &LevelTime);
    }
    // Three tests call TearDown and SetUp themselves between rounds, so this has to bring the
    // fixture back to its starting state and not merely release it. Whatever a round changes must
    // be reset here or in SetUp, or the next round starts with it.
    void TearDown() override
    {
        // The references to the graph and its saver are dropped before the base takes the scene
        // apart, so the fixture does not hold on to components of a scene that is gone.
        graph = nullptr;
        saverOnHost = nullptr;
        SaveSceneFixture::TearDown();
        // Released only after the base's teardown, so that anything asking for level time while
        // the scene is taken down still gets the fixture's clock.
        levelTime.reset();
        // The clips are native objects that the fixture made and has to destroy itself. This comes
        // after the base's teardown of the scene whose Animation components play them. The lists
        // below are then emptied, since Frame walks them and would otherwise touch objects of the
        // previous round.
        for (::AnimationClip* clip : legacyClips)
            DestroySingleObject(clip);
        legacyClips.clear();
        animations.clear();
        cutscenes.clear();
        now = 0.0f;
        ends = 0;
    }
    qv::Ref<TarvoEngine::GameObject> Find(const char* name) { return TarvoEngine::GameObject::Find(Text(name)); }
    // The object must exist, because the result of Find is used without a check. The component may
    // be absent, in which case the reference is null; the first test relies on that to show that
    // the event components are not there before Start.
    template <class T> qv::Ref<T> On(const char* name) { return Find(name)->GetComponent<T>(); }
    // Builds a face with a child named "<name> View" that carries the view, a disabled camera and
    // fixed limits. The child is complete before the Face is added, so a lookup the Face makes
    // while being added already finds it. With view false only the bare face is made, which is the
    // SpringFaceBare scene.
    void FaceWithView(const char* name, float x, bool locked, bool view = true)
    {
        qv::Ref<TarvoEngine::GameObject> go = Make(name);
        if (view)
        {
            qv::Ref<TarvoEngine::GameObject> v = Make((std::string(name) + " View").c_str());
            v->get_transform()->SetParent(go->get_transform(), false);
            // Set as a world position after the parenting, so x is the place in the scene whatever
            // the parent's transform is. A different x for each face keeps the views apart.
            v->get_transform()->set_position(TarvoEngine::Vector3{x, 0.0f, -5.0f});
            Add<Game::FaceView>(v);
            Add<TarvoEngine::Camera>(v)->set_enabled(false);
            Add<Game::CameraLimitsFixed>(v);
        }
        qv::Ref<Game::Face> face = Add<Game::Face>(go);
        face->Locked = locked;
    }
    // Gives the item one hint text but leaves the hint unavailable, and starts it in state 0. A
    // later Hintable or a state of 2 must then come from the graph or from the test's own
    // Activate.
    template <class T> qv::Ref<T> Item(const qv::Ref<TarvoEngine::GameObject>& go)
    {
        qv::Ref<T> item = Add<T>(go);
        item->SetState(0);
        item->hints->Add(Text("SHIP_HINT"));
        item->hintAvailable = false;
        return item;
    }
    // Builds the scene the graph looks up by name. It must run before Place, because the graph
    // fills its references in Start, and it runs once per round: a second call without TearDown
    // would make a second object of each name.
    void BuildRoom(Spoil spoil = Spoil::None)
    {
        rig = Make("Main Camera");
        rig->AddComponent<TarvoEngine::Camera>();
        Add<Game::TouchReceiver>(rig);
        camera = Add<Game::CameraController>(rig);
        camera->moveRate = 8.0f;
        camera->startRate = 8.0f;
        controller = Wake(Add<Game::GameController>(Make(kGameController)));
        RestoreStartupSwitches();
        controller->mainCamera = rig->get_transform();
        camera->SetActive(true);
        AddSavePath(Make("Managers"));
        inventory = Add<Game::InventoryManager>(Make("Inventory Root"));
        fader = Add<Game::ScreenFader>(Make("Screen Fader"));
        qv::Ref<TarvoEngine::GameObject> musicObject = Make("Music");
        // The object is inactive while the manager gets its tracks and is activated after both are
        // in, so the activation finds a full list.
        musicObject->SetActive(false);
        music = Add<Game::MusicManager>(musicObject);
        // Two tracks of 20 s: the default one and the one named by the chronograph's mood.
        for (const char* name : {"Default", kChronoMood})
        {
            qv::Ref<Game::MusicManager::Track> track = qv::New<Game::MusicManager::Track>();
            track->name = Text(name);
            track->clip = Clip((std::string(name) + ".wav").c_str(), 20.0f);
            music->tracks->Add(track);
        }
        musicObject->SetActive(true);
        // The controller's start face is not one of the room's faces. The camera therefore starts
        // away from all of them, and CameraOn for a room face becomes true only after something
        // has moved the camera there.
        FaceWithView("Ship Start Face", 0.0f, false);
        controller->startFace = On<Game::Face>("Ship Start Face");
        Add<TarvoEngine::Camera>(Make(kCutsceneCamera))->set_enabled(false);
        // The eyepiece on the controller's object, as the frame has it.
        goggles = Add<Game::Goggles>(Find(kShipGoggles));
        viewSwitch = Add<Game::GogglesViewSwitch>(Make(kChronoViewSwitch));
        // The start face stands at x 0, so the room's faces begin at 1 and take one unit more for
        // each row.
        float x = 1.0f;
        for (const Named& n : Room())
        {
            if (n.kind == Kind::Face)
            {
                // The names are compared as strings, by content. Only the spring's face loses its
                // view, and only in that variant; the face itself and its lock stay as the table
                // says.
                const bool bare = spoil == Spoil::SpringFaceBare && std::string(n.name) == kChronoSpringFace;
                FaceWithView(n.name, x++, n.locked == 1, !bare);
                continue;
            }
            qv::Ref<TarvoEngine::GameObject> go = Make(n.name);
            // These three become ordinary puzzle items: they can still be solved, woken and
            // hinted, but the graph finds no clock, slider or spinner class on them.
            const bool plain = spoil == Spoil::NoScripts &&
                               (n.kind == Kind::Clock || n.kind == Kind::Slider || n.kind == Kind::Spinner);
            switch (plain ? Kind::Item : n.kind)
            {
            case Kind::Item:
                Item<ProbeItem>(go);
                break;
            // A pickup carries two components on one object: the puzzle item that is solved when
            // it is picked up, and the inventory item that lies in the strip and is dropped on
            // receivers. Solve uses the first, Hold and Drop the second.
            case Kind::Pickup:
                Item<Game::InventoryItemPickup>(go);
                Add<Game::InventoryItem>(go);
                break;
            case Kind::Receiver:
                Item<Game::PuzzleItemReceiveInventory>(go);
                break;
            case Kind::Clock:
                Item<Game::PuzzleItemClock>(go);
                break;
            case Kind::Slider:
                Item<Game::NotchedSlider>(go);
                break;
            case Kind::Spinner:
                Item<Game::PuzzleItemRotate>(go);
                break;
            case Kind::Winder:
                Item<Game::PuzzleItemChronometerWinder>(go);
                break;
            case Kind::Cutscene:
                // With EndCutsceneBare the closing object is still made under its name but gets no
                // Cutscene, and nothing is entered in the list that Frame updates.
                if (!(spoil == Spoil::EndCutsceneBare && std::string(n.name) == kChronoEndCutscene))
                {
                    qv::Ref<Game::Cutscene> c = Add<Game::Cutscene>(go);
                    // An empty array and not null: the cutscene can be played but has nothing to
                    // animate.
                    c->tracks = Game::CutsceneTrackArray::New(0);
                    cutscenes.push_back(c);
                }
                break;
            default:
                break;
            }
            if (n.visible >= 0)
            {
                // The field and the applied visibility are both set, so that the controller's own
                // record and the object's state agree before the graph touches either.
                qv::Ref<Game::VisibilityController> v = Add<Game::VisibilityController>(go);
                v->visible = n.visible == 1;
                v->SetVisible(n.visible == 1);
            }
            if (!n.clips.empty())
            {
                qv::Ref<TarvoEngine::Animation> animation = go->AddComponent<TarvoEngine::Animation>();
                for (const char* clip : n.clips)
                {
                    // The clip is added under the same text that Playing asks for later. The
                    // native clip has to be wrapped before the managed Animation accepts it, and
                    // the fixture keeps the native pointer because it destroys the clip in
                    // TearDown.
                    legacyClips.push_back(MakeLegacyClip(clip, kClipSeconds));
                    animation->AddClip(
                        qv::AsObject<TarvoEngine::AnimationClip>(GetOrCreateScriptingWrapper(legacyClips.back())),
                        Text(clip));
                }
                // Only a borrowed native pointer, kept so that Frame can advance the animation
                // directly. It is valid as long as the object lives, which is why the list is
                // cleared in TearDown.
                animations.push_back(static_cast<::Animation*>(GetCachedNativePointer(animation.get())));
            }
        }
        // A second pass, because a receiver's accepted item is looked up by name and must have
        // been built. Each receiver accepts exactly one item.
        for (const Named& n : Room())
            if (n.expects != nullptr)
                On<Game::PuzzleItemReceiveInventory>(n.name)->items->Add(On<Game::InventoryItem>(n.expects));
        inventory->Items->Add(Add<Game::InventoryItem>(Make(kWrongItem)));
    }
    // Puts the graph and its state saver on one host, starts the graph as the frame would and
    // leaves a clean slate for the test. Tests that need something done before Start build the
    // host themselves.
    void Place()
    {
        qv::Ref<TarvoEngine::GameObject> host = Make("Ship.Chronograph.Graph");
        graph = Add<Ship_ChronographComponent>(host);
        saverOnHost = Add<Game::GraphStateSaver>(host);
        graph->Start();
        // Counts how often this graph raises End. The handler hangs on this logic object alone, so
        // a second graph component in the scene does not change the count.
        graph->logic->add_End(qv::MakeDelegateFromLambda<Ship_Chronograph::GraphEventHandler>(
            [this](qv::Ref<System::Object>, qv::Ref<Ship_Chronograph::GraphEventArgs>) { ++ends; }));
        // Runs the calls that the start has queued, so that they do not fall into the first frame
        // of the test.
        GetDelayedCallManager().Update(0x7fffffff);
        // Called for its side effect: asking clears the mark, so the next Saved tells only of
        // saves made after Place. The log is emptied for the same reason, and the tests can then
        // expect exact counts.
        Saved();
        LogLines().clear();
    }
    // Static because it stands in for an engine function and has no fixture to read from; this is
    // also why the level time itself is a static member.
    static float LevelTime() { return s_LevelTime; }
    // One frame in a fixed order: clocks, animations, cutscenes, camera, fader, graph, delayed
    // calls. The graph comes after the animations so that it notices a clip's end in the very
    // frame it ends, and the winder test asserts exactly that. Delayed calls come last, with the
    // time of this frame.
    void Frame()
    {
        // Three clocks move together: the absolute time handed to the animations, the level time
        // behind the replaced engine call and the general time. If one fell behind, clips, holds
        // and camera moves would run at different speeds.
        now += s_DeltaTime;
        s_LevelTime += s_DeltaTime;
        s_Time += s_DeltaTime;
        for (::Animation* a : animations)
            a->UpdateAnimation(now);
        for (const qv::Ref<Game::Cutscene>& c : cutscenes)
            UpdateIfPlaying(c);
        camera->Update();
        camera->LateUpdate();
        // The fader is updated only while its object is active, since an inactive object gets no
        // update in the engine's loop either.
        if (fader->get_gameObject()->get_activeSelf())
            fader->Update();
        graph->Update();
        GetDelayedCallManager().Update(0x7fffffff);
    }
    // Runs frames until the condition holds and returns how many it took, which is how holds are
    // measured. The default limit of 1200 frames is 20 s, above the longest wait here, the 15 s
    // before the ending. Many callers assert the condition again afterwards, so that running into
    // the limit shows up as a failure.
    template <class F> int FramesUntil(F done, int limit = 1200)
    {
        return GameTest::FramesUntil([this] { Frame(); }, done, limit);
    }
    // For steps that follow shortly after what was waited for: two frames let the steps of a
    // clip's end go through, 60 frames are one second.
    void Settle(int frames = 120)
    {
        for (int i = 0; i < frames; ++i)
            Frame();
    }
    // Works through the PuzzleItem base, so one helper serves all item kinds. The graph hears of
    // it by the solved event, and the steps that need no hold have run when the call returns.
    void Solve(const char* name) { On<Game::PuzzleItem>(name)->Solve(); }
    int32_t State(const char* name) { return On<Game::PuzzleItem>(name)->get_State(); }
    bool Hintable(const char* name) { return On<Game::PuzzleItem>(name)->get_HintAvailable(); }
    bool Visible(const char* name) { return On<Game::VisibilityController>(name)->get_IsVisible(); }
    bool Locked(const char* face) { return On<Game::Face>(face)->get_Locked(); }
    // Compares the camera's target with the face's target. It says where the camera is headed and
    // not that the rig has arrived there.
    bool CameraOn(const char* face) { return camera->get_TargetCamera() == On<Game::Face>(face)->GetCameraTarget(); }
    bool Playing(const char* name, const char* clip) { return On<TarvoEngine::Animation>(name)->IsPlaying(Text(clip)); }
    // The number of holders that keep input blocked. A flow that takes a block must give it back,
    // so most tests end by expecting 0 here.
    int32_t Blocks() { return controller->InputBlockCount(); }
    std::vector<int32_t> Checkpoints() { return SlotCheckpoints(*progress); }
    static std::vector<int32_t> Ids(std::initializer_list<const char*> names) { return CheckpointIds(names); }
    // Adds the item only if it is not in the strip yet. The third receiver's test drops the same
    // item twice, and after the unmatched first drop it is still held.
    void Hold(const char* item)
    {
        qv::Ref<Game::InventoryItem> i = On<Game::InventoryItem>(item);
        if (!inventory->Items->Contains(i))
            inventory->Items->Add(i);
    }
    bool Holds(const char* item) { return inventory->Items->Contains(On<Game::InventoryItem>(item)); }
    // The item is put in the strip before the drop, so Holds afterwards tells the outcome: a match
    // takes it out, a mismatch or an inactive receiver leaves it there.
    void Drop(const char* receiver, const char* item)
    {
        Hold(item);
        On<Game::PuzzleItemReceiveInventory>(receiver)->DropItem(On<Game::InventoryItem>(item),
                                                                 TarvoEngine::Vector2{0.5f, 0.5f});
    }
    // Sets the active state directly, without the graph's step that would normally wake the item.
    // Tests use it to start in the middle of the puzzle.
    void Activate(const char* name) { On<Game::PuzzleItem>(name)->SetState(2); }
    // Counts warning lines that contain the words, each line once however often they occur in it.
    // The tests pass an object's name to find the warnings about that object.
    size_t Warnings(const char* words)
    {
        size_t n = 0;
        for (const std::string& line : WarningLines())
            n += line.find(words) != std::string::npos ? 1 : 0;
        return n;
    }

    static inline float s_LevelTime = 0.0f;
    std::optional<ScopedInternalCall<decltype(TarvoEngine::icall::Time_get_timeSinceLevelLoad)>> levelTime;
    std::vector<::AnimationClip*> legacyClips;
    std::vector<::Animation*> animations;
    std::vector<qv::Ref<Game::Cutscene>> cutscenes;
    float now = 0.0f;
    qv::Ref<TarvoEngine::GameObject> rig;
    qv::Ref<Game::CameraController> camera;
    qv::Ref<Game::GameController> controller;
    qv::Ref<Game::InventoryManager> inventory;
    qv::Ref<Game::ScreenFader> fader;
    qv::Ref<Game::MusicManager> music;
    qv::Ref<Game::Goggles> goggles;
    qv::Ref<Game::GogglesViewSwitch> viewSwitch;
    qv::Ref<Ship_ChronographComponent> graph;
    qv::Ref<Game::GraphStateSaver> saverOnHost;
    int ends = 0;
};

// Each hooked object's event sources and events, in their subscription order.
std::vector<std::pair<System::Object*, const char*>> EventsOf(const qv::Ref<TarvoEngine::GameObject>& go, int kind)
{
    // The numbers are those of Hook::kind, with the eyepiece as the default. The pointers are not
    // owned and are null when the component is absent, so the caller has to check them before
    // reading the event. A receiver has two events because a drop on an inactive receiver is
    // reported separately.
    switch (kind)
    {
    case 0:
        return {{go->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"}};
    case 1:
    {
        auto* e = go->GetComponent<Game::InventoryDroppedOnReceiverEvent>().get();
        return {{e, "ItemDropped"}, {e, "ItemDroppedInactive"}};
    }
    case 2:
    {
        auto* p = go->GetComponent<Game::InventoryItemPickup>().get();
        return {{p, "PickedUp"}, {p, "Solved"}, {p, "Unsolved"}, {p, "LockedTouch"}};
    }
    case 3:
    {
        auto* f = go->GetComponent<Game::Face>().get();
        return {{f, "Focused"}, {f, "Unfocused"}};
    }
    default:
        return {{go->GetComponent<Game::Goggles>().get(), "TurnedOn"}};
    }
}

TEST_F(ShipChronographGraphTest, StartFillsEveryReferenceAddsTheEventComponentsAndHooksFortyFiveHandlersOnce)
{
    BuildRoom();
    // Checked before the graph exists: if the room supplied these components itself, finding them
    // later would not show that Start adds them.
    for (const Hook& h : kHooks)
        if (h.kind <= 1)
        {
            EXPECT_TRUE(On<Game::PuzzleItemSolvedEvent>(h.name).IsNull()) << h.name;
            EXPECT_TRUE(On<Game::InventoryDroppedOnReceiverEvent>(h.name).IsNull()) << h.name;
        }
    Place();
    for (const Slot& s : kSlots)
        EXPECT_EQ((graph->logic.get()->*s.value)(), Find(s.name)) << s.name;
    int added = 0, handlers = 0;
    std::set<System::Object*> objects;
    // The same counting runs twice with a Start in between. If the second Start subscribed again,
    // the events would show 2 handlers in the second round. The counters are reset in each round,
    // so the totals below are those of one round and not the sum.
    for (int start = 0; start < 2; ++start)
    {
        added = handlers = 0;
        objects.clear();
        for (const Hook& h : kHooks)
        {
            added += h.kind <= 1 ? 1 : 0;
            objects.insert(Find(h.name).get());
            for (const auto& [source, event] : EventsOf(Find(h.name), h.kind))
            {
                // Stops the test here, because the next line reads the event from this pointer.
                ASSERT_NE(source, nullptr) << h.name << " " << event;
                EXPECT_EQ(Handlers(source, event), 1) << h.name << " " << event << " start " << start;
                ++handlers;
            }
        }
        // A second Start while registered finds and moves nothing.
        graph->Start();
    }
    // 24 solved-event components and 7 drop-event components, one for each hook of kind 0 or 1.
    EXPECT_EQ(added, 31);
    EXPECT_EQ(handlers, 45);
    EXPECT_EQ(objects.size(), 34u);
    // The receiver must have a single drop component after the repeated starts; a second one would
    // take drops without showing in the handler counts above, which look at the first.
    EXPECT_EQ(Find(kChronoReceiverA)->GetComponents<Game::InventoryDroppedOnReceiverEvent>()->Length(), 1);
    EXPECT_TRUE(LogLines().empty()) << (LogLines().empty() ? "" : LogLines()[0]);
}

TEST_F(ShipChronographGraphTest, ADestroyedHookedObjectIsFoundAgainByNameAndAnUnsyncedChangeUnbindsWhereItPoints)
{
    BuildRoom();
    Place();
    // The gear destroyed: the next Start finds its new namesake and hears it; the dead one is
    // passed over without an error.
    TarvoEngine::Object::DestroyImmediate(Find(kChronoGear));
    // Made only after the old gear is destroyed, so the name has one bearer and the lookup cannot
    // hit the wrong object.
    qv::Ref<TarvoEngine::GameObject> renewed = Make(kChronoGear);
    Item<ProbeItem>(renewed);
    graph->Start();
    EXPECT_EQ(graph->logic->Value_gear152(), renewed);
    EXPECT_EQ(Handlers(renewed->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 1);
    EXPECT_TRUE(WarningLines().empty());
    // The key's reference pointed at another object without its shadow step: disabling takes the
    // handler from the object it sits on (the key), none is left behind, and the enabling moves it to
    // the object the reference holds.
    qv::Ref<TarvoEngine::GameObject> other = Make("Ship.Chronograph.Other");
    Item<ProbeItem>(other);
    // Added by hand so that the enabling has an event to subscribe to on this object.
    other->AddComponent<Game::PuzzleItemSolvedEvent>();
    qv::Ref<TarvoEngine::GameObject> key = Find(kChronoKey);
    // Writes the reference alone. From here until the next synchronisation the reference points at
    // the other object while the handler still sits on the key.
    FieldOf<qv::Ref<TarvoEngine::GameObject>>(graph->logic.get(), "key178") = other;
    // After disabling, the key and the other object both have 0 handlers: had the graph
    // unsubscribed by the current reference, the key would still show 1. The hand stands for the
    // hooks that were not tampered with. After enabling the counts are 0 on the key and 1 on the
    // other object.
    graph->set_enabled(false);
    EXPECT_EQ(Handlers(key->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 0);
    EXPECT_EQ(Handlers(other->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 0);
    EXPECT_EQ(Handlers(Find(kChronoHand)->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 0);
    graph->set_enabled(true);
    EXPECT_EQ(Handlers(key->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 0);
    EXPECT_EQ(Handlers(other->GetComponent<Game::PuzzleItemSolvedEvent>().get(), "OnSolved"), 1);
}

TEST_F(ShipChronographGraphTest, DisableThenEnableKeepsRegisteredAndHooksWhatItHoldsWithoutALookUp)
{
    BuildRoom();
    Place();
    graph->set_enabled(false);
    EXPECT_FALSE(FieldOf<bool>(graph->logic.get(), "registered"));
    // Walks all 45 handlers and expects none left; the same walk after enabling expects each of
    // them exactly once, so the enabling neither skips one nor doubles it.
    for (const Hook& h : kHooks)
        for (const auto& [source, event] : EventsOf(Find(h.name), h.kind))
            EXPECT_EQ(Handlers(source, event), 0) << h.name << " " << event;
    // A new object of a held name is not looked up by the enabling.
    qv::Ref<TarvoEngine::GameObject> second = Make(kChronoSpare);
    graph->set_enabled(true);
    EXPECT_TRUE(FieldOf<bool>(graph->logic.get(), "registered"));
    // The reference still holds the first object of that name. Only Start looks names up again.
    EXPECT_NE(graph->logic->Value_spare47(), second);
    for (const Hook& h : kHooks)
        for (const auto& [source, event] : EventsOf(Find(h.name), h.kind))
            EXPECT_EQ(Handlers(source, event), 1) << h.name << " " << event;
}

// The four Ship hosts of the kit's component form against the runtime's version (the master's among them).
template <class C> struct Host
{
    // Reads one bool property of the host, SetFirst writes it. The four hosts publish different
    // properties, so each has its own specialisation and the typed test can treat them alike.
    // There is no general definition: a host added to ShipHosts needs its own pair or the program
    // does not link.
    static bool First(C& c);
    static void SetFirst(C& c, bool v);
};
template <> bool Host<Game::Ship_ChestDarienComponent>::First(Game::Ship_ChestDarienComponent& c)
{
    return c.get_gateFirstSet();
}
template <> void Host<Game::Ship_ChestDarienComponent>::SetFirst(Game::Ship_ChestDarienComponent& c, bool v)
{
    c.set_gateFirstSet(v);
}
template <> bool Host<Game::Ship_ChestWaterPuzzleComponent>::First(Game::Ship_ChestWaterPuzzleComponent& c)
{
    return c.get_firstSideFaceVisited();
}
template <> void Host<Game::Ship_ChestWaterPuzzleComponent>::SetFirst(Game::Ship_ChestWaterPuzzleComponent& c, bool v)
{
    c.set_firstSideFaceVisited(v);
}
template <> bool Host<Ship_ChronographComponent>::First(Ship_ChronographComponent& c)
{
    return c.get_gogglesUsed();
}
template <> void Host<Ship_ChronographComponent>::SetFirst(Ship_ChronographComponent& c, bool v)
{
    c.set_gogglesUsed(v);
}

template <> bool Host<Game::shipComponent>::First(Game::shipComponent& c)
{
    return c.get_firstLoad();
}
template <> void Host<Game::shipComponent>::SetFirst(Game::shipComponent& c, bool v)
{
    c.set_firstLoad(v);
}

template <class C> class ShipGraphComponentTest : public ShipChronographGraphTest
{
  protected:
    // Takes the place of the engine's break call. As a plain function it has no test object, so it
    // finds the component by the object name "Broken" and leaves its findings in statics. The
    // component must be found and its logic be null already; if it is not found the result is
    // false and the test fails.
    static void OnBreak()
    {
        qv::Ref<C> c = TarvoEngine::GameObject::Find(System::String::FromUtf8("Broken"))->template GetComponent<C>();
        s_NullAtBreak = !c.IsNull() && c->logic.IsNull();
        ++s_Breaks;
    }
    // Static members of a class template exist once per host type, so the hosts do not see each
    // other's values.
    static inline bool s_NullAtBreak = false;
    static inline int s_Breaks = 0;
};
using ShipHosts = ::testing::Types<Game::Ship_ChestDarienComponent, Game::Ship_ChestWaterPuzzleComponent,
                                   Ship_ChronographComponent, Game::shipComponent>;
TYPED_TEST_SUITE(ShipGraphComponentTest, ShipHosts);

// Runs for each of the four hosts. One component is added under the right version and must work
// silently, a second one under a changed version and must give up its logic, report once and stay
// inert through start, updates and re-enabling.
TYPED_TEST(ShipGraphComponentTest, AMatchingVersionLogsNothingAMismatchOneErrorThenTheComponentForwardsNothing)
{
    this->BuildRoom();
    LogLines().clear();
    qv::Ref<TypeParam> fine = this->template Add<TypeParam>(this->Make("Fine"));
    EXPECT_FALSE(fine->logic.IsNull());
    EXPECT_TRUE(LogLines().empty());
    Host<TypeParam>::SetFirst(*fine, true);
    EXPECT_TRUE(Host<TypeParam>::First(*fine)) << "the property is the logic's variable";

    // Kept so that it can be put back. It is restored before the first ASSERT below, which could
    // leave the test early and would otherwise pass the changed version on to later tests.
    qv::Ref<System::String> version = Game::GraphRuntime::get_Version();
    Game::GraphMasterComponent::S().s_Version = TestFixture::Text("another version");
    this->s_Breaks = 0;
    qv::Ref<TypeParam> broken;
    {
        // The break call is replaced only inside this block. The add is in it because the version
        // is compared when the component is added, and the calls after it show that none of them
        // breaks or logs a second time.
        ScopedInternalCall<decltype(TarvoEngine::icall::Debug_Break)> brk{TarvoEngine::icall::Debug_Break,
                                                                          &TestFixture::OnBreak};
        broken = this->template Add<TypeParam>(this->Make("Broken"));
        broken->Start();
        for (int i = 0; i < 100; ++i)
            broken->Update();
        broken->set_enabled(false);
        broken->set_enabled(true);
    }
    Game::GraphMasterComponent::S().s_Version = version;
    EXPECT_EQ(this->s_Breaks, 1);
    // The order matters: whoever stops at the break must already see the component without logic.
    EXPECT_TRUE(this->s_NullAtBreak) << "the logic is dropped before the break";
    EXPECT_TRUE(broken->logic.IsNull());
    ASSERT_EQ(LogLines().size(), 1u) << "one error over 100 frames";
    EXPECT_EQ(LogLines()[0].substr(0, 2), "0 ") << "an error";
    const std::string line = LogLines()[0];
    // The message ends with the version that was found, so the text after the last word is
    // compared and not the whole wording.
    EXPECT_EQ(line.substr(line.size() - std::string("another version").size()), "another version");
    // Without its logic the component has nowhere to keep the value, so the write is dropped and
    // the read gives the default.
    Host<TypeParam>::SetFirst(*broken, true);
    EXPECT_FALSE(Host<TypeParam>::First(*broken)) << "reads false and ignores the write";
}

TEST_F(ShipChronographGraphTest, APropertyWrittenBeforeStartIsWhatStepAReads)
{
    BuildRoom();
    qv::Ref<TarvoEngine::GameObject> host = Make("Ship.Chronograph.Graph");
    // The host is built here and not by Place, because the property has to be written between
    // adding and starting the component. The logic object already exists after the add and Start
    // must leave its variables as they are.
    graph = Add<Ship_ChronographComponent>(host);
    graph->set_stepBReached(true);
    graph->Start();
    GetDelayedCallManager().Update(0x7fffffff);
    // Picking up the second pickup is step A. It looks at the two other flags, and with step B
    // marked as reached it offers the second receiver's hint. If Start had reset the flag, the
    // hint would stay off.
    Solve(kChronoPickupB);
    EXPECT_TRUE(graph->get_stepAReached());
    EXPECT_TRUE(Hintable(kChronoReceiverB)) << "step A found step B reached";
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint159}));
}

TEST_F(ShipChronographGraphTest, BeginOpensSixLocksTwelveWakesFourSavesAndRaisesEndAtOnce)
{
    BuildRoom();
    Place();
    graph->logic->Begin();
    // No frame has run yet, so End is raised while Begin is still executing and not through a
    // delayed call.
    EXPECT_EQ(ends, 1) << "inside the call";
    for (const char* face : {kChronoOpenFace42, kChronoMainFace, kChronoOpenFace37, kChronoOpenFace110,
                             kChronoOpenFace196, kChronoOpenFace14})
        EXPECT_FALSE(Locked(face)) << face;
    for (const char* face : {kChronoLockedFace197, kChronoLockedFace202, kChronoLockedFace112, kChronoLockedFace4,
                             kChronoLockedFace1, kChronoLockedFace207, kChronoLockedFace15, kChronoLockedFace19,
                             kChronoLockedFace28, kChronoLockedFace113, kChronoLockedFace48, kChronoLockedFace180})
        EXPECT_TRUE(Locked(face)) << face;
    // These four start in state 0, and the other items are left for their own steps to wake.
    for (const char* item : {kChronoButton, kChronoSlider, kChronoPickupD, kChronoPickupA})
        EXPECT_EQ(State(item), 2) << item;
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint4}));
    EXPECT_EQ(Blocks(), 0);
    EXPECT_TRUE(WarningLines().empty()) << (WarningLines().empty() ? "" : WarningLines()[0]);
    // Without a subscriber: the same steps, nothing raised.
    qv::Ref<Ship_ChronographComponent> alone = Add<Ship_ChronographComponent>(Make("Alone"));
    // A second graph on the same room, whose logic has no End handler. The count stays at 1, which
    // also shows that raising the event without subscribers is harmless.
    alone->Start();
    alone->logic->Begin();
    EXPECT_EQ(ends, 1);
}

TEST_F(ShipChronographGraphTest, TheFirstReceiverRecordsAWrongItemAndTheRightOneShowsTheObjectAndSaves)
{
    BuildRoom();
    Place();
    // Solving the pickup is what wakes its receiver, and it is also the one step of this test that
    // writes a checkpoint.
    Solve(kChronoPickupE);
    EXPECT_EQ(State(kChronoReceiverE), 2);
    EXPECT_TRUE(Saved());
    Drop(kChronoReceiverE, kWrongItem);
    // The graph records the dropped object in both variables before it decides on a match, so even
    // a wrong item is remembered there.
    EXPECT_EQ(graph->logic->Value_lastOnE(), Find(kWrongItem));
    EXPECT_EQ(graph->logic->Value_droppedOnE(), Find(kWrongItem));
    EXPECT_TRUE(Holds(kWrongItem)) << "not matched: it stays in the strip";
    EXPECT_FALSE(Visible(kChronoPlacedE));
    // Also shows that the earlier Saved call consumed the mark of the pickup's save.
    EXPECT_FALSE(Saved());
    // Set on so that the match can be seen to take it back.
    On<Game::PuzzleItem>(kChronoReceiverE)->hintAvailable = true;
    Drop(kChronoReceiverE, kChronoPickupE);
    EXPECT_FALSE(Holds(kChronoPickupE));
    EXPECT_TRUE(Visible(kChronoPlacedE));
    EXPECT_EQ(State(kChronoPlacedE), 2);
    EXPECT_FALSE(Hintable(kChronoReceiverE));
    EXPECT_TRUE(Saved());
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint157})) << "a save without a checkpoint";
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChronographGraphTest, TheRightItemOnTheLastReceiverActiveMatchesInTheCallInactiveIsOnlyRecorded)
{
    // The same drop in two rounds. On an active receiver the match runs inside the call: the
    // placed object wakes, the key goes back to 0, the hint goes off, the item leaves the strip
    // and the checkpoint is saved. On an inactive one only the two recorded references change.
    for (bool active : {true, false})
    {
        BuildRoom();
        Place();
        if (active)
            Activate(kChronoReceiverG);
        // The key is woken and the receiver's hint switched on in both rounds, so that both the
        // change by the match and the lack of change without it are visible.
        Activate(kChronoKey);
        On<Game::PuzzleItem>(kChronoReceiverG)->hintAvailable = true;
        Drop(kChronoReceiverG, kChronoPickupG);
        EXPECT_EQ(graph->logic->Value_lastOnG(), Find(kChronoPickupG)) << active;
        EXPECT_EQ(graph->logic->Value_droppedOnG(), Find(kChronoPickupG)) << active;
        EXPECT_EQ(State(kChronoPlacedG), active ? 2 : 0);
        EXPECT_EQ(Hintable(kChronoReceiverG), !active);
        EXPECT_EQ(State(kChronoKey), active ? 0 : 2);
        EXPECT_EQ(State(kChronoReceiverG), active ? 0 : 0);
        EXPECT_EQ(Holds(kChronoPickupG), !active);
        EXPECT_EQ(Saved(), active);
        EXPECT_EQ(Checkpoints(), active ? Ids({kChronoCheckpoint163}) : Ids({})) << active;
        EXPECT_EQ(Blocks(), 0);
        // Ends the round by hand. The SetUp after the last round is needed as well, because the
        // framework calls TearDown once more after the test body.
        TearDown();
        SetUp();
    }
}

TEST_F(ShipChronographGraphTest, TheThirdReceiverOnlyRecordsUntilItsPickupWakesItThenMatches)
{
    BuildRoom();
    Place();
    // The receiver is still in state 0. The drop is recorded, but nothing is shown and the item
    // stays in the strip, so the same item can be dropped again once its pickup has been solved
    // and has woken the receiver.
    Drop(kChronoReceiverC, kChronoPickupC);
    EXPECT_EQ(graph->logic->Value_droppedOnC(), Find(kChronoPickupC));
    EXPECT_FALSE(Visible(kChronoPlacedC));
    EXPECT_TRUE(Holds(kChronoPickupC));
    Solve(kChronoPickupC);
    EXPECT_EQ(State(kChronoReceiverC), 2);
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint169}));
    Drop(kChronoReceiverC, kChronoPickupC);
    EXPECT_TRUE(Visible(kChronoPlacedC));
    EXPECT_EQ(State(kChronoPlacedC), 2);
    EXPECT_EQ(Blocks(), 0);
}

// The hint check: which receiver's match comes first, and the eyepiece's pickup (step A) before.
struct HintCase
{
    // Step A is solving the second pickup. When it is set, the checkpoint list begins with its
    // checkpoint 159.
    bool stepA;      // the second pickup picked up first
    // Turns the order of the drops round: false drops on receiver A and then on receiver B, true
    // the other way. Receiver A's match is step B of the graph and receiver B's match is step C.
    bool winderLast; // the second match before the winder's first match
    // The object whose hint must be offered: after the first drop when receiver A comes first,
    // after both drops when receiver B does.
    const char* hint;
    // In the order they are saved: 165 belongs to receiver A's match and 166 to receiver B's.
    std::vector<const char*> checkpoints;
};
class ShipChronographHintTest : public ShipChronographGraphTest, public ::testing::WithParamInterface<int>
{
};
TEST_P(ShipChronographHintTest, EachStepOffersItsHintAndSavesItsCheckpointOnEitherBranch)
{
    static const HintCase cases[] = {
        // B first without A: the lever's hint (122), then C finds B: the winder's (145).
        {false, false, kChronoLever, {kChronoCheckpoint165, kChronoCheckpoint166}},
        // C first: no hint, then B with A unset: the lever's.
        {false, true, kChronoLever, {kChronoCheckpoint166, kChronoCheckpoint165}},
        // A, then C, then B: the winder's (146).
        {true, true, kChronoWinder, {kChronoCheckpoint159, kChronoCheckpoint166, kChronoCheckpoint165}},
        // A, then B without C: the second receiver's (140).
        {true, false, kChronoReceiverB, {kChronoCheckpoint159, kChronoCheckpoint165, kChronoCheckpoint166}},
    };
    const HintCase& c = cases[GetParam()];
    BuildRoom();
    Place();
    // Activated directly, since the flows that would wake these two receivers are not part of this
    // test.
    for (const char* receiver : {kChronoReceiverA, kChronoReceiverB})
        Activate(receiver);
    if (c.stepA)
        Solve(kChronoPickupB);
    // Cleared before the drops so that a hint on the winder can only come from one of the steps.
    On<Game::PuzzleItem>(kChronoWinder)->hintAvailable = false;
    const char* order[2] = {kChronoReceiverA, kChronoReceiverB};
    if (c.winderLast)
        std::swap(order[0], order[1]);
    for (int i = 0; i < 2; ++i)
    {
        Drop(order[i], order[i] == kChronoReceiverA ? kChronoPickupA : kChronoPickupB);
        if (i == 0 && !c.winderLast)
        {
            EXPECT_TRUE(graph->get_stepBReached());
            EXPECT_TRUE(Hintable(c.hint)) << "step B's hint";
            // Taken back so that the second drop is judged by what it offers itself and not by
            // what was left from the first.
            On<Game::PuzzleItem>(c.hint)->hintAvailable = false;
        }
    }
    // Whatever the order, both flags are set in the end. The steps check each other's flag, so the
    // step that comes second is the one that finds the other done.
    EXPECT_TRUE(graph->get_stepBReached() && graph->get_stepCReached());
    if (c.winderLast)
    {
        EXPECT_TRUE(Hintable(c.hint));
    }
    else if (!c.stepA)
    {
        EXPECT_TRUE(Hintable(kChronoWinder)) << "step C found step B";
    }
    EXPECT_TRUE(On<Game::PuzzleItemChronometerWinder>(kChronoWinder)->get_Armed());
    EXPECT_TRUE(On<Game::PuzzleItem>(kChronoReceiverB)->get_IsSolved()) << "forward-solved";
    // Turned into ids one by one, because the Ids helper takes an initializer list and the case
    // holds a vector. The comparison is by order as well as by content.
    std::vector<int32_t> want;
    for (const char* cp : c.checkpoints)
        want.push_back(Game::GameProgress::CheckpointId(Text(cp)));
    EXPECT_EQ(Checkpoints(), want);
    EXPECT_EQ(Blocks(), 0);
}
// The parameters are indices into the cases table, so a new case needs its index added here to be
// run.
INSTANTIATE_TEST_SUITE_P(Orders, ShipChronographHintTest, ::testing::Values(0, 1, 2, 3));

TEST_F(ShipChronographGraphTest, TheGearAndTheSpringMoveTheCameraAtOnceAndAnimateAfterASecondHeld)
{
    const struct
    {
        const char* item;
        const char* face;
        const char* animated;
        const char* clip;
    } cases[] = {{kChronoGear, kChronoMainFace, kChronoPendulum, kChronoClip120},
                 {kChronoSpring, kChronoSpringFace, kChronoSpinner, kChronoClip16}};
    BuildRoom();
    Place();
    // The order of the cases matters, as the scene is kept between them: the end of the pendulum's
    // clip wakes the spring and opens the gear's face, and the spring's own flow then locks that
    // face again.
    for (const auto& c : cases)
    {
        Solve(c.item);
        EXPECT_EQ(Blocks() >= 1, true) << c.item;
        FramesUntil([&] { return CameraOn(c.face); }, 120);
        EXPECT_TRUE(CameraOn(c.face)) << c.item;
        // Counted from the moment the camera has its target. At least one frame must pass, so the
        // clip does not start together with the camera move but after the hold.
        const int held = FramesUntil([&] { return Playing(c.animated, c.clip); });
        EXPECT_GE(held, 1) << c.item;
        EXPECT_GE(Blocks(), 1) << "held by the clip: " << c.item;
        // Waits for both: the clip alone may end a moment before the last block is given back.
        FramesUntil([&] { return !Playing(c.animated, c.clip) && Blocks() == 0; });
        EXPECT_EQ(Blocks(), 0) << c.item;
        Settle(2);
        if (c.item == kChronoGear)
        {
            EXPECT_FALSE(Locked(kChronoGearFace)) << "the pendulum's end opened it";
            EXPECT_EQ(State(kChronoSpring), 2);
            // The gear wakes the spring only. The clock waits for the winder.
            EXPECT_EQ(State(kChronoClock), 0);
        }
    }
    EXPECT_EQ(State(kChronoSpinner), 2) << "the spinner's clip end woke it";
    EXPECT_TRUE(Locked(kChronoGearFace)) << "and locked the gear's face";
    // One checkpoint for both flows together.
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint160}));
}

TEST_F(ShipChronographGraphTest, TheWinderClipWakesTheClockSlidesAndResetsTheSpinnerOrSkipsEachMissingScript)
{
    for (Spoil spoil : {Spoil::None, Spoil::NoScripts})
    {
        BuildRoom(spoil);
        Place();
        if (spoil == Spoil::None)
            FieldOf<int32_t>(On<Game::PuzzleItemRotate>(kChronoSpinner).get(), "turns") = 3;
        Solve(kChronoWinder);
        // The lock, the dial and both flag clips follow inside the solve, with no frame run yet.
        // The rest waits for the end of the pendulum's clip.
        EXPECT_TRUE(Locked(kChronoLowerFace));
        EXPECT_EQ(State(kChronoDial), 2);
        EXPECT_TRUE(Playing(kChronoFlagA, kChronoClip47));
        EXPECT_TRUE(Playing(kChronoFlagB, kChronoClip48));
        FramesUntil([&] { return !Playing(kChronoPendulum, kChronoClip37); });
        // No settling frame in between: the graph updates after the animations, so it sees the end
        // of one clip and starts the next in the same frame.
        EXPECT_TRUE(Playing(kChronoSliderGauge, kChronoClip63)) << "in the frame the pendulum's clip ends";
        Settle(2);
        EXPECT_FALSE(Locked(kChronoClockFace));
        EXPECT_EQ(State(kChronoClock), 2);
        EXPECT_TRUE(Hintable(kChronoClock));
        // The steps that need a class are checked only where the class is there. Everything
        // outside this branch, from the clock's state and hint to the checkpoint, must be the same
        // in both rounds: a step whose script is absent is skipped and the flow goes on.
        if (spoil == Spoil::None)
        {
            EXPECT_TRUE(On<Game::PuzzleItemClock>(kChronoClock)->get_Solvable());
            EXPECT_TRUE(On<Game::NotchedSlider>(kChronoSlider)->snapToNotches);
            EXPECT_EQ(On<Game::PuzzleItemRotate>(kChronoSpinner)->get_Turns(), 0);
        }
        else
        {
            EXPECT_EQ(Warnings(kChronoClock), 1u) << "the clock without its script, warned once";
        }
        EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint167}));
        FramesUntil([&] { return CameraOn(kChronoMainFace) && Blocks() == 0; });
        EXPECT_EQ(Blocks(), 0);
        // The slider's solve stops the gauge's clip.
        Solve(kChronoSlider);
        // The gauge's clip is to stop once the slider part's own clip has ended, hence the wait
        // for that clip and two frames for the steps that follow it.
        FramesUntil([&] { return !Playing(kChronoSliderPart, kChronoClip65); });
        Settle(2);
        EXPECT_FALSE(Playing(kChronoSliderGauge, kChronoClip63));
        TearDown();
        SetUp();
    }
}

TEST_F(ShipChronographGraphTest, TheEyepieceViewGoesInBehindWhiteAndOutToTheMainFace)
{
    BuildRoom();
    Place();
    // The bell starts the whole way in: one chime clip, then a second, a hold of two seconds, the
    // fade to white, the eyepiece on, the view's cutscene and at last the last item woken. The
    // waits below follow these stages in order.
    Solve(kChronoBell);
    EXPECT_TRUE(Visible(kChronoChimeShownA));
    EXPECT_TRUE(Playing(kChronoChime, kChronoClip91));
    FramesUntil([&] { return Playing(kChronoChime, kChronoClip92); });
    const int held = FramesUntil([&] { return fader->IsFadingToColour(); });
    // Two seconds at 1/60 s are 120 frames. The tolerance of two allows for the frame in which the
    // hold starts and for rounding in the added-up time.
    EXPECT_NEAR(held, 120, 2) << "two seconds held";
    EXPECT_GE(Blocks(), 1);
    FramesUntil([&] { return goggles->IsOn(); });
    // Read in the very frame in which the eyepiece went on. An alpha of 1 means that the switch
    // happens behind a full white screen and cannot be seen.
    const TarvoEngine::Color white = fader->get_CurrentColour();
    EXPECT_FLOAT_EQ(white.r, 1.0f);
    EXPECT_FLOAT_EQ(white.g, 1.0f);
    EXPECT_FLOAT_EQ(white.a, 1.0f) << "white at the switch";
    EXPECT_TRUE(viewSwitch->get_Armed());
    EXPECT_TRUE(Visible(kChronoLastItem));
    FramesUntil([&] { return State(kChronoLastItem) == 2; });
    EXPECT_EQ(State(kChronoLastItem), 2) << "after the view's cutscene";
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    // No test code sets the flag here. It comes from the graph's handler on the eyepiece's event,
    // which the bell's flow raised by switching it on.
    EXPECT_TRUE(graph->get_gogglesUsed()) << "heard switching on";
    // Out: the knob's white, the eyepiece off, half a second clearing, half a second held, the main
    // face.
    Solve(kChronoKnob);
    FramesUntil([&] { return !goggles->IsOn(); });
    EXPECT_FALSE(goggles->IsOn());
    FramesUntil([&] { return CameraOn(kChronoMainFace) && Blocks() == 0; });
    EXPECT_TRUE(CameraOn(kChronoMainFace));
    FramesUntil([&] { return State(kChronoPickupF) == 2; });
    EXPECT_EQ(State(kChronoPickupF), 2) << "the hand's clip at the main face, then the weights' item";
    // The way in and the way out together write a single checkpoint.
    EXPECT_EQ(Checkpoints(), Ids({kChronoCheckpoint171}));
    EXPECT_EQ(Blocks(), 0);
}

TEST_F(ShipChronographGraphTest, TheEyepieceSwitchedOnTwiceSetsItsFlagOnce)
{
    BuildRoom();
    Place();
    goggles->TurnOn();
    EXPECT_TRUE(graph->get_gogglesUsed());
    EXPECT_TRUE(graph->logic->Value_gogglesValue()->ToUtf8().empty());
    // Cleared from outside, so that the next switching on has something to set. With the flag
    // already true, the last switching on must leave it true.
    graph->set_gogglesUsed(false);
    goggles->TurnOff();
    goggles->TurnOn();
    EXPECT_TRUE(graph->get_gogglesUsed());
    graph->set_gogglesUsed(true);
    goggles->TurnOff();
    goggles->TurnOn();
    EXPECT_TRUE(graph->get_gogglesUsed());
    // Switching the eyepiece on is remembered in the flag only; it does not write a save.
    EXPECT_FALSE(Saved());
}

TEST_F(ShipChronographGraphTest, TheLastItemHidesShowsPlaysTheCutsceneHoldsFifteenSecondsThenBlackAndEndsOnce)
{
    // The second round leaves out the closing cutscene. That costs a warning, but the hold, the
    // black and the end of the level must come all the same, or the player would be stuck at the
    // last step.
    for (Spoil spoil : {Spoil::None, Spoil::EndCutsceneBare})
    {
        BuildRoom(spoil);
        Place();
        Solve(kChronoLastItem);
        EXPECT_FALSE(Visible(kChronoLastItem));
        EXPECT_FALSE(Visible(kChronoEndHidden));
        EXPECT_TRUE(Visible(kChronoEndShown));
        if (spoil == Spoil::EndCutsceneBare)
        {
            EXPECT_GE(WarningLines().size(), 1u);
        }
        // Solved again while the hold runs: it restarts, still one block.
        Settle(60);
        const int32_t blocks = Blocks();
        On<Game::PuzzleItem>(kChronoLastItem)->Unsolve();
        Solve(kChronoLastItem);
        // The block belongs to the delay and not to each start of it. A restart that took a second
        // one would leave input blocked after the ending.
        EXPECT_EQ(Blocks(), blocks) << "a restarted delay holds one block";
        const int held = FramesUntil([&] { return fader->IsFadingToColour(); });
        // Counted from the second solve. The first one was 60 frames earlier, so a hold that
        // merely kept running would end after about 840 frames and fall outside the tolerance.
        EXPECT_NEAR(held, 900, 3) << "15 s";
        FramesUntil([&] { return controller->get_LevelEndedCount() > 0; });
        EXPECT_EQ(controller->get_LevelEndedCount(), 1);
        const TarvoEngine::Color black = fader->get_CurrentColour();
        EXPECT_FLOAT_EQ(black.r, 0.0f);
        EXPECT_FLOAT_EQ(black.a, 1.0f);
        Settle(60);
        // Another second passes with the count still at 1, so the item solved twice ends the level
        // once.
        EXPECT_EQ(controller->get_LevelEndedCount(), 1);
        TearDown();
        SetUp();
    }
}

TEST_F(ShipChronographGraphTest, ASpringFaceWithoutItsViewWarnsOnceAndTakesNoBlock)
{
    BuildRoom(Spoil::SpringFaceBare);
    Place();
    Solve(kChronoSpring);
    // Without a view there is no camera move to wait for, so the only block is the one of the
    // hold. The flow still runs to its end and gives it back.
    EXPECT_EQ(Blocks(), 1) << "the delay's only";
    FramesUntil([&] { return Blocks() == 0; });
    EXPECT_EQ(Blocks(), 0);
    EXPECT_EQ(Warnings(kChronoSpringFace), 1u);
}

TEST_F(ShipChronographGraphTest, TheSaverKeepsTheFourFlagsSoAReloadMidHintsOffersTheSameHint)
{
    BuildRoom();
    Place();
    Solve(kChronoPickupB);
    // Taken after step A alone, so the record holds a puzzle left halfway through the hint steps.
    qv::Ref<Game::SavedState> record = saverOnHost->CaptureState();
    qv::Ref<Game::GraphStateSaverState> state = qv::Cast<Game::GraphStateSaverState>(record);
    std::map<std::string, int> saved;
    // The map counts how often each name was recorded, not its value: the 1 expected for
    // stepAReached means it was saved once. That the value was true is shown by the reload below.
    // The size is checked first because reading the map by name would add an entry.
    for (int32_t i = 0; i < state->boolFields->get_Count(); ++i)
        ++saved[state->boolFields->get_Item(i)->name->ToUtf8()];
    EXPECT_EQ(saved.size(), 4u) << "the published flags only";
    EXPECT_EQ(saved["stepAReached"], 1);
    // Cleared directly on the logic, so that only the loaded record can bring it back.
    graph->logic->stepAReached = false;
    saverOnHost->LoadState(record, 1);
    EXPECT_TRUE(graph->get_stepAReached());
    // Receiver A's match is step B. With step A restored and step C still open it offers the
    // second receiver's hint, as it does in the hint cases without a reload. With the flag lost it
    // would offer the lever's.
    Activate(kChronoReceiverA);
    Drop(kChronoReceiverA, kChronoPickupA);
    EXPECT_TRUE(Hintable(kChronoReceiverB)) << "step B with A reached, C not";
}
} // namespace GameTest::ShipChronographGraph
