/*
 * Builds the parts that touch rooms share, making native objects and attaching managed scripts
 * through callbacks, so one set of steps serves different rooms. The free functions report failure
 * only by returning null, while the builder's methods also record it in one shared flag and error
 * string. A failed step does not stop later ones: a room can run several and test the flag once,
 * but must check a returned pointer before using it.
 */
#include "tools/datagen/content/TouchRoomBuilder.h"

#include "Game/Core/GameController.h"
#include "Game/Core/LevelLoader.h"
#include "Game/Objects/LevelEndPanel.h"
#include "Game/UI/Widgets/WidgetPanel.h"
#include "Managed/PlayerCheck/TouchPickCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"

// Objects of other types in the scene list are skipped, and when two shapes share a name the first
// in list order wins.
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

// Replaces whatever list the loader had; an empty `names` leaves an array of length zero, not
// null.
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

// A null return can leave a partly built panel behind, as objects already made through `plain` are
// not removed.
Game::LevelEndPanel* BuildLevelEndPanel(const std::function<GameObject&(const std::string&)>& plain,
                                        const std::function<ScriptingObjectPtr(GameObject&, size_t)>& add,
                                        const std::string& name, const LevelEndScripts& scripts, int layer)
{
    GameObject& end = plain(name);
    // Only the children get `layer`; the root keeps the one `plain` gave it. With
    // kLocalPositionStays, the position `plain` set becomes the child's offset from its parent.
    auto child = [&](GameObject& parent, const std::string& childName) -> GameObject&
    {
        GameObject& go = plain(childName);
        go.SetLayer(layer);
        go.QueryTransform()->SetParent(parent.QueryTransform(), Transform::kLocalPositionStays);
        return go;
    };
    // The panel's own widget panel first: the panel takes the first one below it.
    if (add(child(end, name + ".Panel"), scripts.widgetPanel) == nullptr)
        return nullptr;
    GameObject& rate = child(end, name + ".Rate");
    Game::PanelGroupAlpha* groups[3] = {};
    const char* groupNames[3] = {".First", ".Message", ".Final"};
    for (int i = 0; i < 3; ++i)
    {
        GameObject& group = child(end, name + groupNames[i]);
        if (add(child(group, name + groupNames[i] + ".Panel"), scripts.widgetPanel) == nullptr)
            return nullptr;
        // The cast is unchecked, so `scripts.group` must index a PanelGroupAlpha; the null test
        // catches only a failed add.
        groups[i] = static_cast<Game::PanelGroupAlpha*>(add(group, scripts.group));
        if (groups[i] == nullptr)
            return nullptr;
    }
    auto* panel = static_cast<Game::LevelEndPanel*>(add(end, scripts.panel));
    if (panel == nullptr)
        return nullptr;
    panel->FirstPanel = groups[0];
    panel->MessagePanel = groups[1];
    panel->FinalPanel = groups[2];
    panel->RateButton = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&rate));
    return panel;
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

// The first failure wins: if Shape finds no "A" and a later Add fails too, the error still names
// "A". The flag is never set back to true.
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
    // The flag covers the whole builder, so a shape missed before this call also yields a null
    // controller, even when all four scripts were added. Past this test both pointers can be
    // dereferenced.
    if (!m_Ok)
    {
        controller = nullptr;
        return controls;
    }
    controller->mainCamera = ManagedTransform(mainCamera);
    pick->raycastMask = route == TouchRoute::kDirect ? 1 : 0;
    return controls;
}
