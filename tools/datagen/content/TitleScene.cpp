/*
 * Builds the native objects of three small scenes: the title, a promotional banner and a bare
 * front end with one camera. BuildTitle and BuildBanner create each object, hand it to the
 * caller's Sink to be placed and given its scripts, and write the references between scripts last,
 * once every script is known to exist. BuildFrontEnd takes no Sink and returns its objects
 * instead. Camera depths tie the scenes together: front end 0, title 1, banner 2, so a later one
 * draws over an earlier one.
 */
#include "tools/datagen/content/TitleScene.h"

#include "Game/Core/GameNames.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/PromoBanner.h"
#include "Game/Scripts/Screens/TitleSequence.h"
#include "Game/UI/TextManager.h"
#include "Game/UI/Widgets/ButtonActions.h"
#include "Game/UI/Widgets/TextureWidget.h"
#include "Game/UI/Widgets/WidgetEventCamera.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/BoxCollider.h"

namespace TitleScene
{
namespace
{
// Clears the full viewport to an opaque colour, so whatever a camera of lower depth drew is
// covered. The object is left unplaced: BuildTitle places it through the sink, BuildFrontEnd sets
// its position directly.
GameObject& ClearingCamera(const char* name, const float (&rgb)[3], float depth)
{
    GameObject& go = CreateGameObject(name, {"Transform", "Camera"});
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(rgb[0], rgb[1], rgb[2], 1.0f));
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetDepth(depth);
    return go;
}

// The banner's camera and widgets, far beside the title's and the front end's cameras, which see
// every layer.
const Vector3f kBannerPlace(10000.0f, 0.0f, 0.0f);

// Script fields hold managed references, so a native object has to go through its scripting
// wrapper before it can be assigned to one.
template <class T> qv::Ref<T> TitleWrapperOf(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}
} // namespace

// BuildTitle asks the sink for scripts by index and casts each result to the class it expects, so
// this order and the index constants must change together.
const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TitleSequence::s_Type,
        &Game::LevelLoader::s_Type,
        &Game::LoadingScreen::s_Type,
    };
    return classes;
}

// Returns false with error set if any of the three scripts cannot be added; objects made before
// that are not removed here.
bool BuildTitle(Sink& sink, std::string& error)
{
    GameObject& logo = ClearingCamera("Title Logo", kTitleColour, 1.0f);
    sink.place(logo, Vector3f(0.0f, 0.0f, -10.0f));
    sink.addComponent(logo.QueryComponent<Camera>());
    GameObject& first = CreateGameObject("First Screen", {"Transform"});
    sink.place(first, Vector3f(0.0f, 0.0f, 0.0f));
    GameObject& unsupported = CreateGameObject("Unsupported Screen", {"Transform"});
    sink.place(unsupported, Vector3f(0.0f, 0.0f, 0.0f));

    // The services the sequence copies when none is there: never woken under their inactive holder.
    GameObject& prefabs = CreateGameObject("Title Prefabs", {"Transform"});
    // Switched off before any child is attached. The children get their scripts only after they
    // are parented here, so no script is ever added to an active prefab.
    prefabs.SetActive(false);
    sink.place(prefabs, Vector3f(0.0f, 0.0f, 0.0f));
    auto child = [&](const char* name, Vector3f at) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        go.QueryTransform()->SetParent(prefabs.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, at);
        return go;
    };
    GameObject& loaderObject = child(Game::Names::kLevelLoaderObject, Vector3f(0.0f, 0.0f, 0.0f));
    // The loading screen lays its images out from a viewport point.
    GameObject& screenObject = child(Game::Names::kLoadingScreenObject, Vector3f(0.5f, 0.25f, 0.0f));
    GameObject& sequenceObject = CreateGameObject("Title Sequence", {"Transform"});
    sink.place(sequenceObject, Vector3f(0.0f, 0.0f, 0.0f));

    auto* loader = static_cast<Game::LevelLoader*>(sink.addScript(loaderObject, kLevelLoader));
    auto* screen = static_cast<Game::LoadingScreen*>(sink.addScript(screenObject, kLoadingScreen));
    auto* sequence = static_cast<Game::TitleSequence*>(sink.addScript(sequenceObject, kTitleSequence));
    // All three are checked before the first field is written, since the wiring below dereferences
    // each of them.
    if (loader == nullptr || screen == nullptr || sequence == nullptr)
    {
        error = "a title script cannot be added";
        return false;
    }
    // An empty array, not null, stands when the sink has no listLevels callback; otherwise the
    // callback receives the loader to fill in.
    loader->levels = Game::LevelEntryArray::New(0);
    if (sink.listLevels)
        sink.listLevels(*loader);
    sequence->titleObject = TitleWrapperOf<TarvoEngine::Transform>(logo.QueryTransform());
    sequence->firstScreen = TitleWrapperOf<TarvoEngine::GameObject>(&first);
    sequence->unsupportedScreen = TitleWrapperOf<TarvoEngine::GameObject>(&unsupported);
    // These two are already managed script instances, so they need no wrapper, unlike the native
    // objects above.
    sequence->levelLoaderPrefab = loader;
    sequence->loadingOverlayPrefab = screen;
    return true;
}

// The same index rule as for ScriptClasses holds here, with BuildBanner as the user. One entry can
// serve several objects: the texture class is added twice.
const std::vector<const qv::TypeInfo*>& BannerScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TextManager::s_Type, &Game::WidgetEventCamera::s_Type, &Game::TextureWidget::s_Type,
        &Game::PromoBanner::s_Type, &Game::ButtonMessage::s_Type,
    };
    return classes;
}

