/*
 * Builds the scene of a selected variant, either a single corner or a whole level that joins a
 * set's corners, and the replay that plays it. Select fills the file's globals, which the build
 * functions then read, so it comes first. ScriptClasses and BuildShapes follow and leave behind
 * the tables that Build needs for a whole level: script indices, shape ranges and objects that
 * stay put. Build drives one Room through Begin, the selected corner's build, each corner between
 * BeginCorner and EndCorner, and Finish. Room looks objects up by name and reports a miss through
 * Fail, so callers often do several lookups and test Ok once. SceneOf later answers a replay's
 * questions about places from the finished build.
 */
#include "tools/datagen/content/RoomFrame.h"

#include "Game/Camera/CameraController.h"
#include "Game/Camera/CameraLimits.h"
#include "Game/Camera/Goggles.h"
#include "Game/Camera/GraphStateSaver.h"
#include "Game/Camera/TouchInterface.h"
#include "Game/Camera/VisibilityController.h"
#include "Game/Core/Cutscene/Cutscene.h"
#include "Game/Core/GameController.h"
#include "Game/Objects/AnimationSaver.h"
#include "Game/Objects/Face.h"
#include "Game/Objects/HUD.h"
#include "Game/Objects/InventoryItemRenderer.h"
#include "Game/Objects/InventoryManager.h"
#include "Game/Objects/InventoryPickups.h"
#include "Game/Objects/InventoryViewer.h"
#include "Game/Objects/ItemPrompt.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/Scripts/GameProgress.h"
#include "Game/Scripts/PuzzleItems/PuzzleItem.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Game/Scripts/Scene/MusicManager.h"
#include "Game/Scripts/Screens/MessageBox.h"
#include "Game/Scripts/TouchReceiver.h"
#include "Game/UI/Widgets/LabelWidget.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetFont.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/PlayerCheck/GraphInputCheck.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Settings/TagManager.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/HudStripPart.h"
#include "tools/datagen/content/LabRoom.h"
#include "tools/datagen/content/LiteralCheck.h"
#include "tools/datagen/content/PlaythroughObjects.h"
#include "tools/datagen/content/SeanceRoom.h"
#include "tools/datagen/content/ShipRoom.h"
#include "tools/datagen/content/TempleRoom.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unordered_map>
#include <utility>

