/*
 * Builds a small pointer-event scene through the caller's sink: an event system with its input
 * module, three logging objects under a root, and a raycaster that ties screen rectangles to two
 * of them. Build runs top to bottom and stops at the first script that cannot be added, with the
 * reason in the error text and the objects placed so far left in place. The raycaster comes last
 * because it stores references to the objects it can hit.
 */
#include "tools/datagen/content/UiEventsRoom.h"

#include "Managed/PlayerCheck/UiEventCheck.h"
#include "Managed/UI/Events/EventSystem.h"
#include "Managed/UI/Events/StandaloneInputModule.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstdint>
#include <limits>

namespace UiEventsRoom
{
namespace
{
// The values index ScriptClasses(), so both lists must keep one order: Build casts each new
// instance to the class its index stands for.
enum Script : size_t
{
    kEventSystem,
    kInputModule,
    kRaycaster,
    kEventLog,
    kTapEventLog,
};
} // namespace

const std::vector<const qv::TypeInfo*>& ScriptClasses()
{
    static const std::vector<const qv::TypeInfo*> classes = {
        &TarvoEngine::UI::EventSystem::s_Type, &TarvoEngine::UI::StandaloneInputModule::s_Type,
        &PlayerCheck::RectRaycaster::s_Type, &PlayerCheck::EventLog::s_Type, &PlayerCheck::TapEventLog::s_Type};
    return classes;
}

bool Build(Sink& sink, std::string& error)
{
    auto made = [&](GameObject& go, size_t script)
    {
        if (sink.addScript(go, script) != nullptr)
            return true;
        error = "the script " + std::to_string(script) + " cannot be added to " + go.GetName();
        return false;
    };
    auto child = [&](const char* name, GameObject* parent) -> GameObject&
    {
        GameObject& go = CreateGameObject(name, {"Transform"});
        if (parent != nullptr)
            go.QueryTransform()->SetParent(parent->QueryTransform(), Transform::kLocalPositionStays);
        sink.place(go, Vector3f(0.0f, 0.0f, 0.0f));
        return go;
    };
    GameObject& system = child("UiEvents.EventSystem", nullptr);
    auto* eventSystem = static_cast<TarvoEngine::UI::EventSystem*>(sink.addScript(system, kEventSystem));
    auto* module = static_cast<TarvoEngine::UI::StandaloneInputModule*>(sink.addScript(system, kInputModule));
    if (eventSystem == nullptr || module == nullptr)
    {
        error = "the event system or its module cannot be added";
        return false;
    }
    if (sink.broken)
    {
        eventSystem->set_pixelDragThreshold(std::numeric_limits<int32_t>::max());
        module->set_inputActionsPerSecond(std::numeric_limits<float>::quiet_NaN());
        module->set_repeatDelay(std::numeric_limits<float>::quiet_NaN());
    }
    GameObject& root = child("UiEvents.Root", nullptr);
    GameObject& a = child("A", &root);
    GameObject& parent = child("P", &root);
    GameObject& b = child("B", &parent);
    // P logs as B's parent but is not among the raycaster's targets, so what it prints has to
    // reach it some other way than a direct hit.
    if (!made(a, kTapEventLog) || !made(parent, kEventLog) || !made(b, kEventLog))
        return false;
    GameObject& raycasterObject = child("UiEvents.Raycaster", nullptr);
    auto* raycaster = static_cast<PlayerCheck::RectRaycaster*>(sink.addScript(raycasterObject, kRaycaster));
    if (raycaster == nullptr)
    {
        error = "the rectangle raycaster cannot be added";
        return false;
    }
    raycaster->targets = PlayerCheck::GameObjectArray::New(2);
    raycaster->targets->Data()[0] = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&a));
    raycaster->targets->Data()[1] = qv::AsObject<TarvoEngine::GameObject>(GetOrCreateScriptingWrapper(&b));
    // Each target owns four numbers: low x, low y, high x, high y. Target 1, B, starts at index 4
    // with 60, 40, 90, 80, so one more target needs four more numbers and both arrays longer.
    raycaster->rects = qv::Array<float>::New(8);
    const float rects[] = {10, 40, 40, 80, 60, 40, 90, 80};
    for (int32_t i = 0; i < 8; ++i)
        raycaster->rects->Data()[i] = rects[i];
    return true;
}
} // namespace UiEventsRoom
