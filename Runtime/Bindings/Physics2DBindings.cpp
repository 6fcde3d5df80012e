// The 2D physics API's natives: the settings' gravity, query switch and layer matrix by hand, the
// rigid body's calls generated from Managed/TarvoEngine/Physics2D.api, and the managed Collision2D
// of the contact messages.
#include "Runtime/Bindings/Physics2DBindings.h"

#include "Managed/TarvoEngine/Physics2D.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DManagedHooks.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/WorldContactFilter2D.h"
#include "Runtime/Scripting/ScriptingManager.h"

namespace TarvoEngine
{
struct Collision2DAccess
{
    static void Fill(Collision2D& c, const int32_t ids[4], qv::Ref<qv::Array<ContactPoint2D>> contacts,
                     const Vector2& relativeVelocity, int32_t enabled)
    {
        c.m_Collider = ids[0];
        c.m_OtherCollider = ids[1];
        c.m_Rigidbody = ids[2];
        c.m_OtherRigidbody = ids[3];
        c.m_Contacts = contacts;
        c.m_RelativeVelocity = relativeVelocity;
        c.m_Enabled = enabled;
    }
};
} // namespace TarvoEngine

namespace
{
constexpr const char* kPhysics2DEngineAssembly = "TarvoEngine.dll";

// Looked up once per scripting domain by namespace and name (the compiled classes stand in when
// no runtime manager is up).
struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    bool built = false;
};
Physics2DScriptingClasses g_Physics2DClasses;

void BuildPhysics2DScriptingClasses()
{
    ScriptRuntimeManager* manager = GetScriptRuntimeManagerPtr();
    g_Physics2DClasses.collision =
        manager != nullptr ? manager->GetScriptingClass(kPhysics2DEngineAssembly, "TarvoEngine", "Collision2D")
                           : nullptr;
    g_Physics2DClasses.contactPoint =
        manager != nullptr ? manager->GetScriptingClass(kPhysics2DEngineAssembly, "TarvoEngine", "ContactPoint2D")
                           : nullptr;
    if (g_Physics2DClasses.collision == nullptr)
        g_Physics2DClasses.collision = qv::TypeOf<TarvoEngine::Collision2D>();
    if (g_Physics2DClasses.contactPoint == nullptr)
        g_Physics2DClasses.contactPoint = qv::TypeOf<TarvoEngine::ContactPoint2D>();
    g_Physics2DClasses.built = true;
}

void ReleasePhysics2DScriptingClasses()
{
    g_Physics2DClasses = Physics2DScriptingClasses();
}

const Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    if (!g_Physics2DClasses.built)
    {
        BuildPhysics2DScriptingClasses();
        RegisterScriptingClassCallbacks(&BuildPhysics2DScriptingClasses, &ReleasePhysics2DScriptingClasses);
    }
    return g_Physics2DClasses;
}

int32_t InstanceIDOf2D(const Object* o)
{
    return o != nullptr ? o->GetInstanceID() : 0;
}

TarvoEngine::Vector2 Managed2D(const b2Vec2& v, float sign)
{
    return TarvoEngine::Vector2{v.x * sign, v.y * sign};
}
} // namespace

qv::Object* ConvertCollision2DToManaged(Collision2D& collision)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    qv::Ref<TarvoEngine::Collision2D> managed =
        qv::AsObject<TarvoEngine::Collision2D>(qv::NewUninit(classes.collision).get());
    if (managed.IsNull())
        return nullptr;
    const int own = collision.receiver == collision.colliders[1] ? 1 : 0;
    const int other = 1 - own;
    const float sign = own == 1 ? -1.0f : 1.0f;
    const int32_t ids[4] = {InstanceIDOf2D(collision.colliders[other]), InstanceIDOf2D(collision.colliders[own]),
                            InstanceIDOf2D(collision.rigidbodies[other]), InstanceIDOf2D(collision.rigidbodies[own])};
    const int32_t enabled = collision.enabled ? 1 : 0;

    int32_t count = 0;
    for (const Collision2DContact& record : collision.contacts)
        count += record.pointCount > 0 ? (record.pointCount < 2 ? record.pointCount : 2) : 0;
    qv::Ref<qv::Array<TarvoEngine::ContactPoint2D>> contacts =
        qv::Array<TarvoEngine::ContactPoint2D>::New(count, qv::ArrayClassOf(classes.contactPoint));
    int32_t at = 0;
    for (const Collision2DContact& record : collision.contacts)
        for (int32_t i = 0; i < record.pointCount && i < 2; ++i)
        {
            TarvoEngine::ContactPoint2D& point = contacts->Data()[at++];
            point.m_Point = Managed2D(record.points[i], 1.0f);
            point.m_Normal = Managed2D(record.normal, sign);
            point.m_RelativeVelocity = Managed2D(record.relativeVelocities[i], sign);
            point.m_Separation = record.separations[i];
            point.m_NormalImpulse = record.normalImpulses[i];
            point.m_TangentImpulse = record.tangentImpulses[i];
            point.m_Collider = ids[0];
            point.m_OtherCollider = ids[1];
            point.m_Rigidbody = ids[2];
            point.m_OtherRigidbody = ids[3];
            point.m_Enabled = enabled;
        }
    const b2Vec2 relative =
        collision.contacts.empty() ? b2Vec2(0.0f, 0.0f) : collision.contacts[0].relativeVelocities[0];
    TarvoEngine::Collision2DAccess::Fill(*managed, ids, contacts, Managed2D(relative, sign), enabled);
    // The physics module sees managed objects only as opaque pointers.
    return reinterpret_cast<qv::Object*>(static_cast<System::Object*>(managed.get()));
}

void InstallPhysics2DScriptingHooks()
{
    SetManagedCollision2DFactory(&ConvertCollision2DToManaged);
}

void Physics2D_IgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    IgnoreLayerCollisionAndRefilter(layer1, layer2, ignore);
}

bool Physics2D_GetIgnoreLayerCollision(int32_t layer1, int32_t layer2)
{
    return GetIgnoreLayerCollisionFromSettings(layer1, layer2);
}

void Physics2D_INTERNAL_get_gravity(TarvoEngine::Vector2& value)
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    value = settings != nullptr ? ManagedValueOf(settings->GetGravity()) : TarvoEngine::Vector2{0.0f, 0.0f};
}

void Physics2D_INTERNAL_set_gravity(TarvoEngine::Vector2& value)
{
    if (Physics2DSettings* settings = GetPhysics2DSettings())
        settings->SetGravity(ToNative(value));
}

bool Physics2D_get_queriesHitTriggers()
{
    const Physics2DSettings* settings = GetPhysics2DSettings();
    return settings != nullptr && settings->GetQueriesHitTriggers();
}

#include "Managed/TarvoEngine/Physics2D.natives.inc"
