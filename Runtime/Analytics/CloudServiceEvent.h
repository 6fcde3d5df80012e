#pragma once
// Analytics events and their JSON envelope. An event writes its own members through Transfer; ToJson
// wraps them: version 0 puts "type" (the name) beside them, a version above 0 makes
// {"type":"[prefix.]name.vN","msg":{members}}. Compact, members in write order.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Serialization/JsonTransfer.h"

#include <cstdint>

namespace TarvoEngine
{
namespace CloudWebService
{
class CloudServiceEvent
{
  public:
    CloudServiceEvent(const char* name, int32_t flags);
    virtual ~CloudServiceEvent();
    CloudServiceEvent(const CloudServiceEvent&) = delete;
    CloudServiceEvent& operator=(const CloudServiceEvent&) = delete;

    // The event's own members; the base writes "ts".
    virtual void Transfer(JsonTransferWriter& writer);
    void ToJson(core::string& out, uint32_t version, const char* prefix);

    const core::string& GetName() const { return m_Name; }
    int32_t GetFlags() const { return m_Flags; }
    uint64_t GetTs() const { return m_Ts; }
    // Milliseconds since 1970; the creator sets it just before serialising.
    void SetTs(uint64_t ts) { m_Ts = ts; }

  protected:
    core::string m_Name;
    int32_t m_Flags;
    uint64_t m_Ts = 0;
    core::string m_SecondText; // never written
};

// One block file's outcome of a failed folder deletion (1 true, 0 false).
struct DataFileFinding
{
    core::string name;
    int32_t result = 0;
    int32_t locked = 0;

    static const char* GetTypeString() { return "DataFileFinding"; }
    template <typename T> void Transfer(T& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(result, "result");
        transfer.Transfer(locked, "locked");
    }
};

// "error" / "delete_failed": a sent block whose folder could not be deleted. Flags 1.
class DataErrorEvent : public CloudServiceEvent
{
  public:
    DataErrorEvent();
    void Transfer(JsonTransferWriter& writer) override;

    core::string path;                    // the archive folder
    core::string folder;                  // the block's folder name
    dynamic_array<DataFileFinding> files; // "e" then "s"
};
} // namespace CloudWebService
} // namespace TarvoEngine
