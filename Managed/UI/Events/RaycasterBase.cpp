/*
 * Keeps the shared list of enabled raycasters and makes the single set of physics ray-cast
 * bindings. A raycaster enters the list from its enable handler and leaves it from its disable
 * handler, and both paths look it up by pointer first, so they add it at most once. The bindings
 * are plain function pointers to the small adapters below, filled in by the constructor when
 * GetInstance first runs.
 */
#include "Managed/UI/Events/RaycasterBase.h"

#include "Managed/TarvoEngine/Camera.h"
#include "Managed/UI/Core/UILiterals.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"

QV_DEFINE_ABSTRACT_TYPE(TarvoEngine::UI::RaycasterBase, "TarvoEngine.UI", "RaycasterBase") {}
QV_DEFINE_TYPE(TarvoEngine::UI::RaycasterRegistry, "TarvoEngine.UI", "RaycasterRegistry")
{
    t.StaticField("s_Raycasters", &TarvoEngine::UI::RaycasterRegistry::Statics::s_Raycasters, qv::kFieldAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::UI::PhysicsRaycastBindings, "TarvoEngine.UI", "PhysicsRaycastBindings")
{
    t.RuntimeLayout();
    t.StaticField("s_Instance", &TarvoEngine::UI::PhysicsRaycastBindings::Statics::s_Instance, qv::kFieldAttrPrivate);
}

namespace TarvoEngine::UI
{
namespace
{
bool PhysicsRaycast(TarvoEngine::Ray ray, TarvoEngine::RaycastHit& hit, float maxDistance, int32_t mask)
{
    return TarvoEngine::Physics::Raycast(ray, hit, maxDistance, mask);
}
qv::Ref<qv::Array<TarvoEngine::RaycastHit>> PhysicsRaycastAll(TarvoEngine::Ray ray, float maxDistance, int32_t mask)
{
    return TarvoEngine::Physics::RaycastAll(ray, maxDistance, mask);
}
bool Physics2DRaycast(TarvoEngine::Vector2 origin, TarvoEngine::Vector2 direction, float maxDistance, int32_t mask,
                      TarvoEngine::RaycastHit2D& hit)
{
    // The hit is written on a miss too, so a caller must go by the returned flag and not by
    // whether hit changed.
    hit = TarvoEngine::Physics2D::Raycast(origin, direction, maxDistance, mask);
    return static_cast<bool>(hit);
}
// The hits go out as the untyped System::Array; a caller needs the element type to read them.
qv::Ref<System::Array> Physics2DRayIntersectionAll(TarvoEngine::Ray ray, float maxDistance, int32_t mask)
{
    return TarvoEngine::Physics2D::GetRayIntersectionAll(ray, maxDistance, mask);
}

// Compares raw pointers, so an entry matches only when it is the very same object; returns -1 when
// none does.
int32_t IndexByIdentity(qv::Ref<RaycasterList> list, const RaycasterBase* raycaster)
{
    for (int32_t i = 0; i < list->Count(); ++i)
        if ((*list)[i].get() == raycaster)
            return i;
    return -1;
}
} // namespace

void RaycasterBase::OnEnable()
{
    UIBehaviourBase::OnEnable();
    RaycasterRegistry::AddRaycaster(this);
}

void RaycasterBase::OnDisable()
{
    // Mirror of OnEnable: the raycaster leaves the registry before the base handler runs.
    RaycasterRegistry::RemoveRaycaster(this);
    UIBehaviourBase::OnDisable();
}

qv::Ref<System::String> RaycasterBase::ToString()
{
    qv::Ref<TarvoEngine::Camera> camera = GetEventCamera();
    // Numbers are boxed because every part has to be an object, and a null camera is swapped for a
    // literal so that Concat is given text there.
    const qv::Ref<System::Object> parts[] = {
        System::String::FromUtf16(Literals::kRaycasterObjectLabel),
        get_gameObject(),
        System::String::FromUtf16(Literals::kRaycasterCameraLabel),
        camera == nullptr ? qv::Ref<System::Object>(System::String::FromUtf16(Literals::kNone))
                          : qv::Ref<System::Object>(camera),
        System::String::FromUtf16(Literals::kRaycasterSortLabel),
        qv::BoxOf(get_sortOrderPriority()),
        System::String::FromUtf16(Literals::kRaycasterRenderLabel),
        qv::BoxOf(get_renderOrderPriority()),
    };
    qv::Ref<System::String> text = System::String::FromUtf16(std::u16string_view());
    for (const qv::Ref<System::Object>& part : parts)
        text = System::String::Concat(qv::Ref<System::Object>(text), part);
    return text;
}

PhysicsRaycastBindings::PhysicsRaycastBindings()
    : m_Raycast3D(&PhysicsRaycast), m_Raycast3DAll(&PhysicsRaycastAll), m_Raycast2D(&Physics2DRaycast),
      m_RayIntersectionAll2D(&Physics2DRayIntersectionAll)
{
}

qv::Ref<PhysicsRaycastBindings> PhysicsRaycastBindings::GetInstance()
{
    Statics& s = S();
    if (s.s_Instance.IsNull())
        s.s_Instance = qv::New<PhysicsRaycastBindings>();
    return s.s_Instance;
}

void RaycasterRegistry::AddRaycaster(qv::Ref<RaycasterBase> raycaster)
{
    qv::Ref<RaycasterList> list = S().s_Raycasters;
    // New entries go to the end: with A, B, C enabled, turning B off and on again gives A, C, B.
    if (IndexByIdentity(list, raycaster.get()) < 0)
        list->Add(raycaster);
}

void RaycasterRegistry::RemoveRaycaster(qv::Ref<RaycasterBase> raycaster)
{
    qv::Ref<RaycasterList> list = S().s_Raycasters;
    const int32_t i = IndexByIdentity(list, raycaster.get());
    if (i >= 0)
        list->RemoveAt(i);
}
} // namespace TarvoEngine::UI
