#pragma once
// How a controller playable's StateMachineBehaviours hear of its sub-state machines: the sender
// interface the playable implements (its behaviours and the controller's lookup from a state or
// sub-state machine to them), the messenger record the state machines send through, and the send
// itself. A callback may destroy its behaviour, or reset or replace the controller: the send stops
// once the sender is no longer initialised. Main thread.
#include "Runtime/Animation/Kinetra/StateMachine.h"
#include "Runtime/Core/Containers/DynamicArray.h"

#include <cstdint>

class Object;
class Playable;
struct ClipStateInfo;

// Indices into the behaviour list.
struct StateMachineBehaviourIndices
{
    const uint32_t* indices = nullptr;
    uint32_t count = 0;
};

// A controller's lookup {state or sub-state machine ID, layer} -> behaviour indices.
struct StateMachineBehaviourLookup
{
    struct Entry
    {
        uint32_t id = 0;
        int32_t layer = 0;
        uint32_t first = 0; // into `indices`
        uint32_t count = 0;

        static const char* GetTypeString() { return "StateMachineBehaviourLookupEntry"; }
        template <typename TransferFunction> void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(id, "m_ID");
            transfer.Transfer(layer, "m_Layer");
            transfer.Transfer(first, "m_First");
            transfer.Transfer(count, "m_Count");
        }
    };
    dynamic_array<Entry> entries; // sorted by id, then layer
    dynamic_array<uint32_t> indices;

    // Puts the entries in key order: a stored table is outside input, and Find misses what is out of order.
    void Sort();
    // Empty for a key no entry has, or an entry whose range leaves `indices`.
    StateMachineBehaviourIndices Find(uint32_t id, int32_t layer) const;
};

class IStateMachineBehaviourSender
{
  public:
    virtual bool IsInitialized() const = 0;
    virtual bool HasBehaviours() const = 0;
    virtual const dynamic_array<int32_t>& GetBehaviours() const = 0;
    virtual StateMachineBehaviourIndices GetBehaviourIndices(uint32_t id, int32_t layer) const = 0;
    virtual bool CanEvaluateOffMainThread() const = 0;

  protected:
    ~IStateMachineBehaviourSender() = default;
};

struct StateMachineBehaviourMessenger final : kinetra::StateMachineMessenger
{
    Object* animator = nullptr; // the owner, whose managed object every message gets first
    Playable* playable = nullptr;
    IStateMachineBehaviourSender* sender = nullptr;
    // The sender's records count their replacements; a callback that reset or replaced them leaves
    // the messenger invalid for the rest of the update that began at `runningVersion`.
    const uint32_t* dataVersion = nullptr;
    uint32_t runningVersion = 0;

    bool IsValid() const override
    {
        return sender != nullptr && sender->IsInitialized() &&
               (dataVersion == nullptr || *dataVersion == runningVersion);
    }
    bool SendsStateMachineMessages() const override;
    bool SendStateMachineMessage(uint32_t pathID, int32_t layer, int32_t bits) override;
};

// OnStateEnter, OnStateExit, OnStateUpdate, OnStateMove or OnStateIK (bits 1, 2, 4, 8, 16) to the
// behaviours of the state `info` describes on `layer`: (Animator, the state info, layer[, the
// playable's handle]). True when some call returned without a managed exception.
bool SendStateMessage(StateMachineBehaviourMessenger& messenger, const ClipStateInfo& info, int32_t layer,
                      int32_t bits);

// OnStateMachineEnter (bits 32) or OnStateMachineExit (64) to the behaviours of sub-state machine
// `pathID` on `layer`: (Animator, path ID[, the playable's handle]) by the method's form. True when
// some call returned without a managed exception.
bool SendStateMachineMessage(StateMachineBehaviourMessenger& messenger, uint32_t pathID, int32_t layer, int32_t bits);

// The seven messages' script method slots (22-28) by name, or freed again; the animation module's
// start-up and shut-down.
void RegisterStateMachineBehaviourMessages(bool registered);
