// The Temple's new box door (variant "temple-new-box-door") on the Temple's frame
// (tools/datagen/content/TempleRoom.h): every object the Temple_NewBoxDoor graph looks up by name,
// from the Temple's name table, on one board seen from faces whose views stand where the start face's
// does. Items A, B and C are buttons (A active; B and C waiting); the first item and the final hint
// item wait; the toggled objects are shown boxes. The watched face and the entry face are panels of
// their own, the watched face beside the start face. Item A's source carries the generator's tone. The
// replay (temple-new-box-door.touches, .moments, and the -continue run after checkpoint 1) calls
// "Begin" through the host's driver, looks at the watched face twice, taps item A, looks once more,
// then taps items B and C to "End" (Tests/Classes/PlayerEndToEnd.py, cases
// player_e2e_temple_new_box_door*).
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Graphs/Temple/Temple_NewBoxDoor.graph.h"
#include "Game/Objects/Face.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemButton.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "tools/datagen/content/Playthrough.h"
#include "tools/datagen/content/TempleRoom.h"

#include <iterator>
#include <map>
#include <string>
#include <vector>

// Its own namespace: the generator's sources are compiled together.
namespace TempleNewBoxDoorPart
{
using namespace TempleRoom;
#define TEMPLE_DATA(id, text, role) [[maybe_unused]] constexpr const char* k##id = text;
#include "Game/Graphs/Temple/TempleData.def"
#undef TEMPLE_DATA

enum OwnScript : size_t
{
    kButton = kCornerScripts,
    kCutscene,
    kOwnCount
};

// Bad scene data: item C active from the start and its cutscene 3 long, so item A, solved while it
// plays, finds the camera taken.
enum Fault : int
{
    kPlain,
    kBusyCutscene,
};
constexpr float kBusySeconds = 3.0f;

constexpr const char* kStartFace = "Temple.NewBoxDoor.StartFace";
constexpr const char* kToneName = "Temple.NewBoxDoor.Tone";

struct Shape
{
    const char* name;
    Vector3f at;
    float rgb[3];
    bool collider;
};
constexpr Vector3f kItem{0.9f, 0.9f, 0.4f};
constexpr Vector3f kPanel{1.6f, 1.0f, 0.2f};
const Shape kShapes[] = {
    // The top row: the three items and the final hint item (the middle column stays free: the
    // frame's own check casts a ray down it).
    {kNewBoxDoorItemA, {-4.5f, 2.0f, 0.0f}, {0.9f, 0.3f, 0.2f}, true},
    {kNewBoxDoorItemB, {-1.5f, 2.0f, 0.0f}, {0.3f, 0.9f, 0.2f}, true},
    {kNewBoxDoorItemC, {1.5f, 2.0f, 0.0f}, {0.2f, 0.3f, 0.9f}, true},
    {kNewBoxDoorFinalHintItem, {4.5f, 2.0f, 0.0f}, {0.9f, 0.9f, 0.9f}, true},
    // The middle row: the first item and the toggled objects.
    {kNewBoxDoorItemBToggle1, {-4.5f, 0.0f, 0.0f}, {0.5f, 0.8f, 0.3f}, false},
    {kNewBoxDoorItemBToggle2, {-3.0f, 0.0f, 0.0f}, {0.5f, 0.8f, 0.3f}, false},
    {kNewBoxDoorFirstItem, {-1.5f, 0.0f, 0.0f}, {0.8f, 0.6f, 0.2f}, true},
    {kNewBoxDoorItemCToggle1, {1.5f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.8f}, false},
    {kNewBoxDoorItemCToggle2, {3.0f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.8f}, false},
    {kNewBoxDoorItemCToggle3, {4.5f, 0.0f, 0.0f}, {0.3f, 0.5f, 0.8f}, false},
    // The low row: the final objects.
    {kNewBoxDoorFinalObject1, {-4.5f, -2.0f, 0.0f}, {0.8f, 0.3f, 0.8f}, false},
    {kNewBoxDoorFinalObject2, {-3.0f, -2.0f, 0.0f}, {0.8f, 0.3f, 0.8f}, false},
    {kNewBoxDoorFinalObject3, {-1.5f, -2.0f, 0.0f}, {0.8f, 0.3f, 0.8f}, false},
};

// The touched items, which every face holds (the board is one).
const char* const kTouched[] = {kNewBoxDoorItemA, kNewBoxDoorItemB, kNewBoxDoorItemC};

// The faces: the start face (a frame object) straight before the board, the graph's three beside it,
// their views where the start face's stands; the watched and entry faces panels entered by a spread.
struct FaceAt
{
    const char* name;
    Vector3f at;
    Vector3f view; // where its view stands: the panels' a little apart, so each focus moves the camera
    bool locked;
    bool panel;
};
constexpr Vector3f kView{0.0f, 0.0f, -kCameraDistance};
const FaceAt kFaces[] = {
    {kStartFace, {0.0f, 0.0f, 0.5f}, kView, false, false},
    {kNewBoxDoorWatchedFace, {2.5f, -2.5f, 0.3f}, {0.3f, -0.2f, -10.2f}, false, true},
    {kNewBoxDoorEntryFace, {4.5f, -2.5f, 0.3f}, {-0.3f, 0.2f, -10.4f}, true, true},
    {kNewBoxDoorCutsceneFace, {0.0f, -4.5f, 0.5f}, kView, true, false},
};

bool BuildShapes(SmokeRoom::Content& shapes, int)
{
    for (const Shape& s : kShapes)
        if (Box(shapes, s.name, s.at, kItem, s.rgb, s.collider) == nullptr)
            return false;
    // Item A's sound: the generator's tone beside the data.
    auto* tone =
        static_cast<AudioClip*>(::Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (tone == nullptr)
        return false;
    tone->ResetDefaults();
    tone->SetName(kToneName);
    tone->m_Channels = 1;
    tone->m_Frequency = 48000;
    tone->m_BitsPerSample = 16;
    tone->m_Length = 1.0f;
    tone->m_Resource.m_Source = kToneResource;
    tone->m_Resource.m_Size = kToneBytes;
    shapes.assets.push_back(tone);
    // The unreached portal node's clip, which the graph's table names.
    return LiftClip(shapes, kNewBoxDoorPortalClip, kShapes[0].at, 0.5f);
}

AudioClip* Tone(const Room& room)
{
    for (::Object* o : room.Shapes().assets)
        if (auto* clip = dynamic_cast<AudioClip*>(o); clip != nullptr && std::string(clip->GetName()) == kToneName)
            return clip;
    return nullptr;
}

bool Build(Room& room, int fault)
{
    std::vector<std::string> items(std::begin(kTouched), std::end(kTouched));
    Game::Face* start = nullptr;
    for (const FaceAt& f : kFaces)
    {
        Game::Face* face =
            room.Face(f.name, f.at, f.view - f.at, f.locked, items, f.panel ? kPanel : Vector3f(0.0f, 0.0f, 0.0f));
        if (face == nullptr)
            return false;
        if (start == nullptr)
            start = face;
        else if (f.name == kNewBoxDoorWatchedFace)
        {
            // A spread enters only a face the current one lists beside it; the back button returns.
            start->AdjacentFaces->Add(face->get_transform());
            face->FaceLink = start;
        }
    }
    for (const char* name :
         {kNewBoxDoorItemA, kNewBoxDoorItemB, kNewBoxDoorItemC, kNewBoxDoorFirstItem, kNewBoxDoorFinalHintItem})
    {
        const bool active = name == kNewBoxDoorItemA || (fault == kBusyCutscene && name == kNewBoxDoorItemC);
        auto* button = room.Item<Game::PuzzleItemButton>(name, kButton, active ? 2 : 0);
        if (button == nullptr)
            return false;
        button->pressAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
        button->pressDistance = 0.1f;
        const std::string key = std::string("TEMPLE_HINT_") + (name + std::string(name).rfind('.') + 1);
        button->hints->Add(System::String::FromUtf8(key.c_str()));
        // B and C start hinted (their flows take the hints off); A and the final item are offered.
        button->hintAvailable = name == kNewBoxDoorItemB || name == kNewBoxDoorItemC;
    }
    // What the flows toggle: shown at the start.
    for (const char* name : {kNewBoxDoorItemB, kNewBoxDoorItemC, kNewBoxDoorItemBToggle1, kNewBoxDoorItemBToggle2,
                             kNewBoxDoorItemCToggle1, kNewBoxDoorItemCToggle2, kNewBoxDoorItemCToggle3,
                             kNewBoxDoorFinalObject1, kNewBoxDoorFinalObject2, kNewBoxDoorFinalObject3})
        if (auto* visibility = room.Add<Game::VisibilityController>(*room.Object(name), kVisibility))
            visibility->visible = true;
    if (!room.Ok())
        return false;
    AudioClip* tone = Tone(room);
    if (tone == nullptr)
        return room.Fail("the tone was not made");
    if (auto* source = static_cast<AudioSource*>(room.AddComponent(*room.Object(kNewBoxDoorItemA), "AudioSource")))
    {
        source->SetClip(tone);
        source->SetPlayOnAwake(false);
    }
    // The three cutscenes and their camera; the cutscenes' controller must be the frame's.
    if (room.Object(kGameController) != &room.Controls())
        return room.Fail(std::string("the cutscenes' controller ") + kGameController +
                         " is not the controller's object");
    GameObject& cutsceneCamera = room.Plain(kCutsceneCamera, Vector3f(0.0f, 1.0f, -12.0f));
    if (auto* camera = static_cast<Camera*>(room.AddComponent(cutsceneCamera, "Camera")))
    {
        camera->SetEnabled(false);
        camera->SetCullingMask(1u);
    }
    const char* const cutscenes[] = {kNewBoxDoorCutscene1, kNewBoxDoorCutscene2, kNewBoxDoorCutscene3};
    for (int i = 0; i < 3; ++i)
    {
        Game::Cutscene* cutscene =
            OneTrackCutscene(room, room.Plain(cutscenes[i], Vector3f(-1.5f + 1.5f * float(i), 2.0f, -1.0f)), kCutscene);
        if (cutscene == nullptr)
            return false;
        if (fault == kBusyCutscene && i == 2)
            cutscene->tracks->Data()[0]->duration = kBusySeconds;
    }
    return room.Ok();
}

std::map<std::string, std::string> ReplayObjects(const Built&)
{
    return {{"watched", kNewBoxDoorWatchedFace},
            {"entry", kNewBoxDoorEntryFace},
            {"item-a", kNewBoxDoorItemA},
            {"item-b", kNewBoxDoorItemB},
            {"item-c", kNewBoxDoorItemC}};
}

// The playthrough's table: each row a step of the player's and the frames its flow needs to settle,
// ending on the moment it names.
std::vector<Playthrough::Step> ReplaySteps(const Built& built)
{
    using namespace Playthrough;
    const std::string start = kStartFace;
    const std::string input = std::string(NewBoxDoorCorner().hostName) + " CallInput ";
    if (built.fault == kBusyCutscene)
        // Item C tapped first; while its long cutscene 3 plays (input held, so item A is solved by a
        // message), item A's cutscene 1 is refused; cutscene 3's end still leads to "End".
        return {Wait(10),
                Message(input + "Begin"),
                Wait(10),
                Moment("begun"),
                Tap("item-c", start, 2),
                Wait(40),
                Look("busy"),
                Message(std::string(kNewBoxDoorItemA) + " Solve"),
                Wait(30),
                Look("refused"),
                Wait(200),
                Moment("end")};
    const std::vector<std::vector<Step>> rows = {
        // "Begin": the entry face unlocked.
        {Wait(10), Message(input + "Begin"), Wait(10), Moment("begun")},
        // The watched face looked at twice, back to the start face each time: the first look offers
        // item A's hint and the first item and saves; the second offers nothing.
        {Spread("watched", start), Wait(60), Moment("watched"), HudTap("back", 2), Wait(60), Moment("watched-left"),
         Spread("watched", start), Wait(60), Moment("watched-again"), HudTap("back", 2), Wait(60), Moment("looked")},
        // Item A: the entry face locked, the cutscene face unlocked, its sound, cutscene 1; after it
        // item B active (checkpoint 1).
        {Tap("item-a", start, 2), Wait(20), Look("cutscene-1"), Wait(120), Moment("item-a-done")},
        // The watched face once more: nothing (a continued game keeps its first look).
        {Spread("watched", start), Wait(60), Moment("watched-later"), HudTap("back", 2), Wait(60),
         Moment("watched-later-left")},
        // Item B: the flash, the held waits, its toggle, cutscene 2; after it item C (checkpoint 2).
        {Tap("item-b", start, 2), Wait(10), Look("item-b-wait"), Wait(150), Moment("item-b-done")},
        // Item C: likewise to cutscene 3; its end's flash and 0.1 s later the final objects, the final
        // hint (checkpoint 3) and "End".
        {Tap("item-c", start, 2), Wait(10), Look("item-c-wait"), Wait(150), Moment("end")},
    };
    std::vector<Step> steps;
    for (const std::vector<Step>& row : rows)
        steps.insert(steps.end(), row.begin(), row.end());
    return steps;
}

bool WriteReplay(const Built& built, const std::string& folder, std::string& error)
{
    Playthrough::Scene scene = SceneOf(built, ReplayObjects(built));
    scene.momentMessage = Playthrough::LoaderCopy() + " LogInputBlocks";
    // A continued run goes on after checkpoint 1 (cutscene 1 over).
    // (The bad scene data's run has no checkpoint 1: its continuation starts after "Begin".)
    const char* resumed = built.fault == kBusyCutscene ? "begun" : "item-a-done";
    return Playthrough::WriteCampaign(ReplaySteps(built), scene, 39, resumed, folder, "temple-new-box-door", error);
}
} // namespace TempleNewBoxDoorPart

namespace TempleRoom
{
const Corner& NewBoxDoorCorner()
{
    using namespace TempleNewBoxDoorPart;
    static const Corner corner{
        "TempleNewBoxDoor",
        "Temple.NewBoxDoor.Graph",
        "temple-new-box-door",
        {{"temple-new-box-door",
          "the Temple's new box door (tools/datagen/content/TempleNewBoxDoorPart.cpp on TempleRoom.h): the "
          "Temple_NewBoxDoor graph's 21 objects on the room frame; its replay in temple-new-box-door.touches, "
          "temple-new-box-door.moments and temple-new-box-door-continue.touches",
          0},
         {"temple-new-box-door-busy-cutscene",
          "bad scene data: the new box door with item C active and its cutscene 3 long; item A solved while it "
          "plays (its replay)",
          kBusyCutscene}},
        &Game::Temple_NewBoxDoorComponent::s_Type,
        {&Game::PuzzleItemButton::s_Type, &Game::Cutscene::s_Type},
        {
#define GRAPH_LITERAL(graph, id, text, role) {#id, text, #role, #graph},
#include "Game/Graphs/Temple/Temple_NewBoxDoor.literals.inc"
#undef GRAPH_LITERAL
        },
        3,
        {},
        &BuildShapes,
        &Build,
        &WriteReplay,
        &ReplayObjects,
        &ReplaySteps};
    static_assert(size_t(kOwnCount) == size_t(kCornerScripts) + 2);
    return corner;
}
} // namespace TempleRoom
