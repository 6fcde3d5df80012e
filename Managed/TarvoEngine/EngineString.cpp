/*
 * Registers EngineString with the runtime and pulls in its generated forwarding methods.
 */
#include "Managed/TarvoEngine/EngineString.h"

QV_DEFINE_TYPE(TarvoEngine::EngineString, "TarvoEngine", "EngineString") {}
