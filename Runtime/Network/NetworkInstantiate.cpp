// View-ID batches and the receiving side of a network instantiation.
#include "Platform/RakNet/BitStream.h"
#include "Runtime/Network/ArrivingRPC.h"
#include "Runtime/Network/NetworkManager.h"
#include "Runtime/Network/NetworkView.h"
#include "Runtime/Network/NetworkViewID.h"
#include "Runtime/Network/StatePacker.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/GameBehaviour.h"
#include "Runtime/Scripting/GameScriptCache.h"

#include <cstdint>
#include <vector>

// --- the allocator -------------------------------------------------------------------------------------

void NetworkViewIDAllocator::Initialize(int32_t batchSize, int32_t minimumAvailable, int32_t serverPlayerID,
                                        int32_t ownPlayerID)
{
    // Batches and ranges of an earlier session would be read with the new batch size, so they go
    // first.
    Clear();
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
}

// The server's side: a batch's index is its position in m_BatchOwners, so entries may only be
// appended. FindOwner later turns a view ID back into that position.
uint32_t NetworkViewIDAllocator::AssignBatch(int32_t playerID)
{
    m_BatchOwners.push_back(playerID);
    return static_cast<uint32_t>(m_BatchOwners.size() - 1);
}

// The receiving side of AssignBatch. With a batch size of 50, batch 3 adds the range that starts
// at ID 150 and holds 50 IDs.
void NetworkViewIDAllocator::FeedBatch(uint32_t batchIndex)
{
    m_ReceivedBatches.push_back(batchIndex);
    // The size can come from the peer's message. A negative one becomes an empty range here and
    // not a huge unsigned number.
    const uint32_t size = m_BatchSize > 0 ? static_cast<uint32_t>(m_BatchSize) : 0;
    m_AvailableRanges.push_back({batchIndex * size, size});
}

// Works on both ends: a peer that has received batches knows only which are its own, while one
// that hands them out has the owner of each.
int32_t NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == NetworkViewID::kScene)
        return m_ServerPlayerID;
    // With a batch size of 50, ID 120 falls in batch 2. A size of zero or less is caught before
    // the division.
    const uint32_t batch = m_BatchSize > 0 ? viewID.id / static_cast<uint32_t>(m_BatchSize) : 0;
    if (!m_ReceivedBatches.empty())
    {
        for (uint32_t received : m_ReceivedBatches)
            if (received == batch)
                return m_OwnPlayerID;
        // A batch that was not received here is answered with the server's ID, even if the server
        // had assigned it to another player.
        return m_ServerPlayerID;
    }
    // A batch that was not assigned has no owner, which is -1.
    return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
}

// Sizes and player IDs stay as they are; Initialize sets them right after calling this.
void NetworkViewIDAllocator::Clear()
{
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableRanges.clear();
    m_OutstandingRequests = 0;
}

// --- instantiation on arrival --------------------------------------------------------------------------

namespace
{
// Up to this many view IDs of a request live on the stack.
constexpr uint32_t kStackViewIDs = 166;
// The least a packed view ID takes in the stream.
constexpr uint32_t kMinimumViewIDBits = 16;
// The component index value that means the prefab itself, which leaves 0 to 254 for real
// components.
constexpr uint8_t kWholeGameObject = 255;

// One cursor is passed by reference through the whole recursion, so the IDs run on from parent to
// child. At the end remaining is 0 for an exact match, positive for IDs left over and -1 for too
// few.
struct ViewIDCursor
{
    const NetworkViewID* next = nullptr;
    // Signed and 64 bits wide, so that it holds a full 32-bit count and still has room for the -1
    // mark.
    int64_t remaining = 0;
};

// Pre-order over the hierarchy: each network view takes the next ID; once they run out every view
// met marks the shortage with -1 (and keeps its ID).
void AssignViewIDsInHierarchy(Transform& transform, ViewIDCursor& cursor)
{
    GameObject& go = transform.GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<NetworkView>())
            continue;
        if (cursor.remaining <= 0)
        {
            // With two IDs and three views, remaining goes 2, 1, 0 and the third view sets it to
            // -1, which tells a shortage from an exact fit.
            cursor.remaining = -1;
            break;
        }
        static_cast<NetworkView&>(component).SetViewID(*cursor.next++);
        --cursor.remaining;
    }
    // IDs are matched by position alone: an object's own components come first, then its children
    // in order. Changing this walk would give views other IDs than the sender meant.
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        AssignViewIDsInHierarchy(transform.GetChild(i), cursor);
}

