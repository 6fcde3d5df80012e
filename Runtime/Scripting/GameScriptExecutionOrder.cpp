/*
 * Keeps one group and order pair per runtime type and answers order queries for the queue that
 * wakes loaded objects. Initialization fills the table and installs two callbacks into that queue;
 * clean-up removes both before it frees the table. A query for a single object asks the installed
 * script behaviour getter first and falls back to the table entry of the object's class.
 */
#include "Runtime/Scripting/GameScriptExecutionOrder.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/TypeRegistry.h"

namespace
{
dynamic_array<ExecutionOrderEntry>* g_ExecutionOrderTable = nullptr;
ScriptBehaviourExecutionOrder g_ScriptBehaviourExecutionOrder = nullptr;

// The result points into the table and is invalid once the table is freed. Null covers a missing
// table, a null type and an index at or past the size, such as index 300 in a table of 300.
const ExecutionOrderEntry* ExecutionOrderEntryOf(const TypeRecord* type)
{
    if (g_ExecutionOrderTable == nullptr || type == nullptr || type->runtimeTypeIndex >= g_ExecutionOrderTable->size())
        return nullptr;
    return &(*g_ExecutionOrderTable)[type->runtimeTypeIndex];
}

int AwakeQueueOfClass(const TypeRecord* type)
{
    return GetExecutionGroup(type);
}
} // namespace

void InitializeExecutionOrderTable()
{
    // A repeated call frees the earlier table instead of leaking it.
    CleanupExecutionOrderTable();
    g_ExecutionOrderTable = TARVO_NEW(dynamic_array<ExecutionOrderEntry>, kMemScriptManager)(kMemScriptManager);
    g_ExecutionOrderTable->resize_initialized(GetRuntimeTypes().count, ExecutionOrderEntry{kNoExecutionGroup, 0}, true);
    SetAwakeQueueIndexOverride(&AwakeQueueOfClass);
    SetAwakeExecutionOrderOverride(&GetExecutionOrderOfObject);
}

void CleanupExecutionOrderTable()
{
    if (g_ExecutionOrderTable == nullptr)
        return;
    SetAwakeQueueIndexOverride(nullptr);
    SetAwakeExecutionOrderOverride(nullptr);
    TARVO_DELETE(g_ExecutionOrderTable, kMemScriptManager);
    g_ExecutionOrderTable = nullptr;
}

const ExecutionOrderEntry* GetExecutionOrderTable(uint32_t* count)
{
    *count = g_ExecutionOrderTable != nullptr ? uint32_t(g_ExecutionOrderTable->size()) : 0;
    return g_ExecutionOrderTable != nullptr ? g_ExecutionOrderTable->data() : nullptr;
}

int32_t GetExecutionGroup(const TypeRecord* type)
{
    const ExecutionOrderEntry* e = ExecutionOrderEntryOf(type);
    return e != nullptr ? e->group : kNoExecutionGroup;
}

int32_t GetExecutionOrderOfObject(int32_t instanceID)
{
    Object* o = instanceID != 0 ? InstanceIDToObjectNoLoad(instanceID) : nullptr;
    if (o == nullptr)
        return 0;
    int32_t order = 0;
    if (g_ScriptBehaviourExecutionOrder != nullptr && g_ScriptBehaviourExecutionOrder(o, &order))
        return order;
    // Reached when no getter is installed or it answers false; whatever it wrote to order is then
    // ignored.
    const ExecutionOrderEntry* e = ExecutionOrderEntryOf(o->GetTypeRecord());
    return e != nullptr ? e->order : 0;
}

bool CompareExecutionOrder(int32_t instanceIDA, int32_t instanceIDB)
{
    return GetExecutionOrderOfObject(instanceIDA) < GetExecutionOrderOfObject(instanceIDB);
}

void SetScriptBehaviourExecutionOrder(ScriptBehaviourExecutionOrder getter)
{
    NoteSeamInstalled("SetScriptBehaviourExecutionOrder", getter != nullptr);
    g_ScriptBehaviourExecutionOrder = getter;
}
