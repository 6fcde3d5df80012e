// The network test peer: tarvo-player's start-up on generated data with the network step wrapped.
// "--net-host PORT" starts a server on the loopback port, "--net-client PORT" connects to one; the
// rest of the command line is the player's, on the network-views data (or network-graph, the same
// scene with its check graph and prefab): its views send state at every frame. The host, once player
// 1 joined, moves the box's rigid body 1 unit along x over 30 frames and quits when as many players
// left as "--net-players N" says (1). The client disconnects once it received the box at x = 1 and
// an initial state for each view, and quits when its server is gone. Each prints the network
// messages it handles and the script messages it sends, one per line; the host prints each move,
// the client the box's position after each state it received. At its 15th move the host also calls
// the script's Called (level 15, "halfway") on the client through the kit's remote call
// "NetworkStateCheck.Called"; the client invokes it as an arriving call with the script's view.
// "--net-instantiate" (host, network-graph data): when player 1 joins, the host network-instantiates
// the prefab with an ID of a batch of its own and calls Called (level 6, "buffered") in mode 6 (all,
// buffered), both as the server relays a client's, so a later joiner gets them from the buffer. Every
// peer prints the clone and its views' IDs once it appears.
// "--net-master PORT": the host registers with the master server on that loopback port, the client
// asks it for the host list and prints it before it disconnects.
#include "Classes/PlayerMain.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/ArrivingRPC.h"
#include "Runtime/Network/MasterServerInterface.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "tools/datagen/content/NetworkViewsScene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace
{
struct Peer
{
    bool host = false;
    uint16_t port = 0;
    int players = 1;
    bool instantiate = false;
    uint16_t masterPort = 0;
    bool started = false;
    int playersLeft = 0;
    bool cloneSeen = false;
    bool hostListed = false;
    Rigidbody* box = nullptr;
    int moves = 0;
    bool playerJoined = false;
    bool serverGone = false;
    bool disconnected = false;
    float lastX = -1.0f;
};
Peer g_Peer;

void PrintClone();

void OnNetworkEvent(const char* line)
{
    // A clone made by the packet before this one is printed before this one's line: the same order
    // however the packets fall into frames.
    PrintClone();
    std::printf("network-peer: %s\n", line);
    if (std::strcmp(line, "OnConnectedToServer") == 0)
        if (const NetworkManager* manager = GetNetworkManagerPtr())
            std::printf("network-peer: player ID %d\n", manager->GetPlayerID());
    if (std::strcmp(line, "OnPlayerConnected 1") == 0)
        g_Peer.playerJoined = true;
    if (std::strncmp(line, "OnPlayerDisconnected", 20) == 0)
        ++g_Peer.playersLeft;
    if (std::strncmp(line, "OnDisconnectedFromServer", 24) == 0)
        g_Peer.serverGone = true;
    if (!g_Peer.host && (std::strcmp(line, "message 127") == 0 || std::strcmp(line, "message 128") == 0))
        if (g_Peer.box != nullptr)
        {
            const Vector3f p = g_Peer.box->GetPosition();
            std::printf("network-peer: box at %.5f %.5f %.5f\n", p.x, p.y, p.z);
            g_Peer.lastX = p.x;
        }
    std::fflush(stdout);
}

constexpr const char* kCallName = "NetworkStateCheck.Called";

// The arriving call: the script object's behaviour and its method, the script's view for the info.
void OnScriptCall(RakNet::RPCParameters* call)
{
    GameObject* script = FindGameObject(NetworkViewsScene::kScript);
    GameBehaviour* behaviour = script != nullptr ? script->QueryComponent<GameBehaviour>() : nullptr;
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr)
    {
        std::fprintf(stderr, "network-peer: the scene has no %s with a script\n", NetworkViewsScene::kScript);
        std::exit(1);
    }
    ScriptingMethodPtr method = FindScriptingMethod(GetScriptingObjectClass(instance), "Called", 3);
    RakNet::BitStream parameters(call->input, (call->numberOfBitsOfData + 7) / 8);
    const NetworkViewID view{0, NetworkViewsScene::kScriptViewID, NetworkViewID::kScene};
    const bool invoked =
        InvokeArrivingRPC(*behaviour, method, parameters, call->sender, view, call->remoteTimestamp, behaviour);
    std::printf("network-peer: call %s\n", invoked ? "invoked" : "refused");
    std::fflush(stdout);
}

