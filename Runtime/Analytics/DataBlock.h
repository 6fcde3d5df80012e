#pragma once
// Analytics events on their way out: an EventRecord is one event's JSON text shared by reference
// count between the queue and a DataBlock; a block is the unit saved under the archive folder and
// sent. A block folder is "<id>.<xxh32 of the header, 8 hex>" holding "s" (session header), "g"
// (format: "2" or "3|<url>"), "e" (one event a line: "(flags)text" or the text) and "d" (sent but
// not deletable). Folders found in the archive are outside input: loads stay inside the lent buffer
// and the bytes really read.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"

#include <atomic>
#include <cstdint>

namespace TarvoEngine
{
namespace CloudWebService
{
class DataProducer;

enum EventRecordFlags : int32_t
{
    kEventCloseBlock = 1, // the block closes once this event is in it
    kEventSaveBlock = 2,  // the block is saved once this event is in it
};

enum EventFormatMode : int32_t
{
    kEventFormatConfigured = 0, // 0 and 1: the dispatcher's configured format
    kEventFormatLines = 2,
    kEventFormatAlone = 3, // posted on its own to the record's URL
};

class EventRecord
{
  public:
    // Reference count 1, owned by the caller.
    static EventRecord* Create(const core::string& text, int32_t flags = 0, int32_t formatMode = 0,
                               const core::string& url = core::string());
    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record at zero.
    void Release();
    int32_t GetReferenceCount() const { return m_RefCount.load(); }

    core::string text;
    core::string urlText;
    int32_t flags = 0;
    DataProducer* owner = nullptr;
    int32_t formatMode = 0;

    EventRecord();
    EventRecord(const EventRecord&) = delete;
    EventRecord& operator=(const EventRecord&) = delete;

  private:
    std::atomic<int32_t> m_RefCount{1};
};

class DataBlock
{
  public:
    DataBlock();
    ~DataBlock();
    DataBlock(const DataBlock&) = delete;
    DataBlock& operator=(const DataBlock&) = delete;

    // Clears everything but the slot's index, owner and archive folder; releases the records.
    void Reset();
    void RemoveFirstEvents(size_t count);
    // Names the block at its first save; writes "s" and "g" when the header changed, then "e".
    bool Save();
    // Writes "e" when the events changed.
    bool SaveEvents();
    // Reads the folder `name`: "e" through `buffer` chunk by chunk, "s" and "g" whole. True when
    // "e" or "s" was read.
    bool Load(const core::string& name, uint8_t* buffer, size_t bufferSize);
    // Deletes the folder `name` with its files; after two failures gathers the findings (and
    // spoils the first byte of "e" and "s") before a third try.
    bool Delete(const core::string& name);
    bool MarkDispatched(const core::string& name);
    bool IsMarkedDispatched(const core::string& name) const;
    // Appends `record` (taking a reference), giving the block its id with its first event.
    void AddEvent(EventRecord* record);

    // A name from the archive is used only when it names one entry inside it.
    static bool IsSafeBlockName(const core::string& name);
    // Seconds since 1970 from a block name's id; 0 for a name without one.
    static uint32_t CreationTimeOf(const core::string& blockName);
    // The format of a block's "g": 0 none (the configured one), 3 for "3|<url>", any other text 2.
    int32_t GetFormatMode() const;
    // The URL of a "3|<url>" format, else "".
    core::string GetFormatUrl() const;

    core::string archiveFolder;
    core::string name;
    DataProducer* owner = nullptr;
    core::string formatText;
    core::string sessionHeader;
    dynamic_array<EventRecord*> events;
    bool inUse = false;
    bool eventsChanged = false;
    bool headerChanged = false;
    bool handedOver = false;
    uint64_t id = 0;
    uint16_t slotIndex = 0;
    uint32_t creationTime = 0;
    uint16_t sequenceNumber = 0;
    // Findings of the last failed folder deletion.
    bool folderLocked = false;
    bool eventsDeleted = false;
    bool eventsLocked = false;
    bool headerDeleted = false;
    bool headerLocked = false;

  private:
    void AssignId();
    core::string BlockPath(const core::string& blockName) const;
    bool WriteEvents(const core::string& folder);
    bool LoadEvents(const core::string& path, uint8_t* buffer, size_t bufferSize);
    void AddLine(const char* line, size_t length);
    // A file the block left undeletable: its findings, its first byte spoilt, one more deletion.
    void Neutralise(const core::string& path, bool& deleted, bool& locked);
};
} // namespace CloudWebService
} // namespace TarvoEngine
