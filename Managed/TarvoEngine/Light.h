#pragma once
// The managed Light: colour, intensity and the culling mask of a light component; the lens flare asset.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Object.h"

namespace TarvoEngine
{
class Light;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/Light.api.h"

namespace TarvoEngine
{
class Light : public Behaviour
{
    QV_CLASS(Light, Behaviour)
    // color (gamma space, as stored), intensity (a negative value stores 0), cullingMask (set only).
    QV_API_TarvoEngine_Light Light() = default;
};

// A lens flare asset: scripts only hold and pass it.
class Flare final : public Object
{
    QV_CLASS(Flare, Object)
  public:
    Flare() = default;
};
} // namespace TarvoEngine
