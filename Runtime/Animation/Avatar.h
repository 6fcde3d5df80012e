#pragma once
// Avatar (class 90): the asset that describes a character to the Animator, its runtime avatar
// constant and every block it reaches in the avatar's own chained allocator. Reading checks the
// constant (indices, counts, finite values) and drops it with one error naming the asset when it
// fails: the Animator then treats the avatar as absent. Users (Animators) hear
// "OnDidModifyAvatar" through its user list.
#include "Runtime/Animation/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/Avatar.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/UserList.h"

#include <cstdint>

// A persistent class ID no other class takes; data files (tools/datagen) store it.
constexpr int32_t kAvatarClassID = 90;

class Avatar : public NamedObject
{
    TARVO_DECLARE_OBJECT_CLASS(Avatar, NamedObject)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Avatar(MemLabel label);
    ~Avatar() override;

    // Null without a constant or when the stored one was refused.
    kinetra::AvatarConstant* GetAvatarConstant() const { return m_Avatar; }
    // A constant whose human has a skeleton with at least one node.
    bool IsHuman() const { return m_Avatar != nullptr && m_Avatar->IsHuman(); }

    // The allocator the constant and everything it reaches are made in (by the kinetra create
    // functions); SetAvatarConstant takes one made there (null drops it), checks nothing, and tells
    // the users.
    kinetra::memory::ChainedAllocator& GetAllocator() { return m_Allocator; }
    void SetAvatarConstant(kinetra::AvatarConstant* constant);
    // Drops the constant and releases its blocks.
    void ClearAvatarConstant();

    UserList& GetUsers() { return m_Users; }
    void NotifyUsersModified();

    static const char* GetTypeString() { return "Avatar"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

  private:
    void CheckLoadedConstant();
    void DropConstant(const char* reason);

    kinetra::memory::ChainedAllocator m_Allocator;
    kinetra::AvatarConstant* m_Avatar = nullptr;
    uint32_t m_AvatarSize = 0;
    UserList m_Users;
};

void RegisterAvatarClass();
