/*
 * Manages the one owned resource of a GUI event, its heap-allocated command name, so that events
 * can be copied freely in and out of containers. Allocation and release both use the label
 * kMemNewDelete.
 */
#include "Runtime/Input/InputEvent.h"

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstring>

namespace
{
char* DuplicateName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    // The terminator is copied along with the text, hence n + 1.
    size_t n = std::strlen(name);
    auto* copy = static_cast<char*>(TARVO_MALLOC(kMemNewDelete, n + 1));
    std::memcpy(copy, name, n + 1);
    return copy;
}
} // namespace

InputEvent::InputEvent(int32_t displayIndex_)
    : type(11), mousePosition{0, 0}, delta{0, 0}, pressure(0), modifiers(0), twist(0), clickCount(0), character(0),
      keyCode(0), displayIndex(displayIndex_), commandName(nullptr), reserved(0)
{
}

// The name must be null before the assignment, which frees a name that is not null.
InputEvent::InputEvent(const InputEvent& other) : commandName(nullptr)
{
    *this = other;
}

InputEvent& InputEvent::operator=(const InputEvent& other)
{
    if (this == &other)
        return *this;
    char* name = DuplicateName(other.commandName);
    if (commandName != nullptr)
        TARVO_FREE(kMemNewDelete, commandName);
    type = other.type;
    mousePosition[0] = other.mousePosition[0];
    mousePosition[1] = other.mousePosition[1];
    delta[0] = other.delta[0];
    delta[1] = other.delta[1];
    pressure = other.pressure;
    modifiers = other.modifiers;
    twist = other.twist;
    clickCount = other.clickCount;
    character = other.character;
    keyCode = other.keyCode;
    displayIndex = other.displayIndex;
    commandName = name;
    reserved = other.reserved;
    return *this;
}

InputEvent::~InputEvent()
{
    if (commandName != nullptr)
        TARVO_FREE(kMemNewDelete, commandName);
}

void InputEvent::SetCommandName(const char* name)
{
    // Copying before freeing lets a caller pass this event's own GetCommandName() result.
    char* copy = DuplicateName(name);
    if (commandName != nullptr)
        TARVO_FREE(kMemNewDelete, commandName);
    commandName = copy;
}
