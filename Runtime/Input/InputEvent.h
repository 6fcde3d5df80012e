#pragma once
// One immediate-mode GUI event. Copies duplicate the command name.
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstdint>

struct InputEvent
{
    int32_t type;
    float mousePosition[2];
    float delta[2];
    int32_t pressure; // first of the second field pair (meaning belongs to the GUI)
    int32_t modifiers;
    float twist;
    int32_t clickCount;
    uint16_t character;
    uint16_t keyCode;
    int32_t displayIndex;
    char* commandName; // owned, or null (reads as "")
    uint64_t reserved;

    explicit InputEvent(int32_t displayIndex_ = 0);
    InputEvent(const InputEvent& other);
    InputEvent& operator=(const InputEvent& other);
    ~InputEvent();

    const char* GetCommandName() const { return commandName ? commandName : ""; }
    void SetCommandName(const char* name);
};
