#pragma once
// The 2D physics bindings' entry points: the class table, the managed form of a query hit and of a
// contact message's Collision2D, and the hook that hands the latter's maker to the 2D physics module.
#include "Runtime/Modules/Physics2DInterfaces.h"
#include "Runtime/Scripting/ScriptingBackend.h"

struct Collision2D;
namespace qv
{
struct Object;
}
namespace TarvoEngine
{
struct RaycastHit2D;
}

// Managed classes and methods of the 2D physics API, looked up by name once in "TarvoEngine.dll"
// (rebuilt and released with the script manager's class tables). Missing entries other than the two
// plain class entries are logged; all stay null (the compiled classes stand in).
struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingMethodPtr raycast;
    ScriptingMethodPtr getRayIntersectionAll;
    ScriptingClassPtr raycastHit = nullptr;
};
static_assert(sizeof(Physics2DScriptingClasses) == 56, "three classes and two methods");
const Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void BuildPhysics2DScriptingClasses();
void ReleasePhysics2DScriptingClasses();

// A native hit for scripts: the engine collider replaced by its managed wrapper (null stays null).
void ConvertHitCollider(const RaycastHit2D& in, TarvoEngine::RaycastHit2D& out);

// The managed Collision2D of a pair record for its receiver: the other side's IDs first, the
// points' normals and relative velocities negated when the receiver is the second collider.
qv::Object* ConvertCollision2DToManaged(Collision2D& collision);
// Installs it as the module's managed collision factory (SetManagedCollision2DFactory).
void InstallPhysics2DScriptingHooks();
