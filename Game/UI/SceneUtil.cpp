/*
 * Static helpers that walk transform trees, build and measure widgets, parse inline colour tags,
 * play interface sounds and read or write small files. Hierarchy walks start at the transform they
 * are given; the activation and layer walks use an explicit stack, while pixel snapping recurses.
 * Tag handling is layered: RemoveColorTags finds a bracket, ParseColorTag measures the tag, and
 * ParseHexColor with HexColorText decode and check its digits. File calls first pass the platform
 * gate and the name check, and only then build a path. State kept between calls lives in S(): the
 * sound volume with its loaded flag, the cached listener and the clear colour.
 */
#include "Game/UI/SceneUtil.h"

#include "Game/UI/DebugLineOverlay.h"
#include "Game/UI/WidgetMath.h"
#include "Game/UI/Widgets/Widget.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Device.h"
#include "Managed/TarvoEngine/GUIUtility.h"
#include "Managed/TarvoEngine/Object.h"
#include "Platform/ClassLibrary/System/IO/File.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

QV_DEFINE_TYPE(Game::SceneUtil, "", "SceneUtil") {}

namespace Game
{
using TarvoEngine::Color;
using TarvoEngine::GameObject;
using TarvoEngine::Transform;
using TarvoEngine::Vector3;

namespace
{
using TransformList = System::Collections::Generic::List<qv::Ref<Transform>>;

// Web-player platform codes: no file access there.
constexpr int32_t kWebPlayerPlatform = 3;
constexpr int32_t kWebPlayerPlatformOther = 5;

// Looks at the direct children's own flags, not at their state in the hierarchy, so a child can
// count as active while a parent above it is still switched off.
bool AnyChildActiveSelf(const qv::Ref<Transform>& t)
{
    const int32_t n = t->get_childCount();
    for (int32_t i = 0; i < n; ++i)
        if (t->GetChild(i)->get_gameObject()->get_activeSelf())
            return true;
    return false;
}

// A single plain path component: no separator, NUL, "." or "..".
bool IsPlainFileName(const qv::Ref<System::String>& name)
{
    // Keeps the combined path directly inside the persistent data folder: "a/b" and "../a" fail on
    // the separator. ".." holds no separator, which is why the dot names are tested on their own
    // below; "..a" passes as an ordinary name.
    if (System::String::IsNullOrEmpty(name))
        return false;
    for (char16_t c : name->View())
        if (c == u'/' || c == u'\\' || c == u'\0')
            return false;
    return name->View() != u"." && name->View() != u"..";
}

std::string FilePathFor(const qv::Ref<System::String>& name)
{
    return System::IO::Path::Combine(TarvoEngine::Application::get_persistentDataPath()->ToUtf8(), name->ToUtf8());
}
} // namespace

void SceneUtil::SetActiveRecursively(qv::Ref<GameObject> gameObject, bool state)
{
    if (state)
        Activate(gameObject->get_transform());
    else
        Deactivate(gameObject->get_transform());
}

void SceneUtil::Activate(qv::Ref<Transform> transform)
{
    // An explicit stack in place of the recursion: scene data may nest deeply. Children are pushed
    // last first, so each subtree is switched on before its next sibling, as the recursion would.
    qv::Ref<TransformList> pending = qv::New<TransformList>();
    pending->Add(transform);
    while (pending->get_Count() > 0)
    {
        // Taking from the end makes this a stack, so a parent's whole first branch is finished
        // before its second child is reached.
        qv::Ref<Transform> t = pending->get_Item(pending->get_Count() - 1);
        pending->RemoveAt(pending->get_Count() - 1);
        t->get_gameObject()->SetActive(true);
        // One child already active is read as a chosen arrangement, so the children are left as
        // they are and the walk goes no deeper here. With children B off and C on, only the parent
        // is switched on; with both off, B and then C are activated.
        if (AnyChildActiveSelf(t))
            continue;
        for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
            pending->Add(t->GetChild(i));
    }
}

void SceneUtil::Deactivate(qv::Ref<Transform> transform)
{
    transform->get_gameObject()->SetActive(false);
}

void SceneUtil::SetActiveChildren(qv::Ref<GameObject> gameObject, bool state)
{
    qv::Ref<Transform> t = gameObject->get_transform();
    // The object's own flag is not touched. Each child goes through Activate or Deactivate, so
    // switching on may reach grandchildren while switching off changes the direct children only.
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        if (state)
            Activate(t->GetChild(i));
        else
            Deactivate(t->GetChild(i));
    }
}