namespace RoomFrame
{
namespace
{
// The held items' icon models stand apart, out of sight.
constexpr Vector3f kModelsAt{100.0f, 0.0f, 0.0f};
// The rig at place n stands at x = 100 + 10 n, so the fourth one (place 3) is at x = 130.
constexpr float kModelsApart = 10.0f;
} // namespace

// Every room's set, in the generator's variant list's order.
const std::vector<const RoomSet*>& Rooms()
{
    // Made on the first call and kept. FindCorner walks the sets in this order and stops at the
    // first match, so a variant name used by two sets would select the earlier set's corner.
    static const std::vector<const RoomSet*> rooms = {&LabRoom::Set(), &SeanceRoom::Set(), &ShipRoom::Set(),
                                                      &TempleRoom::Set()};
    return rooms;
}

namespace
{
// Select writes these three together with g_Whole. The functions below read g_Selected and g_Set
// without a null test, so a Select that returned true has to come before them.
const Corner* g_Selected = nullptr;
const RoomSet* g_Set = nullptr;
int g_Fault = 0;
// A whole level: each corner's script indices (kCornerScripts + i) in the room's script list, the
// shapes each corner made (a range of the content's scene), and the held items' icon rigs, which
// stay where they are made (one row for every corner's, apart from each other).
bool g_Whole = false;
// Parallel to Corners() and filled by ScriptClasses, which therefore runs before Build:
// Room::ScriptOf looks a corner's row up here by the corner's index.
std::vector<std::vector<size_t>> g_CornerScripts;
// One half-open range [first, end) into the content's scene for each corner, in the order of
// Corners(). EndCorner walks it by index, so nothing may be inserted or removed before a range's
// end once it is recorded.
std::vector<std::pair<size_t, size_t>> g_CornerShapes;
// EndCorner skips these when it moves a corner's objects under its root. HeldModel adds to the set
// while shapes are made and Room::Moods while the room is built, so it is cleared at the start of
// BuildShapes and not between the two.
std::set<::Object*> g_Unmoved;
// The next free place in the shared row of icon rigs; HeldModel counts it up in a whole level, and
// BuildShapes sets it back to 0.
int g_HeldModels = 0;
// A whole level's corners stand this far apart in a row along x, the start face's view far enough
// before them to see every one; a corner's first face without a collider of its own gets one this
// size, so a spread on it from the start face reaches it.
constexpr float kCornerApart = 40.0f;
constexpr Vector3f kEntrySize{16.0f, 10.0f, 0.2f};
// The largest size_t, which no list of scripts reaches. ScriptOf returns it for an index the
// corner does not have, and Add turns it into a failure.
constexpr size_t kNoScript = ~size_t(0);

// The selected room's corners, which its whole level holds.
const std::vector<const Corner*>& Corners()
{
    return g_Set->corners();
}

// The frame's own objects' names: "<prefix>.<what>".
std::string Own(const char* what)
{
    return std::string(g_Set->prefix) + "." + what;
}

// Whether a whole level makes the object once: a name its set shares, or a rig of such an object
// ("<name>.View", "<name>.Model", ...).
bool SharedName(const std::string& name)
{
    // Outside a whole level nothing counts as shared. Every branch of Room that reuses an earlier
    // corner's object then falls away, and a corner built alone makes all its own objects.
    if (!g_Whole || g_Set->shared == nullptr)
        return false;
    // Tries the full name, then cuts it at the last dot again and again: "Lamp.View.Point" is
    // asked as itself, then as "Lamp.View", then as "Lamp". An empty front part, from a leading
    // dot, ends the loop without being asked.
    for (size_t end = name.size(); end != std::string::npos && end > 0; end = name.rfind('.', end - 1))
        if (g_Set->shared(name.substr(0, end)))
            return true;
    return false;
}

// Collects the object and everything below it, depth first. An object without a Transform is added
// itself but has no children to follow.
void Hierarchy(GameObject& go, std::set<GameObject*>& into)
{
    into.insert(&go);
    Transform* t = go.QueryTransform();
    for (size_t i = 0; t != nullptr && i < t->GetChildrenCount(); ++i)
        Hierarchy(t->GetChild(i).GetGameObject(), into);
}

// A whole level: the shapes a corner made again under a shared name (from `first` among the scene
// and `firstAsset` among the assets) give way to the earlier corner's, which the later corner's build
// finds by the name.
void DropSharedTwins(SmokeRoom::Content& shapes, size_t first, size_t firstAsset)
{
    // Names come from the part of the scene before `first`, which is what the whole level and the
    // corners before this one left there.
    std::set<std::string> earlier, earlierClips;
    for (size_t i = 0; i < first; ++i)
        if (auto* go = dynamic_cast<GameObject*>(shapes.scene[i]))
            earlier.insert(go->GetName());
    std::set<GameObject*> twins, roots;
    // A child of a twin already found is passed over, since Hierarchy has taken it along. The
    // children go with their parent whether or not their own names are shared.
    for (size_t i = first; i < shapes.scene.size(); ++i)
        if (auto* go = dynamic_cast<GameObject*>(shapes.scene[i]);
            go != nullptr && twins.count(go) == 0 && earlier.count(go->GetName()) != 0 && SharedName(go->GetName()))
        {
            roots.insert(go);
            Hierarchy(*go, twins);
        }
    // The scene list holds components as entries of their own beside their GameObjects, so a
    // component is judged by the object it belongs to. Without this the list would keep Transforms
    // and colliders of dropped objects.
    auto twin = [&twins](::Object* o)
    {
        if (auto* go = dynamic_cast<GameObject*>(o))
            return twins.count(go) != 0;
        auto* c = dynamic_cast<Component*>(o);
        return c != nullptr && twins.count(c->GetGameObjectPtr()) != 0;
    };
    // Erases from `first` on only, so the ranges recorded in g_CornerShapes for earlier corners
    // keep pointing at the same entries.
    shapes.scene.erase(std::remove_if(shapes.scene.begin() + long(first), shapes.scene.end(), twin),
                       shapes.scene.end());
    // The twins are not written; nameless and apart from the written objects, nothing finds them.
    for (GameObject* go : twins)
    {
        // Only the top of a dropped hierarchy is cut loose, when its parent is an object that
        // stays. Otherwise the parent would still list it as a child. Links between two twins are
        // left as they are.
        if (Transform* parent = go->QueryTransform()->GetParent();
            parent != nullptr && twins.count(&parent->GetGameObject()) == 0)
            go->QueryTransform()->SetParent(nullptr, Transform::kLocalPositionStays);
        go->SetName("");
    }
    // Clips follow the same rule as objects: dropped when an earlier clip has the name and the
    // name is shared. A repeated clip name that is not shared stays in the list, where CheckNames
    // can still meet it.
    for (size_t i = 0; i < firstAsset; ++i)
        if (auto* clip = dynamic_cast<AnimationClip*>(shapes.assets[i]))
            earlierClips.insert(clip->GetName());
    auto clipTwin = [&earlierClips](::Object* o)
    {
        auto* clip = dynamic_cast<AnimationClip*>(o);
        if (clip == nullptr || earlierClips.count(clip->GetName()) == 0 || !SharedName(clip->GetName()))
            return false;
        // The predicate changes the clip it judges. That works because remove_if asks once for
        // each element; the name has been compared by then, and it must not be asked for again.
        clip->SetName("");
        return true;
    };
    shapes.assets.erase(std::remove_if(shapes.assets.begin() + long(firstAsset), shapes.assets.end(), clipTwin),
                        shapes.assets.end());
}

Vector3f CornerPlace(size_t corner)
{
    // Centres the row on x = 0. With four corners the middle is 1.5, so they stand at x = -60,
    // -20, 20 and 60.
    const float middle = float(Corners().size() - 1) / 2.0f;
    return Vector3f(kCornerApart * (float(corner) - middle), 0.0f, 0.0f);
}

// Whether the object or one below it is on the HUD's layer: the HUD's places are the screen's, so
// such an object stays where the corner put it.
bool OnHud(Transform& t)
{
    // One HUD object anywhere below is enough to hold the whole hierarchy back, because EndCorner
    // moves only the topmost object and the children would go with it.
    if (t.GetGameObject().GetLayer() == kHudLayer)
        return true;
    for (size_t i = 0; i < t.GetChildrenCount(); ++i)
        if (OnHud(t.GetChild(i)))
            return true;
    return false;
}
} // namespace

// 0.57735 is tan 30 degrees, half the vertical field of view; times the aspect it gives half the
// visible width at distance 1. For four corners `half` is 60, and on a 16:9 screen the divisor is
// 0.6 * 0.57735 * 1.778 = 0.616, so about 97.4 is added to the usual camera distance.
float WholeViewDistance()
{
    // The outermost corners' middles within the inner 60% of the main camera's 60 degrees at the
    // aspect: a spread on one keeps both fingers (Playthrough::kSpreadStart + kSpreadTravel either
    // side) on the screen.
    const float half = kCornerApart * float(Corners().size() - 1) / 2.0f;
    // The outermost corner's middle lies at 60% of the half width, which leaves 40% of it, in
    // pixels, for the outer finger. The 0.4 here and the 0.6 in the formula below have to be
    // changed together.
    static_assert(0.4f * float(kScreenWidth) / 2.0f > Playthrough::kSpreadStart + Playthrough::kSpreadTravel);
    return kCameraDistance + half / (0.6f * 0.57735f * float(kScreenWidth) / float(kScreenHeight));
}

namespace
{
template <class T> qv::Ref<T> Wrap(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}

// The type is part of the search: a clip and a texture may share a name and each is found by its
// own kind. The first match wins, and null means there is none, which callers report in their own
// words.
template <class T> T* FindAsset(const SmokeRoom::Content& shapes, const std::string& name)
{
    for (::Object* o : shapes.assets)
        if (auto* t = dynamic_cast<T*>(o); t != nullptr && name == t->GetName())
            return t;
    return nullptr;
}

// The result points into the corner's own variant list, so it is valid as long as the corner is.
const Variant* FindVariant(const Corner& corner, const std::string& name)
{
    for (const Variant& v : corner.variants)
        if (name == v.name)
            return &v;
    return nullptr;
}
} // namespace

const Corner* FindCorner(const std::string& variant, int* fault, const RoomSet** in)
{
    for (const RoomSet* set : Rooms())
    {
        // A copy, because the whole level's corner is put behind the set's corners for this search
        // and must not join the set's own list. The elements are pointers to the set's corners, so
        // the result outlives the copy.
        std::vector<const Corner*> all = set->corners();
        if (set->whole != nullptr)
            all.push_back(set->whole());
        for (const Corner* c : all)
            if (const Variant* v = FindVariant(*c, variant))
            {
                // The two outputs are written on a match only. After a miss they hold what the
                // caller had in them, and the null result is the one sign of failure.
                if (fault != nullptr)
                    *fault = v->fault;
                if (in != nullptr)
                    *in = set;
                return c;
            }
    }
    return nullptr;
}

std::vector<Variant> AllVariants()
{
    // Lists the variants in the order FindCorner searches them: set by set, each set's corners
    // first and its whole level last.
    std::vector<Variant> all;
    for (const RoomSet* set : Rooms())
    {
        for (const Corner* c : set->corners())
            all.insert(all.end(), c->variants.begin(), c->variants.end());
        if (set->whole != nullptr)
            all.insert(all.end(), set->whole()->variants.begin(), set->whole()->variants.end());
    }
    return all;
}

bool Select(const std::string& variant)
{
    g_Selected = FindCorner(variant, &g_Fault, &g_Set);
    // The null test has to stand first: after a miss g_Set keeps its former value, which is null
    // if nothing was ever selected. A set may also have no whole level, so that pointer is tested
    // before it is called.
    g_Whole = g_Selected != nullptr && g_Set->whole != nullptr && g_Selected == g_Set->whole();
    return g_Selected != nullptr;
}

const RoomSet& SelectedSet()
{
    return *g_Set;
}

std::vector<std::string> SelectedCampaign()
{
    // A single corner has no campaign and gets an empty list, even if its set has one for the
    // whole level.
    return g_Whole && g_Set->campaign != nullptr ? g_Set->campaign() : std::vector<std::string>{};
}

const Corner& Selected()
{
    return *g_Selected;
}

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    // One list, filled anew on each call, since its end depends on the selected corner. A
    // reference kept from an earlier call shows the new contents after the next one.
    static std::vector<const qv::TypeInfo*> classes;
    classes = {
        &Game::TouchReceiver::s_Type,
        &Game::ControlManagerIOS::s_Type,
        &Game::GameController::s_Type,
        &PlayerCheck::TouchPickCheck::s_Type,
        &Game::InventoryManager::s_Type,
        &Game::Goggles::s_Type,
        &Game::Face::s_Type,
        &Game::FaceView::s_Type,
        &Game::CameraLimitsFixed::s_Type,
        &Game::CameraController::s_Type,
        &Game::GraphStateSaver::s_Type,
        &Game::InventoryItem::s_Type,
        &Game::InventoryItemPickup::s_Type,
        &Game::VisibilityController::s_Type,
        &Game::InventoryItemRenderer::s_Type,
        &Game::WidgetEventCamera::s_Type,
        &Game::WidgetPanel::s_Type,
        &Game::TextureWidget::s_Type,
        &Game::HUDFlash::s_Type,
        &Game::InventorySlot::s_Type,
        &Game::InventoryViewer::s_Type,
        &Game::HUDButton::s_Type,
        &Game::LabelWidget::s_Type,
        &Game::ItemPrompt::s_Type,
        &Game::HUD::s_Type,
        &PlayerCheck::GraphInputCheck::s_Type,
        &Game::AnimationSaver::s_Type,
        &Game::WidgetAtlas::s_Type,
        &Game::WidgetFont::s_Type,
    };
    // The 29 classes above take the indices 0 to 28 and the graph takes 29. The assertion sees the
    // enum and not the list, so a class added to the frame needs its line above, its enum entry at
    // the same position and a new number here.
    static_assert(kGraphScript == 29);
    // The host's graph last of the frame's, then the corner's own.
    classes.push_back(g_Selected->graph);
    // The graph's slot is filled even when the corner has no graph and the pointer is null. The
    // corner's own scripts thus begin at the same index either way.
    classes.insert(classes.end(), g_Selected->scripts.begin(), g_Selected->scripts.end());
    // A whole level: each corner's own scripts join once; its indices map to their places.
    g_CornerScripts.clear();
    for (const Corner* c : g_Whole ? Corners() : std::vector<const Corner*>{})
    {
        std::vector<size_t>& indices = g_CornerScripts.emplace_back();
        // Corners may use the same class, which must be in the list once. For a new type find
        // returns the end, so the recorded index equals the size the list has now, which is where
        // the push puts it: with 34 classes in the list, the new one gets 34. The index is taken
        // first because the push may invalidate the iterator.
        for (const qv::TypeInfo* type : c->scripts)
        {
            auto at = std::find(classes.begin(), classes.end(), type);
            indices.push_back(size_t(at - classes.begin()));
            if (at == classes.end())
                classes.push_back(type);
        }
    }
    return classes;
}