// The base is joined to the relative paths as it is, so it must bring its own separator: "x/"
// gives "x/banner/link.txt". The language object becomes the only entry of the text manager's
// list.
bool BuildBanner(Sink& sink, const std::string& base, Object& language, std::string& error)
{
    auto script = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr instance = sink.addScript(go, index);
        // Only the first failure is recorded, because some callers add several scripts before
        // checking for null.
        if (instance == nullptr && error.empty())
            error = std::string("a banner script cannot be added to ") + go.GetName();
        return instance;
    };
    auto text = [](const std::string& s) { return System::String::FromUtf8(s.c_str()); };

    GameObject& textsObject = CreateGameObject("Banner Texts", {"Transform"});
    sink.place(textsObject, Vector3f(0.0f, 0.0f, 0.0f));
    auto* texts = static_cast<Game::TextManager*>(script(textsObject, kBannerTexts));
    if (texts == nullptr)
        return false;
    texts->languages = Game::TextAssetArray::New(1);
    (*texts->languages)[0] = TitleWrapperOf<TarvoEngine::TextAsset>(&language);

    GameObject& cameraObject = CreateGameObject("Banner Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    // Clearing depth alone keeps the picture of the cameras below visible around the banner.
    camera->SetClearFlags(kCameraClearDepthOnly);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    camera->SetOrthographic(true);
    // The orthographic size is half the visible height, so one world unit equals one unit of
    // screen height: a height of 600 would give a size of 300.
    camera->SetOrthographicSize(kBannerScreenHeight / 2);
    // The mask has one bit per layer, so this camera sees the banner's layer alone. Every object
    // it should draw must be put on that layer, as the anchor, the banner and its children are.
    camera->SetCullingMask(1u << kBannerLayer);
    camera->SetDepth(2.0f);
    sink.place(cameraObject, kBannerPlace + Vector3f(0.0f, 0.0f, -10.0f));
    sink.addComponent(camera);
    if (script(cameraObject, kBannerEventCamera) == nullptr)
        return false;

    // The banner lays itself out around its parent's centre, its widgets covering its unit square
    // from the top left, as its button's collider does.
    GameObject& anchor = CreateGameObject("Banner Anchor", {"Transform"});
    anchor.SetLayer(kBannerLayer);
    sink.place(anchor, kBannerPlace);
    GameObject& bannerObject = CreateGameObject("Promo Banner", {"Transform"});
    bannerObject.SetLayer(kBannerLayer);
    bannerObject.QueryTransform()->SetParent(anchor.QueryTransform(), Transform::kLocalPositionStays);
    sink.place(bannerObject, kBannerPlace);
    auto child = [&](const char* name, std::initializer_list<const char*> components) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, components);
        go.SetLayer(kBannerLayer);
        go.QueryTransform()->SetParent(bannerObject.QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, kBannerPlace);
        // Whatever local offset the placing left, the child ends exactly on the banner's origin,
        // which the widget and collider geometry relies on.
        go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
        return go;
    };
    // Gives null when the script cannot be added; the check after the last script catches it.
    auto widget = [&](const char* name, int32_t depth) -> qv::Ref<Game::Widget>
    {
        GameObject& go = child(name, {"Transform"});
        auto* w = static_cast<Game::TextureWidget*>(script(go, kBannerTexture));
        if (w == nullptr)
            return nullptr;
        w->set_Pivot(Game::WidgetPivot::TopLeft);
        w->set_Depth(depth);
        return w;
    };
    qv::Ref<Game::Widget> first = widget("Banner First", 1), second = widget("Banner Second", 2);
    // Taps reach the banner only through its button, which the banner enables while complete.
    GameObject& buttonObject = child("Banner Button", {"Transform", "BoxCollider"});
    BoxCollider* collider = buttonObject.QueryComponent<BoxCollider>();
    // With its centre at (0.5, -0.5) and size 1, the box spans x from 0 to 1 and y from -1 to 0,
    // the same square a top-left pivot gives the widgets.
    collider->SetCenter(Vector3f(0.5f, -0.5f, 0.0f));
    collider->SetSize(Vector3f(1.0f, 1.0f, 1.0f));
    sink.addComponent(collider);
    auto* button = static_cast<Game::ButtonMessage*>(script(buttonObject, kBannerButton));
    auto* banner = static_cast<Game::PromoBanner*>(script(bannerObject, kBannerPromo));
    if (first.IsNull() || second.IsNull() || button == nullptr || banner == nullptr)
        return false;
    // A click travels from the button's collider to ButtonMessage, which sends the named message
    // to the banner's object, where the PromoBanner script sits.
    button->target = TitleWrapperOf<TarvoEngine::GameObject>(&bannerObject);
    button->messageName = Game::GraphRuntimeLiterals::ClickMessage();
    banner->clickReceiver = button;
    banner->firstImageUrl = text(base + "banner/first_");
    banner->secondImageUrl = text(base + "banner/second_");
    banner->linkUrl = text(base + "banner/link.txt");
    banner->linkSignatureUrl = text(base + "banner/link.txt.sig");
    banner->firstWidget = first;
    banner->secondWidget = second;
    return true;
}

// Returns the object together with its transform and camera, so the caller has every native piece
// without a sink.
std::vector<Object*> BuildFrontEnd()
{
    GameObject& go = ClearingCamera("Front End Camera", kMarkerColour, 0.0f);
    go.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    return {&go, go.QueryTransform(), go.QueryComponent<Camera>()};
}
} // namespace TitleScene
