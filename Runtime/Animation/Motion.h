#pragma once
// Base of animation clips (and, later, of the Animator's other motions): a named asset whose
// dependents (controllers using it) hear "OnDidModifyMotion" and "OnDidDeleteMotion" through its
// user list. The Animator side adds its own operations.
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

class Motion : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Motion, NamedObject)
  public:
    explicit Motion(MemLabel label);
    ~Motion() override;

    virtual float GetAverageDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;

    // The dependents of this motion.
    UserList& GetDependents() { return m_Dependents; }
    void NotifyDependentsModified();
    void NotifyDependentsDeleted();

    static const char* GetTypeString() { return "Motion"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer) { NamedObject::Transfer(transfer); }

  private:
    UserList m_Dependents;
};

// Completes the Motion class record (abstract: no factory).
void RegisterMotionClass();
