#pragma once
// Internal-call tables of the object queries: FindObjectsOfType, the component searches and
// messages of Component and GameObject, and ScriptableObject creation. Named by the registration
// unit.
#include "Platform/Qorvex/InternalCalls.h"

const qv::InternalCallEntry* ObjectQueryInternalCalls(size_t* count);
const qv::InternalCallEntry* ComponentQueryInternalCalls(size_t* count);
const qv::InternalCallEntry* GameObjectQueryInternalCalls(size_t* count);
const qv::InternalCallEntry* ScriptableObjectInternalCalls(size_t* count);