// Calls the instantiate handler on the object's own behaviours before those of its children,
// passing on the sender and the time of the request.
void SendOnNetworkInstantiate(NetworkManager& manager, Transform& transform, RakNet::Time timestampMs,
                              const RakNet::SystemAddress& sender)
{
    GameObject& go = transform.GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Component& component = go.GetComponentAtIndex(i);
        if (!component.IsDerivedFrom<GameBehaviour>())
            continue;
        GameBehaviour& behaviour = static_cast<GameBehaviour&>(component);
        // A missing script has no instance to call; it is reported and the remaining components
        // still get their message.
        if (behaviour.GetInstance() == nullptr)
        {
            manager.NetworkError(&go, "Network instantiated object, %s, has a missing script component attached",
                                 go.GetName());
            continue;
        }
        ScriptingMethodPtr method = behaviour.GetMethod(kScriptMessageOnNetworkInstantiate);
        if (method.IsNull())
            continue;
        // The handler takes nothing from the wire, so it is given an empty stream and a default
        // view ID.
        RakNet::BitStream empty;
        InvokeArrivingRPC(behaviour, method, empty, sender, NetworkViewID{}, timestampMs, nullptr);
    }
    for (size_t i = 0; i < transform.GetChildrenCount(); ++i)
        SendOnNetworkInstantiate(manager, transform.GetChild(i), timestampMs, sender);
}

// Travels as the untyped user pointer of InstantiateObjectAt, so NameClonedViews must cast to
// exactly this type. It lives on the stack of InstantiateFromRemote.
struct InstantiateSetUp
{
    NetworkManager* manager;
    ViewIDCursor cursor;
};

void NameClonedViews(Object& clone, void* user)
{
    InstantiateSetUp& setUp = *static_cast<InstantiateSetUp*>(user);
    // When the request named a component, the clone is that component; the walk starts from its
    // game object in either case.
    GameObject* go = clone.IsDerivedFrom<GameObject>() ? static_cast<GameObject*>(&clone)
                                                       : &static_cast<Component&>(clone).GetGameObject();
    if (Transform* transform = go->QueryTransform())
        AssignViewIDsInHierarchy(*transform, setUp.cursor);
    // Catches leftovers as well as the -1 of a shortage. The mismatch is only reported: the clone
    // stays, with as many views named as there were IDs.
    if (setUp.cursor.remaining != 0)
        setUp.manager->NetworkError(
            nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
}
} // namespace

void WriteInstantiateRequest(RakNet::BitStream& stream, uint32_t group, const SerializedGUID& guid,
                             uint8_t componentIndex, const Vector3f& position, const Quaternionf& rotation,
                             const std::vector<NetworkViewID>& viewIDs)
{
    // Every value whole (no base state), in the order InstantiateFromRemote reads them.
    StatePacker packer = StatePacker::ForWriting(stream, nullptr, nullptr, 0);
    // The packer is given signed values by reference, so each argument is first copied to a local;
    // the casts keep the bits.
    int32_t groupValue = static_cast<int32_t>(group);
    packer.Serialize(groupValue);
    for (uint32_t word : guid.data)
    {
        int32_t value = static_cast<int32_t>(word);
        packer.Serialize(value);
    }
    char index = static_cast<char>(componentIndex);
    packer.Serialize(index);
    Vector3f at = position;
    Quaternionf turn = rotation;
    packer.Serialize(at, 0.0f);
    packer.Serialize(turn, 0.0f);
    int32_t count = static_cast<int32_t>(viewIDs.size());
    // Goes before the IDs, so that the reader can hold it against the bits left before making room
    // for them.
    packer.Serialize(count);
    for (NetworkViewID id : viewIDs)
        packer.Serialize(id);
}

