#pragma once
// Internal-call tables of the script base class and of Coroutine (named by the registration unit).
#include "Platform/Qorvex/InternalCalls.h"

const qv::InternalCallEntry* GameBehaviourInternalCalls(size_t* count);
const qv::InternalCallEntry* CoroutineInternalCalls(size_t* count);
