/*
 * Builds a small screen of widgets: a button, a checkbox, and a drawer that a toggle slides
 * across. BuildFrame makes what a widget room needs first, namely the atlas texture with its
 * material, an orthographic camera, the root and the atlas object, and Build then hangs its panel
 * and controls under that root. Objects, components, assets and scripts all go out through the
 * sink, and scripts are asked for by their index in ScriptClasses. A failed step ends the build
 * with false, and what was already handed to the sink stays there.
 */
#include "tools/datagen/content/UiControlsRoom.h"

#include "Game/Core/GameNames.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/ButtonColor.h"
#include "Game/UI/Widgets/ButtonMotion.h"
#include "Game/UI/Widgets/CheckboxWidget.h"
#include "Game/UI/Widgets/SpriteWidget.h"
#include "Game/UI/Widgets/Tweens.h"
#include "Game/UI/Widgets/WidgetAtlas.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Game/UI/Widgets/WidgetRoot.h"
#include "Managed/PlayerCheck/UiMessageCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>
#include <limits>

namespace UiControlsRoom
{
namespace
{
// Each value is an index into ScriptClasses, so the two lists keep the same order: kSprite is 4
// and SpriteWidget is the fifth class there. A new class goes into both at the same place.
enum Script : size_t
{
    kEventCamera,
    kRoot,
    kPanel,
    kAtlas,
    kSprite,
    kButton,
    kScale,
    kCheckbox,
    kTween,
    kPosition,
    kVolume,
    kCheck,
};
// The camera's culling mask is 1 << 5, this layer alone, so an object that is to be drawn has to
// be put on it.
constexpr int kUiLayer = 5;
// BuildFrame adds its scripts by the kFrame indexes while Build uses the enum, and both reach the
// same sink, so the first four have to agree.
static_assert(size_t(kEventCamera) == kFrameEventCamera && size_t(kRoot) == kFrameRoot &&
                  size_t(kPanel) == kFramePanel && size_t(kAtlas) == kFrameAtlas,
              "a widget room's first script classes are the shared frame's");

// Returns null if the object cannot be produced; the caller tests for that before use.
template <typename T> T* MakeAsset()
{
    auto* o = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (o != nullptr)
        o->ResetDefaults();
    return o;
}

// "frame" (16 x 16, 4-pixel red borders round a green centre) and "white".
void PaintAtlas(uint8_t* texels)
{
    // The sprites' rectangles start at y = 0 from the top and are 16 high, which in a 64-row image
    // stored from the bottom up is rows 48 to 63.
    for (int row = 48; row < 64; ++row) // data row 0 is the bottom; the atlas measures from the top
        for (int x = 0; x < 32; ++x)
        {
            uint8_t* t = texels + (row * 64 + x) * 4;
            const int fy = row - 48;
            // Leaves texels 4 to 11 each way as the centre, which is the inner rectangle {4, 4, 8,
            // 8} that Build gives "frame". Change both together, or the slices no longer fall on
            // the colour edges.
            const bool border = x < 4 || (x >= 12 && x < 16) || fy < 4 || fy >= 12;
            const bool white = x >= 16;
            // White wins over the border test, which is also true for some texels of the white
            // square. A texel at x = 5, fy = 5 becomes (0, 255, 0), one at x = 0 (255, 0, 0), and
            // one at x = 20 (255, 255, 255).
            t[0] = uint8_t(white || border ? 255 : 0);
            t[1] = uint8_t(white || !border ? 255 : 0);
            t[2] = uint8_t(white ? 255 : 0);
            t[3] = 255;
        }
}
} // namespace

// Writes a message only while error is empty, so the first failure is the one reported and callers
// can try several scripts before they test the results.
ScriptingObjectPtr AddScript(Sink& sink, GameObject& go, size_t index, std::string& error)
{
    ScriptingObjectPtr instance = sink.addScript(go, index);
    if (instance == nullptr && error.empty())
        error = std::string("a script cannot be added to ") + go.GetName();
    return instance;
}

// paint receives the 64 x 64 RGBA texels already cleared, bottom row first, and fills only what
// its records cover; the rest stays transparent. The records' rectangles are measured from the top
// instead. out is assigned at the very end, so on false it is unchanged.
bool BuildFrame(Sink& sink, const std::string& prefix, const char* atlasName,
                const std::function<void(uint8_t* texels)>& paint, std::initializer_list<AtlasRecord> records,
                Frame& out, std::string& error)
{
    auto* texture = MakeAsset<Texture2D>();
    auto* material = MakeAsset<Material>();
    // The tests run from left to right, so InitTexture is reached only with a texture that exists.
    if (sink.widgetShader == nullptr || texture == nullptr || material == nullptr ||
        !texture->InitTexture(64, 64, kTexFormatRGBA32, 0, 1, -1, 0))
    {
        error = "the atlas cannot be made";
        return false;
    }
    texture->SetName(atlasName);
    texture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* texels = texture->GetCPUImage()->GetData();
    std::memset(texels, 0, 64 * 64 * 4);
    paint(texels);
    material->SetName(atlasName);
    material->SetShader(sink.widgetShader);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = texture;
    sink.addAsset(texture);
    sink.addAsset(material);

    GameObject& cameraObject = CreateGameObject((prefix + ".Camera").c_str(), {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1.0f);
    camera->SetCullingMask(1u << kUiLayer);
    sink.place(cameraObject, Vector3f(0.0f, 0.0f, -10.0f));
    sink.addComponent(camera);
    GameObject& rootObject = CreateGameObject((prefix + ".Root").c_str(), {"Transform"});
    rootObject.SetLayer(kUiLayer);
    sink.place(rootObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* root = static_cast<Game::WidgetRoot*>(AddScript(sink, rootObject, kFrameRoot, error));
    if (AddScript(sink, cameraObject, kFrameEventCamera, error) == nullptr || root == nullptr)
        return false;
    root->scalingStyle = 1;
    // With the 3 root units a pixel that Build lays out by, a height of 720 stands for a screen
    // 240 pixels high.
    root->manualHeight = 720;

    GameObject& atlasObject = CreateGameObject((prefix + ".Atlas").c_str(), {"Transform"});
    sink.place(atlasObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* atlas = static_cast<Game::WidgetAtlas*>(AddScript(sink, atlasObject, kFrameAtlas, error));
    if (atlas == nullptr)
        return false;
    atlas->material = qv::AsObject<TarvoEngine::Material>(GetOrCreateScriptingWrapper(material));
    for (const AtlasRecord& r : records)
    {
        qv::Ref<Game::AtlasSprite> entry = qv::New<Game::AtlasSprite>();
        entry->name = System::String::FromUtf8(r.name);
        entry->outerRect = r.outer;
        entry->innerRect = r.inner;
        atlas->sprites->Add(entry);
    }
    out = Frame{camera, &rootObject, &atlasObject, atlas};
    return true;
}

// The order is the contract with the enum above. The static_assert compares only the enum's first
// four values with the frame's, so this list is kept in step by hand.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::WidgetEventCamera::s_Type, &Game::WidgetRoot::s_Type,     &Game::WidgetPanel::s_Type,
        &Game::WidgetAtlas::s_Type,       &Game::SpriteWidget::s_Type,   &Game::WidgetButton::s_Type,
        &Game::ButtonScale::s_Type,       &Game::CheckboxWidget::s_Type, &Game::ButtonTween::s_Type,
        &Game::TweenPosition::s_Type,     &Game::TweenVolume::s_Type,    &PlayerCheck::UiMessageCheck::s_Type};
    return classes;
}

bool Build(Sink& sink, std::string& error)
{
    Frame frame;
    if (!BuildFrame(sink, "UiControls", "Ui Controls Atlas", &PaintAtlas,
                    {{"frame", {0, 0, 16, 16}, {4, 4, 8, 8}}, {"white", {16, 0, 16, 16}, {16, 0, 16, 16}}}, frame,
                    error))
        return false;
    GameObject& rootObject = *frame.rootObject;
    Game::WidgetAtlas* atlas = frame.atlas;
    auto script = [&](GameObject& go, size_t index) { return AddScript(sink, go, index, error); };
    auto wrap = [](Object* o) { return GetOrCreateScriptingWrapper(o); };

    GameObject& panelObject = CreateGameObject("UiControls.Panel", {"Transform"});
    panelObject.SetLayer(kUiLayer);
    panelObject.QueryTransform()->SetParent(rootObject.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(panelObject, Vector3f(0.0f, 0.0f, 0.0f));
    if (script(panelObject, kPanel) == nullptr)
        return false;

    // An object on the UI layer under `parent` at a local position in root units (3 a pixel) with
    // its scale, and a box collider of `size` (local units) when asked.
    auto object = [&](const char* name, GameObject& parent, Vector3f at, Vector3f scale, bool collider,
                      Vector3f size = Vector3f(1, 1, 1)) -> GameObject&
    {
        GameObject& go =
            collider ? CreateGameObject(name, {"Transform", "BoxCollider"}) : CreateGameObject(name, {"Transform"});
        go.SetLayer(kUiLayer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        // The object is placed at the origin after it has its parent, and its local position and
        // scale are set last, so that placing it cannot replace the values asked for.
        sink.place(go, Vector3f(0.0f, 0.0f, 0.0f));
        go.QueryTransform()->SetLocalPosition(at);
        go.QueryTransform()->SetLocalScale(scale);
        if (collider)
        {
            // The object's scale multiplies this size. The button keeps size 1 with scale (180,
            // 60), so its touch area is 180 x 60 root units, or 60 x 20 pixels.
            go.QueryComponent<BoxCollider>()->SetSize(size);
            sink.addComponent(go.QueryComponent<BoxCollider>());
        }
        return go;
    };
    auto sprite = [&](GameObject& go, const char* name, int32_t depth,
                      TarvoEngine::Color colour = TarvoEngine::Color{1, 1, 1, 1}) -> Game::SpriteWidget*
    {
        auto* s = static_cast<Game::SpriteWidget*>(script(go, kSprite));
        if (s != nullptr)
        {
            s->atlas = atlas;
            s->spriteName = System::String::FromUtf8(name);
            // Only "frame" has an inner rectangle smaller than its outer one, so only it is
            // sliced, which keeps its border from stretching with the sprite.
            s->type = std::strcmp(name, "frame") == 0 ? Game::SpriteType::Sliced : Game::SpriteType::Simple;
            s->set_Depth(depth);
            s->SetColor(colour);
        }
        return s;
    };

    // The button: colours and grows while pressed.
    GameObject& button = object("UiControls.Button", panelObject, Vector3f(-240, 120, 0), Vector3f(180, 60, 1), true);
    if (sprite(button, "white", 1) == nullptr || script(button, kButton) == nullptr ||
        script(button, kScale) == nullptr || script(button, kCheck) == nullptr)
        return false;

    // The checkbox: a framed box with the white mark, ticked at start.
    // (A sliced sprite takes its size from its own object's scale.)
    GameObject& checkbox =
        object("UiControls.Checkbox", panelObject, Vector3f(240, 120, 0), Vector3f(1, 1, 1), true, Vector3f(72, 72, 1));
    // Children inherit their parent's scale, so the checkbox stays at scale 1 and gets its 72 x 72
    // touch area from the collider's size. Were it scaled by 72 itself, this box would come out 72
    // times too large.
    GameObject& box = object("UiControls.Checkbox.Box", checkbox, Vector3f(0, 0, 0), Vector3f(72, 72, 1), false);
    // Depth 3 against the box's 2 puts the mark on top, and at half the box's width it leaves the
    // frame visible round it.
    GameObject& mark = object("UiControls.Checkbox.Mark", checkbox, Vector3f(0, 0, -1), Vector3f(36, 36, 1), false);
    Game::SpriteWidget* markSprite = sprite(mark, "white", 3);
    auto* tick = static_cast<Game::CheckboxWidget*>(script(checkbox, kCheckbox));
    if (sprite(box, "frame", 2) == nullptr || markSprite == nullptr || tick == nullptr ||
        script(checkbox, kCheck) == nullptr)
        return false;
    tick->checkMark = markSprite;

    // The drawer and its toggle.
    GameObject& drawer = object("UiControls.Drawer", panelObject, Vector3f(-300, -60, 0), Vector3f(90, 90, 1), false);
    auto* slide = static_cast<Game::TweenPosition*>(script(drawer, kPosition));
    if (sprite(drawer, "white", 1, TarvoEngine::Color{1, 0.5f, 0, 1}) == nullptr || slide == nullptr)
        return false;
    // Matches the drawer's starting position, so the first slide begins without a jump. The way to
    // the other end is 600 root units, or 200 pixels.
    slide->from = TarvoEngine::Vector3{-300, -60, 0};
    slide->to = TarvoEngine::Vector3{300, -60, 0};
    slide->duration = 0.3f;
    slide->method = Game::TweenMethod::EaseInOut;
    // The tween starts disabled so that the drawer rests until the toggle plays it. The enabled
    // flag belongs to the native component, hence the step from the script instance to its
    // Behaviour.
    static_cast<Behaviour*>(GetCachedNativePointer(slide))->SetEnabled(false);
    GameObject& toggle = object("UiControls.Toggle", panelObject, Vector3f(0, -240, 0), Vector3f(120, 60, 1), true);
    auto* toggler = static_cast<Game::ButtonTween*>(script(toggle, kTween));
    if (sprite(toggle, "white", 1) == nullptr || toggler == nullptr || script(toggle, kCheck) == nullptr)
        return false;
    // The target is the drawer's object, not its tween, and is wrapped because a script field
    // holds the scripting object and not the native one.
    toggler->tweenTarget = qv::AsObject<TarvoEngine::GameObject>(wrap(&drawer));
    toggler->playDirection = Game::PlayDirection::Toggle;

    if (!sink.broken)
        return true;
    // Scene data a designer got wrong: each gives one clear message and the rest runs on.
    GameObject& bare = object("UiControls.Bare", panelObject, Vector3f(-400, 300, 0), Vector3f(30, 30, 1), true);
    GameObject& mute = object("UiControls.Mute", panelObject, Vector3f(0, 300, 0), Vector3f(1, 1, 1), false);
    GameObject& lost = object("UiControls.Lost", panelObject, Vector3f(400, 300, 0), Vector3f(30, 30, 1), false);
    auto* volume = static_cast<Game::TweenVolume*>(script(mute, kVolume));
    auto* nan = static_cast<Game::TweenPosition*>(script(lost, kPosition));
    if (script(bare, kButton) == nullptr || volume == nullptr || nan == nullptr || sprite(lost, "white", 1) == nullptr)
        return false;
    // NaN compares unequal to everything, itself included, so an ordinary range or equality test
    // does not single it out.
    nan->to = TarvoEngine::Vector3{std::numeric_limits<float>::quiet_NaN(), 0, 0};
    return true;
}
} // namespace UiControlsRoom