// Reads the entire request before looking anything up, then clones the prefab and calls its
// handlers. A null result means no clone was made, and each check here that fails logs its reason.
Object* NetworkManager::InstantiateFromRemote(RakNet::BitStream& request, const RakNet::SystemAddress& sender,
                                              RakNet::Time timestampMs)
{
    StatePacker packer = StatePacker::ForReading(request, nullptr, nullptr, 0);
    int32_t group = 0;
    SerializedGUID guid;
    char componentIndex = 0;
    Vector3f position;
    Quaternionf rotation = Quaternionf::identity();
    int32_t count = 0;
    packer.Serialize(group);
    for (uint32_t& word : guid.data)
    {
        int32_t value = 0;
        packer.Serialize(value);
        word = static_cast<uint32_t>(value);
    }
    packer.Serialize(componentIndex);
    packer.Serialize(position, 0.0f);
    packer.Serialize(rotation, 0.0f);
    packer.Serialize(count);
    // The count is believed only as far as its IDs can really be there.
    const uint32_t ids = static_cast<uint32_t>(count);
    // A count of -1 turns into 4294967295 and fails here. The product is taken in 64 bits because
    // 268435456 IDs times 16 bits would wrap to 0 in 32.
    if (!packer.IsOk() || static_cast<uint64_t>(ids) * kMinimumViewIDBits > packer.UnreadBits())
    {
        NetworkError(nullptr, "Network.Instantiate request is malformed; nothing was instantiated.");
        return nullptr;
    }
    NetworkViewID inlineIDs[kStackViewIDs];
    // Must outlive the InstantiateObjectAt call, since the cursor points into this storage when
    // the IDs do not fit on the stack.
    std::vector<NetworkViewID> heapIDs;
    NetworkViewID* viewIDs = inlineIDs;
    if (ids > kStackViewIDs)
    {
        heapIDs.resize(ids);
        viewIDs = heapIDs.data();
    }
    for (uint32_t i = 0; i < ids; ++i)
        packer.Serialize(viewIDs[i]);
    // Checked again because an ID may take more than the minimum, so the test of the count does
    // not prove that all of them were there.
    if (!packer.IsOk())
    {
        NetworkError(nullptr, "Network.Instantiate request is malformed; nothing was instantiated.");
        return nullptr;
    }

    const auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr,
                     "Network.Instantiate on the receiving client failed because the asset couldn't be found in the "
                     "project");
        return nullptr;
    }
    GameObject* prefab = found->second.Dereference();
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* source = prefab;
    // Back through an unsigned byte: where char is signed, index 200 would arrive as -56, and the
    // whole-object mark 255 as -1.
    const uint8_t index = static_cast<uint8_t>(componentIndex);
    if (index != kWholeGameObject)
    {
        if (index >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        source = &prefab->GetComponentAtIndex(index);
    }
    InstantiateSetUp setUp{this, {viewIDs, static_cast<int64_t>(ids)}};
    Object* clone = InstantiateObjectAt(*source, position, rotation, &NameClonedViews, &setUp);
    if (clone == nullptr)
        return nullptr;
    GameObject& go = clone->IsDerivedFrom<GameObject>() ? static_cast<GameObject&>(*clone)
                                                        : static_cast<Component&>(*clone).GetGameObject();
    // The handlers run once InstantiateObjectAt has returned, so they meet the finished clone.
    if (Transform* transform = go.QueryTransform())
        SendOnNetworkInstantiate(*this, *transform, timestampMs, sender);
    return clone;
}
