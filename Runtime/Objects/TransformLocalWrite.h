#pragma once
// Silent local writes for the animation output, which writes every bound transform each frame:
// inline, with one node look-up and one change mark per transform for its position, rotation and
// scale together. The results are the *WithoutNotification setters' (stored, marked and collected
// as pending only when a value changes), except that a rotation already of unit length to float
// rounding is stored as given: dividing it by its length again would move it by about one unit in
// the last place, and costs as much as the rest of the write.
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TransformChangeDispatch.h"
#include "Runtime/Objects/TransformHierarchy.h"

#include <cstdint>

// Whether the squared length is one to within a few units in the last place.
inline bool IsUnitRotation(const Quaternionf& q)
{
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    return s >= 1.0f - 4.8e-7f && s <= 1.0f + 4.8e-7f;
}

// Null values are left as they are. Any other rotation is normalised as SetLocalRotation does.
// `access` is a transform's current one (see GetTransformStructureVersion).
inline void WriteLocalValuesWithoutNotification(TransformAccess access, const Vector3f* position,
                                                const Quaternionf* rotation, const Vector3f* scale)
{
    TransformHierarchy& h = *access.hierarchy;
    TransformTRS& trs = h.m_LocalTRS[access.index];
    uint32_t kinds = 0, flags = 0;
    if (position != nullptr && !(trs.position == *position))
    {
        trs.position = *position;
        kinds |= kChangePosition;
        flags |= kTransformPositionChanged;
    }
    if (rotation != nullptr)
    {
        const Quaternionf q = IsUnitRotation(*rotation) ? *rotation : NormalizeSafeRotation(*rotation);
        if (!(trs.rotation == q))
        {
            trs.rotation = q;
            kinds |= kChangePositionRotation;
            flags |= kTransformRotationChanged;
        }
    }
    if (scale != nullptr && !(trs.scale == *scale))
    {
        trs.scale = *scale;
        h.UpdateScaleFlags(access.index);
        kinds |= kChangeAll;
        flags |= kTransformScaleChanged;
    }
    if (kinds == 0)
        return;
    h.MarkChangedSystems(access.index, kinds);
    h.m_PendingChangeFlags[access.index] |= static_cast<uint8_t>(flags);
}

inline void WriteLocalValuesWithoutNotification(Transform& transform, const Vector3f* position,
                                                const Quaternionf* rotation, const Vector3f* scale)
{
    WriteLocalValuesWithoutNotification(transform.EnsureHierarchy().GetTransformAccess(), position, rotation, scale);
}
