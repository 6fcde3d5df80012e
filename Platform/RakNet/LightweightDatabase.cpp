/*
 * Builds database requests and query replies as bit streams, and reads the replies back. Each
 * request method writes the shared head with WriteHead, appends its own fields and returns what
 * SendRequest reports. DatabaseCell::Write and DatabaseCell::Read mirror each other field by
 * field, so a change of order or width in one needs the same change in the other. EncodeQueryReply
 * and DecodeQueryReply nest those cells in counted rows, and the decoder checks each count against
 * the unread bits before it allocates.
 */
#include "Platform/RakNet/LightweightDatabase.h"

#include "Platform/RakNet/StringCompressor.h"

#include <cstring>

namespace RakNet
{
namespace
{
// One bound for WriteText and ReadText, so that encoding and decoding agree on it.
constexpr uint32_t kMaxText = 4096;
// The least one cell takes in a reply: its type byte and the empty bit.
constexpr uint32_t kMinimumCellBits = 9;

void WriteText(BitStream& out, const std::string& text)
{
    StringCompressor::Instance()->EncodeString(text.c_str(), kMaxText, &out);
}

bool ReadText(BitStream& in, std::string& text)
{
    // Decoding goes into a scratch buffer, so text keeps its old value on failure.
    std::vector<char> buffer(kMaxText);
    if (!StringCompressor::Instance()->DecodeString(buffer.data(), kMaxText, &in))
        return false;
    text = buffer.data();
    return true;
}

// RemoveRow passes a null prefix, so its request goes straight from the ID to the table name. A
// null table or password is written as an empty text.
void WriteHead(BitStream& out, MessageID id, const uint8_t* prefix, const char* table, const char* password)
{
    out.Write(static_cast<uint8_t>(id));
    if (prefix != nullptr)
        out.WriteBytes(prefix, 3);
    WriteText(out, table != nullptr ? table : "");
    WriteText(out, password != nullptr ? password : "");
}
} // namespace

DatabaseCell DatabaseCell::Numeric(double value)
{
    DatabaseCell cell;
    cell.numeric = value;
    return cell;
}

DatabaseCell DatabaseCell::Text(std::string value)
{
    DatabaseCell cell;
    cell.type = kDatabaseString;
    cell.text = std::move(value);
    return cell;
}

DatabaseCell DatabaseCell::Binary(std::vector<uint8_t> value)
{
    DatabaseCell cell;
    cell.type = kDatabaseBinary;
    cell.bytes = std::move(value);
    return cell;
}

void DatabaseCell::Write(BitStream& out) const
{
    out.Write(static_cast<uint8_t>(type));
    // The type goes out even for an empty cell, so the reader restores it; only the value is left
    // out.
    out.Write(isEmpty);
    if (isEmpty)
        return;
    switch (type)
    {
    case kDatabaseNumeric:
        out.WriteNetworkOrder(numeric);
        break;
    case kDatabaseString:
        WriteText(out, text);
        break;
    case kDatabaseBinary:
        out.WriteNetworkOrder(static_cast<uint32_t>(bytes.size()));
        out.WriteBytes(bytes.data(), static_cast<uint32_t>(bytes.size()));
        break;
    }
}

bool DatabaseCell::Read(BitStream& in)
{
    uint8_t kind = 0;
    // A kind above 2 is refused before the cast, so the switch below meets only the three known
    // types.
    if (!in.Read(kind) || kind > kDatabaseBinary || !in.Read(isEmpty))
        return false;
    type = static_cast<DatabaseCellType>(kind);
    if (isEmpty)
        return true;
    switch (type)
    {
    case kDatabaseNumeric:
        return in.ReadNetworkOrder(numeric);
    case kDatabaseString:
        return ReadText(in, text);
    case kDatabaseBinary:
    {
        uint32_t size = 0;
        // The product is taken in 64 bits: a size of 0x20000000 times 8 would wrap to 0 in 32
        // bits, pass the check and make resize ask for 512 MiB.
        if (!in.ReadNetworkOrder(size) || static_cast<uint64_t>(size) * 8 > in.GetNumberOfUnreadBits())
            return false;
        bytes.resize(size);
        return in.ReadBytes(bytes.data(), size);
    }
    }
    return false;
}

// Returns false while m_Peer is null. With broadcast set, RakPeer::Send reaches the connected
// systems other than target.
bool LightweightDatabaseClient::SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast)
{
    return m_Peer != nullptr && m_Peer->Send(&request, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, broadcast);
}

bool LightweightDatabaseClient::QueryTable(const uint8_t (&prefix)[3], const char* table, const char* password,
                                           const SystemAddress& target, bool broadcast)
{
    BitStream request;
    WriteHead(request, ID_DATABASE_QUERY_REQUEST, prefix, table, password);
    return SendRequest(request, target, broadcast);
}

bool LightweightDatabaseClient::UpdateRow(const uint8_t (&prefix)[3], const char* table, const char* password,
                                          uint8_t mode, const uint32_t* rowID, const DatabaseCellUpdate* cells,
                                          uint32_t cellCount, const SystemAddress& target, bool broadcast)
{
    BitStream request;
    WriteHead(request, ID_DATABASE_UPDATE_ROW, prefix, table, password);
    request.Write(mode);
    // This flag tells the reader whether a row identifier follows.
    request.Write(rowID != nullptr);
    if (rowID != nullptr)
        request.WriteNetworkOrder(*rowID);
    request.Write(static_cast<uint8_t>(cellCount));
    for (uint32_t i = 0; i < cellCount; ++i)
    {
        StringCompressor::Instance()->EncodeString(cells[i].columnName.c_str(), kMaxColumnName + 1, &request);
        cells[i].cell.Write(request);
    }
    return SendRequest(request, target, broadcast);
}

bool LightweightDatabaseClient::RemoveRow(const char* table, const char* password, uint32_t rowID,
                                          const SystemAddress& target, bool broadcast)
{
    BitStream request;
    WriteHead(request, ID_DATABASE_REMOVE_ROW, nullptr, table, password);
    request.WriteNetworkOrder(rowID);
    return SendRequest(request, target, broadcast);
}

void EncodeQueryReply(const DatabaseTable& table, BitStream& out)
{
    out.WriteNetworkOrder(static_cast<uint32_t>(table.rows.size()));
    for (const std::vector<DatabaseCell>& row : table.rows)
    {
        out.WriteNetworkOrder(static_cast<uint32_t>(row.size()));
        for (const DatabaseCell& cell : row)
            cell.Write(out);
    }
}

bool DecodeQueryReply(BitStream& in, DatabaseTable& out)
{
    // A failure further down leaves the rows decoded so far in place, so use out only when the
    // result is true.
    out.rows.clear();
    uint32_t rows = 0;
    // A row takes at least its cell count.
    if (!in.ReadNetworkOrder(rows) || static_cast<uint64_t>(rows) * 32 > in.GetNumberOfUnreadBits())
        return false;
    out.rows.reserve(rows);
    for (uint32_t r = 0; r < rows; ++r)
    {
        uint32_t cells = 0;
        // For example, 3 cells need at least 27 unread bits.
        if (!in.ReadNetworkOrder(cells) || cells > kMaxDatabaseColumns ||
            static_cast<uint64_t>(cells) * kMinimumCellBits > in.GetNumberOfUnreadBits())
            return false;
        std::vector<DatabaseCell>& row = out.rows.emplace_back(cells);
        for (DatabaseCell& cell : row)
            if (!cell.Read(in))
                return false;
    }
    return true;
}
} // namespace RakNet
