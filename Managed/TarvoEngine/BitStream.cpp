#include "Managed/TarvoEngine/BitStream.h"

QV_DEFINE_TYPE_FULL(TarvoEngine::BitStream, "TarvoEngine", "BitStream", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSealed)
{
}

// The forwarding methods generated from BitStream.api.
#include "Managed/TarvoEngine/BitStream.api.inc"
