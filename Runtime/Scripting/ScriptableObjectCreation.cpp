/*
 * Pairs a managed instance with a native GameBehaviour that acts as its host. The by-type and
 * by-name paths produce a host, let it create the instance, and reset it; the third path starts
 * from an existing managed object and gives it a new host. In all three the host must have its
 * instance before SmartReset is called, and a host that ends up without one is destroyed.
 */
#include "Runtime/Scripting/ScriptableObjectCreation.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScript.h"
#include "Runtime/Scripting/ObjectQueries.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

namespace
{
GameBehaviour* ProduceScriptableObjectHost()
{
    return static_cast<GameBehaviour*>(
        Object::Produce(TypeOf<GameBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
}

// The instance, or null after the host that got none is destroyed again.
ScriptingObjectPtr InstanceOrDiscard(GameBehaviour* host)
{
    ScriptingObjectPtr instance = host->GetInstance();
    if (instance == nullptr)
        DestroySingleObject(host);
    return instance;
}
} // namespace

ScriptingObjectPtr CreateScriptableObjectOfClass(ScriptingObjectPtr systemType, bool reset)
{
    ScriptingClassPtr klass = GetScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
        return nullptr;
    GameBehaviour* host = ProduceScriptableObjectHost();
    if (host == nullptr)
        return nullptr;
    host->CreateScriptInstanceOfClass(klass, nullptr);
    // Without an instance there is nothing to reset; the host then goes straight to
    // InstanceOrDiscard, which destroys it.
    if (host->GetInstance() != nullptr && reset)
        host->SmartReset(true);
    return InstanceOrDiscard(host);
}

ScriptingObjectPtr CreateScriptableObjectByName(const char* className)
{
    // Gives the lookup and the %s in the messages a real string when the caller passes null.
    const char* name = className != nullptr ? className : "";
    GameScript* script = FindBuildScriptByClassName(name);
    if (script == nullptr)
    {
        ErrorString(
            Format("Instance of %s couldn't be created because there is no script with that name.", name).c_str());
        return nullptr;
    }
    // The order of the checks decides the message: a script of the wrong type that also has no
    // class is reported for its type.
    if (script->GetScriptType() != 1)
    {
        ErrorString(Format("Instance of %s couldn't be created. The the script class needs to derive from "
                           "ScriptableObject.",
                           name)
                        .c_str());
        return nullptr;
    }
    if (script->GetClass() == nullptr)
    {
        ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", name)
                        .c_str());
        return nullptr;
    }
    GameBehaviour* host = ProduceScriptableObjectHost();
    if (host == nullptr)
        return nullptr;
    // Ties the host to the script asset, where the by-type path passes only a class. The instance
    // comes out of this call as well, hence the check right after it.
    host->SetScript(PPtr<GameScript>(script));
    if (host->GetInstance() != nullptr)
        host->SmartReset(true);
    return InstanceOrDiscard(host);
}

void CreateScriptableObjectForNewedInstance(ScriptingObjectPtr managedObject)
{
    // A cached native pointer means the object already has a host; going on would give it a second
    // one.
    if (managedObject == nullptr || GetCachedNativePointer(managedObject) != nullptr)
        return;
    ScriptingClassPtr klass = GetScriptingObjectClass(managedObject);
    const char* ns = ScriptingClassGetNamespace(klass);
    const char* name = ScriptingClassGetName(klass);
    // Class Item in namespace Game is reported as "Game.Item"; without a namespace the dot is left
    // out and the text starts with "Item".
    WarningString(
        Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", ns,
               ns[0] != '\0' ? "." : "", name, name)
            .c_str());
    GameBehaviour* host = ProduceScriptableObjectHost();
    if (host == nullptr)
        return;
    // Passing the object makes the host take it over; the by-type path passes null here to get a
    // new instance.
    host->CreateScriptInstanceOfClass(klass, managedObject);
    if (host->GetInstance() == nullptr)
    {
        DestroySingleObject(host);
        return;
    }
    host->SmartReset(true);
}
