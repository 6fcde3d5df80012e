#pragma once
// Registration of the native classes. Each class has a registration step that fills its factory and
// callbacks into its record and hands it to the class registry; RegisterAllNativeClasses runs the
// value types and then every step in the fixed generated order, once, at engine start-up.
#include "Runtime/Objects/TypeRegistry.h"

#include <cstdint>

struct NativeClassInfo
{
    TypeRecord* liveRecord;
    const TypeRecord* base;
    const char* name;
    const char* classNamespace;
    int32_t persistentTypeID;
    uint32_t size;
    ObjectFactory factory;
    bool isAbstract;
    bool isSealed;
    TypeCallback initCallback;
    TypeCallback graphicsInitCallback;
    TypeCallback cleanupCallback;
};

void RegisterNativeClass(const NativeClassInfo& info);
// The registration step of a class implemented in a higher layer: the list below keeps registering
// its identity (so runtime indices never depend on which layers are linked), and the step, run by
// a later class list of the registration unit, fills in factory, size and callbacks.
bool CompleteNativeClass(const NativeClassInfo& info);

// Registers the value types and every engine class (after InitializeObjectRegistry registered Object).
void RegisterAllNativeClasses();

// Registration steps of the classes implemented in this folder.
void RegisterClass_EditorExtension();
void RegisterClass_Component();
void RegisterClass_GameObject();
void RegisterClass_Behaviour();
void RegisterClass_Transform();
void RegisterClass_RectTransform();
void RegisterClass_GameManager();
void RegisterClass_GlobalGameManager();
void RegisterClass_LevelGameManager();
void RegisterClass_TimeManager();
void RegisterClass_DelayedCallManager();
void RegisterClass_NamedObject();
