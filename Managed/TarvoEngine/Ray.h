#pragma once
// A ray: origin and a direction of unit length (or zero). Natives read it in place (24 bytes).
#include "Managed/TarvoEngine/SerializationTypes.h"

namespace TarvoEngine
{
struct Ray
{
    QV_STRUCT(Ray)
    Vector3 m_Origin;
    Vector3 m_Direction;

    // The direction is normalised here only; one of length 1e-5 or less becomes zero.
    static Ray Make(Vector3 origin, Vector3 direction);
    Vector3 get_origin() const { return m_Origin; }
    Vector3 get_direction() const { return m_Direction; }
    Vector3 GetPoint(float distance) const;
};
static_assert(sizeof(Ray) == 24);
} // namespace TarvoEngine
