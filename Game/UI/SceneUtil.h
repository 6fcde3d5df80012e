#pragma once
// The scene and UI tools: activation of hierarchies, layers, child objects and widgets, widget depth,
// colliders and pixel snapping, destruction, inline colour tags, interface sounds at the player's
// volume, small files in the persistent data folder, web requests and the text copy buffer. Nothing
// here keeps the objects it is given, except the cached audio listener.
#include "Managed/TarvoEngine/Audio.h"
#include "Managed/TarvoEngine/Camera.h"
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Statics.h"

namespace Game
{
class Widget;
class SpriteWidget;
class WidgetAtlas;
using ColorList = System::Collections::Generic::List<TarvoEngine::Color>;
using ByteArray = qv::Array<uint8_t>;
} // namespace Game

#include "Game/UI/SceneUtil.api.h"

namespace Game
{
class SceneUtil final : public System::Object
{
    QV_CLASS(SceneUtil, System::Object)
    QV_API_Game_SceneUtil public :
        // Hierarchy activation and layers.
        // true: Activate on the transform; false: Deactivate.
        static void
        SetActiveRecursively(qv::Ref<TarvoEngine::GameObject> gameObject, bool state);
    // Switches the object on; its children too (recursively) only when none of them is active itself.
    static void Activate(qv::Ref<TarvoEngine::Transform> transform);
    // The object only: children keep their own flags.
    static void Deactivate(qv::Ref<TarvoEngine::Transform> transform);
    static void SetActiveChildren(qv::Ref<TarvoEngine::GameObject> gameObject, bool state);
    static void SetActiveSelf(qv::Ref<TarvoEngine::GameObject> gameObject, bool state);
    // Live and active in the hierarchy; false for null or destroyed.
    static bool GetActive(qv::Ref<TarvoEngine::GameObject> gameObject);
    // Depth first in child order, on an explicit stack (scene data may nest deeply).
    static void SetLayerRecursively(qv::Ref<TarvoEngine::GameObject> gameObject, int32_t layer);
    static qv::Ref<System::String> GetHierarchyName(qv::Ref<TarvoEngine::GameObject> gameObject);
    static qv::Ref<TarvoEngine::GameObject> RootObject(qv::Ref<TarvoEngine::GameObject> gameObject);
    // parent is child or one of its ancestors; false when either is null.
    static bool IsDescendant(qv::Ref<TarvoEngine::Transform> parent, qv::Ref<TarvoEngine::Transform> child);
    // The first loaded camera whose culling mask holds the layer's bit; null when none.
    static qv::Ref<TarvoEngine::Camera> FindCameraForLayer(int32_t layer);

    // Creating objects and widgets.
    // Unnamed; under a live parent with local position zero, rotation identity, scale one and the
    // parent's layer.
    static qv::Ref<TarvoEngine::GameObject> AddChild(qv::Ref<TarvoEngine::GameObject> parent);
    static qv::Ref<TarvoEngine::GameObject> AddChildFromPrefab(qv::Ref<TarvoEngine::GameObject> parent,
                                                               qv::Ref<TarvoEngine::GameObject> prefab);
    // The name a child made for a component type gets.
    static qv::Ref<System::String> ChildNameFor(qv::Ref<System::Type> type);
    template <class T> static qv::Ref<T> AddChildComponent(qv::Ref<TarvoEngine::GameObject> parent)
    {
        qv::Ref<TarvoEngine::GameObject> child = AddChild(parent);
        child->set_name(ChildNameFor(TarvoEngine::TypeObjectOf<T>()));
        return child->AddComponent<T>();
    }
    // One deeper than every widget under the parent; local scale (100, 100, 1), the parent's layer.
    template <class T> static qv::Ref<T> AddWidget(qv::Ref<TarvoEngine::GameObject> parent)
    {
        const int32_t depth = NextWidgetDepth(parent);
        qv::Ref<T> widget = AddChildComponent<T>(parent);
        widget->set_Depth(depth);
        PlaceWidget(widget->get_transform(), parent);
        return widget;
    }
    // Sliced when the atlas holds the sprite and its inner rectangle differs from its outer one.
    static qv::Ref<SpriteWidget> AddSprite(qv::Ref<TarvoEngine::GameObject> parent, qv::Ref<WidgetAtlas> atlas,
                                           qv::Ref<System::String> spriteName);
    // One more than the highest depth of the widgets on the object and below it; never below 0.
    static int32_t NextWidgetDepth(qv::Ref<TarvoEngine::GameObject> gameObject);
    // A trigger box around the widgets, in front of them by their depth; null for a null object.
    static qv::Ref<TarvoEngine::BoxCollider> AddBoxColliderForWidgets(qv::Ref<TarvoEngine::GameObject> gameObject);
    static void NotifyWidgetsParentChanged(qv::Ref<TarvoEngine::GameObject> gameObject);
    static void SnapToPixels(qv::Ref<TarvoEngine::Transform> transform);
    static TarvoEngine::Vector3 RoundHalfEven(TarvoEngine::Vector3 value);
    // The object itself, then its parents one at a time; null for a null object.
    template <class T> static qv::Ref<T> FindInParents(qv::Ref<TarvoEngine::GameObject> gameObject)
    {
        if (!gameObject)
            return nullptr;
        qv::Ref<T> found = gameObject->GetComponent<T>();
        for (qv::Ref<TarvoEngine::Transform> t = gameObject->get_transform()->get_parent(); !found && t;
             t = t->get_parent())
            found = t->get_gameObject()->GetComponent<T>();
        return found;
    }

