#pragma once
// The physics class table and the managed Collision the physics module hands to the collision
// messages. The API's natives and tables come from Managed/TarvoEngine/Physics.api.
#include "Runtime/Scripting/ScriptingBackend.h"

struct Collision;
struct ControllerColliderHitRecord;
class CharacterController;
namespace qv
{
struct Object;
}

// Managed classes and methods of the physics API, looked up by name once in "TarvoEngine.dll"
// (rebuilt and released with the script manager's class tables). Missing entries other than the
// two plain class entries are logged; all stay null.
struct PhysicsScriptingClasses
{
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingMethodPtr raycast;
    ScriptingMethodPtr raycastAll;
    ScriptingClassPtr raycastHit = nullptr;
};
const PhysicsScriptingClasses& GetPhysicsScriptingClasses();
void BuildPhysicsScriptingClasses();
void ReleasePhysicsScriptingClasses();

// The managed Collision of a record for its receiver side: the shared impulse, the other side's
// velocity minus the receiver's, the other side's body and collider, and the contacts oriented
// for the receiver (side 1 gets negated normals and swapped collider IDs). Null without the
// managed class.
qv::Object* ConvertCollisionToManaged(Collision& collision);

// The managed ControllerColliderHit of one touch of a controller's move (push off); null without
// the managed class.
qv::Object* ConvertControllerHitToManaged(CharacterController& controller, const ControllerColliderHitRecord& record);

// Installs the two converters above as the physics module's managed-collision and
// controller-hit factories.
void InstallPhysicsScriptingHooks();
