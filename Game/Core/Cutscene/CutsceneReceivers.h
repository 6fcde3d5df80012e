#pragma once
// The cue receivers: one-shot operations a cutscene cue calls by name (an overload by its index in
// the order listed here) on the object the receiver sits on: impulses to its rigid body, destroying,
// activating and spawning objects, switching a component by its enabled member, swapping a texture
// and loading a level. Missing bodies, materials and targets make them do nothing. A receiver whose
// managed method is named like its class keeps that name under another C++ identifier (C++ reserves
// a class's own name for its constructors).
#include "Game/Core/Cutscene/CutsceneActions.h"
#include "Managed/TarvoEngine/Material.h"
#include "Managed/TarvoEngine/MathTypes.h"
#include "Managed/TarvoEngine/Texture.h"

namespace Game
{
// Managed "AddTorque" (Vector3): adds to the angular velocity directly.
class AddTorque final : public CutsceneEvent
{
    QV_CLASS(AddTorque, CutsceneEvent)
  public:
    AddTorque() = default;
    void AddToAngularVelocity(TarvoEngine::Vector3 v);
};

// Managed "AddVelocity" (Vector3).
class AddVelocity final : public CutsceneEvent
{
    QV_CLASS(AddVelocity, CutsceneEvent)
  public:
    AddVelocity() = default;
    void AddToVelocity(TarvoEngine::Vector3 v);
};

// Managed "DestroyObject" (bool detach children).
class DestroyObject final : public CutsceneEvent
{
    QV_CLASS(DestroyObject, CutsceneEvent)
  public:
    DestroyObject() = default;
    void DestroyOwnObject(bool detachChildren);
};

// Managed "LoadLevel" (string name), then "LoadLevel" (int32 build index).
class LoadLevel final : public CutsceneEvent
{
    QV_CLASS(LoadLevel, CutsceneEvent)
  public:
    LoadLevel() = default;
    void LoadLevelByName(qv::Ref<System::String> name);
    void LoadLevelByIndex(int32_t index);
};

#define GAME_SET_COMPONENT_ENABLED_STATE_FIELDS(F) F(public, qv::Ref<TarvoEngine::Component>, component, )
class SetComponentEnabledState final : public CutsceneEvent
{
    QV_CLASS(SetComponentEnabledState, CutsceneEvent)
    QV_FIELDS(SetComponentEnabledState, GAME_SET_COMPONENT_ENABLED_STATE_FIELDS)
  public:
    void SetEnabled(bool enabled) { SetEnabled(component, enabled); }
    // Sets c's enabled member (a public property, else a public field, of that name); without c, or
    // when c has no such member of type bool, logs and changes nothing.
    void SetEnabled(qv::Ref<TarvoEngine::Component> c, bool enabled);
    // Writes the named public property (else field) of c; false when c has no such member whose
    // current value is of the value's class, or the write raises.
    static bool SetMember(qv::Ref<TarvoEngine::Component> c, qv::Ref<System::String> name,
                          qv::Ref<System::Object> value);
};
#undef GAME_SET_COMPONENT_ENABLED_STATE_FIELDS

#define GAME_SET_MATERIAL_TEXTURE_FIELDS(F)                                                                            \
    F(public, bool, useRenderer, true)                                                                                 \
    F(public, int32_t, materialIndex, )                                                                                \
    F(public, qv::Ref<TarvoEngine::Material>, material, )                                                              \
    F(public, qv::Ref<System::String>, propertyName, System::String::FromUtf8(Names::kCutsceneTextureProperty))        \
    F(private_nonserialized, qv::Ref<CutsceneMaterialCache>, lookup, qv::New<CutsceneMaterialCache>())
class SetMaterialTexture final : public CutsceneEvent
{
    QV_CLASS(SetMaterialTexture, CutsceneEvent)
    QV_FIELDS(SetMaterialTexture, GAME_SET_MATERIAL_TEXTURE_FIELDS)
  public:
    void SetTexture(qv::Ref<TarvoEngine::Texture> texture);
};
#undef GAME_SET_MATERIAL_TEXTURE_FIELDS

class SetObjectActiveState final : public CutsceneEvent
{
    QV_CLASS(SetObjectActiveState, CutsceneEvent)
  public:
    SetObjectActiveState() = default;
    void SetActive(bool active);
    void SetActive(qv::Ref<TarvoEngine::GameObject> target, bool active);
};

// Managed "SetTorque" (Vector3) replaces the angular velocity; the axis forms replace one component.
class SetTorque final : public CutsceneEvent
{
    QV_CLASS(SetTorque, CutsceneEvent)
  public:
    SetTorque() = default;
    void SetAngularVelocity(TarvoEngine::Vector3 v);
    void SetTorqueX(float v) { SetAxis(0, v); }
    void SetTorqueY(float v) { SetAxis(1, v); }
    void SetTorqueZ(float v) { SetAxis(2, v); }

  private:
    void SetAxis(int32_t axis, float v);
};

// Managed "SetVelocity" (Vector3) replaces the velocity; the axis forms replace one component.
class SetVelocity final : public CutsceneEvent
{
    QV_CLASS(SetVelocity, CutsceneEvent)
  public:
    SetVelocity() = default;
    void SetVelocityVector(TarvoEngine::Vector3 v);
    void SetVelocityX(float v) { SetAxis(0, v); }
    void SetVelocityY(float v) { SetAxis(1, v); }
    void SetVelocityZ(float v) { SetAxis(2, v); }

  private:
    void SetAxis(int32_t axis, float v);
};

#define GAME_SPAWN_OBJECT_FIELDS(F)                                                                                    \
    F(public, qv::Ref<TarvoEngine::GameObject>, prefab, )                                                              \
    F(public, bool, spawnOnStart, )                                                                                    \
    F(private_nonserialized, bool, reportedNoPrefab, )
#define GAME_SPAWN_OBJECT_METHODS(M) M(private, Start)
class SpawnObject final : public CutsceneEvent
{
    QV_CLASS(SpawnObject, CutsceneEvent)
    QV_FIELDS(SpawnObject, GAME_SPAWN_OBJECT_FIELDS)
    QV_METHODS(SpawnObject, GAME_SPAWN_OBJECT_METHODS)
  public:
    // A copy at the receiver's world pose; without a prefab one warning (the first time) and none.
    void Spawn() { Spawn(prefab); }
    void Spawn(qv::Ref<TarvoEngine::GameObject> from);

  private:
    void Start();
};
#undef GAME_SPAWN_OBJECT_FIELDS
#undef GAME_SPAWN_OBJECT_METHODS
} // namespace Game