void SceneUtil::SetActiveSelf(qv::Ref<GameObject> gameObject, bool state)
{
    gameObject->SetActive(state);
}

bool SceneUtil::GetActive(qv::Ref<GameObject> gameObject)
{
    // The null test must come first, as the hierarchy state is asked of the object itself.
    return gameObject && gameObject->get_activeInHierarchy();
}

void SceneUtil::SetLayerRecursively(qv::Ref<GameObject> gameObject, int32_t layer)
{
    // The object gets its layer here and only its descendants go on the stack. Unlike Activate,
    // this walk skips no branch, so inactive objects change layer too.
    gameObject->set_layer(layer);
    qv::Ref<TransformList> pending = qv::New<TransformList>();
    qv::Ref<Transform> root = gameObject->get_transform();
    for (int32_t i = root->get_childCount() - 1; i >= 0; --i)
        pending->Add(root->GetChild(i));
    while (pending->get_Count() > 0)
    {
        qv::Ref<Transform> t = pending->get_Item(pending->get_Count() - 1);
        pending->RemoveAt(pending->get_Count() - 1);
        t->get_gameObject()->set_layer(layer);
        for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
            pending->Add(t->GetChild(i));
    }
}

qv::Ref<System::String> SceneUtil::GetHierarchyName(qv::Ref<GameObject> gameObject)
{
    std::u16string path(gameObject->get_name()->View());
    // Walks upwards and puts each parent's name and a separator in front, so the result reads from
    // the root down. For Button under Panel under Root it is Root, separator, Panel, separator,
    // Button, with the delimiter added at both ends afterwards.
    for (qv::Ref<Transform> t = gameObject->get_transform()->get_parent(); t; t = t->get_parent())
    {
        std::u16string prefix(t->get_gameObject()->get_name()->View());
        prefix += GraphRuntimeLiterals::HierarchySeparator()->View();
        path.insert(0, prefix);
    }
    const std::u16string_view delimiter = GraphRuntimeLiterals::HierarchyDelimiter()->View();
    path.insert(0, delimiter);
    path += delimiter;
    return System::String::FromUtf16(path);
}

qv::Ref<GameObject> SceneUtil::RootObject(qv::Ref<GameObject> gameObject)
{
    // An object without a parent is its own root, so the result is then the object passed in.
    qv::Ref<Transform> t = gameObject->get_transform();
    while (t->get_parent())
        t = t->get_parent();
    return t->get_gameObject();
}

bool SceneUtil::IsDescendant(qv::Ref<Transform> parent, qv::Ref<Transform> child)
{
    if (!parent || !child)
        return false;
    for (qv::Ref<Transform> t = child; t; t = t->get_parent())
        if (t == parent)
            return true;
    return false;
}

qv::Ref<TarvoEngine::Camera> SceneUtil::FindCameraForLayer(int32_t layer)
{
    // Shifting a 32-bit value by a negative count or by 32 and more is undefined in C++, so a
    // layer outside 0 to 31 gets an empty bit, which matches no camera and gives null. Layer 5
    // gives 32; the unsigned type lets layer 31 use the top bit.
    const uint32_t bit = layer >= 0 && layer < 32 ? 1u << layer : 0u;
    qv::Ref<qv::Array<qv::Ref<TarvoEngine::Camera>>> cameras =
        TarvoEngine::Object::FindObjectsOfType<TarvoEngine::Camera>();
    for (int32_t i = 0; i < cameras->Length(); ++i)
        if ((uint32_t(cameras->Data()[i]->get_cullingMask()) & bit) != 0)
            return cameras->Data()[i];
    return nullptr;
}

