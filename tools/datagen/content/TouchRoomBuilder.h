#pragma once
// The steps every touch room's builder shares: scripts added and shapes found with the first
// failure kept as the reason, the main camera, and the controller's object with its touch scripts.
#include "Platform/Qorvex/Object.h"
#include "Runtime/Core/Math/Color.h"
#include "tools/datagen/content/SmokeRoom.h"
#include "tools/datagen/content/TouchRoomSink.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace Game
{
class GameController;
class LevelEndPanel;
class LevelLoader;
} // namespace Game
namespace TarvoEngine
{
class Transform;
}

// The shape of that name among a room's objects, or null.
GameObject* FindShape(const SmokeRoom::Content& shapes, const std::string& name);
// The managed transform of an object the generator made.
qv::Ref<TarvoEngine::Transform> ManagedTransform(GameObject& go);
// The loader's level list: the one level, the scene `name` (its label too), as a one-level
// campaign's loaders have it.
void ListOneLevel(Game::LevelLoader& loader, const char* name);
// The loader's level list: the scenes `names`, in campaign order (each its own label).
void ListLevels(Game::LevelLoader& loader, const std::vector<std::string>& names);

// The scripts, in a room's list, the level's end panel is built of.
struct LevelEndScripts
{
    size_t panel, group, widgetPanel;
};
// The level's end panel, which records the slot's next level when the level ends, built alike in
// every room: the object `name` (made by `plain`) with the LevelEndPanel and under it, on `layer`,
// its widget panel "<name>.Panel" (the first one below it, which the panel takes), rate button
// "<name>.Rate" and the three groups it fades, "<name>.First", "<name>.Message" and "<name>.Final"
// (each a PanelGroupAlpha over a widget panel "<group>.Panel"), set on the panel. Scripts go through
// `add`; null when one cannot be added.
Game::LevelEndPanel* BuildLevelEndPanel(const std::function<GameObject&(const std::string&)>& plain,
                                        const std::function<ScriptingObjectPtr(GameObject&, size_t)>& add,
                                        const std::string& name, const LevelEndScripts& scripts, int layer);

class TouchRoomBuilder
{
  public:
    TouchRoomBuilder(const TouchRoomSink& sink, const SmokeRoom::Content& shapes, std::string& error)
        : m_Sink(sink), m_Shapes(shapes), m_Error(error)
    {
    }

    // The room's script of that index on the object, or null (the reason kept).
    ScriptingObjectPtr Add(GameObject& go, size_t script);
    template <class T> T* Add(GameObject& go, size_t script) { return static_cast<T*>(Add(go, script)); }
    // The room's shape of that name, or null (the reason kept).
    GameObject* Shape(const std::string& name);
    // Keeps the reason unless an earlier one is kept; false, for `return room.Fail(...)`.
    bool Fail(const std::string& reason);
    bool Ok() const { return m_Ok; }

    // Tagged "MainCamera", clearing to the colour over the whole screen, at `at` facing +z.
    GameObject& MainCamera(const char* name, const ColorRGBAf& background, Vector3f at);

    // The indices, in the room's script list, of the scripts the controller's object carries.
    struct ControlScripts
    {
        size_t touchReceiver, controlManager, controller, touchPick;
    };
    // How a new touch finds its receiver. kDirect: the check sets the touch interface's ray mask to 1,
    // so a touch goes straight to the receiver under it and the check logs those that reach no item
    // (rooms of items without faces). kThroughController: the game's road, the mask the controller
    // set (0): every new touch goes to the controller, which hands it to an active item of the
    // current face or raises the item's locked touch.
    enum class TouchRoute
    {
        kDirect,
        kThroughController
    };
    // "Game Controller" at the origin: the touch-screen controls, the controller looking through the
    // main camera, and the touch check, in that order; the room adds its own check after them.
    // `controller` is null on a failure.
    GameObject& AddControls(const ControlScripts& scripts, GameObject& mainCamera, Game::GameController*& controller,
                            TouchRoute route = TouchRoute::kDirect);

  private:
    const TouchRoomSink& m_Sink;
    const SmokeRoom::Content& m_Shapes;
    std::string& m_Error;
    bool m_Ok = true;
};
