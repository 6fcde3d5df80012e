/*
 * Keeps an avatar constant in memory owned by the asset and reloads it as one unit. A read empties
 * the allocator, builds a new constant in it, lets nested transfers allocate from the same chain,
 * then checks the result and tells the users, whether it was kept or dropped. The constant is not
 * destroyed by itself: its memory goes when the allocator is released, so each path that releases
 * clears the pointer too.
 */
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/Kinetra/ClipData.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"

#include <new>

Avatar::Avatar(MemLabel label) : NamedObject(label), m_Allocator(4096, label), m_Users(this) {}

Avatar::~Avatar()
{
    m_Avatar = nullptr;
    m_Allocator.Release();
}

void Avatar::SetAvatarConstant(kinetra::AvatarConstant* constant)
{
    m_Avatar = constant;
    // Counts the whole chain, block headers and unused space included, not just this constant.
    // Blocks of an earlier constant stay until the allocator is released.
    m_AvatarSize = constant ? uint32_t(m_Allocator.GetReservedBytes()) : 0;
    NotifyUsersModified();
}

void Avatar::ClearAvatarConstant()
{
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    m_Allocator.Release();
    NotifyUsersModified();
}

void Avatar::NotifyUsersModified()
{
    MessageData data;
    m_Users.SendMessage(kOnDidModifyAvatar, data);
}

void Avatar::CheckLoadedConstant()
{
    if (m_Avatar == nullptr)
        return;
    core::string reason;
    if (!kinetra::CheckAvatarConstant(*m_Avatar, reason))
        DropConstant(reason.c_str());
}

// Sends no message: the read that leads here notifies the users once at its end.
void Avatar::DropConstant(const char* reason)
{
    ErrorFormatObject(GetInstanceID(), "Avatar %s has a corrupt avatar constant (%s); it was dropped", GetName(),
                      reason);
    m_Avatar = nullptr;
    m_AvatarSize = 0;
    m_Allocator.Release();
}

template <typename TransferFunction> void Avatar::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_AvatarSize, "m_AvatarSize");
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    else
    {
        if constexpr (TransferFunction::IsReading())
        {
            // A read replaces the constant; the stored size only hints the first block.
            m_Avatar = nullptr;
            m_Allocator.Release();
            // A stored size of 3000000000 with 200 bytes of data left reserves only the constant's
            // size plus 1224 bytes.
            CachedBlockReader& cursor = transfer.GetCursor();
            const uint64_t cap = sizeof(kinetra::AvatarConstant) + 1024 + cursor.RemainingFrom(cursor.GetPosition());
            m_Allocator.Reserve(size_t(m_AvatarSize < cap ? m_AvatarSize : cap));
        }
        // Writing needs an object too, so an avatar without a constant gets a default one here.
        if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
            if (m_Avatar == nullptr)
                if (void* memory = m_Allocator.Allocate(sizeof(kinetra::AvatarConstant), 16))
                    m_Avatar = new (memory) kinetra::AvatarConstant();
        // Nested transfers find the allocator through the user data; the previous value is put
        // back afterwards.
        void* previous = transfer.GetUserData();
        transfer.SetUserData(static_cast<kinetra::memory::Allocator*>(&m_Allocator));
        if (m_Avatar != nullptr)
            transfer.Transfer(*m_Avatar, "m_Avatar");
        else
        {
            kinetra::AvatarConstant layout;
            transfer.Transfer(layout, "m_Avatar");
        }
        transfer.SetUserData(previous);
        if constexpr (TransferFunction::IsReading())
        {
            // Set before the checks, since a drop resets it to 0.
            m_AvatarSize = uint32_t(m_Allocator.GetReservedBytes());
            if (transfer.GetCursor().IsOutOfBounds() && m_Avatar != nullptr)
                DropConstant("its data is cut short");
            else
                CheckLoadedConstant();
            NotifyUsersModified();
        }
    }
}

TARVO_IMPLEMENT_TRANSFERS(Avatar)

void RegisterAvatarClass()
{
    // Not in the engine's fixed class table: registered here, after it.
    RegisterNativeClass({&TypeContainer<Avatar>::rtti, TypeOf<NamedObject>(), "Avatar", "", kAvatarClassID,
                         sizeof(Avatar), &ProduceObjectOfClass<Avatar>, false, false,
                         &kinetra::RegisterAvatarFieldRenames, nullptr, nullptr});
}
