#include "Runtime/Network/ConnectionTester.h"

#include "Platform/RakNet/BitStream.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Network/NetworkManager.h"

namespace
{
// The kit's NAT types as test results.
int32_t ResultOfNATType(uint8_t type)
{
    static constexpr int32_t kResults[] = {2, 7, 8, 5, 6};
    return type < 5 ? kResults[type] : -2;
}
// The kit's events that end a test with -2, and what they log (information texts may name the
// tester's address).
struct TesterFailure
{
    uint8_t id;
    bool isError;
    const char* text;
};
constexpr TesterFailure kFailures[] = {
    {RakNet::ID_CONNECTION_ATTEMPT_FAILED, false, "Failed to connect to connection tester at %s"},
    {RakNet::ID_NO_FREE_INCOMING_CONNECTIONS, true,
     "The connection tester is not accepting new connections, test finished."},
    {RakNet::ID_DISCONNECTION_NOTIFICATION, false, "Disconnected from connection tester."},
    {RakNet::ID_CONNECTION_LOST, true, "Lost connection to connection tester."},
    {RakNet::ID_CONNECTION_BANNED, false, "The connection tester has banned this connection."},
};

const TesterFailure* FindFailure(uint8_t id)
{
    for (const TesterFailure& failure : kFailures)
        if (failure.id == id)
            return &failure;
    return nullptr;
}
} // namespace

ConnectionTester::ConnectionTester(const RakNet::SystemAddress& tester, Clock clock)
    : m_Peer(RakNet::RakPeerInterface::GetInstance()), m_NatTypeDetection(new RakNet::NatTypeDetectionClient()),
      m_Address(tester), m_Clock(clock != nullptr ? clock : &NetworkMonotonicSeconds)
{
    m_Peer->AttachPlugin(m_NatTypeDetection);
}

ConnectionTester::~ConnectionTester()
{
    m_Peer->DetachPlugin(m_NatTypeDetection);
    delete m_NatTypeDetection;
    RakNet::RakPeerInterface::DestroyInstance(m_Peer);
}

bool ConnectionTester::Begin(int32_t mode)
{
    m_Mode = mode;
    m_Status = -1;
    m_StartTime = m_Clock();
    RakNet::SocketDescriptor socket;
    socket.hostAddress = GetPlatformSettings().netBind;
    if ((!m_Peer->IsActive() && m_Peer->Startup(1, socket) != RakNet::RAKNET_STARTED) ||
        !m_Peer->Connect(m_Address.ToString(false).c_str(), m_Address.port, nullptr, 0))
    {
        End(-2);
        return false;
    }
    return true;
}

void ConnectionTester::StartTest()
{
    const NetworkManager* manager = GetNetworkManagerPtr();
    if (m_Mode == 1)
    {
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "Starting NAT connection test.");
        m_NatTypeDetection->DetectNATType(m_Address);
        return;
    }
    const uint32_t port = manager != nullptr ? manager->GetLocalPort() : 0;
    RakNet::BitStream request;
    request.Write(kPortProbeRequest);
    request.WriteNetworkOrder(port);
    m_Peer->Send(&request, RakNet::HIGH_PRIORITY, RakNet::RELIABLE, 0, m_Address, false);
    if (manager != nullptr)
        manager->NetworkInfo(nullptr, "Connection Tester requesting test on external IP and port %d",
                             static_cast<int>(port));
}

void ConnectionTester::End(int32_t status)
{
    m_Status = status;
    m_Mode = 0;
}

void ConnectionTester::ShutdownPeer()
{
    m_Peer->Shutdown(200, 0, RakNet::LOW_PRIORITY);
}

int32_t ConnectionTester::Update()
{
    if (m_Mode >= 1 && m_Clock() - m_StartTime >= kTimeoutSeconds)
    {
        LogString("Timeout during connection test");
        End(-2);
        return m_Status;
    }
    if (!m_Peer->IsActive() || m_Mode < 1)
        return m_Status;
    const NetworkManager* manager = GetNetworkManagerPtr();
    auto info = [manager](const char* format, auto... args)
    {
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, format, args...);
    };
    auto error = [manager](const char* text)
    {
        if (manager != nullptr)
            manager->NetworkError(nullptr, "%s", text);
    };
    while (RakNet::Packet* packet = m_Peer->Receive())
    {
        const uint8_t id = packet->length > 0 ? packet->data[0] : 0;
        const std::string from = packet->systemAddress.ToString(true);
        bool ended = true;
        switch (id)
        {
        case RakNet::ID_CONNECTION_REQUEST_ACCEPTED:
            StartTest();
            ended = false;
            break;
        case RakNet::ID_ALREADY_CONNECTED:
            info("Already connected to connection tester, attempting to trigger new test.");
            StartTest();
            ended = false;
            break;
        case RakNet::ID_NAT_TYPE_DETECTION_RESULT:
        {
            const uint8_t type = packet->length > 1 ? packet->data[1] : 0xFF;
            if (type > 4)
                error("Connection Tester returned invalid NAT type.");
            End(ResultOfNATType(type));
            break;
        }
        case kPortProbeAnswer:
            End(3);
            break;
        default:
            if (const TesterFailure* failure = FindFailure(id))
            {
                if (failure->isError)
                    error(failure->text);
                else
                    info(failure->text, from.c_str());
                End(-2);
                break;
            }
            info("Received invalid message type %d from connection tester at %s", id, from.c_str());
            ended = false;
            break;
        }
        m_Peer->DeallocatePacket(packet);
        if (ended)
        {
            ShutdownPeer();
            break;
        }
    }
    return m_Status;
}
