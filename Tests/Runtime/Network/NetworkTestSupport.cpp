#include "Tests/Runtime/Network/NetworkTestSupport.h"

#include "Runtime/Network/NetworkModule.h"

namespace
{
const bool s_NetworkClasses = AddSuiteClassList(&RegisterNetworkClasses);
}

void NetworkManagerTest::SetUp()
{
    s_Now = 100.0;
    m_Time = static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    m_Time->SetPlatformClock(&FakeClock);
    m_Time->ResetTime(true);
    SetManagerByIndex(kTimeManager, m_Time);
    m_Manager =
        static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemNetwork, kCreateObjectDefault));
    m_Manager->ResetDefaults();
    SetManagerByIndex(kNetworkManager, m_Manager);
    m_Listener = MakeGameObject("Listener", true);
    AddComponent<ScriptedComponent>(m_Listener)->scriptHasMethod = true;
    TestEventLog().clear();
}

void NetworkManagerTest::TearDown()
{
    DestroyGameObjectTree(m_Listener);
    DestroySingleObject(m_Manager);
    DestroySingleObject(m_Time);
    TestEventLog().clear();
}

RakNet::SystemAddress NetworkManagerTest::Loopback(uint16_t port)
{
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

void NetworkManagerTest::Feed(const std::vector<uint8_t>& bytes, uint16_t fromPort)
{
    m_Manager->GetPeer().PushPacket(bytes.data(), static_cast<uint32_t>(bytes.size()), Loopback(fromPort));
    m_Manager->NetworkUpdate();
}

void NetworkManagerTest::Feed(const RakNet::BitStream& stream, uint16_t fromPort)
{
    Feed(std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed()), fromPort);
}

std::vector<std::string> NetworkManagerTest::TakeScriptMessages()
{
    std::vector<std::string> out;
    for (const std::string& line : TestEventLog())
        if (line.rfind("script:", 0) == 0)
            out.push_back(line);
    TestEventLog().clear();
    return out;
}

void NetworkManagerTest::Advance(double seconds)
{
    s_Now += seconds;
    m_Time->Update();
}
