#pragma once
// The animatable properties of the particle modules, one list per module: each property is a path,
// an access kind and the field it reaches in a system. The 21 lists register their entries with
// the particle system's animation binding (ParticleSystemPropertyBinding) when it is built.
#include "Runtime/ParticleSystem/ParticleSystemPropertyBinding.h"

#include <cstdint>

class ParticleSystem;

enum class ParticlePropertyKind : uint8_t
{
    Flag,          // bool; set when |v| > 0.001
    FlagNonZero,   // bool; set when v != 0 (NaN sets it)
    FlagAsFloat,   // a flag whose entry reports the float value type
    CurveScalar,   // the scalar of a MinMaxCurve; the polynomial form is rebuilt on writing
    Float,         // a float stored unchanged (colour channels too)
    UnsignedCount, // an unsigned 32-bit value: truncated, saturated, NaN and negatives give 0
    SignedCount,   // a signed 32-bit value: truncated, saturated, NaN gives 0
};

struct ParticlePropertyDesc
{
    const char* path;
    ParticlePropertyKind kind;
    void* (*field)(ParticleSystem& system);
};

class ParticleModulePropertyList final : public ParticleModulePropertyBindings
{
  public:
    template <int N>
    constexpr explicit ParticleModulePropertyList(const ParticlePropertyDesc (&properties)[N])
        : m_Properties(properties), m_Count(N)
    {
    }

    void AddBindings(ParticleSystemPropertyBinding& table) const override;
    // 0.0 for an index the list does not have; never waits for the system's jobs.
    float GetFloatValue(ParticleSystem& system, int index) const override;
    // Waits for the system's jobs (rendering included), then writes; an unknown index is ignored.
    void SetFloatValue(ParticleSystem& system, int index, float value) const override;

    int Count() const { return m_Count; }
    const ParticlePropertyDesc& Property(int index) const { return m_Properties[index]; }

  private:
    const ParticlePropertyDesc* m_Properties;
    int m_Count;
};

// The 21 lists in their registration order (ClampVelocity, Collision, ... Velocity).
constexpr int kParticleModulePropertyListCount = 21;
const ParticleModulePropertyList* const* GetParticleModulePropertyLists();

// The integer kinds' stores, tested in float before any cast.
uint32_t ParticlePropertyToUnsigned(float value);
int32_t ParticlePropertyToSigned(float value);
