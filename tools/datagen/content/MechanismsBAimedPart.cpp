/*
 * Builds the aimed half of the mechanisms-b room in two steps that meet only through names.
 * BuildShapes puts the drawn boxes, and for the broken variant a small atlas texture, into the
 * room's content; Build then looks each box up by name, adds scripts and links them to one another
 * and to the room's check. Both steps must therefore be called with the same `broken` value,
 * shapes first. The places a replay has to touch go back to the caller in `built`.
 */
#include "tools/datagen/content/MechanismsBAimedPart.h"

#include "Game/Graphs/Check/MechanismsBCheck.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemFerroFluid.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemGyro.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemHingedDrawerHandle.h"
#include "Game/Scripts/PuzzleItems/PuzzleItemLaserMirror.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace MechanismsBAimedPart
{
namespace
{
// The name is the one link between the texture that BuildShapes makes and the search in FindAtlas.
constexpr const char* kAtlas = "MechB.FluidAtlas";

struct Shape
{
    // Build finds the box by this name, so an entry and its lookup must be renamed together.
    const char* name;
    Vector3f at;
    Vector3f size;
    float rgb[3];
    // True for just the boxes that Build gives a touch receiver: the two handles, the lamp and the
    // mirror.
    bool collider;
};
const Shape kShapes[] = {
    {"MechB.DrawerHandle", {-1.2f, 3.0f, 0.0f}, {0.6f, 1.2f, 0.5f}, {0.8f, 0.7f, 0.3f}, true},
    {"MechB.Drawer", {0.1f, 3.0f, 0.3f}, {1.4f, 0.9f, 0.5f}, {0.45f, 0.3f, 0.2f}, false},
    {"MechB.Lamp", {-1.5f, -2.5f, 0.0f}, {0.8f, 0.8f, 0.8f}, {0.95f, 0.9f, 0.5f}, true},
    {"MechB.Gyro", {1.2f, -2.5f, 0.0f}, {0.7f, 0.2f, 0.7f}, {0.4f, 0.8f, 0.4f}, false},
};
// The broken variant's pools, handle and mirror, small, along the top edge.
const Shape kBrokenShapes[] = {
    {"MechB.NoAtlasFluid", {-6.0f, 4.6f, 0.0f}, {0.4f, 0.4f, 0.1f}, {0.2f, 0.2f, 0.2f}, false},
    {"MechB.BadSetFluid", {-5.2f, 4.6f, 0.0f}, {0.4f, 0.4f, 0.1f}, {0.2f, 0.2f, 0.2f}, false},
    {"MechB.NoDrawer", {-4.4f, 4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
    {"MechB.NoPointsMirror", {-3.6f, 4.6f, 0.0f}, {0.4f, 0.4f, 0.4f}, {0.5f, 0.5f, 0.5f}, true},
};
// In degrees. The accelerometer line in MechanismsBRoom::WritePlaythrough spells out the sine and
// cosine of this angle (0.4226 and 0.9063), so a new tilt needs new numbers there.
constexpr float kGyroTilt = 25.0f;

template <class T> qv::Ref<T> WrapTransform(GameObject& go)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(go.QueryTransform()));
}

Texture2D* FindAtlas(const SmokeRoom::Content& shapes)
{
    for (Object* o : shapes.assets)
        if (auto* t = dynamic_cast<Texture2D*>(o); t != nullptr && std::string(t->GetName()) == kAtlas)
            return t;
    return nullptr;
}
} // namespace

bool BuildShapes(SmokeRoom::Content& out, bool broken)
{
    for (const Shape& s : kShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    if (!broken)
        return true;
    for (const Shape& s : kBrokenShapes)
        if (SmokeRoom::AddUnlitBox(out, s.name, s.at, s.size, s.rgb, s.collider) == nullptr)
            return false;
    // The bad-index pool's one readable set.
    auto* atlas =
        static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The comma runs ResetDefaults before InitTexture, and the null test before both keeps a
    // failed Produce from being used.
    if (atlas == nullptr || (atlas->ResetDefaults(), !atlas->InitTexture(4, 4, kTexFormatRGBA32, 0, 1, -1, 0)))
        return false;
    atlas->SetName(kAtlas);
    atlas->SetIsReadable(true);
    // 4 x 4 pixels of four bytes make 64 bytes, and 128 puts each channel, alpha included, at
    // about half (128 / 255 = 0.502). The length has to follow the size and format given to
    // InitTexture.
    std::memset(atlas->GetCPUImage()->GetData(), 128, 4 * 4 * 4);
    out.assets.push_back(atlas);
    return true;
}

// Several of the false returns carry no text of their own; MechanismsBRoom::Build then supplies a
// general one if `error` is still empty.
bool Build(MechanismsBRoom::Sink& sink, TouchRoomBuilder& room, const SmokeRoom::Content& shapes, bool broken,
           MechanismsBRoom::Built& built, Game::MechanismsBCheck& check)
{
    using namespace MechanismsBRoom;
    GameObject* handleObject = room.Shape("MechB.DrawerHandle");
    GameObject* drawerObject = room.Shape("MechB.Drawer");
    GameObject* lampObject = room.Shape("MechB.Lamp");
    GameObject* gyroObject = room.Shape("MechB.Gyro");
    if (handleObject == nullptr || drawerObject == nullptr || lampObject == nullptr || gyroObject == nullptr)
        return false;

    // The handle (off the room's middle, where the player's own check casts a ray from above) hinged
    // about z on its centre, the drawer sliding right, the anchor straight below
    // the hinge (no pull): a drag from the grip to the right pulls the drawer open.
    room.Add(*handleObject, kTouchReceiver);
    auto* handle = room.Add<Game::PuzzleItemHingedDrawerHandle>(*handleObject, kDrawerHandle);
    GameObject& anchor = CreateGameObject("MechB.DrawerAnchor", {"Transform"});
    sink.place(anchor, Vector3f(-1.2f, 1.5f, 0.0f));
    if (handle == nullptr)
        return false;
    handle->SetState(2);
    handle->drawer = WrapTransform<TarvoEngine::Transform>(*drawerObject);
    handle->anchor = WrapTransform<TarvoEngine::Transform>(anchor);
    // The camera looks along z, so a hinge about z swings the handle in the plane of the screen,
    // and the slide along x runs to the right in that same plane.
    handle->hingeAxis = TarvoEngine::Vector3{0.0f, 0.0f, 1.0f};
    handle->slideAxis = TarvoEngine::Vector3{1.0f, 0.0f, 0.0f};
    handle->drawerUnlocked = true;
    // On the front face of the handle (z is half its 0.5 depth), 0.4 below the hinge and still
    // above the box's lower edge at 2.4. The drag ends 1.5 to the right at the same height.
    built.drawerGrip = Vector3f(-1.2f, 2.6f, -0.25f);
    built.drawerPull = Vector3f(0.3f, 2.6f, -0.25f);

    // The lamp turns about y; its pointer is a child looking along +z.
    room.Add(*lampObject, kTouchReceiver);
    auto* lamp = room.Add<Game::PuzzleItemLampTurner>(*lampObject, kLampTurner);
    GameObject& pointer = CreateGameObject("MechB.LampPointer", {"Transform"});
    sink.place(pointer, Vector3f(-1.5f, -2.5f, 0.0f));
    // Parented after it was placed: kWorldPositionStays keeps the world position just given
    // instead of reading it as an offset from the lamp.
    pointer.QueryTransform()->SetParent(lampObject->QueryTransform(), Transform::kWorldPositionStays);
    if (lamp == nullptr || room.Add(pointer, kLampPointer) == nullptr)
        return false;
    lamp->SetState(2);
    built.lamp = Vector3f(-1.5f, -2.5f, 0.0f);

    // The gyro item tilted about x: a reading tilted the other way levels it.
    gyroObject->QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(kGyroTilt * 0.017453292f, 0.0f, 0.0f)));
    auto* gyro = room.Add<Game::PuzzleItemGyro>(*gyroObject, kGyro);
    if (gyro == nullptr)
        return false;
    gyro->SetState(2);
    // Rad2Deg is about 57.3: the 25 degree tilt above is 0.436 radians, which this factor turns
    // back into 25.
    gyro->tiltScale = TarvoEngine::Mathf::Rad2Deg;

    // Set before the broken branch, so that the check has the three working items in both
    // variants; the items added below are not handed to it.
    check.drawer = qv::AsObject<Game::PuzzleItemHingedDrawerHandle>(handle);
    check.lamp = qv::AsObject<Game::PuzzleItemLampTurner>(lamp);
    check.gyro = qv::AsObject<Game::PuzzleItemGyro>(gyro);
    if (!broken)
        return true;

    GameObject* noAtlas = room.Shape("MechB.NoAtlasFluid");
    GameObject* badSet = room.Shape("MechB.BadSetFluid");
    GameObject* noDrawer = room.Shape("MechB.NoDrawer");
    GameObject* noPoints = room.Shape("MechB.NoPointsMirror");
    Texture2D* atlas = FindAtlas(shapes);
    if (noAtlas == nullptr || badSet == nullptr || noDrawer == nullptr || noPoints == nullptr || atlas == nullptr)
        return room.Fail("the broken variant's shapes were not made");
    // Adds a pool with one shape set. A null texture leaves the set's atlas unset, which is how
    // the pool without an atlas comes about; null comes back when the script cannot be added.
    auto pool = [&](GameObject& go, Texture2D* texture) -> Game::PuzzleItemFerroFluid*
    {
        auto* made = room.Add<Game::PuzzleItemFerroFluid>(go, kFerroFluid);
        if (made == nullptr)
            return nullptr;
        qv::Ref<Game::PuzzleItemFerroFluidShapeSet> set = qv::New<Game::PuzzleItemFerroFluidShapeSet>();
        if (texture != nullptr)
            set->atlas = qv::AsObject<TarvoEngine::Texture2D>(GetOrCreateScriptingWrapper(texture));
        made->shapeSets = Game::FerroFluidShapeSets::New(1);
        made->shapeSets->Data()[0] = set;
        return made;
    };
    Game::PuzzleItemFerroFluid* bad = pool(*badSet, atlas);
    if (pool(*noAtlas, nullptr) == nullptr || bad == nullptr)
        return false;
    bad->shapeSetIndex = 9; // clamped, with a report, at Start

    room.Add(*noDrawer, kTouchReceiver);
    auto* orphan = room.Add<Game::PuzzleItemHingedDrawerHandle>(*noDrawer, kDrawerHandle);
    if (orphan == nullptr)
        return false;
    orphan->anchor = WrapTransform<TarvoEngine::Transform>(anchor);

    // The mirror has its beam and its view camera; only the points are missing.
    room.Add(*noPoints, kTouchReceiver);
    auto* mirror = room.Add<Game::PuzzleItemLaserMirror>(*noPoints, kLaserMirror);
    GameObject& beam = CreateGameObject("MechB.MirrorBeam", {"Transform"});
    sink.place(beam, Vector3f(-3.6f, 4.6f, 0.5f));
    GameObject& view = CreateGameObject("MechB.MirrorView", {"Transform", "Camera"});
    sink.place(view, Vector3f(-3.6f, 4.6f, 0.5f));
    Camera* viewCamera = view.QueryComponent<Camera>();
    // Left enabled, this camera would draw beside the main one.
    viewCamera->SetEnabled(false);
    sink.addComponent(viewCamera);
    if (mirror == nullptr)
        return false;
    mirror->beam = WrapTransform<TarvoEngine::Transform>(beam);
    mirror->viewCamera = qv::AsObject<TarvoEngine::Behaviour>(GetOrCreateScriptingWrapper(viewCamera));
    return true;
}
} // namespace MechanismsBAimedPart
