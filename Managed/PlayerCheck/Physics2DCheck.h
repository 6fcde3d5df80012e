#pragma once
// The physics2d variant's script, on the falling quad: counts the fixed steps and reports, every
// frame, that count with the height and vertical velocity its Rigidbody2D reads, so that a run can
// be checked against the same number of integration steps. Its first frame also reads and writes
// the 2D layer matrix through the scripting calls.
#include "Managed/TarvoEngine/Object.h"
#include "Managed/TarvoEngine/Physics2D.h"

#include <cstdint>

namespace PlayerCheck
{
#define TARVO_PHYSICS2D_CHECK_FIELDS(F)                                                                                \
    F(private, qv::Ref<TarvoEngine::Rigidbody2D>, m_Body, )                                                            \
    F(private, int32_t, m_FixedSteps, )                                                                                \
    F(private, int32_t, m_Frame, )
class Physics2DCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(Physics2DCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(Physics2DCheck, TARVO_PHYSICS2D_CHECK_FIELDS)
  public:
    void FixedUpdate();
    void Update();
};
#undef TARVO_PHYSICS2D_CHECK_FIELDS
} // namespace PlayerCheck
