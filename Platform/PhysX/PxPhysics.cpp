// The physics object: creation of scenes, actors and materials, and the extension library's bounds.
#include "Platform/PhysX/PxPhysics.h"

#include "Platform/PhysX/PxActor.h"
#include "Platform/PhysX/PxMaterial.h"
#include "Platform/PhysX/PxMeshes.h"
#include "Platform/PhysX/PxScene.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace physx
{
namespace
{
// Holds the one physics object allowed at a time; null means a new one may be created.
std::atomic<PxPhysics*> g_LivePhysics{nullptr};
constexpr PxU32 kMaxMaterials = 65535;
} // namespace

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool, void*)
{
    if (version != PX_PHYSICS_VERSION)
    {
        foundation.report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                          "PxCreatePhysics: version 0x%08X does not match this kit", version);
        return nullptr;
    }
    // The finite tests come in addition to isValid(), and speed must also be above zero. A NaN
    // speed is caught by isfinite, since `<= 0` is false for it.
    if (!scale.isValid() || !std::isfinite(scale.length) || !std::isfinite(scale.mass) || !std::isfinite(scale.speed) ||
        scale.speed <= 0)
    {
        foundation.report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                          "PxCreatePhysics: the tolerances scale is not valid");
        return nullptr;
    }
    // An early answer that avoids building an object in the usual case; the exchange below is what
    // decides between threads.
    if (g_LivePhysics.load() != nullptr)
    {
        foundation.report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                          "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    PxPhysics* physics = PxNew<PxPhysics>("PxPhysics", foundation, scale);
    if (!physics)
        return nullptr;
    PxPhysics* expected = nullptr;
    // Two threads may both have passed the check above. Only the one that still finds null here
    // installs its object; the other deletes its own, whose destructor also gives back the
    // foundation's user count.
    if (!g_LivePhysics.compare_exchange_strong(expected, physics))
    {
        PxDelete(physics);
        foundation.report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                          "PxCreatePhysics: a physics object exists already");
        return nullptr;
    }
    return physics;
}

PxPhysics::PxPhysics(PxFoundation& foundation, const PxTolerancesScale& scale)
    : m_Foundation(&foundation), m_Scale(scale)
{
    // Counts this object as a user of the foundation until the destructor takes it back, so the
    // foundation must outlive it.
    ++m_Foundation->m_Users;
}

// Each loop ends only because release() takes the object off its list. A material still held by a
// shape outside the scenes leaves the list but lives on, without an owner, until that shape drops
// it.
PxPhysics::~PxPhysics()
{
    // Scenes first: their actors' shapes may still hold materials.
    while (!m_Scenes.empty())
        m_Scenes.back()->release();
    // Newest first: each leaves the end of the list at no cost.
    while (!m_Materials.empty())
        m_Materials.back()->release();
    --m_Foundation->m_Users;
}

void PxPhysics::release()
{
    PxPhysics* self = this;
    // Clears the slot only if it holds this object. The exchange overwrites its first argument on
    // failure, hence the local copy of `this`.
    g_LivePhysics.compare_exchange_strong(self, nullptr);
    PxDelete(this);
}

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        m_Foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                             "PxPhysics::createScene: the scene descriptor is not valid");
        return nullptr;
    }
    PxScene* scene = PxNew<PxScene>("PxScene", *this, desc);
    if (scene)
        m_Scenes.push_back(scene);
    return scene;
}

// Only takes the scene off the list and does not free it; a scene that is not listed changes
// nothing.
void PxPhysics::forgetScene(PxScene* scene)
{
    m_Scenes.erase(std::remove(m_Scenes.begin(), m_Scenes.end(), scene), m_Scenes.end());
}

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    // Requires finite numbers and a rotation within 1e-4 of unit length, so a pose built up from
    // many products may need getNormalized() first.
    if (!pose.isValid())
    {
        m_Foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                             "PxPhysics::createRigidStatic: the pose is not valid");
        return nullptr;
    }
    PxRigidStatic* actor = PxNew<PxRigidStatic>("PxRigidStatic");
    if (actor)
        actor->setGlobalPose(pose);
    return actor;
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    if (!pose.isValid())
    {
        m_Foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                             "PxPhysics::createRigidDynamic: the pose is not valid");
        return nullptr;
    }
    PxRigidDynamic* actor = PxNew<PxRigidDynamic>("PxRigidDynamic");
    if (actor)
        actor->setGlobalPose(pose);
    return actor;
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    // Written as negated positive conditions, so NaN and infinity are refused along with
    // negatives. A restitution above 1 passes and is clamped by the constructor: 1.5 becomes 1.
    if (!(std::isfinite(staticFriction) && staticFriction >= 0) ||
        !(std::isfinite(dynamicFriction) && dynamicFriction >= 0) || !(std::isfinite(restitution) && restitution >= 0))
    {
        m_Foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                             "PxPhysics::createMaterial: friction and restitution must be finite and not negative");
        return nullptr;
    }
    // Counts listed materials only: one already released by its creator but still used by shapes
    // takes no place.
    if (m_Materials.size() >= kMaxMaterials)
    {
        m_Foundation->report(PxErrorCode::eOUT_OF_MEMORY, __FILE__, __LINE__,
                             "PxPhysics::createMaterial: the limit of %u materials is reached", kMaxMaterials);
        return nullptr;
    }
    PxMaterial* material = PxNew<PxMaterial>("PxMaterial", staticFriction, dynamicFriction, restitution);
    if (!material)
        return nullptr;
    // Owner and list entry go together: release() reads the owner to find the list, and a null
    // owner marks the creator's reference as gone.
    material->m_Owner = this;
    m_Materials.push_back(material);
    return material;
}