qv::Ref<GameObject> SceneUtil::AddChild(qv::Ref<GameObject> parent)
{
    qv::Ref<GameObject> child = GameObject::Create();
    if (parent)
    {
        // The local values are written after the parent is set, so they count relative to it and
        // replace whatever the change of parent left there. Without a parent the new object keeps
        // its creation defaults.
        qv::Ref<Transform> t = child->get_transform();
        t->set_parent(parent->get_transform());
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(TarvoEngine::Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
        child->set_layer(parent->get_layer());
    }
    return child;
}

qv::Ref<GameObject> SceneUtil::AddChildFromPrefab(qv::Ref<GameObject> parent, qv::Ref<GameObject> prefab)
{
    qv::Ref<GameObject> instance = qv::Cast<GameObject>(TarvoEngine::Object::Instantiate(prefab));
    // Without a parent the instance is returned just as instantiated. With one, only the top
    // object takes the parent's layer; objects below it keep the layers from the prefab.
    if (instance && parent)
    {
        qv::Ref<Transform> t = instance->get_transform();
        t->set_parent(parent->get_transform());
        t->set_localPosition(Vector3{0, 0, 0});
        t->set_localRotation(TarvoEngine::Quaternion::get_identity());
        t->set_localScale(Vector3{1, 1, 1});
        instance->set_layer(parent->get_layer());
    }
    return instance;
}

qv::Ref<System::String> SceneUtil::ChildNameFor(qv::Ref<System::Type> type)
{
    return type->get_Name();
}

void SceneUtil::PlaceWidget(qv::Ref<Transform> transform, qv::Ref<GameObject> parent)
{
    // AddWidget calls this after AddChild has set the scale to one, so the scale written here is
    // the one that stays.
    transform->set_localPosition(Vector3{0, 0, 0});
    transform->set_localRotation(TarvoEngine::Quaternion::get_identity());
    transform->set_localScale(Vector3{100, 100, 1});
    transform->get_gameObject()->set_layer(parent->get_layer());
}

qv::Ref<SpriteWidget> SceneUtil::AddSprite(qv::Ref<GameObject>, qv::Ref<WidgetAtlas>, qv::Ref<System::String>)
{
    // Waits for the sprite widget.
    return nullptr;
}

int32_t SceneUtil::NextWidgetDepth(qv::Ref<GameObject> gameObject)
{
    // Inactive widgets count too: switched on later, they must not share a depth.
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = gameObject->GetComponentsInChildren<Widget>(true);
    // Starting at -1 gives 0 when there are no widgets or when all depths are negative. Depths 2
    // and 7 give 8.
    int32_t highest = -1;
    for (int32_t i = 0; i < widgets->Length(); ++i)
        highest = std::max(highest, (*widgets)[i]->get_Depth());
    return highest + 1;
}

qv::Ref<TarvoEngine::BoxCollider> SceneUtil::AddBoxColliderForWidgets(qv::Ref<GameObject> gameObject)
{
    if (!gameObject)
        return nullptr;
    // A box already present is reused and only resized. A collider of another kind is removed
    // first and a new box added in its place.
    qv::Ref<TarvoEngine::Collider> existing = gameObject->GetComponent<TarvoEngine::Collider>();
    qv::Ref<TarvoEngine::BoxCollider> box = qv::As<TarvoEngine::BoxCollider>(existing);
    if (!box)
    {
        if (existing)
        {
            // Outside play mode the old collider has to go at once; while playing, destruction is
            // deferred, so it can still exist beside the new box until the frame ends.
            if (TarvoEngine::Application::get_isPlaying())
                TarvoEngine::Object::Destroy(existing);
            else
                TarvoEngine::Object::DestroyImmediate(existing);
        }
        box = gameObject->AddComponent<TarvoEngine::BoxCollider>();
    }
    const int32_t depth = NextWidgetDepth(gameObject);
    TarvoEngine::Bounds bounds =
        WidgetMath::RelativeWidgetBounds(gameObject->get_transform(), gameObject->get_transform());
    box->set_isTrigger(true);
    // The box is flat and moved a quarter unit towards negative z per depth step, so boxes over
    // deeper widgets lie further forward. With a highest widget depth of 3, NextWidgetDepth gives
    // 4 and the shift is 1 unit.
    box->set_center(bounds.get_center() + Vector3{0, 0, -1} * (float(depth) * 0.25f));
    const Vector3 size = bounds.get_size();
    box->set_size(Vector3{size.x, size.y, 0});
    return box;
}

void SceneUtil::NotifyWidgetsParentChanged(qv::Ref<GameObject> gameObject)
{
    // Passing true includes inactive widgets, so they too are told of the new parent before they
    // are next switched on.
    qv::Ref<qv::Array<qv::Ref<Widget>>> widgets = gameObject->GetComponentsInChildren<Widget>(true);
    for (int32_t i = 0; i < widgets->Length(); ++i)
        (*widgets)[i]->OnParentChanged();
}

void SceneUtil::SnapToPixels(qv::Ref<Transform> transform)
{
    // A widget does its own snapping and ends the walk on this branch: its children are not
    // visited from here. Objects without a widget are rounded and the walk goes on below them.
    if (qv::Ref<Widget> widget = transform->get_gameObject()->GetComponent<Widget>())
    {
        widget->MakePixelPerfect();
        return;
    }
    transform->set_localPosition(RoundHalfEven(transform->get_localPosition()));
    transform->set_localScale(RoundHalfEven(transform->get_localScale()));
    for (int32_t i = 0; i < transform->get_childCount(); ++i)
        SnapToPixels(transform->GetChild(i));
}

Vector3 SceneUtil::RoundHalfEven(Vector3 value)
{
    // nearbyint follows the current floating-point rounding mode, by default to nearest with ties
    // to even: 2.5 becomes 2 and 3.5 becomes 4.
    return Vector3{std::nearbyint(value.x), std::nearbyint(value.y), std::nearbyint(value.z)};
}

void SceneUtil::DestroySafely(qv::Ref<TarvoEngine::Object> object)
{
    if (!object)
        return;
    if (!TarvoEngine::Application::get_isPlaying())
    {
        TarvoEngine::Object::DestroyImmediate(object);
        return;
    }
    // Destruction is deferred while playing, so detaching first takes the object out of its old
    // parent's child list at once; code that walks or counts those children in the same frame no
    // longer meets it. Components and other objects have no parent to leave and go straight to
    // Destroy.
    if (qv::Ref<GameObject> go = qv::As<GameObject>(object))
        go->get_transform()->set_parent(nullptr);
    TarvoEngine::Object::Destroy(object);
}

void SceneUtil::DestroyNow(qv::Ref<TarvoEngine::Object> object)
{
    if (!object)
        return;
    // The choice depends on running in the editor, not on play mode as in DestroySafely, and
    // nothing is detached. Outside the editor the object therefore stays under its parent until
    // the deferred destruction happens.
    if (TarvoEngine::Application::get_isEditor())
        TarvoEngine::Object::DestroyImmediate(object);
    else
        TarvoEngine::Object::Destroy(object);
}

void SceneUtil::SendToAll(qv::Ref<System::String> message)
{
    SendToAll(message, nullptr);
}

void SceneUtil::SendToAll(qv::Ref<System::String> message, qv::Ref<System::Object> argument)
{
    qv::Ref<qv::Array<qv::Ref<GameObject>>> objects = TarvoEngine::Object::FindObjectsOfType<GameObject>();
    // A receiver may destroy other objects during the loop, so each entry is tested just before
    // its message is sent. Objects without a matching method are passed over without an error.
    for (int32_t i = 0; i < objects->Length(); ++i)
        if (qv::Ref<GameObject> go = objects->Data()[i])
            go->SendMessage(message, argument, TarvoEngine::SendMessageOptions::DontRequireReceiver);
}

Color SceneUtil::ParseHexColor(qv::Ref<System::String> text, int32_t offset)
{
    // Reads six characters from offset without a bounds check, so the caller must make sure they
    // exist. Two digits form one byte: "FF8000" gives 255, 128 and 0, so about (1, 0.5, 0), with
    // alpha fixed at 1.
    const System::String& s = *text;
    auto pair = [&](int32_t i)
    { return float((WidgetMath::HexDigitValue(s[offset + i]) << 4) | WidgetMath::HexDigitValue(s[offset + i + 1])); };
    return Color{pair(0) / 255.0f, pair(2) / 255.0f, pair(4) / 255.0f, 1.0f};
}

qv::Ref<System::String> SceneUtil::HexColorText(Color colour)
{
    // The shift drops the lowest byte and leaves the 24 colour bits. Going through an unsigned
    // value keeps a strong red from being spread as a sign bit: 0xFF800080 becomes 0x00FF8000.
    return WidgetMath::ToHex24(int32_t(uint32_t(WidgetMath::ColorToInt(colour)) >> 8));
}

int32_t SceneUtil::ParseColorTag(qv::Ref<System::String> text, int32_t index, qv::Ref<ColorList> colours,
                                 bool premultiply)
{
    const System::String& s = *text;
    const int32_t n = s.Length();
    // The shortest tag has three characters, so index + 2 must still be inside the text. The
    // opening bracket itself is not tested; the caller has to have found it at index.
    if (index < 0 || index + 2 >= n)
        return 0;
    if (s[index + 1] == u'-')
    {
        if (s[index + 2] != u']')
            return 0;
        // The last colour is never popped, so surplus closing tags leave the base colour in place
        // and are still consumed as tags.
        if (colours && colours->get_Count() > 1)
            colours->RemoveAt(colours->get_Count() - 1);
        return 3;
    }
    if (index + 7 >= n || s[index + 7] != u']')
        return 0;
    if (!colours)
        return 8;
    Color c = ParseHexColor(text, index + 1);
    // Digits that are not hexadecimal: the text round-trips only when they were.
    if (!System::String::Equals(text->Substring(index + 1, 6)->ToUpperInvariant(), HexColorText(c)))
        return 0;
    // A tag carries no alpha, so it is taken from the colour on top. The list must therefore
    // already hold at least one colour when it is passed in.
    const float alpha = colours->get_Item(colours->get_Count() - 1).a;
    c.a = alpha;
    if (alpha != 1.0f && premultiply)
    {
        // Moves every component from the clear colour towards the tag's colour by alpha: at 0.25
        // the result lies a quarter of the way. Opaque text skips this and keeps the tag's colour
        // exactly.
        const Color clear = S().clearColour;
        c = Color{clear.r + (c.r - clear.r) * alpha, clear.g + (c.g - clear.g) * alpha,
                  clear.b + (c.b - clear.b) * alpha, clear.a + (c.a - clear.a) * alpha};
    }
    colours->Add(c);
    return 8;
}

qv::Ref<System::String> SceneUtil::RemoveColorTags(qv::Ref<System::String> text)
{
    if (text.IsNull())
        return nullptr;
    for (int32_t i = 0; i < text->Length();)
    {
        if ((*text)[i] == u'[')
        {
            const int32_t n = ParseColorTag(text, i, nullptr, false);
            if (n > 0)
            {
                // The index stays put after a removal, because the following text has moved up to
                // it and may start with another tag. "[FF0000][-]Hi" loses both tags at index 0
                // and leaves "Hi".
                text = text->Remove(i, n);
                continue;
            }
        }
        ++i;
    }
    return text;
}

Color SceneUtil::PremultiplyAlpha(Color colour)
{
    if (colour.a == 1.0f)
        return colour;
    // Alpha itself is kept: (1, 0.5, 0) at alpha 0.5 becomes (0.5, 0.25, 0) at alpha 0.5.
    return Color{colour.r * colour.a, colour.g * colour.a, colour.b * colour.a, colour.a};
}

int32_t SceneUtil::RandomInclusive(int32_t min, int32_t max)
{
    if (min == max)
        return min;
    // The engine's integer range leaves out its upper bound, hence the added one: 1 to 6 asks for
    // Range(1, 7). max + 1 must fit in 32 bits. Equal bounds return early without drawing a
    // number.
    return TarvoEngine::Random::Range(min, max + 1);
}

float SceneUtil::get_SoundVolume()
{
    Statics& s = S();
    // The preference is read once, on first use, and defaults to full volume; later calls answer
    // from the statics.
    if (!s.volumeLoaded)
    {
        s.volumeLoaded = true;
        s.soundVolume = TarvoEngine::PlayerPrefs::GetFloat(GraphRuntimeLiterals::UiSoundVolumeKey(), 1.0f);
    }
    return s.soundVolume;
}

void SceneUtil::set_SoundVolume(float value)
{
    Statics& s = S();
    // An equal value skips the write only once the volume is loaded, since before that the field
    // does not reflect the stored preference. Setting the flag below also stops a later first read
    // from replacing the new value.
    if (s.volumeLoaded && s.soundVolume == value)
        return;
    s.volumeLoaded = true;
    s.soundVolume = value;
    TarvoEngine::PlayerPrefs::SetFloat(GraphRuntimeLiterals::UiSoundVolumeKey(), value);
}

qv::Ref<TarvoEngine::AudioSource> SceneUtil::PlayUiSound(qv::Ref<TarvoEngine::AudioClip> clip, float volume,
                                                         float pitch)
{
    // The player's volume scales the caller's: 0.1 at a player volume of 0.05 gives 0.005, which
    // counts as silent, and no listener is looked up or created.
    const float v = volume * get_SoundVolume();
    if (!clip || v <= 0.01f)
        return nullptr;
    Statics& s = S();
    // The listener is searched for again only when the cached one is gone. If the scene has none,
    // one is added to the main camera, or to another camera found when there is no main one.
    if (!s.listener)
    {
        s.listener = TarvoEngine::Object::FindObjectOfType<TarvoEngine::AudioListener>();
        if (!s.listener)
        {
            qv::Ref<TarvoEngine::Camera> camera = TarvoEngine::Camera::get_main();
            if (!camera)
                camera = TarvoEngine::Object::FindObjectOfType<TarvoEngine::Camera>();
            if (camera)
                s.listener = camera->get_gameObject()->AddComponent<TarvoEngine::AudioListener>();
        }
    }
    qv::Ref<TarvoEngine::AudioListener> listener = s.listener;
    // A listener that is disabled or inactive means no sound, and it stays cached, so no other one
    // is looked for.
    if (!listener || !listener->get_enabled() || !listener->get_gameObject()->get_activeInHierarchy())
        return nullptr;
    qv::Ref<GameObject> go = listener->get_gameObject();
    qv::Ref<TarvoEngine::AudioSource> source = go->GetComponent<TarvoEngine::AudioSource>();
    if (!source)
        source = go->AddComponent<TarvoEngine::AudioSource>();
    // The one source on the listener's object serves all sounds played here, so the pitch stays
    // set on it until the next call, and the returned source is shared as well.
    source->set_pitch(pitch);
    source->PlayOneShot(clip, v);
    return source;
}

bool SceneUtil::get_CanAccessFiles()
{
    const int32_t platform = TarvoEngine::Application::get_platform();
    return platform != kWebPlayerPlatform && platform != kWebPlayerPlatformOther;
}

bool SceneUtil::SaveFile(qv::Ref<System::String> fileName, qv::Ref<ByteArray> bytes)
{
    if (!get_CanAccessFiles())
        return false;
    if (!IsPlainFileName(fileName))
    {
        // A refused name is reported on the overlay, while a platform without file access answers
        // false silently.
        DebugLineOverlay::AddLine(System::String::Concat(GraphRuntimeLiterals::FileNameRefused(), fileName));
        return false;
    }
    const std::string path = FilePathFor(fileName);
    // Only a null array deletes; an empty one goes on to the write and leaves a file of zero
    // bytes.
    if (bytes.IsNull())
    {
        if (!System::IO::File::Delete(path))
        {
            DebugLineOverlay::AddLine(System::String::FromUtf8("cannot delete " + path));
            return false;
        }
        return true;
    }
    // A temporary beside the file renamed over it: a failed write keeps the old file whole.
    std::string error;
    if (!System::IO::File::WriteAllBytesAtomic(path, bytes->Data(), size_t(bytes->Length()), error))
    {
        DebugLineOverlay::AddLine(System::String::FromUtf8(error));
        return false;
    }
    return true;
}

qv::Ref<ByteArray> SceneUtil::LoadFile(qv::Ref<System::String> fileName)
{
    if (!get_CanAccessFiles() || !IsPlainFileName(fileName))
        return nullptr;
    const std::string path = FilePathFor(fileName);
    // A missing file is a normal case and gives null without a message; only a failed read adds a
    // line to the overlay. An existing empty file gives an array of length 0, so callers can tell
    // the two apart.
    if (!System::IO::File::Exists(path))
        return nullptr;
    std::vector<uint8_t> data;
    std::string error;
    if (!System::IO::File::ReadAllBytes(path, data, error))
    {
        DebugLineOverlay::AddLine(System::String::FromUtf8(error));
        return nullptr;
    }
    qv::Ref<ByteArray> bytes = ByteArray::New(int32_t(data.size()));
    std::copy(data.begin(), data.end(), bytes->Data());
    return bytes;
}

qv::Ref<TarvoEngine::WWW> SceneUtil::OpenWebRequest(qv::Ref<System::String> url)
{
    return OpenWebRequest(url, nullptr);
}

qv::Ref<TarvoEngine::WWW> SceneUtil::OpenWebRequest(qv::Ref<System::String> url, qv::Ref<TarvoEngine::WWWForm> form)
{
    try
    {
        // A null form selects the constructor without one, which lets the overload above simply
        // forward null. The catch covers only the creation of the request, so callers must be
        // ready for a null result.
        if (form.IsNull())
            return qv::New<TarvoEngine::WWW>(url);
        return qv::New<TarvoEngine::WWW>(url, form);
    }
    catch (System::Exception* e)
    {
        TarvoEngine::Debug::LogError(System::String::Concat(GraphRuntimeLiterals::WebRequestError(), e->get_Message()));
        return nullptr;
    }
}

qv::Ref<System::String> SceneUtil::get_CopyBufferText()
{
    // Nothing is cached here: each read asks the engine for the buffer again.
    return TarvoEngine::GUIUtility::get_systemCopyBuffer();
}

void SceneUtil::set_CopyBufferText(qv::Ref<System::String> value)
{
    TarvoEngine::GUIUtility::set_systemCopyBuffer(value);
}
} // namespace Game

#include "Game/UI/SceneUtil.api.inc"
