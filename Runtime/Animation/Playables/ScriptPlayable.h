#pragma once
// What a playable with a managed script object needs of the scripting layer, as a table of
// functions that the managed playable API installs. Without it (the player today) no playable holds
// a script object. The classes, objects and methods stay opaque here.
#include <cstdint>

struct ScriptPlayableClass;
struct ScriptPlayableObject;
struct ScriptPlayableMethod;

enum ScriptPlayableCallback
{
    kPlayableScriptPrepareFrame,
    kPlayableScriptProcessFrame,
    kPlayableScriptOnDestroy,
    kPlayableScriptOnPlayStateChanged,
    kPlayableScriptOnGraphStart,
    kPlayableScriptOnGraphStop,
    kScriptPlayableCallbackCount
};

// Names looked up per class, in callback order.
extern const char* const kScriptPlayableCallbackNames[kScriptPlayableCallbackCount];

struct ScriptPlayableCallbacks
{
    ScriptPlayableMethod* methods[kScriptPlayableCallbackCount] = {};
};

// The 32-byte value the callbacks receive by reference.
struct ScriptFrameInfo
{
    uint64_t frameId;
    double deltaTime;
    float weight;
    float effectiveWeight;
    float effectiveSpeed;
    int32_t flags; // bit 0 explicit evaluation, bit 1 the playable's time jumped
};
static_assert(sizeof(ScriptFrameInfo) == 32, "the managed frame info is 32 bytes");

struct ScriptPlayableBridge
{
    ScriptPlayableClass* (*baseClass)(ScriptPlayableClass*);
    bool (*isGenericTypeDefinition)(ScriptPlayableClass*);
    // A method of that name (any parameter count) declared on the class itself; null when none.
    ScriptPlayableMethod* (*findDeclaredMethod)(ScriptPlayableClass*, const char* name);
    ScriptPlayableClass* (*classOf)(ScriptPlayableObject*);
    // A new object of the class held by a strong handle, and the release of that handle.
    ScriptPlayableObject* (*createObject)(ScriptPlayableClass*);
    void (*releaseObject)(ScriptPlayableObject*);
    // info, playerData and state are null where the callback takes no such argument.
    void (*invoke)(ScriptPlayableMethod*, ScriptPlayableObject*, const ScriptFrameInfo* info, void* playerData,
                   const int32_t* state);
    ScriptPlayableClass* scriptPlayableClass; // where the method search stops
    ScriptPlayableClass* playableClass;       // what a playable without a script object reports
};

// Null when no scripting layer installed one. Main thread.
const ScriptPlayableBridge* GetScriptPlayableBridge();
void SetScriptPlayableBridge(const ScriptPlayableBridge* bridge);
