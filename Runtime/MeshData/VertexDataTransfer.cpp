// The stored VertexData record under every transfer kind.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/Serialization/PPtrRemapper.h"
#include "Runtime/Serialization/TransferStream.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/VersionTolerantReader.h"

#include <cstring>

// One body serves reading and writing, so field order stays the same in both directions: mask,
// count, channel table, blob size, blob bytes. Kinds that read gather the fields in locals, then
// lay them out, check them and allocate before any vertex byte arrives. Other kinds emit the
// current members and block.
template <class TF> void VertexData::Transfer(TF& transfer)
{
    int32_t currentChannels = static_cast<int32_t>(m_CurrentChannels);
    uint32_t vertexCount = m_VertexCount;
    transfer.Transfer(currentChannels, "m_CurrentChannels");
    transfer.Transfer(vertexCount, "m_VertexCount");

    dynamic_array<ChannelInfo> channels(kMemDynamicArray);
    // When reading, the array starts empty and its size after the transfer is the stored channel
    // count, which ApplyStoredLayout needs.
    if constexpr (!TF::IsReading() && !TF::IsBuildingTypeTree())
    {
        channels.resize_uninitialized(kShaderChannelCount);
        std::memcpy(channels.data(), m_Channels, sizeof(m_Channels));
    }
    transfer.Transfer(channels, "m_Channels");

    if constexpr (TF::IsReading())
    {
        // An absent blob reads as 0 bytes: a layout without its bytes is refused like a short one.
        uint32_t blobSize = 0;
        transfer.TransferTypeless(&blobSize, "m_DataSize");
        // The order matters: the blob size can be judged only once the layout is known, and the
        // block is allocated only after both checks pass. A size of 0 that passes needs no block.
        const bool accepted = ApplyStoredLayout(static_cast<uint32_t>(currentChannels), vertexCount, channels.data(),
                                                static_cast<int>(channels.size())) &&
                              AcceptStoredBlobSize(blobSize) && (blobSize == 0 || AllocateBlock(blobSize));
        if (!accepted)
            Clear();
        // A refused record's bytes are skipped, so what follows it is read from the right place.
        transfer.TransferTypelessData(blobSize, accepted && blobSize != 0 ? m_Data : nullptr);
    }
    else
    {
        // Without a block the size is written as 0, so size and bytes agree.
        uint32_t blobSize = m_Data != nullptr ? static_cast<uint32_t>(m_DataSize) : 0;
        if (m_DataSize > 0xFFFFFFFFu)
        {
            ErrorString("VertexData: more than 4 GiB of vertex data cannot be stored; written empty");
            blobSize = 0;
        }
        transfer.TransferTypeless(&blobSize, "m_DataSize");
        transfer.TransferTypelessData(blobSize, m_Data);
    }
}

// The template body lives in this file, so a further transfer kind needs its own line here to
// link.
template void VertexData::Transfer(BinaryStreamWriter&);
template void VertexData::Transfer(BinaryStreamReader&);
template void VertexData::Transfer(SwappedBinaryStreamReader&);
template void VertexData::Transfer(TypeTreeBuilder&);
template void VertexData::Transfer(VersionTolerantReader&);
template void VertexData::Transfer(PPtrRemapper&);
