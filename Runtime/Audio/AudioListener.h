#pragma once
// The audio listener (class 81): hands the kit's 3D listener 0 its position, velocity and
// orientation each frame (or fixed step, under a rigid body) and carries the script filters of
// its game object on the "FX_IgnoreVol" group. Main thread.
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/sound/SoundList.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

class AudioListener : public AudioBehaviour
{
    TARVO_DECLARE_OBJECT_CLASS(AudioListener, AudioBehaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit AudioListener(MemLabel label);
    static const char* GetTypeString() { return "AudioListener"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void ApplyFilters();
    void ReleaseFilters();
    void UpdateAttributes();
    int GetUpdateMode() { return DecideUpdateMode(m_UpdateMode); }

    const Vector3f& GetLastPosition() const { return m_LastPosition; }
    const Vector3f& GetVelocity() const { return m_Velocity; }
    const Matrix4x4f& GetLastWorldMatrix() const { return m_LastWorldMatrix; }

    SoundListNode<AudioListener> m_ListenerNode{this};

  private:
    Vector3f m_LastPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    int m_UpdateMode = 0;
    Matrix4x4f m_LastWorldMatrix;
};

void RegisterAudioListenerClasses();
