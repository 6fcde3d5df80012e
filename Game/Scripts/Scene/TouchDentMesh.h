#pragma once
// A soft surface that sinks under a fast-rubbing finger: while a touch moves fast enough across
// the object's own collider, the vertices of the object's own mesh (the filter's per-object copy)
// near the touched point sink a little each step, after they have dwelt inside the region, down to
// a floor; a particle effect follows the last vertex that sank. Touches come as the receiver's
// messages (OnTouchAdded, OnTouchUpdate) on the same object, or from a relay that forwards them.
#include "Game/Camera/TouchInterface.h"
#include "Managed/TarvoEngine/Mesh.h"
#include "Managed/TarvoEngine/ParticleSystem.h"
#include "Managed/TarvoEngine/Physics.h"

namespace Game
{
#define GAME_TOUCH_DENT_MESH_FIELDS(F)                                                                                 \
    F(public, float, depthPerSpeed, 0.002f)                                                                            \
    F(public, float, radius, 0.6f)                                                                                     \
    F(public, float, floorZ, 1.4f)                                                                                     \
    F(public, float, minSpeed, 0.25f)                                                                                  \
    F(public, float, dwellTime, )                                                                                      \
    F(public, qv::Ref<TarvoEngine::GameObject>, particleObject, )                                                      \
    F(public, float, particleHeight, )                                                                                 \
    F(private_nonserialized, qv::Ref<TarvoEngine::MeshFilter>, meshFilter, )                                           \
    F(private_nonserialized, qv::Ref<TarvoEngine::ParticleSystem>, particles, )                                        \
    F(private_nonserialized, qv::Ref<TarvoEngine::Transform>, particleTransform, )                                     \
    F(private_nonserialized, bool, emitThisFrame, )                                                                    \
    F(private_nonserialized, qv::Ref<qv::Array<float>>, dwell, )                                                       \
    F(private_nonserialized, qv::Ref<TarvoEngine::Collider>, m_Collider, )                                             \
    F(private_nonserialized, bool, m_Usable, )                                                                         \
    F(private_nonserialized, bool, m_CameraReported, )
class TouchDentMesh final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(TouchDentMesh, TarvoEngine::GameBehaviour)
    QV_FIELDS(TouchDentMesh, GAME_TOUCH_DENT_MESH_FIELDS)
  public:
    // Takes the mesh filter, its mesh (making the per-object copy) and the collider; a missing one is
    // reported once, naming the object, and Dent then does nothing.
    void Start();
    void OnTouchAdded(qv::Ref<TouchInfo> touch) { Dent(touch); }
    void OnTouchUpdate(qv::Ref<TouchInfo> touch) { Dent(touch); }
    // Emission follows whether a vertex sank since the last frame.
    void Update();

    // One step under the touch. A frame time that is not a positive number counts as no movement.
    // Without a main camera it reports once and does nothing; a mesh without readable vertices is
    // never written back; a mesh whose vertex count changed starts its dwell times again at zero.
    void Dent(qv::Ref<TouchInfo> touch);

    // The vertex pass of one step on `count` local vertices around the local point `hit`: dwell
    // times grow by dt inside the region and restart outside; a vertex that dwelt long enough sinks
    // by `sink`, not below floorZ. The index of the last vertex that sank, or -1.
    int32_t SinkVertices(TarvoEngine::Vector3* vertices, float* dwellTimes, int32_t count, TarvoEngine::Vector3 hit,
                         float sink, float dt) const;

    qv::Ref<qv::Array<float>> get_Dwell() const { return dwell; }
    bool get_EmitThisFrame() const { return emitThisFrame; }

  private:
    void Report(const char16_t* text);
};
#undef GAME_TOUCH_DENT_MESH_FIELDS
} // namespace Game
