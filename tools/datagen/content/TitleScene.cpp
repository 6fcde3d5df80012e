#include "tools/datagen/content/TitleScene.h"

#include "Game/Core/GameNames.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Scripts/Screens/LoadingScreen.h"
#include "Game/Scripts/Screens/TitleSequence.h"
#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

namespace TitleScene
{
namespace
{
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

template <class T> qv::Ref<T> TitleWrapperOf(Object* o)
{
    return qv::AsObject<T>(GetOrCreateScriptingWrapper(o));
}
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &Game::TitleSequence::s_Type,
        &Game::LevelLoader::s_Type,
        &Game::LoadingScreen::s_Type,
    };
    return classes;
}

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
    if (loader == nullptr || screen == nullptr || sequence == nullptr)
    {
        error = "a title script cannot be added";
        return false;
    }
    loader->levels = Game::LevelEntryArray::New(0);
    if (sink.listLevels)
        sink.listLevels(*loader);
    sequence->titleObject = TitleWrapperOf<TarvoEngine::Transform>(logo.QueryTransform());
    sequence->firstScreen = TitleWrapperOf<TarvoEngine::GameObject>(&first);
    sequence->unsupportedScreen = TitleWrapperOf<TarvoEngine::GameObject>(&unsupported);
    sequence->levelLoaderPrefab = loader;
    sequence->loadingOverlayPrefab = screen;
    return true;
}

std::vector<Object*> BuildFrontEnd()
{
    GameObject& go = ClearingCamera("Front End Camera", kMarkerColour, 0.0f);
    go.QueryTransform()->SetPosition(Vector3f(0.0f, 0.0f, -10.0f));
    return {&go, go.QueryTransform(), go.QueryComponent<Camera>()};
}
} // namespace TitleScene
