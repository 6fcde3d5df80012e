/*
 * Registers the cue receivers for reflection and gives the bodies of their operations. A cue
 * reaches an operation by its registered name and, where several share a name, by their order of
 * registration, so renaming or reordering the t.Method lines changes what existing cues call. The
 * physics receivers look up their object's Rigidbody on each call and do nothing without a live
 * one. Switching a component goes through the member access of Cutscene instead of a typed call,
 * since the component may be of any class.
 */
#include "Game/Core/Cutscene/CutsceneReceivers.h"

#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Physics.h"
#include "Managed/TarvoEngine/Transform.h"
#include "Platform/Qorvex/Reflection.h"

// Overloads in the order a cue's method index counts them.
QV_DEFINE_TYPE(Game::AddTorque, "", "AddTorque")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Add Torque", "Add Torque");
    t.Method<&AddTorque::AddToAngularVelocity>("AddTorque");
}
QV_DEFINE_TYPE(Game::AddVelocity, "", "AddVelocity")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Add Velocity", "Add Velocity");
    t.Method<&AddVelocity::AddToVelocity>("AddVelocity");
}
QV_DEFINE_TYPE(Game::DestroyObject, "", "DestroyObject")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Destroy Object", "Destroy Object");
    t.Method<&DestroyObject::DestroyOwnObject>("DestroyObject");
}
QV_DEFINE_TYPE(Game::LoadLevel, "", "LoadLevel")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Load Level", "Load Level");
    t.Method<&LoadLevel::LoadLevelByName>("LoadLevel");
    // Under the name "LoadLevel", index 0 takes a level name and index 1 a build index.
    t.Method<&LoadLevel::LoadLevelByIndex>("LoadLevel");
}
QV_DEFINE_TYPE(Game::SetComponentEnabledState, "", "SetComponentEnabledState")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Set Component Enabled State", "Set Component Enabled State");
    // The cast picks one overload, as the bare name would be ambiguous as a template argument.
    // This form acts on the component field; the next takes the component as an argument.
    t.Method<static_cast<void (SetComponentEnabledState::*)(bool)>(&SetComponentEnabledState::SetEnabled)>(
        "SetEnabled");
    t.Method<static_cast<void (SetComponentEnabledState::*)(qv::Ref<TarvoEngine::Component>, bool)>(
        &SetComponentEnabledState::SetEnabled)>("SetEnabled");
    t.Method<&SetComponentEnabledState::SetMember>("SetMember");
}
QV_DEFINE_TYPE(Game::SetMaterialTexture, "", "SetMaterialTexture")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Set Material Texture", "Set Material Texture");
    t.Method<&SetMaterialTexture::SetTexture>("SetTexture");
}
QV_DEFINE_TYPE(Game::SetObjectActiveState, "", "SetObjectActiveState")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Set Object Active State", "Set Object Active State");
    t.Method<static_cast<void (SetObjectActiveState::*)(bool)>(&SetObjectActiveState::SetActive)>("SetActive");
    t.Method<static_cast<void (SetObjectActiveState::*)(qv::Ref<TarvoEngine::GameObject>, bool)>(
        &SetObjectActiveState::SetActive)>("SetActive");
}
QV_DEFINE_TYPE(Game::SetTorque, "", "SetTorque")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Set Torque", "Set Torque");
    t.Method<&SetTorque::SetAngularVelocity>("SetTorque");
    t.Method<&SetTorque::SetTorqueX>("SetTorqueX");
    t.Method<&SetTorque::SetTorqueY>("SetTorqueY");
    t.Method<&SetTorque::SetTorqueZ>("SetTorqueZ");
}
QV_DEFINE_TYPE(Game::SetVelocity, "", "SetVelocity")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Set Velocity", "Set Velocity");
    t.Method<&SetVelocity::SetVelocityVector>("SetVelocity");
    t.Method<&SetVelocity::SetVelocityX>("SetVelocityX");
    t.Method<&SetVelocity::SetVelocityY>("SetVelocityY");
    t.Method<&SetVelocity::SetVelocityZ>("SetVelocityZ");
}
QV_DEFINE_TYPE(Game::SpawnObject, "", "SpawnObject")
{
    DescribeCutsceneClass(t, "Cutscene/Events/Spawn Object", "Spawn Object");
    t.Method<static_cast<void (SpawnObject::*)()>(&SpawnObject::Spawn)>("Spawn");
    t.Method<static_cast<void (SpawnObject::*)(qv::Ref<TarvoEngine::GameObject>)>(&SpawnObject::Spawn)>("Spawn");
}

