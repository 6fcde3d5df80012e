/*
 * Holds one process-wide translation and forwards reference lookups to it in both directions.
 */
#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Serialization/TransferStream.h"

#include <atomic>

namespace
{
std::atomic<const TransferIDTranslation*> g_Translation{nullptr};
}

// Set per thread. ReadPPtrContents looks here first: when it is set, file ID 0 with a nonzero path
// ID bypasses the translation.
constinit thread_local const OwnFileInstanceIDs* t_OwnFileInstanceIDs = nullptr;

void SetTransferIDTranslation(const TransferIDTranslation* translation)
{
    NoteSeamInstalled("SetTransferIDTranslation", translation != nullptr);
    g_Translation.store(translation, std::memory_order_release);
}

int32_t TransferFileAndPathIDToInstanceID(int32_t fileID, int64_t pathID)
{
    // Loaded once, so the null test and the call use the same pointer; acquire pairs with the
    // release store above.
    const TransferIDTranslation* t = g_Translation.load(std::memory_order_acquire);
    return t ? t->fileAndPathIDToInstanceID(fileID, pathID) : 0;
}

void TransferInstanceIDToFileAndPathID(int32_t instanceID, int32_t& fileID, int64_t& pathID)
{
    const TransferIDTranslation* t = g_Translation.load(std::memory_order_acquire);
    if (t)
        t->instanceIDToFileAndPathID(instanceID, fileID, pathID);
    else
    {
        fileID = 0;
        pathID = 0;
    }
}
