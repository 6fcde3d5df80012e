#pragma once
// Behaviour: a component with an enabled flag. Update lists and their managers belong to the
// behaviour implementation that extends this class.
#include "Runtime/Objects/GameObject.h"

class Behaviour : public Component
{
    TARVO_DECLARE_OBJECT_CLASS(Behaviour, Component)
  public:
    explicit Behaviour(MemLabel label) : Component(label) {}
    ~Behaviour() override;

    bool HasEnabledFlag() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override { m_Enabled = enabled ? 1 : 0; }

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}

  protected:
    uint8_t m_Enabled = 1;
};