bool BuildShapes(SmokeRoom::Content& shapes, bool)
{
    // Room::Begin finds this texture again by its name for the HUD, so it is made for every
    // variant, ahead of the corner's shapes.
    Texture2D* grey = HudStripPart::MakeFilledTexture(Own("Grey").c_str(), 160);
    if (grey == nullptr)
        return false;
    shapes.assets.push_back(grey);
    if (g_Set->light != nullptr && !SmokeRoom::AddRoomLight(shapes.scene, *g_Set->light, Own("Sun").c_str()))
        return false;
    // The tables outlive a build, so an earlier one's ranges, rigs and row count are cleared
    // before the first corner adds to them.
    g_CornerShapes.clear();
    g_Unmoved.clear();
    g_HeldModels = 0;
    // In a whole level this is the level's own part. Its shapes lie in no corner's range and so
    // stay where they were made. The selected fault goes to this call; the corners below are built
    // with fault 0.
    if (!g_Selected->buildShapes(shapes, g_Fault))
        return false;
    for (const Corner* c : g_Whole ? Corners() : std::vector<const Corner*>{})
    {
        // Both sizes are read before the corner adds anything: they mark where its own entries
        // begin, for the twin search and for the range.
        const size_t first = shapes.scene.size(), firstAsset = shapes.assets.size();
        if (!c->buildShapes(shapes, 0))
            return false;
        // The twins go before the range is recorded, so its end counts what is left. Recorded the
        // other way round, it would reach past the corner's entries.
        DropSharedTwins(shapes, first, firstAsset);
        g_CornerShapes.emplace_back(first, shapes.scene.size());
    }
    return true;
}

bool Build(TouchRoomSink& sink, const SmokeRoom::Content& shapes, bool, Built& built, std::string& error)
{
    built.shapes = &shapes;
    built.fault = g_Fault;
    Room room(sink, shapes, built, error);
    // The first face made becomes the level's start face (see FaceOf). In a whole level the
    // selected corner's build therefore runs before the joined corners, or the first of those
    // would supply it.
    if (!room.Begin() || !g_Selected->build(room, g_Fault) || !room.Ok())
        return false;
    // A whole level: every corner as its plain sub-room builds it, one after another.
    for (size_t c = 0; g_Whole && c < Corners().size(); ++c)
    {
        room.BeginCorner(c);
        // EndCorner has to follow each corner's build at once: it gathers what was made since
        // BeginCorner and moves it to the corner's place before the next corner begins.
        if (!Corners()[c]->build(room, 0) || !room.Ok() || !room.EndCorner())
            return false;
    }
    return room.Finish();
}

bool WritePlaythrough(const Built& built, const std::string& folder, std::string& error)
{
    for (const auto& [movies, milliseconds] : built.movies)
        if (!WriteMovies(folder, movies, milliseconds, error))
            return false;
    // A corner without a replay writer counts as a success; its movies, if the build listed some,
    // have been written by then.
    return g_Selected->writeReplay == nullptr || g_Selected->writeReplay(built, folder, error);
}

GameObject* Box(SmokeRoom::Content& shapes, const char* name, Vector3f at, Vector3f size, const float (&rgb)[3],
                bool collider)
{
    // The same test decides in BuildShapes whether the room gets its light, so lit boxes are made
    // just in sets that have a sun to light them.
    return (g_Set->light != nullptr ? SmokeRoom::AddLitBox : SmokeRoom::AddUnlitBox)(shapes, name, at, size, rgb,
                                                                                     collider);
}

GameObject* Surface(SmokeRoom::Content& shapes, const char* name, Vector3f at, Vector3f size, const float (&rgb)[3],
                    SmokeRoom::SurfacePattern pattern, float repeat, float repeatAlong)
{
    // A set without a light gets a plain box in the given colour; the pattern and both repeats are
    // then ignored.
    return g_Set->light != nullptr
               ? SmokeRoom::AddSurfaceBox(shapes, name, at, size, rgb, pattern, repeat, repeatAlong, false)
               : SmokeRoom::AddUnlitBox(shapes, name, at, size, rgb, false);
}

bool LiftClip(SmokeRoom::Content& shapes, const char* name, Vector3f from, float seconds, Vector3f lift)
{
    auto* clip = static_cast<AnimationClip*>(
        ::Object::Produce(TypeOf<AnimationClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (clip == nullptr)
        return false;
    clip->ResetDefaults();
    clip->SetName(name);
    clip->m_Legacy = true;
    clip->m_WrapMode = 1; // once
    // Three keys, there and back: with 2 seconds and a lift of (0, 1, 0) the object is one unit up
    // at 1 s and back at `from` at 2 s. `from` has to be its resting position, or it jumps there
    // when the clip starts.
    Vector3Curve curve;
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(0.0f, from));
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(seconds / 2.0f, from + lift));
    curve.curve.GetKeys().push_back(KeyframeTpl<Vector3f>(seconds, from));
    clip->m_PositionCurves.push_back(curve);
    shapes.assets.push_back(clip);
    return true;
}

bool HeldModel(SmokeRoom::Content& shapes, const char* name, int index, const float (&rgb)[3])
{
    // In a whole level every corner's rigs share one row, which the corners' roots do not move.
    const size_t first = shapes.scene.size();
    // A corner numbers its models for itself, so in a whole level two corners could ask for the
    // same index. The running count replaces it there and gives every rig its own place.
    const int place = g_Whole ? g_HeldModels++ : index;
    if (!HudStripPart::AddItemModel(shapes, std::string(name) + ".",
                                    kModelsAt + Vector3f(kModelsApart * float(place), 0.0f, 0.0f), kHeldSize, rgb,
                                    kModelLayer, kIconLayer))
        return false;
    // Everything the rig added to the scene is marked, which is why the size is read before
    // AddItemModel. EndCorner would otherwise pull the rigs of the different corners away with
    // their roots.
    if (g_Whole)
        g_Unmoved.insert(shapes.scene.begin() + first, shapes.scene.end());
    return true;
}

GameObject& Point(SmokeRoom::Content& shapes, const std::string& name, Transform* parent, Vector3f at, bool camera)
{
    GameObject& go = camera ? CreateGameObject(name.c_str(), {"Transform", "Camera"})
                            : CreateGameObject(name.c_str(), {"Transform"});
    if (parent != nullptr)
        go.QueryTransform()->SetParent(parent, Transform::kLocalPositionStays);
    // Set after the parent, as a world position, so `at` is where the point ends up whatever the
    // parent's own place is.
    go.QueryTransform()->SetPosition(at);
    // The scene list needs the object and each of its components as separate entries; a component
    // left out would not be among the things made here.
    shapes.scene.insert(shapes.scene.end(), {&go, go.QueryTransform()});
    if (camera)
    {
        // The camera serves as a stored view, not as one that draws; it stays off until something
        // turns it on.
        go.QueryComponent<Camera>()->SetEnabled(false);
        shapes.scene.push_back(go.QueryComponent<Camera>());
    }
    return go;
}

// Makes the helper objects that Room::Mirror later looks up as "<mirror>.Pivot", ".MirrorPoint",
// ".NormalPoint", ".Source" and ".View"; the endings must agree in both places. It fails if the
// mirror's box has not been made before.
bool MirrorRig(SmokeRoom::Content& shapes, const char* mirror, Vector3f sourceFrom)
{
    GameObject* box = FindShape(shapes, mirror);
    if (box == nullptr)
        return false;
    const std::string name = mirror;
    const Vector3f at = box->QueryTransform()->GetPosition();
    GameObject& pivot = Point(shapes, name + ".Pivot", nullptr, at, false);
    box->QueryTransform()->SetParent(pivot.QueryTransform(), Transform::kLocalPositionStays);
    // The box kept its old position as a local one. At (3, 1, 0) under a pivot at (3, 1, 0) it
    // would stand at (6, 2, 0); with zero it is back where it was and turns about its own middle.
    box->QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    // These two points are children of the box, so they turn with the pivot, and the line from the
    // first to the second, one unit towards -z at rest, follows the mirror's facing. The source
    // and the view have no parent and stay still.
    Point(shapes, name + ".MirrorPoint", box->QueryTransform(), at, false);
    Point(shapes, name + ".NormalPoint", box->QueryTransform(), at + Vector3f(0.0f, 0.0f, -1.0f), false);
    Point(shapes, name + ".Source", nullptr, at + sourceFrom, false);
    Point(shapes, name + ".View", nullptr, at, true);
    return true;
}

