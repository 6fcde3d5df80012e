#pragma once
// The master-server client (manager table index 14, class 155): a host registers its game by
// type with the directory and updates its row when it changes; a client asks for the hosts of a
// game type. Queries go over a peer of its own; registrations over the network manager's peer,
// whose update hands this manager the master server's packets. Main thread only.
#include "Platform/RakNet/LightweightDatabase.h"
#include "Platform/RakNet/RakNetTypes.h"
#include "Platform/RakNet/RakPeer.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <vector>

// The master server's engine messages (after the one-byte ID; integers big-endian).
enum MasterServerMessageID : uint8_t
{
    kMsgMasterRowID = 200,    // the row identifier (u32)
    kMsgMasterRedirect = 201, // the new master-server address, the new facilitator address
    kMsgMasterText = 202,     // a text length (i32) and the text
};

// One host of the master server's list.
struct HostData
{
    int32_t useNat = 0;
    core::string gameType;
    core::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<core::string> IP;
    int32_t port = 0;
    bool passwordProtected = false;
    core::string comment;
    core::string guid;
};

class MasterServerInterface : public GlobalGameManager
{
    TARVO_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
  public:
    static constexpr uint16_t kDefaultPort = 23466;
    static constexpr int kHostCellCount = 8;
    // Seconds on a monotonic clock.
    using Clock = double (*)();

    explicit MasterServerInterface(MemLabel label);
    ~MasterServerInterface() override;
    static const char* GetTypeString() { return "MasterServerInterface"; }

    void ReleaseBeforeDestroy() override;
    void NetworkShutdown() override;
    void NetworkUpdate() override;

    void QueryHostList(const char* gameType);
    void RegisterHost(const char* gameType, const char* gameName, const char* comment);
    void SendHostUpdate();
    void UnregisterHost();
    // The network manager disconnects: the registration withdrawn, the query peer shut down.
    void NetworkDisconnected();
    void ProcessPacket(RakNet::Packet& packet);

    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    const RakNet::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const RakNet::SystemAddress& address) { m_MasterServerAddress = address; }
    int32_t GetRowID() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    bool IsQueryPending() const { return m_PendingQuery; }
    double GetLastQueryTime() const { return m_LastQueryTime; }
    void SetUpdateRate(int32_t seconds) { m_UpdateRate = seconds; }
    void SetDedicatedServer(bool dedicated) { m_DedicatedServer = dedicated; }
    void SetClock(Clock clock);
    RakNet::RakPeer& GetPeer() { return *m_Peer; }
    const RakNet::DatabaseCellUpdate* GetHostCells() const { return m_HostCells; }

  private:
    bool EnsureUpdateConnection();
    void ConnectForUpdates();
    void ConnectForQuery();
    bool UpdateHostCells();
    void ReceiveHostList(RakNet::Packet& packet);
    void Redirect(RakNet::Packet& packet);
    void ResolveAddress();
    void SendUpdate(const uint32_t* rowID);
    double Now() const { return m_Clock(); }

    RakNet::RakPeer* m_Peer;
    RakNet::LightweightDatabaseClient m_QueryClient;
    RakNet::LightweightDatabaseClient* m_HostUpdateClient;
    bool m_PendingRegistration = false;
    bool m_PendingQuery = false;
    core::string m_GameType;
    core::string m_GameName;
    core::string m_Comment;
    std::vector<HostData> m_HostList;
    int32_t m_RowID = -1;
    bool m_Registered = false;
    double m_LastHostUpdateTime = 0.0;
    RakNet::SystemAddress m_MasterServerAddress{0, kDefaultPort};
    uint8_t m_RequestPrefix[3] = {2, 0, 0};
    int32_t m_UpdateRate = 10;
    RakNet::DatabaseCellUpdate m_HostCells[kHostCellCount];
    bool m_DedicatedServer = false;
    double m_LastQueryTime = 0.0;
    Clock m_Clock;
};

// The manager in the manager table, or null.
MasterServerInterface* GetMasterServerInterfacePtr();
// The player loop's step: the manager's update while playing.
void MasterServerUpdateStep();
void RegisterMasterServerInterfaceClass();
