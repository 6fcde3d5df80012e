#include "tools/datagen/content/TouchRoomBuilder.h"

#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

GameObject* FindShape(const SmokeRoom::Content& shapes, const std::string& name)
{
    for (Object* o : shapes.scene)
        if (auto* go = dynamic_cast<GameObject*>(o); go != nullptr && name == go->GetName())
            return go;
    return nullptr;
}

qv::Ref<TarvoEngine::Transform> ManagedTransform(GameObject& go)
{
    return qv::AsObject<TarvoEngine::Transform>(GetOrCreateScriptingWrapper(go.QueryTransform()));
}

void ListOneLevel(Game::LevelLoader& loader, const char* name)
{
    ListLevels(loader, {name});
}

void ListLevels(Game::LevelLoader& loader, const std::vector<std::string>& names)
{
    loader.levels = Game::LevelEntryArray::New(int32_t(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
    {
        qv::Ref<Game::LevelEntry> entry = qv::New<Game::LevelEntry>();
        entry->sceneName = System::String::FromUtf8(names[i].c_str());
        entry->label = System::String::FromUtf8(names[i].c_str());
        loader.levels->Data()[i] = entry;
    }
}

ScriptingObjectPtr TouchRoomBuilder::Add(GameObject& go, size_t script)
{
    ScriptingObjectPtr made = m_Sink.addScript(go, script);
    if (made == nullptr)
        Fail(std::string("a script cannot be added to ") + go.GetName());
    return made;
}

GameObject* TouchRoomBuilder::Shape(const std::string& name)
{
    GameObject* go = FindShape(m_Shapes, name);
    if (go == nullptr)
        Fail(std::string("no shape is named ") + name);
    return go;
}

bool TouchRoomBuilder::Fail(const std::string& reason)
{
    if (m_Ok)
        m_Error = reason;
    m_Ok = false;
    return false;
}

GameObject& TouchRoomBuilder::MainCamera(const char* name, const ColorRGBAf& background, Vector3f at)
{
    GameObject& go = CreateGameObject(name, {"Transform", "Camera"});
    go.SetTag(5); // "MainCamera"
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(background);
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    m_Sink.place(go, at);
    m_Sink.addComponent(camera);
    return go;
}

GameObject& TouchRoomBuilder::AddControls(const ControlScripts& scripts, GameObject& mainCamera,
                                          Game::GameController*& controller, TouchRoute route)
{
    GameObject& controls = CreateGameObject("Game Controller", {"Transform"});
    m_Sink.place(controls, Vector3f(0.0f, 0.0f, 0.0f));
    Add(controls, scripts.touchReceiver);
    Add(controls, scripts.controlManager);
    controller = Add<Game::GameController>(controls, scripts.controller);
    auto* pick = Add<PlayerCheck::TouchPickCheck>(controls, scripts.touchPick);
    if (!m_Ok)
    {
        controller = nullptr;
        return controls;
    }
    controller->mainCamera = ManagedTransform(mainCamera);
    pick->raycastMask = route == TouchRoute::kDirect ? 1 : 0;
    return controls;
}
