// libFuzzer target: mutated packets from a peer go through the network manager's message loop
// (every handled ID, as a disconnected peer, a server with one player and a client of that server,
// with a state-synchronized view to receive states), the packed view ID reader, the state packer's
// readers and the kit's RPC decoding. Any crash, hang or sanitizer report is a failure.
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Logging/Log.h"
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
    if (data[0] % 2 == 0)
        FeedManager(data[1] % 3, data + 2, size - 2);
    else
        FeedReaders(data + 2, size - 2);
    return 0;
}