void SendScriptCall(NetworkManager& manager)
{
    RakNet::BitStream parameters;
    parameters.WriteNetworkOrder(int32_t{15});
    RakNet::StringCompressor::Instance()->EncodeString("halfway", 256, &parameters);
    const RakNet::Time now = RakNet::GetTime();
    const bool sent = manager.GetPeer().RPC(kCallName, &parameters, RakNet::HIGH_PRIORITY, RakNet::RELIABLE_ORDERED, 0,
                                            RakNet::UNASSIGNED_SYSTEM_ADDRESS, true, &now);
    std::printf("network-peer: call %s\n", sent ? "sent" : "not sent");
}

// The host's network instantiation of the prefab and its buffered call, relayed as the server relays
// a client's: to every player, and into the buffer for the later ones. The host keeps a clone too.
void InstantiateAndCallBuffered(NetworkManager& manager)
{
    NetworkViewIDAllocator& allocator = manager.GetViewIDAllocator();
    const uint32_t batch = allocator.AssignBatch(manager.GetPlayerID());
    const NetworkViewID id{0, batch * static_cast<uint32_t>(allocator.GetBatchSize()), NetworkViewID::kAllocated};
    SerializedGUID guid;
    std::copy(std::begin(NetworkViewsScene::kPrefabGUID), std::end(NetworkViewsScene::kPrefabGUID), guid.data);
    RakNet::BitStream request;
    WriteInstantiateRequest(request, 0, guid, 255, Vector3f(0, 2, 0), Quaternionf::identity(), {id});
    const RakNet::SystemAddress own = manager.GetPeer().GetInternalID();
    const RakNet::Time now = RakNet::GetTime();
    if (manager.InstantiateFromRemote(request, own, now) == nullptr)
    {
        std::fprintf(stderr, "network-peer: the host could not instantiate %s\n", NetworkViewsScene::kPrefab);
        std::exit(1);
    }
    request.ResetReadPointer();
    manager.RelayRPC(kRPCNetworkInstantiate, kRPCAll | kRPCBuffered, NetworkViewID{}, 0, now, own, request);

    RakNet::BitStream parameters;
    parameters.WriteNetworkOrder(int32_t{6});
    RakNet::StringCompressor::Instance()->EncodeString("buffered", 256, &parameters);
    const NetworkViewID script{0, NetworkViewsScene::kScriptViewID, NetworkViewID::kScene};
    manager.RelayRPC(kCallName, kRPCAll | kRPCBuffered, script, 0, now, own, parameters);
    std::printf("network-peer: instantiated and called, %zu calls buffered\n", manager.GetRPCBuffer().size());
}

// The network-instantiated clone, printed once it appears: its position and its views' IDs.
void PrintClone()
{
    const std::string name = std::string(NetworkViewsScene::kPrefab) + "(Clone)";
    GameObject* clone = g_Peer.cloneSeen ? nullptr : FindGameObject(name.c_str());
    if (clone == nullptr)
        return;
    g_Peer.cloneSeen = true;
    const Vector3f p = clone->QueryTransform()->GetPosition();
    std::string ids;
    for (size_t i = 0; i < clone->GetComponentCount(); ++i)
        if (Component& component = clone->GetComponentAtIndex(i); component.IsDerivedFrom<NetworkView>())
            ids += std::string(" '") + static_cast<NetworkView&>(component).GetViewID().ToString().c_str() + "'";
    std::printf("network-peer: %s at %.5f %.5f %.5f, views%s\n", name.c_str(), p.x, p.y, p.z, ids.c_str());
}

// The master-server client, made here: the game's data has none.
MasterServerInterface& StartMasterServerClient()
{
    auto* master = static_cast<MasterServerInterface*>(
        Object::Produce(TypeOf<MasterServerInterface>(), 0, kMemNetwork, kCreateObjectDefault));
    SetManagerByIndex(kMasterServerInterface, master);
    RakNet::SystemAddress address;
    address.SetBinaryAddress("127.0.0.1");
    address.port = g_Peer.masterPort;
    master->SetMasterServerAddress(address);
    return *master;
}

constexpr const char* kGameType = "tarvo-network-check";

void PrintHostList()
{
    const MasterServerInterface* master = GetMasterServerInterfacePtr();
    if (g_Peer.hostListed || master == nullptr || master->GetHostList().empty())
        return;
    g_Peer.hostListed = true;
    for (const HostData& host : master->GetHostList())
        std::printf("network-peer: listed \"%s\" of %s on port %d\n", host.gameName.c_str(), host.gameType.c_str(),
                    host.port);
}

// Every view of the peer (the scene's and any clone's) had its initial state.
bool AllInitialStatesReceived(const NetworkManager& manager)
{
    return std::all_of(manager.GetSources().begin(), manager.GetSources().end(),
                       [](const NetworkView* view) { return view->HasReceivedInitialState(); });
}

