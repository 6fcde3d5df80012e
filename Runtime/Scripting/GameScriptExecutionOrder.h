#pragma once
// The per-class execution table used when loaded objects are woken in order: one {group, order}
// pair per runtime type, {16, 0} from engine start to clean-up (group 16: no group set, the loader
// derives one from the class), and the execution order of single objects.
#include <cstdint>

class Object;
struct TypeRecord;

struct ExecutionOrderEntry
{
    int32_t group;
    int32_t order;
};
constexpr int32_t kNoExecutionGroup = 16;

// Engine start (after runtime indices are assigned): sizes the table and installs it as the
// after-load queue's per-class group and per-object order rule. Clean-up frees and uninstalls it.
void InitializeExecutionOrderTable();
void CleanupExecutionOrderTable();
const ExecutionOrderEntry* GetExecutionOrderTable(uint32_t* count);

// The table's group of a class (16 without a table or for a class outside it).
int32_t GetExecutionGroup(const TypeRecord* type);
// A loaded script behaviour: its script's execution order; any other loaded object: its class's
// table entry; an ID that does not resolve: 0.
int32_t GetExecutionOrderOfObject(int32_t instanceID);
// order(a) < order(b).
bool CompareExecutionOrder(int32_t instanceIDA, int32_t instanceIDB);

// How a script behaviour reports its script's execution order (installed by the script behaviour
// class); answers false for objects it does not handle.
typedef bool (*ScriptBehaviourExecutionOrder)(Object* object, int32_t* order);
void SetScriptBehaviourExecutionOrder(ScriptBehaviourExecutionOrder getter);