Game::Cutscene* OneTrackCutscene(Room& room, GameObject& go, size_t script)
{
    auto* cutscene = room.Add<Game::Cutscene>(go, script);
    if (cutscene == nullptr)
        return nullptr;
    // A single half-second track aimed at the cutscene's own object, enough for the cutscene to
    // have a length and an end.
    qv::Ref<Game::CutsceneTrack> track = qv::New<Game::CutsceneTrack>();
    track->target = Wrap<TarvoEngine::GameObject>(&go);
    track->duration = 0.5f;
    cutscene->tracks = Game::CutsceneTrackArray::New(1);
    cutscene->tracks->Data()[0] = track;
    return cutscene;
}

Material* ColourMaterial(SmokeRoom::Content& shapes, const char* name, const ColorRGBAf& colour)
{
    auto* material =
        static_cast<Material*>(::Object::Produce(TypeOf<Material>(), 0, kMemBaseObject, kCreateObjectDefault));
    Shader* shader = SmokeRoom::UnlitShader(shapes);
    if (material == nullptr || shader == nullptr)
        return nullptr;
    material->ResetDefaults();
    material->SetName(name);
    material->SetShader(shader);
    // Written into the saved properties under the shader's colour name. Room::Particles can then
    // find the material by its own name among the assets.
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = colour;
    shapes.assets.push_back(material);
    return material;
}

Room::Room(TouchRoomSink& sink, const SmokeRoom::Content& shapes, Built& built, std::string& error)
    : m_Sink(sink), m_Shapes(shapes), m_Built(built), m_Builder(sink, shapes, error)
{
}

bool Whole()
{
    return g_Whole;
}

size_t Room::ScriptOf(size_t script) const
{
    // The frame's scripts have the same index everywhere, and a corner built alone has its scripts
    // right behind them in the list. Only a corner joined to a whole level needs the translation
    // below.
    if (m_Corner == nullptr || script < kCornerScripts)
        return script;
    const std::vector<size_t>& own = g_CornerScripts[m_CornerIndex];
    // The corner's second script, kCornerScripts + 1, becomes own[1], its place in the joined
    // list. The subtraction cannot wrap, as smaller indices returned above.
    return script - kCornerScripts < own.size() ? own[script - kCornerScripts] : kNoScript;
}

ScriptingObjectPtr Room::Add(GameObject& go, size_t script)
{
    const size_t index = ScriptOf(script);
    if (index == kNoScript)
    {
        Fail(std::string("the script ") + std::to_string(script) + " for " + go.GetName() + " is not the corner's");
        return nullptr;
    }
    // A shared object holds each script once, whichever corners ask for it.
    if (!SharedName(go.GetName()))
        return m_Builder.Add(go, index);
    // The key uses the translated index, so two corners that number the same class differently
    // meet at one entry. The lookup creates an empty entry when there is none, and a script that
    // could not be added leaves it empty, so the next request tries again.
    ScriptingObjectPtr& made = m_SharedScripts[{&go, index}];
    if (made == nullptr)
        made = m_Builder.Add(go, index);
    return made;
}

GameObject* Room::Shared(const std::string& name)
{
    // Null means either that the name is not shared or that no corner has made the object yet. In
    // both cases the caller goes on to make it, which is how the first corner comes to own it.
    if (!SharedName(name))
        return nullptr;
    for (::Object* o : m_Shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && name == go->GetName())
            return go;
    for (GameObject* go : m_Own)
        if (name == go->GetName())
            return go;
    return nullptr;
}

// Takes a shared object over from an earlier corner, whose EndCorner put it under that corner's
// root. It is cut loose and set to `at` in this corner's own coordinates; this corner's EndCorner
// then hangs it below its root. For a corner at x = 20 and `at` = (1, 0, 0) it ends at x = 21.
GameObject* Room::Claim(const std::string& name, Vector3f at)
{
    GameObject* go = Shared(name);
    if (go == nullptr)
    {
        Fail("no corner before made the shared object " + name);
        return nullptr;
    }
    Transform* t = go->QueryTransform();
    t->SetParent(nullptr, Transform::kWorldPositionStays);
    t->SetPosition(at);
    m_Claimed.push_back(go);
    return go;
}

bool Room::ClaimView(const std::string& face, Vector3f from)
{
    auto view = m_Built.views.find(face);
    if (view == m_Built.views.end() || face == "start")
        return Fail("no corner before made the face " + face);
    // Only noted here, since the corner's root, from which `from` is measured, does not exist
    // before EndCorner. The start view is refused because it is the main camera and belongs to no
    // corner.
    m_ClaimedViews.emplace_back(view->second, from);
    return true;
}

// Demands exactly one object of the name, so it counts through both lists and does not stop at the
// first hit. None or several is a failure with its own message and a null result.
GameObject* Room::Object(const std::string& name)
{
    GameObject* found = nullptr;
    int count = 0;
    for (::Object* o : m_Shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && name == go->GetName())
            found = go, ++count;
    for (GameObject* go : m_Own)
        if (name == go->GetName())
            found = go, ++count;
    if (count == 1)
        return found;
    Fail(count == 0 ? "no object is named " + name : "two objects are named " + name);
    return nullptr;
}

GameObject& Room::Plain(const char* name, Vector3f at)
{
    // A shared object that exists is returned as it stands and `at` is ignored; a corner that
    // wants it elsewhere uses Claim.
    if (GameObject* shared = Shared(name))
        return *shared;
    GameObject& go = CreateGameObject(name, {"Transform"});
    m_Sink.place(go, at);
    // Being in this list lets Object and CheckNames find it by name and lets EndCorner move it
    // with the corner.
    m_Own.push_back(&go);
    return go;
}

Component* Room::AddComponent(GameObject& go, const char* className)
{
    // A shared object holds each component the room adds once, whichever corners ask for it.
    const bool shared = SharedName(go.GetName());
    // Asked before anything is added: a second corner that builds on the same shared object gets
    // the component the first one added, with the settings it has by now.
    if (auto had = m_SharedComponents.find({&go, className}); shared && had != m_SharedComponents.end())
        return had->second;
    core::string why;
    Component* made = AddComponentByName(go, className, &why);
    if (made == nullptr)
    {
        Fail(std::string("the ") + className + " of " + go.GetName() + " cannot be added: " + why.c_str());
        return nullptr;
    }
    m_Sink.addComponent(made);
    if (shared)
        m_SharedComponents[{&go, className}] = made;
    return made;
}

Game::PuzzleItem* Room::Item(const std::string& name, size_t script, int state)
{
    GameObject* go = Object(name);
    if (go == nullptr)
        return nullptr;
    // A shared item keeps the state the first corner gave it.
    const bool had = m_SharedScripts.count({go, ScriptOf(script)}) != 0;
    // `had` has to be read before this point, because Add creates the entry it looks for. Read
    // afterwards it would be true for a new shared item too, and that item would never get its
    // state.
    Add(*go, kTouchReceiver);
    auto* made = Add<Game::PuzzleItem>(*go, script);
    if (made != nullptr && !had)
        made->SetState(state);
    return made;
}

bool Room::Clip(const std::string& object, const char* clipName)
{
    GameObject* go = Object(object);
    AnimationClip* clip = FindAsset<AnimationClip>(m_Shapes, clipName);
    if (go == nullptr)
        return false;
    if (clip == nullptr)
        return Fail(std::string("no clip ") + clipName + " for " + object);
    auto* animation = go->QueryComponent<Animation>();
    if (animation == nullptr)
        animation = static_cast<Animation*>(AddComponent(*go, "Animation"));
    if (animation == nullptr)
        return false;
    // SetClips takes the complete list, so the clips given so far are remembered for each object.
    // A second clip passes both again; passing it alone would drop the first.
    std::vector<AnimationClip*>& held = m_Clips[go];
    if (std::find(held.begin(), held.end(), clip) != held.end())
        return true; // a shared object's clip another corner gave it
    // The saver goes on with the object's first clip. Later calls find the list filled and do not
    // add another.
    if (held.empty() && Add(*go, kAnimationSaver) == nullptr)
        return false;
    held.push_back(clip);
    dynamic_array<PPtr<AnimationClip>> clips(kMemAnimation);
    for (AnimationClip* c : held)
        clips.push_back(PPtr<AnimationClip>(c));
    animation->SetClips(clips);
    // The clips wait for something to play them; with automatic play the animation would run as
    // the level starts.
    animation->SetPlayAutomatically(false);
    return true;
}

