#pragma once
// The physics2d-query variant's script, on the falling quad: its first frame asks the 2D world
// the scripting API's queries (line and ray casts, the non-allocating cast, 3D-ray intersections),
// builds and validates filters and looks objects up by instance ID, and reports each answer, so a
// run checks the managed path to the natives. The player has no concrete collider class: every
// cast misses.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Physics2D.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_PHYSICS2D_QUERY_CHECK_FIELDS(F) F(private, int32_t, m_Frame, )
class Physics2DQueryCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Physics2DQueryCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(Physics2DQueryCheck, TARVO_PHYSICS2D_QUERY_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_PHYSICS2D_QUERY_CHECK_FIELDS
} // namespace PlayerCheck
