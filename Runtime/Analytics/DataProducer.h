#pragma once
// The event batcher: groups the records of one event session into data blocks (at most four in
// memory), saves them in the archive folder and tells its listener (the dispatcher) about them.
// State changes come from the main thread; adding and closing run as jobs on the handler's worker.
#include "Runtime/Analytics/DataBlock.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace TarvoEngine
{
namespace CloudWebService
{
class ICloudJobScheduler;

class IDataProducerListener
{
  public:
    // A block saved at once (flag bit 1) by its first event.
    virtual void OnBlockStarted(DataBlock& block) = 0;
    // A closed, saved block; setting `handedOver` keeps it from being reset (the listener resets
    // it when done).
    virtual void OnBlockClosed(DataBlock& block) = 0;
    virtual ~IDataProducerListener() = default;
};

enum DataProducerState : int32_t
{
    kProducerNone = 0,
    kProducerStarted = 1,
    kProducerPaused = 2,
    kProducerStopped = 3,
};

class DataProducer
{
  public:
    static const int kSlotCount = 4;

    DataProducer();
    DataProducer(const DataProducer&) = delete;
    DataProducer& operator=(const DataProducer&) = delete;

    bool Initialize(const core::string& archiveFolder, ICloudJobScheduler* scheduler);
    bool Shutdown();
    bool Start(const core::string& sessionHeader, int32_t eventsPerBlock, int32_t blockTimeout);
    // With `closeNow` the current block closes on the worker.
    bool Pause(bool closeNow);
    // The queued events are still added; the last one closes the block, which stays in the archive.
    bool Stop();
    bool RequestClose();
    // Started or paused only. Takes a reference of its own: the caller keeps its own either way.
    bool QueueEvent(EventRecord* record);

    void SetListener(IDataProducerListener* listener) { m_Listener = listener; }
    int32_t GetState() const { return m_State.load(); }
    int32_t GetEventsPerBlock() const { return m_EventsPerBlock.load(); }
    int32_t GetBlockTimeout() const { return m_BlockTimeout; }
    DataBlock& GetSlot(int index) { return m_Slots[index]; }

  private:
    static void AddJob(void* data);
    static void CloseJob(void* data);
    void Add(EventRecord* record);
    DataBlock* OpenBlock();
    // Closes the current block, when one is current and this caller is the one that took it.
    void CloseCurrent();
    void Close(DataBlock& block);
    bool IsStartedOrPaused() const;

    std::atomic<int32_t> m_State{kProducerNone};
    std::atomic<int32_t> m_EventsPerBlock{0}; // read by the worker, replaced by a restart
    int32_t m_BlockTimeout = 0;
    core::string m_SessionHeader;
    Mutex m_Mutex; // guards the session header
    ICloudJobScheduler* m_Scheduler = nullptr;
    IDataProducerListener* m_Listener = nullptr;
    DataBlock m_Slots[kSlotCount];
    std::atomic<int32_t> m_CurrentSlot{kSlotCount};
    std::atomic<int32_t> m_PendingAdds{0};
};
} // namespace CloudWebService
} // namespace TarvoEngine
