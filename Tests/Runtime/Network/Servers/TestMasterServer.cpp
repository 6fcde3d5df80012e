/*
 * Plays a master server in memory: each pass drains the peer and hands the new packets by their
 * first byte to an update, a query or a removal. All three work on the same tables, so a query
 * shows the rows as the messages before it left them. The sender's address becomes the row's host.
 */
#include "Tests/Runtime/Network/Servers/TestMasterServer.h"

#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Network/MasterServerInterface.h"

namespace
{
// The buffer starts zeroed, so a decode that writes nothing yields an empty text.
std::string ReadText(RakNet::BitStream& in)
{
    char text[4096] = {};
    RakNet::StringCompressor::Instance()->DecodeString(text, sizeof text, &in);
    return text;
}
} // namespace

void TestMasterServer::Send(const RakNet::BitStream& message, const RakNet::SystemAddress& to)
{
    m_Peer.peer->Send(&message, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0, to, false);
}

void TestMasterServer::Serve()
{
    m_Peer.Drain();
    for (; m_Handled < m_Peer.packets.size(); ++m_Handled)
    {
        const std::vector<uint8_t>& packet = m_Peer.packets[m_Handled];
        const RakNet::SystemAddress from = m_Peer.senders[m_Handled];
        if (packet.empty())
            continue;
        RakNet::BitStream in(packet.data(), static_cast<uint32_t>(packet.size()));
        in.IgnoreBytes(1);
        switch (packet[0])
        {
        case RakNet::ID_DATABASE_UPDATE_ROW:
            HandleUpdate(in, from);
            break;
        case RakNet::ID_DATABASE_QUERY_REQUEST:
            HandleQuery(in, from);
            break;
        case RakNet::ID_DATABASE_REMOVE_ROW:
        {
            const std::string table = ReadText(in);
            // Read only to move the stream on to the row identifier.
            ReadText(in);
            uint32_t row = 0;
            if (in.ReadNetworkOrder(row))
                m_Tables[table].erase(row);
            break;
        }
        default:
            break;
        }
    }
}

void TestMasterServer::HandleUpdate(RakNet::BitStream& in, const RakNet::SystemAddress& from)
{
    ++m_Updates;
    in.IgnoreBytes(3);
    const std::string table = ReadText(in);
    ReadText(in);
    uint8_t mode = 0;
    bool hasRow = false;
    uint32_t row = 0;
    uint8_t count = 0;
    in.Read(mode);
    in.Read(hasRow);
    if (hasRow)
        in.ReadNetworkOrder(row);
    in.Read(count);
    Row update;
    update.host = from;
    for (uint8_t i = 0; i < count; ++i)
    {
        RakNet::DatabaseCellUpdate cell;
        cell.columnName = ReadText(in);
        cell.cell.Read(in);
        update.cells.push_back(std::move(cell));
    }
    // Identifiers come from one counter for all tables, starting at 1: if the first new row gets
    // 1, the next gets 2 even in another table. The host learns its number from this answer and
    // can name the row in later updates.
    if (!hasRow)
    {
        row = m_NextRow++;
        RakNet::BitStream answer;
        answer.Write(static_cast<uint8_t>(kMsgMasterRowID));
        answer.WriteNetworkOrder(row);
        Send(answer, from);
    }
    // Replaces the whole row, so cells missing from the update do not survive from the earlier
    // one.
    m_Tables[table][row] = std::move(update);
}

void TestMasterServer::HandleQuery(RakNet::BitStream& in, const RakNet::SystemAddress& from)
{
    in.IgnoreBytes(3);
    const std::string table = ReadText(in);
    m_Queried.push_back(table);
    RakNet::BitStream answer;
    // Looked up with find because the index operator would create the table, and the next query
    // for that name would get an empty list instead of the unknown-table answer.
    auto found = m_Tables.find(table);
    if (found == m_Tables.end())
    {
        answer.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_UNKNOWN_TABLE));
        Send(answer, from);
        return;
    }
    RakNet::DatabaseTable reply;
    // The map is ordered, so rows are sent by ascending identifier.
    for (const auto& [id, row] : found->second)
    {
        std::vector<RakNet::DatabaseCell> cells = {RakNet::DatabaseCell::Numeric(id), RakNet::DatabaseCell::Numeric(0),
                                                   RakNet::DatabaseCell::Text(row.host.ToString(false)),
                                                   RakNet::DatabaseCell::Numeric(row.host.port)};
        for (const RakNet::DatabaseCellUpdate& cell : row.cells)
            cells.push_back(cell.cell);
        // Comes after the host's own cells, so its position depends on their number: with eight of
        // them it is cell 4 + 8 = 12.
        cells.push_back(RakNet::DatabaseCell::Text(m_Peer.peer->GetGuidFromSystemAddress(row.host).ToString()));
        reply.rows.push_back(std::move(cells));
    }
    answer.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::EncodeQueryReply(reply, answer);
    Send(answer, from);
}
