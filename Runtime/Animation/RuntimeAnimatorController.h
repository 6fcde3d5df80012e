#pragma once
// The controller assets an Animator's controller playable runs. The abstract base answers what the
// playable needs of any controller: its Kinetra constant (null when not valid), its clip table with
// the clips' muscle constants in table order, the clips' instance IDs, the name string of an ID
// (layers, parameters, states), its behaviours and whether it may evaluate off the main thread.
// Users (controller playables) hear "OnDidModifyAnimatorController". Main thread.
#include "Runtime/Animation/Kinetra/BlendTree.h"
#include "Runtime/Animation/Kinetra/Controller.h"
#include "Runtime/Animation/StateMachineBehaviourMessenger.h"
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Strings/String.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

#include <cstdint>

struct ClipSet;

// Persistent class IDs no other class takes; data files (tools/datagen) store them.
constexpr int32_t kRuntimeAnimatorControllerClassID = 93;
constexpr int32_t kAnimatorControllerClassID = 91;

class RuntimeAnimatorController : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
  public:
    explicit RuntimeAnimatorController(MemLabel label);
    ~RuntimeAnimatorController() override;

    virtual const kinetra::ControllerConstant* GetControllerConstant() = 0;
    // Null without a valid constant or when a clip table cannot be built. Main thread: it may build
    // the table (resolving the clips).
    virtual const ClipSet* GetClipTable() = 0;
    // The table's clips' muscle constants in table order, as of the last GetClipTable; any thread.
    virtual kinetra::BlendTreeClipList GetClipMuscleConstants() const = 0;
    virtual const dynamic_array<int32_t>& GetClipInstanceIDs() = 0;
    // Empty for an ID no name has.
    virtual core::string GetNameString(uint32_t id) const = 0;
    virtual const dynamic_array<int32_t>& GetBehaviourInstanceIDs() const = 0;
    // The behaviours (indices into GetBehaviourInstanceIDs) of a state or sub-state machine ID on a layer.
    virtual StateMachineBehaviourIndices GetBehaviourIndices(uint32_t id, int32_t layer) const = 0;
    virtual bool CanEvaluateOffMainThread() const = 0;

    UserList& GetUsers() { return m_Users; }
    void NotifyUsersModified();

    static const char* GetTypeString() { return "RuntimeAnimatorController"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer) { NamedObject::Transfer(transfer); }

  private:
    UserList m_Users;
};

// Registers the abstract base (no factory) and the concrete controller.
void RegisterAnimatorControllerClasses();