Game::InventoryItem* Room::Held(const std::string& name, int state, const char* displayKey)
{
    // An item made before is returned as it is, with its first state and display name, but only
    // for a shared name. For another name the call goes on to build the item.
    if (auto had = m_Held.find(name); had != m_Held.end() && Shared(name) != nullptr)
        return had->second;
    GameObject* go = Object(name);
    if (go == nullptr)
        return nullptr;
    Add(*go, kTouchReceiver);
    auto* pickup = Add<Game::InventoryItemPickup>(*go, kPickup);
    // A held item is a carried one plus what lets it lie in the scene and be picked up, so Carried
    // makes the inventory part and checks the icon rig.
    Game::InventoryItem* item = Carried(name, displayKey);
    Add(*go, kVisibility);
    if (item == nullptr || !Ok())
        return nullptr;
    pickup->SetState(state);
    return item;
}

Game::InventoryItem* Room::Carried(const std::string& name, const char* displayKey, const std::string& model)
{
    if (auto had = m_Held.find(name); had != m_Held.end() && Shared(name) != nullptr)
        return had->second;
    GameObject* go = Object(name);
    if (go == nullptr)
        return nullptr;
    auto* item = Add<Game::InventoryItem>(*go, kItem);
    // The rig's parts are named after the item with a dot, the prefix HeldModel passes on when it
    // makes them. `model` names another object to be drawn in place of "<name>.Model"; the two
    // cameras always go by the item's name.
    GameObject* drawn = Object(model.empty() ? name + ".Model" : model);
    GameObject* icon = Object(name + ".IconCamera");
    GameObject* examine = Object(name + ".ExamineCamera");
    // One test for the script and the three lookups above. It has to stand before the first use of
    // their pointers.
    if (!Ok())
        return nullptr;
    Add(*examine, kTouchReceiver);
    Add(*examine, kCameraController);
    Add(*examine, kLimits);
    auto* renderer = Add<Game::InventoryItemRenderer>(*drawn, kItemRenderer);
    if (!Ok())
        return nullptr;
    renderer->IconCamera = Wrap<TarvoEngine::Camera>(icon->QueryComponent<Camera>());
    item->Renderer = renderer;
    item->DisplayNameKey = System::String::FromUtf8(displayKey);
    // Under this name HeldItem finds the item again, and Give uses the entry to tell whether the
    // item is a shared one.
    m_Held[name] = item;
    return item;
}

Game::MessageBox* Room::HudMessageBox(const std::string& root, size_t script, const char* grey)
{
    // The font is made at the first message box and kept for later ones. The sink may come without
    // a font maker, which is reported as a failure below.
    if (m_TextFont == nullptr && m_Sink.textFont)
        m_TextFont = m_Sink.textFont(g_Set->prefix, kWidgetAtlas, kWidgetFont);
    if (m_TextFont == nullptr)
    {
        Fail("the message box's text font cannot be made");
        return nullptr;
    }
    Game::MessageBox* box = HudStripPart::BuildMessageBox(
        {[&](const std::string& name, Vector3f at) -> GameObject& { return Plain(name.c_str(), at); },
         [&](GameObject& go, const char* className) { return AddComponent(go, className); },
         [&](GameObject& go, size_t i) { return Add(go, i); }},
        {kPanel, kTexture, kLabel, script}, root, FindAsset<Texture2D>(m_Shapes, grey),
        {kScreenWidth, kScreenHeight, kHudLayer, Selected().hudSlots}, m_TextFont);
    if (!Ok() || box == nullptr || m_Hud == nullptr)
    {
        Fail("the message box cannot be made");
        return nullptr;
    }
    // Needs the HUD that Begin built. The HUD refers to one box, so when several are made the last
    // one is the one it uses.
    m_Hud->MessageBox = box;
    return box;
}

bool Room::Moods(size_t script, const std::vector<const char*>& moods)
{
    if (m_Music == nullptr)
    {
        // It outlives the level, so it stays a root of the scene.
        GameObject& go = Plain(Own("Music").c_str(), Vector3f(0.0f, 0.0f, 0.0f));
        // Marked while the room is being built, before EndCorner reads the set; otherwise the
        // music would be moved below the corner that asked for it first.
        g_Unmoved.insert(&go);
        m_Music = Add<Game::MusicManager>(go, script);
    }
    if (m_Music == nullptr)
        return false;
    for (const char* mood : moods)
    {
        // Only a shared mood is left out when it is there already. A mood that is not shared is
        // added each time it is asked for.
        if (SharedName(mood) && std::find(m_Moods.begin(), m_Moods.end(), std::string(mood)) != m_Moods.end())
            continue; // a shared mood another corner gave the music
        m_Moods.emplace_back(mood);
        qv::Ref<Game::MusicTrack> track = qv::New<Game::MusicTrack>();
        track->name = System::String::FromUtf8(mood);
        m_Music->tracks->Add(track);
    }
    return true;
}

Game::InventoryItem* Room::HeldItem(const std::string& name)
{
    auto it = m_Held.find(name);
    if (it != m_Held.end())
        return it->second;
    Fail("no held item is named " + name);
    return nullptr;
}

void Room::Give(Game::InventoryItem* item)
{
    // In a whole level a shared item is handed over by the chain of the corner that made it, not
    // held from the start as a later corner's sub-room holds it.
    for (const auto& [name, held] : m_Held)
        if (held == item && SharedName(name))
            return;
    // A null item is passed over, so the result of a failed Held or Carried can be handed on; the
    // failure itself is already noted.
    if (item != nullptr && m_Inventory != nullptr)
        m_Inventory->Items->Add(item);
}

Texture2D* Room::Texture(const std::string& name)
{
    Texture2D* found = FindAsset<Texture2D>(m_Shapes, name);
    if (found == nullptr)
        Fail("no texture " + name + " was made");
    return found;
}

Game::Face* Room::Face(const char* name, Vector3f at, Vector3f viewFrom, bool locked,
                       const std::vector<std::string>& items, Vector3f size)
{
    // In a whole level a corner's first face is reached from the start face: it needs a collider.
    const bool entry = m_Corner != nullptr && m_CornerFace == nullptr && !m_NoEntry;
    // A size of 0 in x means no collider. An entry face that brings its own size keeps it; the
    // default steps in for one that has none.
    if (entry && size.x <= 0.0f)
        size = kEntrySize;
    // The existing face is used where it stands, so `at` and the size have no effect on this path.
    if (GameObject* shared = Shared(name))
        return SharedFace(*shared, viewFrom, locked, items);
    const bool touched = size.x > 0.0f;
    GameObject& faceObject =
        touched ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
    m_Sink.place(faceObject, at);
    m_Own.push_back(&faceObject);
    if (touched)
    {
        faceObject.QueryComponent<BoxCollider>()->SetSize(size);
        m_Sink.addComponent(faceObject.QueryComponent<BoxCollider>());
    }
    return FaceOf(faceObject, viewFrom, locked, items);
}

Game::Face* Room::FaceOn(const std::string& object, Vector3f viewFrom, bool locked,
                         const std::vector<std::string>& items)
{
    GameObject* go = Object(object);
    // Puts the face on an object made as a shape, whose collider, if it has one, then serves the
    // face. A shared object goes to SharedFace, since it may carry a face already.
    if (go != nullptr && Shared(object) != nullptr)
        return SharedFace(*go, viewFrom, locked, items);
    return go != nullptr ? FaceOf(*go, viewFrom, locked, items) : nullptr;
}

Game::Face* Room::SharedFace(GameObject& faceObject, Vector3f viewFrom, bool locked,
                             const std::vector<std::string>& items)
{
    // A face another corner made keeps its view, lock and link; it gains this corner's items.
    const ScriptingObjectPtr had = m_SharedScripts[{&faceObject, size_t(kFace)}];
    // Reached when the shared object exists but has no face yet, for instance a shape an earlier
    // corner made. FaceOf then makes it, and its Add fills the empty entry that the lookup above
    // created.
    if (had == nullptr)
        return FaceOf(faceObject, viewFrom, locked, items);
    auto* face = static_cast<Game::Face*>(had);
    for (const std::string& item : items)
        if (GameObject* go = Object(item))
            face->Items->Add(ManagedTransform(*go));
    if (m_Corner != nullptr && m_CornerFace == nullptr && !m_NoEntry)
    {
        m_CornerFace = face;
        m_Built.cornerStarts[m_Corner->levelName] = faceObject.GetName();
    }
    return Ok() ? face : nullptr;
}