void PxPhysics::forgetMaterial(PxMaterial* material)
{
    // From the end: recent materials are the likeliest to go. Erasing keeps the creation order.
    const auto it = std::find(m_Materials.rbegin(), m_Materials.rend(), material);
    // A reverse iterator's base() lies one past its element, so it is advanced once first. For the
    // last of three materials, base() is the end and next(it).base() is index 2.
    if (it != m_Materials.rend())
        m_Materials.erase(std::next(it).base());
}

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    // Also keeps the subtraction below from wrapping, as startIndex is smaller than the size from
    // here on.
    if (!buffer || startIndex >= m_Materials.size())
        return 0;
    // With 10 materials, start 8 and room for 5, min(5, 2) copies 2.
    const PxU32 count = std::min<PxU32>(bufferSize, static_cast<PxU32>(m_Materials.size()) - startIndex);
    std::copy_n(m_Materials.begin() + startIndex, count, buffer);
    return count;
}

PxHeightField* PxPhysics::createHeightField(const PxHeightFieldDesc&)
{
    // Reports the refusal and answers null, so callers must be ready for no height field.
    m_Foundation->report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                         "PxPhysics::createHeightField: height fields are not supported");
    return nullptr;
}

void PxRegisterHeightFields(PxPhysics&) {}

bool PxInitExtensions(PxPhysics&)
{
    return true;
}

void PxCloseExtensions() {}

// ---- materials ----

PxMaterial::PxMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
    : m_StaticFriction(staticFriction), m_DynamicFriction(dynamicFriction),
      m_Restitution(std::clamp(restitution, 0.0f, 1.0f))
{
}

void PxMaterial::release()
{
    // The creator may release once. A second call while shapes keep the material alive ends here
    // with an error and leaves their references alone.
    if (!m_Owner)
    {
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                               "PxMaterial::release: the material was released already");
        return;
    }
    m_Owner->forgetMaterial(this);
    m_Owner = nullptr;
    // Must come last: it may delete this object, so the list and the owner are dealt with before
    // it.
    releaseReference();
}

void PxMaterial::releaseReference()
{
    // The count is a plain integer, so references must not be taken or dropped from several
    // threads at once.
    if (--m_References == 0)
        PxDelete(this);
}

namespace
{
// Passes the verdict through and reports a refusal under the setter's name, so each setter can
// test and report in one condition.
bool PxMaterialValueIsValid(bool valid, const char* what)
{
    if (!valid)
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_PARAMETER, __FILE__, __LINE__,
                               "PxMaterial::%s: the value is refused", what);
    return valid;
}
} // namespace

void PxMaterial::setStaticFriction(PxReal value)
{
    if (PxMaterialValueIsValid(std::isfinite(value) && value >= 0, "setStaticFriction"))
    {
        m_StaticFriction = value;
        // Raised after the value is stored, and not at all for a refused one, so a changed count
        // means there is something new to read.
        ++s_Revision;
    }
}

void PxMaterial::setDynamicFriction(PxReal value)
{
    if (PxMaterialValueIsValid(std::isfinite(value) && value >= 0, "setDynamicFriction"))
    {
        m_DynamicFriction = value;
        ++s_Revision;
    }
}

void PxMaterial::setRestitution(PxReal value)
{
    // Unlike createMaterial, a negative value is accepted here and clamped: -0.5 becomes 0. NaN
    // and infinity are refused.
    if (PxMaterialValueIsValid(std::isfinite(value), "setRestitution"))
    {
        m_Restitution = std::clamp(value, 0.0f, 1.0f);
        ++s_Revision;
    }
}

PxReal PxMaterial::combine(PxReal a, PxCombineMode::Enum modeA, PxReal b, PxCombineMode::Enum modeB)
{
    // The numbering of the modes is their priority. Values 0.5 with eMIN (1) and 0.4 with
    // eMULTIPLY (2) multiply to 0.2; eAVERAGE applies only when both materials use it, giving
    // 0.45. Renumbering the enum would change the results.
    switch (std::max(modeA, modeB))
    {
    case PxCombineMode::eMIN:
        return std::min(a, b);
    case PxCombineMode::eMULTIPLY:
        return a * b;
    case PxCombineMode::eMAX:
        return std::max(a, b);
    case PxCombineMode::eAVERAGE:
    default:
        return (a + b) * 0.5f;
    }
}
} // namespace physx
