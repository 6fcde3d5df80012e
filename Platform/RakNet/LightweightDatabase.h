#pragma once
// The kit's lightweight database: a client plugin that asks a database server peer to query,
// update and remove rows of a named table, and the reply's decoding. The encodings are the
// stand-in's own (README.md); every count and size in a reply is believed only as far as the
// unread bits hold it.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/RakNet/RakPeer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace RakNet
{
enum DatabaseCellType : uint8_t
{
    kDatabaseNumeric = 0,
    kDatabaseString = 1,
    kDatabaseBinary = 2,
};

// One cell: a number, a text or a byte block (a reply's cell may be empty).
struct DatabaseCell
{
    DatabaseCellType type = kDatabaseNumeric;
    bool isEmpty = false;
    double numeric = 0.0;
    std::string text;
    std::vector<uint8_t> bytes;

    static DatabaseCell Numeric(double value);
    static DatabaseCell Text(std::string value);
    static DatabaseCell Binary(std::vector<uint8_t> value);

    void Write(BitStream& out) const;
    bool Read(BitStream& in);
    bool operator==(const DatabaseCell&) const = default;
};

// A row update's cell: a column name (at most 64 characters) and its value.
struct DatabaseCellUpdate
{
    std::string columnName;
    DatabaseCell cell;
};

struct DatabaseTable
{
    std::vector<std::vector<DatabaseCell>> rows;
};

// Columns and rows a reply may hold at most.
inline constexpr uint32_t kMaxDatabaseColumns = 64;
inline constexpr uint32_t kMaxColumnName = 64;

class LightweightDatabaseClient : public PluginInterface
{
  public:
    // ID 77, the 3-byte prefix, table, password: every column, no filters, every row.
    bool QueryTable(const uint8_t (&prefix)[3], const char* table, const char* password, const SystemAddress& target,
                    bool broadcast);
    // ID 75, the prefix, table, password, mode, row identifier (when given), the cells.
    bool UpdateRow(const uint8_t (&prefix)[3], const char* table, const char* password, uint8_t mode,
                   const uint32_t* rowID, const DatabaseCellUpdate* cells, uint32_t cellCount,
                   const SystemAddress& target, bool broadcast);
    // ID 76, table, password, row identifier.
    bool RemoveRow(const char* table, const char* password, uint32_t rowID, const SystemAddress& target,
                   bool broadcast);

  private:
    bool SendRequest(const BitStream& request, const SystemAddress& target, bool broadcast);
};

// A reply's body (after ID 78): a row count, then per row a cell count and the cells.
void EncodeQueryReply(const DatabaseTable& table, BitStream& out);
bool DecodeQueryReply(BitStream& in, DatabaseTable& out);
} // namespace RakNet
