/*
 * Builds a slider that can pass from one track segment to the next, with three blocks that each
 * carry a segment. AddTrackShapes draws the slider and its rail first, and BuildTrackSlider then
 * finds the slider's box by name, creates and links the segments, and hangs the slider under the
 * middle block. It leaves the resting place and the track's far end in TrackBuilt, from which
 * TrackStroke derives the replayed push.
 */
#include "tools/datagen/content/SlidesTrackPart.h"

#include "Game/Graphs/Check/SlidesTrackCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemTrackSlider.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace SlidesAndPathsRoom
{
namespace
{
constexpr float kTrackY = -2.2f;
constexpr float kTrackLength = 2.5f;
// Half a track length left of the middle block: -4.75 + 1.25 = -3.5, so the slider rests exactly
// on that block. The far end, -2.25, is midway between the middle block and the right one at -1.
constexpr Vector3f kTrackStart{-4.75f, kTrackY, 0.0f};
constexpr const char* kBlockNames[3] = {"Slides.Track.LeftBlock", "Slides.Track.MiddleBlock",
                                        "Slides.Track.RightBlock"};
constexpr const char* kSegmentNames[3] = {"Slides.Track.LeftSegment", "Slides.Track.MiddleSegment",
                                          "Slides.Track.RightSegment"};
// The spacing equals kTrackLength, so changing one without the other would take the track's ends
// off the midpoints between blocks.
constexpr float kBlockX[3] = {-6.0f, -3.5f, -1.0f};
constexpr Vector3f kBadTrackAt{-6.5f, -4.5f, 0.0f};

struct TrackShape
{
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    bool collider;
};
// The slider is drawn at its track's start: its Start moves it to mid-track.
const TrackShape kTrackShapes[] = {
    {"Slides.Track", kTrackStart, {0.5f, 0.5f, 0.4f}, {0.9f, 0.4f, 0.7f}, true},
    {"Slides.Track.Rail",
     kTrackStart + Vector3f(kTrackLength * 0.5f, 0.0f, 0.3f),
     {kTrackLength + 0.5f, 0.1f, 0.1f},
     {0.5f, 0.45f, 0.4f},
     false},
};
const TrackShape kBrokenTrackShapes[] = {
    {"Slides.BadTrack", kBadTrackAt, {0.5f, 0.5f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
};

} // namespace

bool AddTrackShapes(SmokeRoom::Content& out, bool broken)
{
    for (const TrackShape& s : kTrackShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (broken)
        for (const TrackShape& s : kBrokenTrackShapes)
            if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
                return false;
    return true;
}

bool BuildTrackSlider(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool broken, const TrackScripts& scripts,
                      int32_t reportFrame, TrackBuilt& built, std::string& error)
{
    // A builder of its own over the caller's sink, shapes and error string, so a failure here
    // still reports through the same message.
    TouchRoomBuilder room(sink, shapes, error);
    // A slider along +x over the track's length, with the solved point of its own never matching:
    // its segment alone solves it.
    auto slider = [&](GameObject& go) -> Game::PuzzleItemTrackSlider*
    {
        room.Add(go, scripts.receiver);
        auto* made = room.Add<Game::PuzzleItemTrackSlider>(go, scripts.slider);
        if (made == nullptr)
            return nullptr;
        made->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
        made->slideLength = kTrackLength;
        made->startFraction = 0.5f;
        made->solveTolerance = 0.0f;
        made->unsolveWhenMoved = false;
        made->disableWhenSolved = false;
        made->SetState(2);
        return made;
    };

    GameObject* blocks[3] = {};
    Game::SliderTrackSegment* segments[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        blocks[i] = &CreateGameObject(kBlockNames[i], {"Transform"});
        sink.place(*blocks[i], Vector3f(kBlockX[i], kTrackY, 0.0f));
        GameObject& s = CreateGameObject(kSegmentNames[i], {"Transform"});
        sink.place(s, Vector3f(kBlockX[i], kTrackY, 0.0f));
        // Block and segment were placed at the same world position, and keeping that position
        // while parenting leaves the segment exactly on its block.
        s.QueryTransform()->SetParent(blocks[i]->QueryTransform(), Transform::kWorldPositionStays);
        segments[i] = room.Add<Game::SliderTrackSegment>(s, scripts.segment);
    }
    GameObject* trackObject = room.Shape("Slides.Track");
    if (!room.Ok())
        return false;
    auto ref = [](Game::SliderTrackSegment* s) { return qv::AsObject<Game::SliderTrackSegment>(s); };
    // Two links for three segments: left to middle and middle to right. The outer ends keep their
    // default previous and next.
    for (int i = 0; i + 1 < 3; ++i)
    {
        segments[i]->next = ref(segments[i + 1]);
        segments[i + 1]->previous = ref(segments[i]);
    }
    trackObject->QueryTransform()->SetParent(blocks[1]->QueryTransform(), Transform::kWorldPositionStays);
    Game::PuzzleItemTrackSlider* track = slider(*trackObject);
    if (!room.Ok())
        return false;
    track->currentSegment = ref(segments[1]);
    track->solutionSegment = ref(segments[2]);

    if (broken)
    {
        // Gets the same settings as the good slider but no segments, which is the whole difference
        // that the broken preset tests.
        GameObject* bad = room.Shape("Slides.BadTrack");
        if (!room.Ok() || slider(*bad) == nullptr)
            return false;
    }

    GameObject& controls = CreateGameObject("Slides.Track.Check", {"Transform"});
    sink.place(controls, Vector3f(0.0f, 0.0f, 0.0f));
    auto* check = room.Add<Game::SlidesTrackCheck>(controls, scripts.check);
    if (!room.Ok())
        return false;
    check->track = qv::AsObject<Game::PuzzleItemTrackSlider>(track);
    check->reportFrame = reportFrame;
    // Must agree with the start fraction of 0.5 set in the slider lambda, since the replayed
    // finger goes down at this spot.
    built.grip = kTrackStart + Vector3f(kTrackLength * 0.5f, 0.0f, 0.0f);
    built.end = kTrackStart + Vector3f(kTrackLength, 0.0f, 0.0f);
    return room.Ok();
}

std::vector<std::pair<int, Vector3f>> TrackStroke(const TrackBuilt& built)
{
    // Aims 0.3 beyond the far end, at x = -1.95, so the slider is pushed fully against its end and
    // does not stop just short of it.
    const Vector3f past = built.end + Vector3f(0.3f, 0.0f, 0.0f);
    return {{170, built.grip}, {200, past}, {210, past}};
}
} // namespace SlidesAndPathsRoom
