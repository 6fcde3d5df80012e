/*
 * Builds the objects through the room's sink in one pass: the bank with its sequence and check,
 * then the rotors, the wheel and, in the bad variant, the cog train. A local helper adds each
 * script and keeps the first failure in the error string, which the early returns and the final
 * result rely on. The check is wired last, once the sequence and the wheel it points to exist.
 */
#include "tools/datagen/content/LabRotorsPart.h"

#include "Game/Graphs/Check/LabRotorsCheck.h"
#include "Runtime/Bindings/BindingSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "tools/datagen/content/TouchRoomBuilder.h"

namespace LabRotorsPart
{
bool Build(LabMechanismsRoom::Sink& sink, bool bad, std::string& error)
{
    using namespace LabMechanismsRoom;
    auto add = [&](GameObject& go, size_t index) -> ScriptingObjectPtr
    {
        ScriptingObjectPtr made = sink.addScript(go, index);
        // Only the first failure is kept. The string must be empty on entry, since leftover text
        // makes the build return false even when every script was added.
        if (made == nullptr && error.empty())
            error = std::string("a script cannot be added to ") + go.GetName();
        return made;
    };
    // Off to the right of the camera's view, undrawn.
    GameObject& bank = CreateGameObject("Lab.Rotors", {"Transform"});
    sink.place(bank, Vector3f(20.0f, 0.0f, 0.0f));
    auto* sequence = static_cast<Game::LabRotorSequence*>(add(bank, kRotorSequence));
    auto* check = static_cast<Game::LabRotorsCheck*>(add(bank, kRotorsCheck));
    // Past this test both pointers are non-null, so the loop may use the sequence unchecked.
    if (!error.empty())
        return false;
    for (size_t i = 0; i < std::size(kTopSpeeds); ++i)
    {
        GameObject& go = CreateGameObject(("Lab.Rotor" + std::to_string(i + 1)).c_str(), {"Transform"});
        sink.place(go, Vector3f(20.0f, float(i), 0.0f));
        auto* rotor = static_cast<Game::LabRotor*>(add(go, kRotor));
        if (rotor == nullptr)
            return false;
        rotor->topSpeed = kTopSpeeds[i];
        rotor->acceleration = kAcceleration;
        // Parts follow the order of kTopSpeeds: Lab.Rotor1 at height 0 with 360 first, Lab.Rotor3
        // at height 2 with 1080 last.
        sequence->parts->Add(rotor);
    }
    GameObject& wheelObject = CreateGameObject("Lab.Wheel", {"Transform"});
    sink.place(wheelObject, Vector3f(20.0f, -2.0f, 0.0f));
    auto* wheel = static_cast<Game::LetterWheel*>(add(wheelObject, kLetterWheel));
    if (wheel == nullptr)
        return false;
    check->sequence = sequence;
    check->wheel = wheel;
    // Sized from kStepFrames, so a frame added there is copied without a change here.
    check->stepFrames = qv::Array<int32_t>::New(int32_t(std::size(kStepFrames)));
    for (size_t i = 0; i < std::size(kStepFrames); ++i)
        check->stepFrames->Data()[i] = kStepFrames[i];
    check->wheelFrame = kWheelFrame;
    check->wheelIndex = kWheelIndex;
    check->earlyFrame = kEarlyFrame;
    check->reportFrame = kReportFrame;

    if (bad)
    {
        GameObject& cogs = CreateGameObject("Lab.BadCogs", {"Transform"});
        sink.place(cogs, Vector3f(20.0f, -4.0f, 0.0f));
        auto* train = static_cast<Game::LabCogTrain*>(add(cogs, kCogTrain));
        if (train == nullptr)
            return false;
        // Both cogs share a name and a place; each entry holds its own cog's transform.
        for (int32_t teeth : {10, 0})
        {
            GameObject& cog = CreateGameObject("Lab.BadCog", {"Transform"});
            sink.place(cog, Vector3f(20.0f, -4.0f, 0.0f));
            qv::Ref<Game::LabCog> entry = qv::New<Game::LabCog>();
            entry->transform = ManagedTransform(cog);
            entry->teeth = teeth;
            train->gears->Add(entry);
        }
    }
    return error.empty();
}
} // namespace LabRotorsPart