namespace Game
{
using TarvoEngine::Rigidbody;
using TarvoEngine::Vector3;

// Adds straight to the velocity, so the body's mass plays no part and calls pile up: (0, 1, 0)
// sent twice adds (0, 2, 0).
void AddTorque::AddToAngularVelocity(Vector3 v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
        body->set_angularVelocity(body->get_angularVelocity() + v);
}

void AddVelocity::AddToVelocity(Vector3 v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
        body->set_velocity(body->get_velocity() + v);
}

void DestroyObject::DestroyOwnObject(bool detachChildren)
{
    // The children leave first, so they are no longer under the object when it goes to Destroy.
    if (detachChildren)
        get_transform()->DetachChildren();
    TarvoEngine::Object::Destroy(get_gameObject());
}

void LoadLevel::LoadLevelByName(qv::Ref<System::String> name)
{
    TarvoEngine::Application::LoadLevel(name);
}

void LoadLevel::LoadLevelByIndex(int32_t index)
{
    TarvoEngine::Application::LoadLevel(index);
}

// Reads before it writes because Cutscene::SetMemberValue passes over a missing member in silence;
// the read is what shows that there is none. For the same reason a member that now holds null is
// refused.
bool SetComponentEnabledState::SetMember(qv::Ref<TarvoEngine::Component> c, qv::Ref<System::String> name,
                                         qv::Ref<System::Object> value)
{
    if (!qv::IsLive(c.get()) || value.IsNull())
        return false;
    bool written = false;
    qv::Catch(
        [&]
        {
            // A member of another type (an integer "enabled", say) counts as none: it is not written.
            qv::Ref<System::Object> current = Cutscene::GetMemberValue(c, name);
            if (current.IsNull() || current->GetClass() != value->GetClass())
                return;
            Cutscene::SetMemberValue(c, name, value);
            // Reached only if neither the read nor the write raised; otherwise written stays
            // false.
            written = true;
        });
    return written;
}

void SetComponentEnabledState::SetEnabled(qv::Ref<TarvoEngine::Component> c, bool enabled)
{
    // This check has to come first: the failure message below asks c for its game object.
    if (!qv::IsLive(c.get()))
    {
        TarvoEngine::Debug::Log(System::String::FromUtf8(Names::kCutsceneNoComponent));
        return;
    }
    if (!SetMember(c, System::String::FromUtf8(Names::kCutsceneEnabledMember), qv::BoxOf(enabled)))
        TarvoEngine::Debug::Log(System::String::Concat(System::String::FromUtf8(Names::kCutsceneMemberNotSet),
                                                       c->get_gameObject()->get_name()));
}

void SetMaterialTexture::SetTexture(qv::Ref<TarvoEngine::Texture> texture)
{
    // The lookup comes before lookup->propertyId is read, and both use the same cache object. A
    // null material ends the call.
    if (qv::Ref<TarvoEngine::Material> m =
            LookUpCutsceneMaterial(*this, useRenderer, materialIndex, material, propertyName, *lookup);
        !m.IsNull())
        m->SetTexture(lookup->propertyId, texture);
}

void SetObjectActiveState::SetActive(bool active)
{
    get_gameObject()->SetActive(active);
}

void SetObjectActiveState::SetActive(qv::Ref<TarvoEngine::GameObject> target, bool active)
{
    if (qv::IsLive(target.get()))
        target->SetActive(active);
}

void SetTorque::SetAngularVelocity(Vector3 v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
        body->set_angularVelocity(v);
}

void SetTorque::SetAxis(int32_t axis, float v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
    {
        // axis must be 0, 1 or 2: it counts on from w.x and relies on x, y and z lying side by
        // side as floats.
        Vector3 w = body->get_angularVelocity();
        (&w.x)[axis] = v;
        body->set_angularVelocity(w);
    }
}

void SetVelocity::SetVelocityVector(Vector3 v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
        body->set_velocity(v);
}

void SetVelocity::SetAxis(int32_t axis, float v)
{
    if (auto body = GetComponent<Rigidbody>(); qv::IsLive(body.get()))
    {
        // Writing back the whole vector keeps the other two components: with velocity (4, -9, 0),
        // SetVelocityX(0) gives (0, -9, 0), so a fall goes on.
        Vector3 w = body->get_velocity();
        (&w.x)[axis] = v;
        body->set_velocity(w);
    }
}

void SpawnObject::Spawn(qv::Ref<TarvoEngine::GameObject> from)
{
    if (!qv::IsLive(from.get()))
    {
        // The flag belongs to this receiver and is shared by both forms of Spawn. Nothing here
        // clears it, so later calls without a live object stay silent, even if spawns in between
        // worked.
        if (!reportedNoPrefab)
        {
            reportedNoPrefab = true;
            GameDebug::Warn(System::String::Concat(System::String::FromUtf8(Names::kCutsceneNoPrefab),
                                                   get_gameObject()->get_name()),
                            get_gameObject());
        }
        return;
    }
    qv::Ref<TarvoEngine::Transform> t = get_transform();
    // The receiver's scale is not passed on, and the new object is not kept, so this receiver has
    // no hold on it afterwards.
    TarvoEngine::Object::Instantiate(qv::Ref<TarvoEngine::Object>(from), t->get_position(), t->get_rotation());
}

void SpawnObject::Start()
{
    // This is the prefab form, so spawnOnStart without a prefab uses up the one warning.
    if (spawnOnStart)
        Spawn();
}
} // namespace Game
