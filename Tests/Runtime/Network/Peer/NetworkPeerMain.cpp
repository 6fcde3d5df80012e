// The network test peer: tarvo-player's start-up on generated data with the network step wrapped.
// "--net-host PORT" starts a server on the loopback port, "--net-client PORT" connects to one; the
// rest of the command line is the player's, on the network-views data: its views send state at every
// frame. The host, once a player joined, moves the box's rigid body 1 unit along x over 30 frames and
// quits when the player leaves; the client disconnects once it received the box at x = 1, and quits
// when its server is gone. Each prints the network messages it handles and the script messages it
// sends, one per line; the host prints each move, the client the box's position after each state it
// received. At its 15th move the host also calls the script's Called (level 15, "halfway") on the
// client through the kit's remote call "NetworkStateCheck.Called"; the client invokes it as an
// arriving call with the script's view.
#include "Classes/PlayerMain.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Network/ArrivingRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkModule.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "tools/datagen/content/NetworkViewsScene.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
struct Peer
{
    bool host = false;
    uint16_t port = 0;
    bool started = false;
    Rigidbody* box = nullptr;
    int moves = 0;
    bool playerJoined = false;
    bool playerLeft = false;
    bool serverGone = false;
    bool disconnected = false;
    float lastX = -1.0f;
};
Peer g_Peer;

void OnNetworkEvent(const char* line)
{
    std::printf("network-peer: %s\n", line);
    if (std::strcmp(line, "OnConnectedToServer") == 0)
        if (const NetworkManager* manager = GetNetworkManagerPtr())
            std::printf("network-peer: player ID %d\n", manager->GetPlayerID());
    if (std::strcmp(line, "OnPlayerConnected 1") == 0)
        g_Peer.playerJoined = true;
    if (std::strncmp(line, "OnPlayerDisconnected", 20) == 0)
        g_Peer.playerLeft = true;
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
        return;
    }
    if (g_Peer.host)
    {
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
        if (g_Peer.playerLeft)
            Quit();
        return;
    }
    if (!g_Peer.disconnected && std::fabs(g_Peer.lastX - 1.0f) <= 0.00001f &&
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
        if ((host || std::strcmp(argv[i], "--net-client") == 0) && i + 1 < argc)
        {
            g_Peer.host = host;
            g_Peer.port = static_cast<uint16_t>(std::atoi(argv[++i]));
            continue;
        }
        rest.push_back(argv[i]);
    }
    if (g_Peer.port == 0)
    {
        std::fprintf(stderr, "usage: tarvo-network-peer --net-host PORT | --net-client PORT [player options]\n");
        return 2;
    }
    rest.push_back(nullptr);
    return RunPlayerMain(static_cast<int>(rest.size() - 1), rest.data(), "tarvo-network-peer", &AfterRuntimeInit);
}
