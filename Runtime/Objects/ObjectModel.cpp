#include "Runtime/Objects/ObjectModel.h"

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Object.h"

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
}

void ObjectModelStaticCleanup()
{
    if (!g_ObjectModelInitialized)
        return;
    GetMessageHandler().Cleanup();
    CleanupObjectRegistry();
    CleanupMessageList();
    g_ObjectModelInitialized = false;
}
