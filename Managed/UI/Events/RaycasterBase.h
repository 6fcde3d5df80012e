#pragma once
// The base of the raycasters, which turn a pointer position into hits for one kind of content, the
// registry of the enabled ones, in the order they were enabled, which the event system walks, and
// the physics ray casts they may use.
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Physics2D.h"
#include "Managed/TarvoEngine/Ray.h"
#include "Managed/UI/Events/EventRecords.h"
#include "Managed/UI/Events/UIBehaviourBase.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>
#include <limits>

namespace TarvoEngine::UI
{
using RaycastResultList = System::Collections::Generic::List<RaycastResult>;

class RaycasterBase : public UIBehaviourBase
{
    QV_CLASS(RaycasterBase, UIBehaviourBase)
  public:
    RaycasterBase() = default;
    // Appends this raycaster's hits for the pointer, each with its index set to the list's count
    // before the append.
    virtual void Raycast(qv::Ref<PointerEvent> pointer, qv::Ref<RaycastResultList> results) = 0;
    // Null for a screen-space raycaster without a camera.
    virtual qv::Ref<TarvoEngine::Camera> GetEventCamera() = 0;
    [[deprecated("Please use sortOrderPriority and renderOrderPriority")]] virtual int32_t GetPriority() { return 0; }
    // A larger value comes first between hits of two raycasters; the base puts a raycaster behind
    // every one that reports a priority.
    virtual int32_t get_sortOrderPriority() { return std::numeric_limits<int32_t>::min(); }
    virtual int32_t get_renderOrderPriority() { return std::numeric_limits<int32_t>::min(); }
    void OnEnable() override;
    void OnDisable() override;
    qv::Ref<System::String> ToString() override;
};

using RaycasterList = System::Collections::Generic::List<qv::Ref<RaycasterBase>>;

#define TARVO_UI_RAYCASTER_REGISTRY_STATICS(F)                                                                         \
    F(private, qv::Ref<RaycasterList>, s_Raycasters, qv::New<RaycasterList>())
class RaycasterRegistry : public System::Object
{
    QV_CLASS(RaycasterRegistry, System::Object)
    QV_STATICS(RaycasterRegistry, TARVO_UI_RAYCASTER_REGISTRY_STATICS)
  public:
    RaycasterRegistry() = default;
    // Membership is by identity: a second add or a removal of an absent raycaster changes nothing.
    static void AddRaycaster(qv::Ref<RaycasterBase> raycaster);
    static void RemoveRaycaster(qv::Ref<RaycasterBase> raycaster);
    // The live list (callers read it and do not change it).
    static qv::Ref<RaycasterList> GetRaycasters() { return S().s_Raycasters; }
};
#undef TARVO_UI_RAYCASTER_REGISTRY_STATICS

// The physics ray casts the raycasters use, each possibly missing: a missing one is the absence of
// that kind of physics (nothing added, nothing blocks). All four are bound to the linked 3D and 2D
// physics APIs.
#define TARVO_UI_PHYSICS_BINDINGS_STATICS(F) F(private, qv::Ref<PhysicsRaycastBindings>, s_Instance, )
class PhysicsRaycastBindings final : public System::Object
{
    QV_CLASS(PhysicsRaycastBindings, System::Object)
    QV_STATICS(PhysicsRaycastBindings, TARVO_UI_PHYSICS_BINDINGS_STATICS)
  public:
    using Raycast3D = bool (*)(TarvoEngine::Ray ray, TarvoEngine::RaycastHit& hit, float maxDistance, int32_t mask);
    using Raycast3DAll = qv::Ref<qv::Array<TarvoEngine::RaycastHit>> (*)(TarvoEngine::Ray ray, float maxDistance,
                                                                         int32_t mask);
    // True when a live collider was hit.
    using Raycast2D = bool (*)(TarvoEngine::Vector2 origin, TarvoEngine::Vector2 direction, float maxDistance,
                               int32_t mask, TarvoEngine::RaycastHit2D& hit);
    using RayIntersectionAll2D = qv::Ref<System::Array> (*)(TarvoEngine::Ray ray, float maxDistance, int32_t mask);

    PhysicsRaycastBindings();
    // Made on the first call, never refreshed.
    static qv::Ref<PhysicsRaycastBindings> GetInstance();

    // Function handles, no managed references.
    Raycast3D m_Raycast3D;
    Raycast3DAll m_Raycast3DAll;
    Raycast2D m_Raycast2D;
    RayIntersectionAll2D m_RayIntersectionAll2D;
};
#undef TARVO_UI_PHYSICS_BINDINGS_STATICS
} // namespace TarvoEngine::UI
