/*
 * Gathers queued events into blocks kept in a fixed set of slots and closes a block when it is
 * full, when an event asks for it or does not fit its format, or on request. QueueEvent passes a
 * record to the worker, where AddJob and Add put it in the current block; CloseCurrent saves the
 * block and offers it to the listener. m_CurrentSlot holds the open block's index, or kSlotCount
 * for none. m_PendingAdds decides whether Stop or the last add job closes the final block.
 * Initialize must come before Start.
 */
#include "Runtime/Analytics/DataProducer.h"

#include "Runtime/Analytics/CloudJobScheduler.h"
#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

namespace TarvoEngine
{
namespace CloudWebService
{
DataProducer::DataProducer() : m_SessionHeader(kMemCloudService) {}

bool DataProducer::IsStartedOrPaused() const
{
    const int32_t state = m_State.load();
    return state == kProducerStarted || state == kProducerPaused;
}

bool DataProducer::Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler)
{
    if (m_State.load() != kProducerNone)
        return false;
    m_Scheduler = scheduler;
    m_CurrentSlot.store(kSlotCount);
    for (int i = 0; i < kSlotCount; ++i)
    {
        DataBlock& slot = m_Slots[i];
        slot.Reset();
        slot.slotIndex = static_cast<uint16_t>(i);
        slot.owner = this;
        slot.archiveFolder = archiveFolder;
    }
    m_State.store(kProducerStopped);
    return true;
}

bool DataProducer::Shutdown()
{
    if (m_State.load() == kProducerNone)
        return false;
    m_State.store(kProducerNone);
    return true;
}

bool DataProducer::Start(const core::string& sessionHeader, int32_t eventsPerBlock, int32_t blockTimeout)
{
    const int32_t state = m_State.load();
    if (state == kProducerNone)
        return false;
    // Already running: the arguments are ignored. From paused they are taken over.
    if (state == kProducerStarted)
        return true;
    {
        // OpenBlock copies the header on the worker under the same lock. A block that is already
        // open keeps the header it was opened with.
        Mutex::AutoLock lock(m_Mutex);
        m_SessionHeader = sessionHeader;
        m_EventsPerBlock.store(eventsPerBlock);
        m_BlockTimeout = blockTimeout;
    }
    m_State.store(kProducerStarted);
    return true;
}

// Events are still accepted while paused; only the current block is closed, on the worker, if
// asked for.
bool DataProducer::Pause(bool closeNow)
{
    if (m_State.load() != kProducerStarted)
        return false;
    m_State.store(kProducerPaused);
    if (closeNow)
        m_Scheduler->Schedule(&DataProducer::CloseJob, this);
    return true;
}

bool DataProducer::Stop()
{
    if (!IsStartedOrPaused())
        return false;
    // Stored first so that QueueEvent refuses new events. If adds are still pending, the last of
    // them closes the block in Add.
    m_State.store(kProducerStopped);
    // With no add job left the worker no longer touches the current block.
    if (m_PendingAdds.load(std::memory_order_acquire) == 0)
        CloseCurrent();
    return true;
}

bool DataProducer::RequestClose()
{
    if (m_State.load() == kProducerNone)
        return false;
    return m_Scheduler->Schedule(&DataProducer::CloseJob, this);
}

bool DataProducer::QueueEvent(EventRecord* record)
{
    if (!IsStartedOrPaused())
        return false;
    m_PendingAdds.fetch_add(1);
    record->owner = this;
    // This reference belongs to the job and is released in AddJob, so the caller may drop its own
    // at once.
    record->AddRef();
    return m_Scheduler->Schedule(&DataProducer::AddJob, record);
}

void DataProducer::AddJob(void* data)
{
    EventRecord* record = static_cast<EventRecord*>(data);
    // Read before Release, which may free the record.
    DataProducer* producer = record->owner;
    producer->Add(record);
    record->Release();
    // Comes after all work on the block; the release order pairs with the acquire in Stop, so a
    // count of 0 there also shows the finished block.
    producer->m_PendingAdds.fetch_sub(1, std::memory_order_release);
}

void DataProducer::CloseJob(void* data)
{
    static_cast<DataProducer*>(data)->CloseCurrent();
}

DataBlock* DataProducer::OpenBlock()
{
    for (int i = 0; i < kSlotCount; ++i)
    {
        DataBlock& slot = m_Slots[i];
        // Slots handed over to the listener stay in use until it resets them.
        if (slot.inUse)
            continue;
        {
            Mutex::AutoLock lock(m_Mutex);
            slot.inUse = true;
            slot.sessionHeader = m_SessionHeader;
            // Makes the first save write the header and format files too.
            slot.headerChanged = true;
        }
        int32_t none = kSlotCount;
        m_CurrentSlot.compare_exchange_strong(none, i);
        return &slot;
    }
    m_CurrentSlot.store(kSlotCount);
    return nullptr;
}

void DataProducer::CloseCurrent()
{
    // Whoever takes the index closes the block: the worker's jobs and a stopping main thread never
    // both do.
    const int32_t current = m_CurrentSlot.exchange(kSlotCount, std::memory_order_acq_rel);
    if (current < kSlotCount)
        Close(m_Slots[current]);
}

void DataProducer::Close(DataBlock& block)
{
    // Saved before the listener is told, so the block is in the archive even if the listener is
    // busy or the producer has stopped, in which case it is not told at all.
    if (block.eventsChanged)
        block.Save();
    if (m_Listener != nullptr && IsStartedOrPaused())
        m_Listener->OnBlockClosed(block);
    // A listener that kept the block resets it when done; otherwise the slot becomes free here.
    if (!block.handedOver)
        block.Reset();
}

void DataProducer::Add(EventRecord* record)
{
    DataBlock* block = nullptr;
    for (;;)
    {
        const int32_t current = m_CurrentSlot.load();
        block = current < kSlotCount ? &m_Slots[current] : OpenBlock();
        // Every slot is held: the event is dropped.
        if (block == nullptr)
            return;
        core::string modeText(kMemCloudService);
        if (record->formatMode == kEventFormatAlone)
            modeText = Format("%u|%s", 3u, record->urlText.c_str());
        else if (record->formatMode == kEventFormatLines)
            modeText = "2";
        // Neither side names a format, so the event fits whether or not the block is empty.
        if (modeText.empty() && block->formatText.empty())
            break;
        if (block->events.empty())
        {
            block->formatText = modeText;
            block->headerChanged = true;
            break;
        }
        // A block holds one format; an event sent alone is alone in its block.
        if (record->formatMode != kEventFormatAlone && modeText == block->formatText)
            break;
        // The next round opens an empty block, which takes the event's format and ends the loop.
        // For example, an event with the configured format arriving at a "2" block closes that
        // block first.
        CloseCurrent();
    }
    block->AddEvent(record);
    // With a limit of 10 the tenth event closes the block; a limit of 0 or below closes it after
    // each event, as the comparison is signed.
    bool closeNow = static_cast<int64_t>(block->events.size()) >= m_EventsPerBlock.load();
    if (IsStartedOrPaused())
    {
        // Closing takes precedence over saving, since Close saves the block anyway.
        if (record->flags & kEventCloseBlock)
            closeNow = true;
        else if (record->flags & kEventSaveBlock)
        {
            block->Save();
            // The save has just given the block its name, which the listener needs to keep its
            // archive scan away from the open folder.
            if (m_Listener != nullptr && block->events.size() == 1)
                m_Listener->OnBlockStarted(*block);
        }
    }
    else if (m_PendingAdds.load() == 1)
        closeNow = true; // the last event queued before the stop
    if (closeNow)
        CloseCurrent();
}
} // namespace CloudWebService
} // namespace TarvoEngine
