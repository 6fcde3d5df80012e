#pragma once
// Internal-call table of AssetBundleCreateRequest (named by the registration unit).
#include "Platform/Qorvex/InternalCalls.h"

const qv::InternalCallEntry* AssetBundleCreateRequestInternalCalls(size_t* count);
