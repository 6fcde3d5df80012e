#pragma once
// Reference from an asset to bytes stored in another file: a path, an offset and a size.
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/TransferBase.h"

#include <cstdint>

struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    static const char* GetTypeString() { return "StreamedResource"; }

    bool operator==(const StreamedResource& other) const;
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    template <typename TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source", kNotEditableMetaFlag);
        transfer.Transfer(m_Offset, "m_Offset", kNotEditableMetaFlag);
        transfer.Transfer(m_Size, "m_Size", kNotEditableMetaFlag);
    }
};