    // Destruction and messages.
    // While playing a game object is detached first, then destroyed at the end of the frame.
    static void DestroySafely(qv::Ref<TarvoEngine::Object> object);
    static void DestroyNow(qv::Ref<TarvoEngine::Object> object);
    static void SendToAll(qv::Ref<System::String> message);
    static void SendToAll(qv::Ref<System::String> message, qv::Ref<System::Object> argument);

    // Text, colour tags and numbers.
    static TarvoEngine::Color ParseHexColor(qv::Ref<System::String> text, int32_t offset);
    static qv::Ref<System::String> HexColorText(TarvoEngine::Color colour);
    // The length of the tag at index ("[RRGGBB]" 8, "[-]" 3), 0 when none; pushes or pops colours.
    static int32_t ParseColorTag(qv::Ref<System::String> text, int32_t index, qv::Ref<ColorList> colours,
                                 bool premultiply);
    static qv::Ref<System::String> RemoveColorTags(qv::Ref<System::String> text);
    static TarvoEngine::Color PremultiplyAlpha(TarvoEngine::Color colour);
    static int32_t RandomInclusive(int32_t min, int32_t max);

    // Sound, files, web and the copy buffer.
    static float get_SoundVolume();
    static void set_SoundVolume(float value);
    // The source that played the clip, or null (no clip, volume too low, no usable listener).
    static qv::Ref<TarvoEngine::AudioSource> PlayUiSound(qv::Ref<TarvoEngine::AudioClip> clip, float volume = 1.0f,
                                                         float pitch = 1.0f);
    static bool get_CanAccessFiles();
    // One path component (no separator, NUL, "." or ".."), else false and nothing touched. Null bytes
    // delete the file. Written to name.tmp, then renamed over the file; an IO error goes to the overlay.
    static bool SaveFile(qv::Ref<System::String> fileName, qv::Ref<ByteArray> bytes);
    // Null when files are not allowed, the name is refused or the file is missing or unreadable.
    static qv::Ref<ByteArray> LoadFile(qv::Ref<System::String> fileName);
    // A failed creation is logged as an error and answers null.
    static qv::Ref<TarvoEngine::WWW> OpenWebRequest(qv::Ref<System::String> url);
    static qv::Ref<TarvoEngine::WWW> OpenWebRequest(qv::Ref<System::String> url, qv::Ref<TarvoEngine::WWWForm> form);
    static qv::Ref<System::String> get_CopyBufferText();
    static void set_CopyBufferText(qv::Ref<System::String> value);

  private:
    static void PlaceWidget(qv::Ref<TarvoEngine::Transform> transform, qv::Ref<TarvoEngine::GameObject> parent);
};
} // namespace Game
