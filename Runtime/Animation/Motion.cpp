/*
 * Ties a motion to its list of dependents, messages that list on request, and completes the class
 * record.
 */
#include "Runtime/Animation/Motion.h"

#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"

Motion::Motion(MemLabel label) : NamedObject(label), m_Dependents(this) {}

Motion::~Motion() = default;

void Motion::NotifyDependentsModified()
{
    MessageData data;
    m_Dependents.SendMessage(kOnDidModifyMotion, data);
}

// The destructor's own body doesn't call this, so the call must come while the motion still
// exists.
void Motion::NotifyDependentsDeleted()
{
    MessageData data;
    m_Dependents.SendMessage(kOnDidDeleteMotion, data);
}

void RegisterMotionClass()
{
    CompleteNativeClass({&TypeContainer<Motion>::rtti, TypeOf<NamedObject>(), "Motion", "", 207, sizeof(Motion),
                         nullptr, true, false, nullptr, nullptr, nullptr});
}
