#pragma once
// ProceduralCheck, of the procedural data: reports every Update the outputs the substance kit has
// computed so far ("ProceduralCheck: frame F computed N"); on a touch that begins it sets the
// Gradient material's "from" colour to kTappedFrom (ProceduralInputs, the check's natives) and
// reports it ("ProceduralCheck: tap at frame F").
#include "Managed/TarvoEngine/Object.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

// ProceduralInputs, from ProceduralCheck.api.
#include "Managed/PlayerCheck/ProceduralCheck.api.h"

namespace PlayerCheck
{
// What the procedural data and its player case share.
namespace ProceduralCheckData
{
constexpr const char* kTappedMaterial = "Gradient";
constexpr const char* kTappedInput = "from";
constexpr float kTappedFrom[4] = {0.9f, 0.1f, 0.1f, 1.0f};
} // namespace ProceduralCheckData

#define TARVO_PROCEDURAL_CHECK_FIELDS(F) F(private, int32_t, m_Frame, 0)
class ProceduralCheck : public TarvoEngine::GameBehaviour
{
    QV_CLASS(ProceduralCheck, TarvoEngine::GameBehaviour)
    QV_FIELDS(ProceduralCheck, TARVO_PROCEDURAL_CHECK_FIELDS)
  public:
    void Update();
};
#undef TARVO_PROCEDURAL_CHECK_FIELDS
} // namespace PlayerCheck
