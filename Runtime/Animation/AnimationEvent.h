#pragma once
// A named call placed at a time of a clip. The stored form is the first seven fields; the last
// three are set only while the event is being fired.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

class AnimationState;

struct AnimationEvent
{
    float time = 0.0f;
    core::string functionName;
    core::string data;
    PPtr<Object> objectReferenceParameter;
    float floatParameter = 0.0f;
    int32_t intParameter = 0;
    int32_t messageOptions = 0;

    AnimationState* stateSender = nullptr;
    const void* animatorStateInfo = nullptr;
    const void* animatorClipInfo = nullptr;

    static const char* GetTypeString() { return "AnimationEvent"; }
    template <typename TF> void Transfer(TF& t)
    {
        t.Transfer(time, "time");
        t.Transfer(functionName, "functionName");
        t.Transfer(data, "data");
        t.Transfer(objectReferenceParameter, "objectReferenceParameter");
        t.Transfer(floatParameter, "floatParameter");
        t.Transfer(intParameter, "intParameter");
        t.Transfer(messageOptions, "messageOptions");
    }
};
