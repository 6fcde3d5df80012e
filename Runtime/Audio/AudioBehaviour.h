#pragma once
// The common base of the audio listener and the audio source (class 180, abstract): a behaviour
// with a class record of its own.
#include "Runtime/Objects/Behaviour.h"

class AudioBehaviour : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(AudioBehaviour, Behaviour)
  public:
    explicit AudioBehaviour(MemLabel label) : Behaviour(label) {}
    static const char* GetTypeString() { return "AudioBehaviour"; }

  protected:
    // 1 when the game object or an ancestor's has a rigid body (the update runs in the fixed
    // step), else 2 (every frame); decided on the first call and kept.
    int DecideUpdateMode(int& mode) const;
};
