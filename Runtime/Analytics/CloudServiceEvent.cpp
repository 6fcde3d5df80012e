/*
 * Serialises events by letting ToJson build the envelope and call the virtual Transfer for the
 * members, so a derived event adds its own without knowing which envelope surrounds them. Small
 * adapter structs give the writer something to open as a nested object.
 */
#include "Runtime/Analytics/CloudServiceEvent.h"

#include "Runtime/Core/Format/Format.h"
#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstring>

namespace TarvoEngine
{
namespace CloudWebService
{
namespace
{
// Lets the writer open a nested object whose members a virtual Transfer writes.
struct EventMembers
{
    // Borrowed for the length of one ToJson call.
    CloudServiceEvent* event;
    static const char* GetTypeString() { return "CloudServiceEvent"; }
    void Transfer(JsonTransferWriter& writer) { event->Transfer(writer); }
};

struct ErrorParams
{
    DataErrorEvent* event;
    static const char* GetTypeString() { return "custom_params"; }
    void Transfer(JsonTransferWriter& writer)
    {
        writer.Transfer(event->path, "path");
        writer.Transfer(event->folder, "folder");
        writer.Transfer(event->files, "files");
    }
};
} // namespace

CloudServiceEvent::CloudServiceEvent(const char* name, int32_t flags)
    : m_Name(name, strlen(name), kMemCloudService), m_Flags(flags), m_SecondText(kMemCloudService)
{
}

CloudServiceEvent::~CloudServiceEvent() = default;

void CloudServiceEvent::Transfer(JsonTransferWriter& writer)
{
    // Derived events call this before writing their own members, which puts "ts" ahead of them.
    writer.Transfer(m_Ts, "ts");
}

void CloudServiceEvent::ToJson(core::string& out, uint32_t version, const char* prefix)
{
    JsonTransferWriter writer;
    if (version != 0)
    {
        // Name "error" with version 1 gives "game.error.v1" for the prefix "game" and "error.v1"
        // for a null prefix.
        core::string type = prefix != nullptr ? Format("%s.%s.v%u", prefix, m_Name.c_str(), version)
                                              : Format("%s.v%u", m_Name.c_str(), version);
        writer.Transfer(type, "type");
        EventMembers members{this};
        writer.Transfer(members, "msg");
    }
    else
    {
        writer.Transfer(m_Name, "type");
        // The members land beside "type"; a DataErrorEvent gives "type", "ts", "name", then
        // "custom_params". The prefix plays no part here.
        Transfer(writer);
    }
    writer.OutputToString(out);
}

DataErrorEvent::DataErrorEvent()
    : CloudServiceEvent("error", 1), path(kMemCloudService), folder(kMemCloudService), files(2, kMemCloudService)
{
}

void DataErrorEvent::Transfer(JsonTransferWriter& writer)
{
    CloudServiceEvent::Transfer(writer);
    core::string name("delete_failed");
    writer.Transfer(name, "name");
    ErrorParams params{this};
    writer.Transfer(params, "custom_params");
}
} // namespace CloudWebService
} // namespace TarvoEngine
