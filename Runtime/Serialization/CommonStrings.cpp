// Type-tree view of the common string pool (Runtime/Core/Strings/CommonString.h): offsets into the
// fixed block, validation of offsets read from files.
#include "Runtime/Serialization/CommonStrings.h"

#include "Runtime/Core/Strings/CommonString.h"

#include <cstring>

static_assert(sizeof(kCommonStringBlock) == kCommonStringBufferSize, "common string block layout");

const char* GetCommonStringBuffer()
{
    return kCommonStringBlock;
}

int32_t FindCommonStringOffset(const char* name)
{
    if (name == nullptr)
        return -1;
    if (IsCommonString(name))
    {
        const uint32_t offset = GetCommonStringOffset(name);
        if (IsCommonStringStart(offset))
            return static_cast<int32_t>(offset);
        // A pointer into the middle of a block name: look the text up by content.
        char copy[64];
        const size_t len = strlen(name);
        if (len >= sizeof copy)
            return -1;
        memcpy(copy, name, len + 1);
        name = copy;
        const char* found = FindCommonString(name);
        return found != nullptr && found != name && IsCommonString(found)
                   ? static_cast<int32_t>(GetCommonStringOffset(found))
                   : -1;
    }
    const char* found = FindCommonString(name);
    return found != nullptr && IsCommonString(found) ? static_cast<int32_t>(GetCommonStringOffset(found)) : -1;
}

bool IsCommonStringStart(uint32_t offset)
{
    return offset < kCommonStringBufferSize && (offset == 0 || kCommonStringBlock[offset - 1] == '\0');
}

bool IsCommonStringPointer(const char* p)
{
    return IsCommonString(p);
}

bool CommonStringEquals(const char* a, const char* b)
{
    if (a == b)
        return true;
    if (IsCommonString(a) && IsCommonString(b))
        return false;
    return strcmp(a, b) == 0;
}