Game::Face* Room::FaceOf(GameObject& faceObject, Vector3f viewFrom, bool locked, const std::vector<std::string>& items)
{
    const std::string name = faceObject.GetName();
    // Unlike Face this does not ask for m_NoEntry. A corner the start face does not lead to still
    // needs a first face, both for cornerStarts and for the test in EndCorner.
    const bool entry = m_Corner != nullptr && m_CornerFace == nullptr;
    GameObject& view = CreateGameObject((name + ".View").c_str(), {"Transform", "Camera"});
    view.QueryTransform()->SetParent(faceObject.QueryTransform(), Transform::kLocalPositionStays);
    // The view is the face's child, so it goes along when EndCorner moves the face, and `viewFrom`
    // stays the distance between them.
    m_Sink.place(view, faceObject.QueryTransform()->GetPosition() + viewFrom);
    m_Own.push_back(&view);
    Camera* camera = view.QueryComponent<Camera>();
    camera->SetEnabled(false);
    // The layers known so far; DrawLayers updates the views that exist when it is called, and
    // later ones pick the mask up here.
    camera->SetCullingMask(m_Drawn);
    m_Sink.addComponent(camera);
    Add(view, kFaceView);
    Add(view, kLimits);
    auto* face = Add<Game::Face>(faceObject, kFace);
    if (face == nullptr)
        return nullptr;
    face->Locked = locked;
    for (const std::string& item : items)
        if (GameObject* go = Object(item))
            face->Items->Add(ManagedTransform(*go));
    // The first face made in the whole build, not in each corner. Finish hands it to the
    // controller, and the corners' faces link back to it.
    if (m_StartFace == nullptr)
        m_StartFace = face;
    // An entry face gets no link here. EndCorner sets it, after the corner has had its chance to
    // name another one.
    if (entry)
    {
        m_CornerFace = face;
        m_Built.cornerStarts[m_Corner->levelName] = name;
    }
    else if (m_Corner != nullptr)
        // In a whole level a zoom-out (a pinch) leads from any face of a corner that names no way
        // back to the level's start face (a corner linking the face elsewhere overrides it).
        face->FaceLink = m_StartFace;
    m_Built.views[name] = &view;
    return Ok() ? face : nullptr;
}

void Room::DrawLayers(uint32_t mask)
{
    // Layers are added and never taken away, so two corners can each ask for theirs in any order.
    // The main camera is among the views as "start" and gets the mask too.
    m_Drawn |= mask;
    for (const auto& [name, view] : m_Built.views)
        view->QueryComponent<Camera>()->SetCullingMask(m_Drawn);
}

// Connects the helper objects MirrorRig made to the mirror script, so the rig must be among the
// shapes. The targets keep the order of the given names.
Game::PuzzleItemLaserMirror* Room::Mirror(const std::string& name, size_t script, int state,
                                          const std::vector<std::string>& targets)
{
    auto* mirror = Item<Game::PuzzleItemLaserMirror>(name, script, state);
    GameObject* pivot = Object(name + ".Pivot");
    GameObject* mirrorPoint = Object(name + ".MirrorPoint");
    GameObject* normalPoint = Object(name + ".NormalPoint");
    GameObject* source = Object(name + ".Source");
    GameObject* view = Object(name + ".View");
    std::vector<GameObject*> aimed;
    for (const std::string& target : targets)
        aimed.push_back(Object(target));
    // A single missing part, a misspelt target included, stops here, before the pointers are used.
    if (!Ok())
        return nullptr;
    mirror->pivot = ManagedTransform(*pivot);
    mirror->pivotAxis = TarvoEngine::Vector3{0.0f, 1.0f, 0.0f};
    mirror->mirrorPoint = ManagedTransform(*mirrorPoint);
    mirror->normalPoint = ManagedTransform(*normalPoint);
    mirror->laserSource = ManagedTransform(*source);
    mirror->targets = Game::LampTargets::New(int(aimed.size()));
    for (size_t i = 0; i < aimed.size(); ++i)
        mirror->targets->Data()[i] = ManagedTransform(*aimed[i]);
    mirror->viewCamera = Wrap<TarvoEngine::Behaviour>(view->QueryComponent<Camera>());
    return mirror;
}

bool Room::Particles(const std::string& object, const char* material, uint32_t seed)
{
    GameObject* go = Object(object);
    auto* drawn = FindAsset<Material>(m_Shapes, material);
    if (go == nullptr)
        return false;
    if (drawn == nullptr)
        return Fail(std::string("no material ") + material + " for " + object);
    auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(*go, TypeOf<ParticleSystem>()));
    // Adding the system may bring its renderer along, so it is looked for first and added only
    // when it is not there.
    auto* renderer = go->QueryComponent<ParticleSystemRenderer>();
    if (system != nullptr && renderer == nullptr)
        renderer = static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(*go, TypeOf<ParticleSystemRenderer>()));
    if (system == nullptr || renderer == nullptr)
        return Fail("the particle system of " + object + " cannot be made");
    // With a fixed seed the particles fall the same way in each run. Play on awake is off, so the
    // system waits until it is started.
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = seed;
    system->GetSettings().playOnAwake = false;
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, drawn->GetInstanceID());
    m_Sink.addComponent(system);
    m_Sink.addComponent(renderer);
    return true;
}

bool Room::Begin()
{
    // A whole level's camera stands farther back so that all its corners are in view; a single
    // corner uses the plain distance.
    GameObject& mainCamera =
        m_Builder.MainCamera(Own("Camera").c_str(), ColorRGBAf(0.08f, 0.1f, 0.16f, 1.0f),
                             Vector3f(0.0f, 0.0f, g_Whole ? -WholeViewDistance() : -kCameraDistance));
    mainCamera.QueryComponent<Camera>()->SetCullingMask(m_Drawn);
    m_Built.mainCamera = &mainCamera;
    // The main camera is entered as the view "start", which the replay asks for by that name.
    // ClaimView and SceneOf treat it as special, because it is not a child of a face.
    m_Built.views["start"] = &mainCamera;
    m_Own.push_back(&mainCamera);
    Add(mainCamera, kTouchReceiver);
    // Moves that settle within a second.
    auto* rig = Add<Game::CameraController>(mainCamera, kCameraController);
    m_Controls = &m_Builder.AddControls({kTouchReceiver, kControlManager, kController, kTouchPick}, mainCamera,
                                        m_Controller, TouchRoomBuilder::TouchRoute::kThroughController);
    m_Own.push_back(m_Controls);
    m_Inventory = Add<Game::InventoryManager>(*m_Controls, kInventory);
    Add(*m_Controls, kGoggles);
    // The rig and the controller are written to from here on, so a script that failed to be added
    // must end the build first.
    if (!Ok())
        return false;
    rig->moveRate = 8.0f;
    rig->startRate = 8.0f;
    m_Controller->levelName = System::String::FromUtf8(Selected().levelName);
    m_Controller->mainCamera = Wrap<TarvoEngine::Transform>(mainCamera.QueryTransform());
    m_Controller->faceLayerMask = 1;
    m_Controller->examineLayerMask = 1;
    // The HUD before the corner's objects: a corner's graph may name it, and a corner may hang
    // its message box on it.
    Texture2D* grey = FindAsset<Texture2D>(m_Shapes, Own("Grey"));
    if (grey == nullptr)
        return Fail("the HUD's grey texture was not made");
    HudStripPart::Built hud;
    // Wraps Add to catch the HUD script as it passes, for HudMessageBox needs it later. The HUD's
    // object also joins the room's own list, which lets a corner or a graph find it by name.
    auto addHud = [&](GameObject& go, size_t i)
    {
        ScriptingObjectPtr made = Add(go, i);
        if (i == kHud)
        {
            m_Hud = static_cast<Game::HUD*>(made);
            m_Own.push_back(&go);
        }
        return made;
    };
    if (!HudStripPart::Build(
            {m_Sink.place, m_Sink.addComponent, addHud},
            {kEventCamera, kPanel, kTexture, kFlash, kSlot, kViewer, kHudButton, kLabel, kPrompt, kHud}, g_Set->prefix,
            grey, {kScreenWidth, kScreenHeight, kHudLayer, Selected().hudSlots}, hud))
        return Fail("the HUD cannot be made");
    // Kept for SceneOf, which turns these places into points a replay can tap.
    m_Built.slotCentre = hud.slotCentre;
    m_Built.promptCentre = hud.promptCentre;
    m_Built.hudControls = hud.controls;
    return Ok();
}

bool Room::Finish()
{
    if (m_StartFace == nullptr)
        return Fail("the corner made no face");
    m_Controller->startFace = m_StartFace;
    // The graph's host, whose saver keeps the graph's exposed fields with the level; a replay's
    // message lines call the graph's inputs through the driver.
    GameObject& host = Plain(Selected().hostName, Vector3f(0.0f, 0.0f, 0.0f));
    if (Selected().graph != nullptr)
        m_Graph = Add(host, kGraphScript);
    Add(host, kGraphSaver);
    Add(host, kInputDriver);
    // The layers are settled and the names checked last, when every object exists. The first
    // failure ends the chain.
    return Ok() && NameLayers() && CheckNames();
}

