#pragma once
// Surface material: friction and restitution and how two materials' values combine.
#include "Platform/PhysX/PxFoundation.h"

#include <atomic>

namespace physx
{
struct PxCombineMode
{
    enum Enum : PxI32
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3
    };
};

class PxMaterial
{
  public:
    // Drops the creator's reference (also for the physics object's default, first, material): the
    // material leaves the physics object's list at once and is freed once no shape uses it.
    void release();
    // Friction must be finite and not negative, restitution finite (clamped to 0..1): other values
    // are refused with an error and change nothing.
    void setStaticFriction(PxReal value);
    PxReal getStaticFriction() const { return m_StaticFriction; }
    void setDynamicFriction(PxReal value);
    PxReal getDynamicFriction() const { return m_DynamicFriction; }
    void setRestitution(PxReal value);
    PxReal getRestitution() const { return m_Restitution; }
    void setFrictionCombineMode(PxCombineMode::Enum mode)
    {
        m_FrictionCombine = mode;
        ++s_Revision;
    }
    PxCombineMode::Enum getFrictionCombineMode() const { return m_FrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode)
    {
        m_RestitutionCombine = mode;
        ++s_Revision;
    }
    PxCombineMode::Enum getRestitutionCombineMode() const { return m_RestitutionCombine; }
    // Of two materials' values under the higher-numbered of their two modes.
    static PxReal combine(PxReal a, PxCombineMode::Enum modeA, PxReal b, PxCombineMode::Enum modeB);

    void* userData = nullptr;

    // Kit-internal: counts changes of any material's values (the step reads them again then).
    static inline std::atomic<PxU32> s_Revision{0};
    // Kit-internal: shapes hold a reference on each of their materials.
    void acquireReference() { ++m_References; }
    void releaseReference();

  private:
    friend class PxPhysics;
    PxMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    ~PxMaterial() = default;
    template <typename T> friend void PxDelete(T*);
    template <typename T, typename... Args> friend T* PxNew(const char*, Args&&...);

    PxReal m_StaticFriction, m_DynamicFriction, m_Restitution;
    PxCombineMode::Enum m_FrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum m_RestitutionCombine = PxCombineMode::eAVERAGE;
    class PxPhysics* m_Owner = nullptr; // null once the creator's reference is gone
    PxU32 m_References = 1;
};
} // namespace physx
