/*
 * Gives the abstract controller asset its user list and registers its class along with the
 * concrete AnimatorController. Users of a controller sit in the list built around it, and
 * NotifyUsersModified sends them the modification message.
 */
#include "Runtime/Animation/RuntimeAnimatorController.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"

RuntimeAnimatorController::RuntimeAnimatorController(MemLabel label) : NamedObject(label), m_Users(this) {}

RuntimeAnimatorController::~RuntimeAnimatorController() = default;

void RuntimeAnimatorController::NotifyUsersModified()
{
    MessageData data;
    m_Users.SendMessage(kOnDidModifyAnimatorController, data);
}

void RegisterAnimatorControllerClasses()
{
    // Not in the engine's fixed class table: registered here, after it.
    RegisterNativeClass({&TypeContainer<RuntimeAnimatorController>::rtti, TypeOf<NamedObject>(),
                         "RuntimeAnimatorController", "", kRuntimeAnimatorControllerClassID,
                         sizeof(RuntimeAnimatorController), nullptr, true, false, nullptr, nullptr, nullptr});
    // Names the class registered above as its base and, unlike that one, passes a factory, so
    // objects of this type can be produced.
    RegisterNativeClass({&TypeContainer<AnimatorController>::rtti, TypeOf<RuntimeAnimatorController>(),
                         "AnimatorController", "", kAnimatorControllerClassID, sizeof(AnimatorController),
                         &ProduceObjectOfClass<AnimatorController>, false, true, nullptr, nullptr, nullptr});
}