void Room::BeginCorner(size_t corner)
{
    m_Corner = Corners()[corner];
    m_CornerIndex = corner;
    // What joins m_Own from here on counts as this corner's. m_Corner being set also switches on
    // the translation of script indices and the entry rules for faces.
    m_OwnBegin = m_Own.size();
    m_CornerFace = nullptr;
    m_NoEntry = false;
}

void Room::NoEntry()
{
    // Has to be called before the corner's first Face, which reads it to decide about the entry
    // collider. BeginCorner sets it back for the next corner.
    m_NoEntry = true;
}

bool Room::EndCorner()
{
    const Corner& corner = *m_Corner;
    // Cleared before the root is made below: from here on the room works for the level again and
    // no longer for a corner.
    m_Corner = nullptr;
    if (m_CornerFace == nullptr)
        return Fail(std::string("the corner ") + corner.levelName + " made no face");
    // The corner's objects (its shapes but the held items' rigs, and what it made here) that stand
    // on their own move under its root, keeping their places as its own coordinates.
    std::vector<GameObject*> made;
    for (size_t i = g_CornerShapes[m_CornerIndex].first; i < g_CornerShapes[m_CornerIndex].second; ++i)
        if (auto* go = dynamic_cast<GameObject*>(m_Shapes.scene[i]); go != nullptr && g_Unmoved.count(go) == 0)
            made.push_back(go);
    for (size_t i = m_OwnBegin; i < m_Own.size(); ++i)
        if (g_Unmoved.count(m_Own[i]) == 0)
            made.push_back(m_Own[i]);
    made.insert(made.end(), m_Claimed.begin(), m_Claimed.end());
    m_Claimed.clear();
    // Made after the list of objects to move is complete, so the root is not in it and is not hung
    // below itself.
    GameObject& root = Plain((std::string(corner.levelName) + ".Root").c_str(), CornerPlace(m_CornerIndex));
    for (GameObject* go : made)
        if (Transform* t = go->QueryTransform(); t->GetParent() == nullptr && !OnHud(*t))
            t->SetParent(root.QueryTransform(), Transform::kLocalPositionStays);
    // A claimed view stays below its face, wherever that stands.
    for (const auto& [view, from] : m_ClaimedViews)
        view->QueryTransform()->SetPosition(root.QueryTransform()->GetPosition() + from);
    m_ClaimedViews.clear();
    // Its first face and the start face reach each other, unless its graph brings the camera there.
    if (m_NoEntry)
        return Ok();
    // A link the corner set itself is kept. The way in, from the start face, is added below in
    // either case.
    if (m_CornerFace->FaceLink.IsNull())
        m_CornerFace->FaceLink = m_StartFace;
    m_StartFace->AdjacentFaces->Add(m_CornerFace->get_transform());
    return Ok();
}

bool Room::NameLayers()
{
    // Every layer a corner names joins those the tag manager has; an index given two names, or a
    // name given two indices, fails with both.
    TagManager& tags = GetTagManager();
    std::vector<LiteralCheck::NamedLayer> layers;
    // The names already there take part in the merge, so a corner that gives one of those indices
    // another name is caught as well.
    for (int i = 0; i < TagManager::kLayerCount; ++i)
        if (const std::string had = tags.LayerToString(uint32_t(i)).c_str(); !had.empty())
            layers.push_back({i, had, "the tag manager"});
    const size_t known = layers.size();
    std::vector<const Corner*> parts = {&Selected()};
    if (g_Whole)
        parts.insert(parts.end(), Corners().begin(), Corners().end());
    // A broken variant may leave one of its layers (in a whole level, one of a corner's) unnamed.
    const char* unnamed = nullptr;
    // A layer the variant leaves out is skipped for each corner that names it, so no other corner
    // fills the gap.
    for (const Variant& v : Selected().variants)
        if (v.fault == m_Built.fault)
            unnamed = v.unnamedLayer;
    for (const Corner* c : parts)
        for (const auto& [index, name] : c->layers)
            if (unnamed == nullptr || std::strcmp(unnamed, name) != 0)
                layers.push_back({index, name, c->levelName});
    std::vector<LiteralCheck::NamedLayer> merged;
    std::string why;
    if (!LiteralCheck::MergeLayers(layers, merged, why))
        return Fail(why);
    // The entries up to `known` came from the tag manager and are registered already; the merged
    // list has them first, as they were put in first.
    for (size_t i = known; i < merged.size(); ++i)
        tags.RegisterLayer(uint32_t(merged[i].index), merged[i].name.c_str());
    return true;
}

bool Room::CheckNames()
{
    // Every object and clip the graphs name is there, once (the checks the broken variants skip),
    // and no two checkpoints share the hash the saves keep.
    const Variant* variant = nullptr;
    for (const Variant& v : Selected().variants)
        if (v.fault == m_Built.fault)
            variant = &v;
    // A variant may opt out of the checks. Without a variant for the fault they run.
    if (variant != nullptr && !variant->checked)
        return true;
    std::vector<std::string> objects, clips;
    for (::Object* o : m_Shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o))
            objects.emplace_back(go->GetName());
    for (GameObject* go : m_Own)
        objects.emplace_back(go->GetName());
    for (::Object* o : m_Shapes.assets)
        if (auto* clip = dynamic_cast<AnimationClip*>(o))
            clips.emplace_back(clip->GetName());
    // A copy, because the broken level adds an entry. The loop below reads the selected corner's
    // own list, so the push cannot disturb it.
    std::vector<ObjectRename::Literal> literals = Selected().literals;
    // A broken whole level adds to another graph a checkpoint whose hash is the first checkpoint's.
    static std::string twin;
    // `twin` is static because the literal keeps a pointer to its characters, and its being empty
    // limits the loop to the first checkpoint.
    if (g_Whole && m_Built.fault == kWholeDuplicateCheckpoint)
        for (const ObjectRename::Literal& l : Selected().literals)
            if (std::strcmp(l.role, "checkpoint") == 0 && twin.empty())
            {
                twin = LiteralCheck::SameHashName(l.text);
                auto other = std::find_if(literals.begin(), literals.end(),
                                          [&l](const ObjectRename::Literal& o) {
                                              return o.graph != nullptr &&
                                                     (l.graph == nullptr || std::strcmp(o.graph, l.graph) != 0);
                                          });
                // Read before the push, which may move the list and leave `other` pointing at
                // nothing.
                const char* graph = other != literals.end() ? other->graph : nullptr;
                literals.push_back({"DuplicateCheckpoint", twin.c_str(), "checkpoint", graph});
            }
    std::string why;
    // The checkpoints are compared only when every name was found once. `why` holds the reason of
    // whichever check failed, and Fail passes it on.
    return (LiteralCheck::EachNamedOnce(literals, objects, clips, why) &&
            LiteralCheck::DistinctCheckpoints(
                literals,
                [](const std::string& name)
                { return Game::GameProgress::CheckpointId(System::String::FromUtf8(name.c_str())); },
                why)) ||
           Fail(why);
}

Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects)
{
    Playthrough::Scene scene;
    scene.width = float(kScreenWidth);
    scene.height = float(kScreenHeight);
    scene.ticksPerFrame = Playthrough::kDefaultTicksPerFrame;
    // A replay asks for its objects thousands of times and the room holds thousands of objects:
    // the names are indexed once, on the first question (the room is built by then), each name
    // keeping its first object as the walk over the objects would.
    auto byName = std::make_shared<std::unordered_map<std::string, GameObject*>>();
    // `built` is held by reference, so it has to outlive the scene and all its functions. The name
    // map is copied, and the index is shared by the copies of this function, so it is filled once
    // for them all.
    auto find = [&built, objects, byName](const std::string& name) -> GameObject*
    {
        if (byName->empty())
            for (::Object* o : built.shapes->scene)
                if (auto* shape = dynamic_cast<GameObject*>(o))
                    byName->emplace(shape->GetName(), shape);
        auto it = objects.find(name);
        // A replay's own word for an object is translated first; a name without an entry is used
        // as it is.
        const std::string& named = it != objects.end() ? it->second : name;
        auto shape = byName->find(named);
        GameObject* go = shape != byName->end() ? shape->second : nullptr;
        // A face's object is its view's parent.
        if (auto view = built.views.find(named); go == nullptr && view != built.views.end() && named != "start")
            if (Transform* parent = view->second->QueryTransform()->GetParent(); parent != nullptr)
                go = &parent->GetGameObject();
        return go;
    };
    scene.colliderCentre = [find](const std::string& name, Vector3f& centre)
    {
        GameObject* go = find(name);
        if (go != nullptr)
            centre = go->QueryTransform()->GetPosition();
        return go != nullptr;
    };
    scene.colliderSize = [find](const std::string& name, Vector3f& size)
    {
        GameObject* go = find(name);
        BoxCollider* box = go != nullptr ? go->QueryComponent<BoxCollider>() : nullptr;
        // The collider's size is in the object's own units, so its world scale is applied: a unit
        // box on an object scaled to (2, 1, 1) reports (2, 1, 1).
        if (box != nullptr)
            size = Scale(box->GetSize(), go->QueryTransform()->GetWorldScaleLossy());
        return box != nullptr;
    };
    // Turns bottom-up rectangles into top-down edges. On a screen 360 high, a control at y = 10
    // with height 40 runs from row 310 to row 350.
    for (const Rectf& r : built.hudControls)
        scene.hudControls.push_back(
            {r.x, float(kScreenHeight) - r.y - r.height, r.x + r.width, float(kScreenHeight) - r.y});
    scene.faceCamera = [&built](const std::string& face, Playthrough::FixedCamera& camera)
    {
        auto it = built.views.find(face);
        return it != built.views.end() && Playthrough::FixedCameraOf(it->second, camera);
    };
    scene.hudPoint = [&built](const std::string& name, Playthrough::Point& at)
    {
        // The HUD's places count pixels from the bottom; the replay's rows from the top.
        if (name == "prompt")
            at = {built.promptCentre.x, float(kScreenHeight) - built.promptCentre.y};
        else if (name == "back")
            at = {float(kScreenWidth) - 40.0f, 40.0f};
        else if (name == "level-end") // the level-end panel takes a tap anywhere
            at = {float(kScreenWidth) / 2.0f, float(kScreenHeight) / 2.0f};
        else if (name.rfind("slot", 0) == 0 && name.size() == 5 && name[4] >= '0' && name[4] <= '9')
            at = {built.slotCentre.x + HudStripPart::kSlotPitch * float(name[4] - '0'),
                  float(kScreenHeight) - built.slotCentre.y};
        else
            return false;
        return true;
    };
    return scene;
}

