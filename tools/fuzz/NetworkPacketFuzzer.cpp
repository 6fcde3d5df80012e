// libFuzzer target: mutated packets from a peer go through the network manager's message loop
// (every handled ID, as a disconnected peer, a server with one player and a client of that server,
// with a state-synchronized view to receive states), the packed view ID reader, the state packer's
// readers and the kit's RPC decoding; packets from the master server through the manager's loop to
// the master-server client, and the connection tester's packets through its update. Any crash,
// hang or sanitizer report is a failure.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Network/ConnectionTester.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
NetworkManager* g_Manager = nullptr;
MasterServerInterface* g_Master = nullptr;
// The master server's and the tester's addresses (players come from port 5000).
constexpr uint16_t kMasterPort = 5001;
constexpr uint16_t kTesterPort = 5002;

RakNet::SystemAddress LoopbackAt(uint16_t port)
{
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = port;
    return address;
}

std::vector<uint8_t> Bytes(const RakNet::BitStream& stream)
{
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

// Mode 0 seeds of the engine's own calls, the RPC buffer's removal and the master server's and
// the tester's packets (modes 2 and 3).
void AddProtocolSeeds(std::vector<std::vector<uint8_t>>& seeds)
{
    auto seed = [&seeds](uint8_t mode, uint8_t role, const std::vector<uint8_t>& packet)
    {
        std::vector<uint8_t> out = {mode, role};
        out.insert(out.end(), packet.begin(), packet.end());
        seeds.push_back(out);
    };
    // The four calls, with a short, a fitting and an over-long parameter stream, on the server and
    // the client.
    for (const char* name :
         {kRPCNetworkInstantiate, kRPCReceiveViewIDBatch, kRPCRequestViewIDBatch, kRPCNetworkDestroy})
        for (const std::vector<uint8_t>& parameters :
             {std::vector<uint8_t>{},
              std::vector<uint8_t>{0, 0, 0, 0,    0, 0, 0, 1, 0, 0, 0,    2,    0,    0,    0,    3,   0,
                                   0, 0, 4, 0xFF, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    0,    0,   0,
                                   0, 0, 0, 0,    0, 0, 0, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0x40, 0x01},
              std::vector<uint8_t>{0x40, 0x05}})
            for (uint8_t role : {1, 2})
            {
                RakNet::BitStream call;
                RakNet::BitStream bits;
                bits.WriteBytes(parameters.data(), static_cast<uint32_t>(parameters.size()));
                RakNet::RakPeer::WriteRPCPacket(call, name, &bits, nullptr);
                seed(0, role, Bytes(call));
            }
    // Message 130: player, packed view ID, mask; and cut short.
    seed(0, 1, {130, 0xFF, 0xFF, 0xFF, 0xFF, 0x40, 0x05, 0xFF, 0xFF, 0xFF, 0xFF});
    seed(0, 1, {130, 0, 0, 0, 1, 0x40});
    // The master server: a host list (a good row, an IP cell of 40 bytes, a count past the end),
    // the row identifier, a redirect and text messages of every length kind, and its events.
    RakNet::DatabaseTable table;
    std::vector<RakNet::DatabaseCell> row(4, RakNet::DatabaseCell::Numeric(1));
    for (const RakNet::DatabaseCell& cell :
         {RakNet::DatabaseCell::Numeric(0), RakNet::DatabaseCell::Text("host"), RakNet::DatabaseCell::Numeric(1),
          RakNet::DatabaseCell::Numeric(4), RakNet::DatabaseCell::Numeric(0),
          RakNet::DatabaseCell::Binary(std::vector<uint8_t>(16, '1')), RakNet::DatabaseCell::Numeric(7000),
          RakNet::DatabaseCell::Text("c"), RakNet::DatabaseCell::Text("42")})
        row.push_back(cell);
    table.rows.push_back(row);
    row[9] = RakNet::DatabaseCell::Binary(std::vector<uint8_t>(40, '2'));
    table.rows.push_back(row);
    RakNet::BitStream reply;
    reply.Write(static_cast<uint8_t>(RakNet::ID_DATABASE_QUERY_REPLY));
    RakNet::EncodeQueryReply(table, reply);
    seed(2, 1, Bytes(reply));
    seed(2, 0, {78, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 0, 13});
    seed(2, 1, {200, 0, 0, 0, 7});
    seed(2, 1, {200, 0});
    seed(2, 1, {201, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0x80, 0xFF, 0xFF, 0xFE, 0xC3, 0x55});
    seed(2, 2, {201, 0x80, 0xFF, 0xFF, 0xFE, 0x5B, 0xAA, 0x80, 0xFF, 0xFF, 0xFE, 0xC3, 0x55});
    seed(2, 0, {201, 1});
    seed(2, 0, {202, 0, 0, 0, 3, 'a', 'b', 'c'});
    seed(2, 0, {202, 0x7F, 0xFF, 0xFF, 0xFF, 'a'});
    seed(2, 0, {202, 0xFF, 0xFF, 0xFF, 0xFF});
    for (uint8_t id : {14, 15, 16, 19, 20, 22, 79, 80, 99})
        for (uint8_t role : {0, 1})
            seed(2, role, {id});
    // The tester (mode byte, test mode, packet).
    for (uint8_t id : {14, 15, 16, 17, 18, 19, 20, 21, 22, 254, 0})
        seed(3, 1, {id});
    for (uint8_t type : {0, 1, 2, 3, 4, 5, 255})
        seed(3, 1, {108, type});
    seed(3, 2, {108});
}

int Quiet(int, const char*, va_list)
{
    return 0;
}

void WriteSeeds(const char* dir)
{
    std::vector<std::vector<uint8_t>> seeds;
    // Mode byte (0 the manager, 1 the readers), the peer type to be (0, 1, 2), then the packet.
    const uint8_t ids[] = {1,  11, 14, 15, 16,  17,  18,  19,  20,  21,  22,  23,  26,  27, 28,
                           69, 71, 73, 74, 127, 128, 129, 130, 131, 132, 133, 134, 135, 136};
    for (uint8_t role = 0; role < 3; ++role)
        for (uint8_t id : ids)
        {
            std::vector<uint8_t> seed = {0, role, id};
            for (uint8_t b : {0, 0, 0, 1, 0x7F, 0xFF, 0, 0, 0, 50, 0, 0, 0, 2, 0, 0, 0, 3})
                seed.push_back(b);
            seeds.push_back(seed);
        }
    // A state packet for the view (timestamp, ID 128, scene view ID 1, a few change bits).
    seeds.push_back({0, 2, 27, 0, 0, 0, 0, 0, 0, 5, 0xDC, 128, 0x00, 0x01, 0xFF, 0x00, 0x80, 0x3F});
    // A relayed message of each kind.
    for (uint8_t relayed : {11, 19, 127, 131, 27})
        seeds.push_back({0, 1, 135, 0xFE, 0xFF, 0xFF, 0x80, 0x13, 0x88, relayed, 0, 0, 0, 1, 0, 0, 0, 1});
    // The readers: a packed view ID and delta values, an RPC packet.
    seeds.push_back({1, 0, 0x40, 0x01, 0xAA, 0x55, 0x00, 0xFF});
    RakNet::BitStream rpc;
    rpc.Write(uint8_t{11});
    RakNet::StringCompressor::Instance()->EncodeString("__RPCNetworkInstantiate", 256, &rpc);
    rpc.WriteNetworkOrder(uint32_t{8});
    rpc.Write(uint8_t{7});
    std::vector<uint8_t> rpcSeed = {1, 1};
    rpcSeed.insert(rpcSeed.end(), rpc.GetData(), rpc.GetData() + rpc.GetNumberOfBytesUsed());
    seeds.push_back(rpcSeed);
    AddProtocolSeeds(seeds);
    int k = 0;
    for (const std::vector<uint8_t>& seed : seeds)
        if (FILE* f = std::fopen((std::string(dir) + "/network-seed" + std::to_string(k++)).c_str(), "wb"))
        {
            std::fwrite(seed.data(), 1, seed.size(), f);
            std::fclose(f);
        }
}

void StartEngine()
{
    ObjectModelStaticInit();
    RegisterAllNativeClasses();
    RegisterNetworkClasses();
    AssignRuntimeTypeIndices(*GetTypeRegistry());
    GetMessageHandler().Initialize(GetTypeRegistry(), TypeOf<Object>());
    InitializeManagerContextTypes();
    CallTypeInitCallbacks(*GetTypeRegistry());
    GetMessageHandler().Build();
    SetConsoleHook(&Quiet);
    auto* time =
        static_cast<TimeManager*>(Object::Produce(TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerByIndex(kTimeManager, time);
    g_Manager =
        static_cast<NetworkManager*>(Object::Produce(TypeOf<NetworkManager>(), 0, kMemNetwork, kCreateObjectDefault));
    SetManagerByIndex(kNetworkManager, g_Manager);
    g_Manager->SetDebugLevel(2);
    GameObject* box =
        static_cast<GameObject*>(Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kCreateObjectDefault));
    box->ResetDefaults();
    box->AddComponentAtFront(
        static_cast<Transform*>(Object::Produce(TypeOf<Transform>(), 0, kMemBaseObject, kCreateObjectDefault)));
    box->Activate();
    auto* view = static_cast<NetworkView*>(AddComponent(*box, TypeOf<NetworkView>()));
    view->SetObserved(box->QueryTransform());
    view->SetViewID({0, 1, NetworkViewID::kScene});
    g_Master = static_cast<MasterServerInterface*>(
        Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemNetwork, kCreateObjectDefault));
    SetManagerByIndex(kMasterServerInterface, g_Master);
}

void FeedManager(uint8_t role, const uint8_t* data, size_t size);

// The master server's packet through the manager's loop (the manager as in FeedManager).
void FeedMasterServer(uint8_t role, const uint8_t* data, size_t size)
{
    g_Master->NetworkShutdown();
    g_Master->SetMasterServerAddress(LoopbackAt(kMasterPort));
    g_Master->SetUpdateRate(0);
    FeedManager(role, nullptr, 0);
    if (size > 0)
        g_Manager->GetPeer().PushPacket(data, static_cast<uint32_t>(size), LoopbackAt(kMasterPort));
    g_Manager->NetworkUpdate();
    g_Master->NetworkUpdate();
}

// A tester's packet through a test of mode 1 (NAT type) or 2 (port probe).
void FeedTester(uint8_t mode, const uint8_t* data, size_t size)
{
    ConnectionTester tester(LoopbackAt(kTesterPort));
    if (!tester.Begin(mode))
        return;
    if (size > 0)
        tester.GetPeer().PushPacket(data, static_cast<uint32_t>(size), LoopbackAt(kTesterPort));
    tester.Update();
}

// The manager as a disconnected peer, a server with player 1 at 127.0.0.1:5000 or that player's
// client, then the packet from 127.0.0.1:5000.
void FeedManager(uint8_t role, const uint8_t* data, size_t size)
{
    g_Manager->Disconnect(0, true);
    RakNet::SystemAddress from;
    from.SetBinaryAddress("127.0.0.1");
    from.port = 5000;
    RakNet::RakPeer& peer = g_Manager->GetPeer();
    if (role == 1 && g_Manager->InitializeServer(4, 0) == 0)
    {
        const uint8_t hello[] = {131, 0, 0, 0, 1};
        peer.PushPacket(hello, sizeof hello, from);
        g_Manager->NetworkUpdate();
    }
    else if (role == 2)
    {
        const uint8_t init[] = {129, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 50, 0, 0, 0, 0};
        peer.PushPacket(init, sizeof init, from);
        g_Manager->NetworkUpdate();
    }
    if (size > 0)
        peer.PushPacket(data, static_cast<uint32_t>(size), from);
    g_Manager->NetworkUpdate();
}

void FeedReaders(const uint8_t* data, size_t size)
{
    RakNet::BitStream stream(data, static_cast<uint32_t>(size));
    NetworkViewID id;
    ReadPackedViewID(stream, id);
    const std::vector<uint8_t> base(data, data + size / 2);
    std::vector<uint8_t> next;
    StatePacker packer = StatePacker::ForReading(stream, &next, base.data(), static_cast<uint32_t>(base.size()));
    for (int i = 0; i < 8 && packer.UnreadBits() > 0; ++i)
    {
        Vector3f v;
        Quaternionf q;
        bool b = false;
        int32_t n = 0;
        packer.Serialize(v, 0.0001f);
        packer.Serialize(q, 0.0001f);
        packer.Serialize(b);
        packer.Serialize(n);
        packer.Serialize(id);
    }
    RakNet::BitStream again(data, static_cast<uint32_t>(size));
    char text[4096];
    RakNet::StringCompressor::Instance()->DecodeString(text, sizeof text, &again);
    RakNet::SystemAddress from;
    g_Manager->GetPeer().HandleRPCPacket(data, static_cast<uint32_t>(size), from);
}
} // namespace

// The engine's registries live for the process: no leak report.
extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool once = []
    {
        StartEngine();
        if (const char* dir = std::getenv("TARVO_FUZZ_WRITE_SEEDS"))
            WriteSeeds(dir);
        return true;
    }();
    (void)once;
    if (size < 2)
        return 0;
    switch (data[0] % 4)
    {
    case 0:
        FeedManager(data[1] % 3, data + 2, size - 2);
        break;
    case 1:
        FeedReaders(data + 2, size - 2);
        break;
    case 2:
        FeedMasterServer(data[1] % 3, data + 2, size - 2);
        break;
    default:
        FeedTester(data[1] % 2 + 1, data + 2, size - 2);
        break;
    }
    return 0;
}