void Quit()
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetShouldQuit(true);
}

void PeerStep()
{
    NetworkUpdateStep();
    NetworkManager* manager = GetNetworkManagerPtr();
    if (manager == nullptr || !IsGamePlayingThisFrame())
        return;
    if (!g_Peer.started)
    {
        g_Peer.started = true;
        GameObject* box = FindGameObject(NetworkViewsScene::kBox);
        g_Peer.box = box != nullptr ? box->QueryComponent<Rigidbody>() : nullptr;
        if (g_Peer.box == nullptr)
        {
            std::fprintf(stderr, "network-peer: the scene has no %s with a rigid body\n", NetworkViewsScene::kBox);
            std::exit(1);
        }
        // A pass at every frame of the fixed frame clock (1/60 s): each move is sent as it happens.
        manager->SetSendrate(120.0f);
        manager->GetPeer().RegisterAsRemoteProcedureCall(kCallName, &OnScriptCall);
        const int result =
            g_Peer.host ? manager->InitializeServer(4, g_Peer.port) : manager->Connect("127.0.0.1", g_Peer.port, "");
        if (result != 0)
        {
            std::fprintf(stderr, "network-peer: could not start (%d)\n", result);
            std::exit(1);
        }
        if (g_Peer.masterPort != 0)
        {
            MasterServerInterface& master = StartMasterServerClient();
            if (g_Peer.host)
                master.RegisterHost(kGameType, "Network Check", "the test peer's host");
            else
                master.QueryHostList(kGameType);
        }
        return;
    }
    PrintClone();
    PrintHostList();
    if (g_Peer.host)
    {
        if (g_Peer.playerJoined && g_Peer.moves == 0 && g_Peer.instantiate)
            InstantiateAndCallBuffered(*manager);
        if (g_Peer.playerJoined && g_Peer.moves < 30)
        {
            ++g_Peer.moves;
            const float x = static_cast<float>(g_Peer.moves) / 30.0f;
            g_Peer.box->SetPosition(Vector3f(x, 0, 0));
            std::printf("network-peer: box moved to %.5f\n", x);
            if (g_Peer.moves == 15)
                SendScriptCall(*manager);
            std::fflush(stdout);
        }
        if (g_Peer.playersLeft >= g_Peer.players)
            Quit();
        return;
    }
    if (!g_Peer.disconnected && std::fabs(g_Peer.lastX - 1.0f) <= 0.00001f &&
        (g_Peer.masterPort == 0 || g_Peer.hostListed) && AllInitialStatesReceived(*manager) &&
        std::getenv("TARVO_TEST_NET_STAY") == nullptr)
    {
        g_Peer.disconnected = true;
        manager->Disconnect(200, false);
    }
    if (g_Peer.serverGone || g_Peer.disconnected)
        Quit();
}

void InstallPeerStep()
{
    GetPlayerLoopStepTable().steps[kStepNetworkUpdate] = &PeerStep;
    SetNetworkEventListener(&OnNetworkEvent);
}

void AfterRuntimeInit()
{
    GetGlobalCallbacks().initializedEngineNoGraphics.Register(&InstallPeerStep);
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> rest = {argv[0]};
    for (int i = 1; i < argc; ++i)
    {
        const bool host = std::strcmp(argv[i], "--net-host") == 0;
        const bool hasValue = i + 1 < argc;
        if ((host || std::strcmp(argv[i], "--net-client") == 0) && hasValue)
        {
            g_Peer.host = host;
            g_Peer.port = static_cast<uint16_t>(std::atoi(argv[++i]));
        }
        else if (std::strcmp(argv[i], "--net-players") == 0 && hasValue)
            g_Peer.players = std::atoi(argv[++i]);
        else if (std::strcmp(argv[i], "--net-master") == 0 && hasValue)
            g_Peer.masterPort = static_cast<uint16_t>(std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--net-instantiate") == 0)
            g_Peer.instantiate = true;
        else
            rest.push_back(argv[i]);
    }
    if (g_Peer.port == 0 || g_Peer.players < 1)
    {
        std::fprintf(stderr, "usage: tarvo-network-peer (--net-host PORT [--net-players N] [--net-instantiate] | "
                             "--net-client PORT) [--net-master PORT] [player options]\n");
        return 2;
    }
    rest.push_back(nullptr);
    return RunPlayerMain(static_cast<int>(rest.size() - 1), rest.data(), "tarvo-network-peer", &AfterRuntimeInit);
}