namespace
{
// A movie of `milliseconds`: a file header and a movie header with its time scale and length.
std::vector<uint8_t> MovieBytes(uint32_t milliseconds)
{
    auto put32 = [](std::vector<uint8_t>& out, uint32_t v)
    {
        // Highest byte first, the order this file format uses: 1000 is written as 0, 0, 3, 232.
        for (int shift = 24; shift >= 0; shift -= 8)
            out.push_back(static_cast<uint8_t>(v >> shift));
    };
    auto box = [&](const char* type, const std::vector<uint8_t>& payload)
    {
        std::vector<uint8_t> out;
        // A box's length counts its own 8 bytes of length and type. The 4-byte "mdat" payload
        // below therefore gets the length 12.
        put32(out, static_cast<uint32_t>(payload.size() + 8));
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), payload.begin(), payload.end());
        return out;
    };
    std::vector<uint8_t> header(12, 0); // version, flags, creation, modification
    // A time scale of 1000 units a second lets the length be written directly in milliseconds.
    put32(header, 1000);
    put32(header, milliseconds);
    // A version 0 movie header has 100 bytes of payload; the fields after the length stay zero. No
    // track follows, so the movie has a length but nothing to show.
    header.resize(100, 0);
    std::vector<uint8_t> bytes = box("ftyp", {'i', 's', 'o', 'm', 0, 0, 0, 0});
    for (const std::vector<uint8_t>& part : {box("moov", box("mvhd", header)), box("mdat", {1, 2, 3, 4})})
        bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}
} // namespace

bool WriteMovies(const std::string& folder, const std::vector<const char*>& movies, uint32_t milliseconds,
                 std::string& error)
{
    const std::vector<uint8_t> bytes = MovieBytes(milliseconds);
    for (qv::Ref<System::String> sub :
         {Game::GraphRuntimeLiterals::MovieFolderWide(), Game::GraphRuntimeLiterals::MovieFolderStandard()})
    {
        std::string path = folder + "/Data/Raw";
        const std::string rest = sub->ToUtf8();
        // Makes the last folder only, so "Data" must exist below the given folder. The results of
        // mkdir are not looked at: a folder that is there already is fine, and one that cannot be
        // made shows when the file is written.
        mkdir(path.c_str(), 0755);
        // Makes the path one folder at a time, since mkdir does not make parents. For "a/b" the
        // first round makes "a", the second finds no further slash, makes "b" and leaves the loop.
        for (size_t start = 0; start <= rest.size();)
        {
            const size_t end = rest.find('/', start);
            path += "/" + rest.substr(start, end == std::string::npos ? std::string::npos : end - start);
            mkdir(path.c_str(), 0755);
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        for (const char* movie : movies)
        {
            std::ofstream file(path + "/" + movie, std::ios::binary);
            file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            // The comma expression stores the message and returns false. Files written before the
            // failure stay on the disk.
            if (!file)
                return error = "cannot write " + path + "/" + movie, false;
        }
    }
    return true;
}

Playthrough::Scene SceneOf(const Built& built, const std::map<std::string, std::string>& objects,
                           const std::map<std::string, Vector3f>& points)
{
    Playthrough::Scene scene = SceneOf(built, objects);
    // The old function is moved into the new one before it is replaced, so names without a fixed
    // point still go to the objects. Only centres are covered: a size asked for under a point's
    // name still comes from an object.
    scene.colliderCentre = [points, objects = std::move(scene.colliderCentre)](const std::string& name, Vector3f& at)
    {
        auto it = points.find(name);
        if (it == points.end())
            return objects(name, at);
        at = it->second;
        return true;
    };
    return scene;
}

Game::LevelEndPanel* AddLevelEndPanel(Room& room, const std::string& name, size_t script, size_t groupScript)
{
    // The panel's objects are made through the room, so in a whole level the rules for shared
    // objects and for script indices apply to them as well.
    Game::LevelEndPanel* panel = BuildLevelEndPanel([&](const std::string& objectName) -> GameObject&
                                                    { return room.Plain(objectName.c_str(), Vector3f()); },
                                                    [&](GameObject& go, size_t index) { return room.Add(go, index); },
                                                    name, {script, groupScript, kPanel}, kHudLayer);
    if (panel != nullptr)
        room.Controller()->levelEndPanel = panel;
    return panel;
}

bool NamedByTwoGraphs(const std::vector<ObjectRename::Literal>& literals, const std::string& name)
{
    // Keyed by the list's address and worked out once for each list. A list passed here must
    // therefore stay where it is and not change after the first question.
    static std::map<const std::vector<ObjectRename::Literal>*, std::set<std::string>> shared;
    auto found = shared.find(&literals);
    if (found == shared.end())
        found = shared.emplace(&literals, NamedByTwoGraphs(literals)).first;
    return found->second.count(name) != 0;
}

AudioClip* AddToneClip(SmokeRoom::Content& shapes, const char* name)
{
    auto* tone =
        static_cast<AudioClip*>(::Object::Produce(TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (tone == nullptr)
        return nullptr;
    tone->ResetDefaults();
    tone->SetName(name);
    // One second of mono sound at 48000 samples of 16 bits. The samples are not held here but in
    // the resource named below, so these fields have to agree with what that resource contains.
    tone->m_Channels = 1;
    tone->m_Frequency = 48000;
    tone->m_BitsPerSample = 16;
    tone->m_Length = 1.0f;
    tone->m_Resource.m_Source = kToneResource;
    tone->m_Resource.m_Size = kToneBytes;
    shapes.assets.push_back(tone);
    return tone;
}

AudioClip* ToneClip(Room& room, const char* name)
{
    AudioClip* tone = FindAsset<AudioClip>(room.Shapes(), name);
    if (tone == nullptr)
        room.Fail(std::string("no tone clip ") + name);
    return tone;
}

std::set<std::string> NamedByTwoGraphs(const std::vector<ObjectRename::Literal>& literals)
{
    // Sets of graph names, so a graph that names a text twice counts once. "Door" named by two
    // different graphs is in the result; named twice by one graph it is not. Literals without a
    // graph, and roles such as "checkpoint", are left out.
    std::map<std::string, std::set<std::string>> graphs; // text -> the graphs naming it
    for (const ObjectRename::Literal& l : literals)
        if (l.graph != nullptr && (std::strcmp(l.role, "object") == 0 || std::strcmp(l.role, "clip") == 0 ||
                                   std::strcmp(l.role, "mood") == 0))
            graphs[l.text].insert(l.graph);
    std::set<std::string> names;
    for (const auto& [text, by] : graphs)
        if (by.size() > 1)
            names.insert(text);
    return names;
}
} // namespace RoomFrame
