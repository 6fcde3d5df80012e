#include "Runtime/Objects/ObjectModel.h"

#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/PPtr.h"

namespace
{
bool g_ObjectModelInitialized = false;
}

void ObjectModelStaticInit()
{
    if (g_ObjectModelInitialized)
        return;
    g_ObjectModelInitialized = true;
    RegisterBuiltinMessages();
    ClearManagerContext();
    InitializeObjectRegistry();
    // Completed operations resume their waiting coroutine only while its object exists.
    AsyncOperation::SetObjectLookup(&DereferencePPtr);
}

void ObjectModelStaticCleanup()
{
    if (!g_ObjectModelInitialized)
        return;
    GetMessageHandler().Cleanup();
    AsyncOperation::SetObjectLookup(nullptr);
    CleanupObjectRegistry();
    CleanupMessageList();
    g_ObjectModelInitialized = false;
}

namespace
{
// Runs from the engine's static start-up, in registry order 0; clean-up in reverse at shut-down.
const StaticInitRegistrar s_ObjectModelRegistrar([](void*) { ObjectModelStaticInit(); },
                                                 [](void*) { ObjectModelStaticCleanup(); }, 0, nullptr);
} // namespace
