#include "Runtime/Objects/Behaviour.h"

#include "Runtime/Objects/NativeClassRegistration.h"

Behaviour::~Behaviour() = default;

void RegisterClass_Behaviour()
{
    RegisterNativeClass({&TypeContainer<Behaviour>::rtti, TypeOf<Component>(), "Behaviour", "", 8, sizeof(Behaviour),
                         nullptr, true, false, nullptr, nullptr, nullptr});
}
