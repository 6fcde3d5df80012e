#pragma once
// The master server of the tests, on a loopback kit peer: tables of host rows by game type. A row
// update without an identifier makes a row and answers message 200 with its identifier; a query
// answers the table's rows (cells 0 to 3 the server's: identifier, 0, the host's IP text and port;
// 4 to 11 the host's cells; 12 its GUID text), or 79 for a table it does not know.
#include "Platform/RakNet/LightweightDatabase.h"
#include "Tests/Runtime/Network/Servers/LoopbackPeer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TestMasterServer
{
  public:
    struct Row
    {
        RakNet::SystemAddress host;
        std::vector<RakNet::DatabaseCellUpdate> cells;
    };

    // Answers what arrived since the last call.
    void Serve();
    RakNet::SystemAddress Address() const { return m_Peer.Address(); }
    // Rows by identifier, of one table.
    const std::map<uint32_t, Row>& Rows(const std::string& table) { return m_Tables[table]; }
    int UpdatesReceived() const { return m_Updates; }
    std::vector<std::string> QueriedTables() const { return m_Queried; }
    void Send(const RakNet::BitStream& message, const RakNet::SystemAddress& to);

  private:
    void HandleUpdate(RakNet::BitStream& in, const RakNet::SystemAddress& from);
    void HandleQuery(RakNet::BitStream& in, const RakNet::SystemAddress& from);

    LoopbackPeer m_Peer;
    size_t m_Handled = 0;
    uint32_t m_NextRow = 1;
    int m_Updates = 0;
    std::vector<std::string> m_Queried;
    std::map<std::string, std::map<uint32_t, Row>> m_Tables;
};
