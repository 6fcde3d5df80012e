#include "Managed/TarvoEngine/Resources.h"

QV_DEFINE_TYPE(TarvoEngine::Resources, "TarvoEngine", "Resources") {}
QV_DEFINE_TYPE(TarvoEngine::ResourceRequest, "TarvoEngine", "ResourceRequest") {}

// The forwarding methods generated from Resources.api.
#include "Managed/TarvoEngine/Resources.api.inc"
