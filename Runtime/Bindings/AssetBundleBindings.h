#pragma once
// Internal-call tables of AssetBundleCreateRequest and AssetBundleRequest (named by the registration unit).
#include "Platform/Qorvex/InternalCalls.h"

const qv::InternalCallEntry* AssetBundleCreateRequestInternalCalls(size_t* count);
const qv::InternalCallEntry* AssetBundleRequestInternalCalls(size_t* count);
