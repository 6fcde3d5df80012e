#pragma once
// What the engine stores as the user data of kit sounds and channels, so that kit callbacks find
// their engine object again, and the counted weak references shared by sounds and channels.
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Utility.h"

#include <atomic>
#include <cstdint>
#include <cstring>

struct SoundUserDataGeneric
{
    uint32_t tag;
    void* owner;
    const char* text;

    // The type-name text of an owner class; its CRC-32 is the class's tag.
    template <typename T> static const char* GetUserDataString();
    template <typename T> static uint32_t GetTag()
    {
        static const uint32_t tag = ComputeCRC32(GetUserDataString<T>(), std::strlen(GetUserDataString<T>()));
        return tag;
    }
    template <typename T> static SoundUserDataGeneric Make(T* owner)
    {
        return {GetTag<T>(), owner, GetUserDataString<T>()};
    }
    // The owner when `userData` is a record of class T, else null.
    template <typename T> static T* OwnerOf(void* userData)
    {
        const SoundUserDataGeneric* record = static_cast<const SoundUserDataGeneric*>(userData);
        return record != nullptr && record->tag == GetTag<T>() ? static_cast<T*>(record->owner) : nullptr;
    }
};

// The shared record of counted weak references to one target (label 26): the target clears it
// when it goes, the references keep the record alive. Counts change by atomic adds.
template <typename T> class AudioWeakShared : public WeakPtrSharedData
{
  public:
    explicit AudioWeakShared(T* target) : WeakPtrSharedData(kMemAudio), m_Target(target) {}

    static AudioWeakShared* Create(T* target) { return TARVO_NEW(AudioWeakShared, kMemAudio)(target); }
    void AddRef() { std::atomic_ref<int32_t>(m_RefCount).fetch_add(1, std::memory_order_relaxed); }
    // Frees the record at zero.
    void Release()
    {
        if (std::atomic_ref<int32_t>(m_RefCount).fetch_sub(1, std::memory_order_acq_rel) == 1)
            TARVO_DELETE(this, kMemAudio);
    }
    int32_t Count() const { return std::atomic_ref<const int32_t>(m_RefCount).load(std::memory_order_acquire); }

    T* m_Target;
};

// A counted reference to an AudioWeakShared record (copies add one, the destructor drops one).
template <typename T> class AudioWeakRef
{
  public:
    AudioWeakRef() = default;
    explicit AudioWeakRef(AudioWeakShared<T>* shared) : m_Shared(shared)
    {
        if (m_Shared != nullptr)
            m_Shared->AddRef();
    }
    AudioWeakRef(const AudioWeakRef& other) : AudioWeakRef(other.m_Shared) {}
    AudioWeakRef& operator=(const AudioWeakRef& other)
    {
        Assign(other.m_Shared);
        return *this;
    }
    ~AudioWeakRef() { Assign(nullptr); }
    void Assign(AudioWeakShared<T>* shared)
    {
        if (shared != nullptr)
            shared->AddRef();
        AudioWeakShared<T>* old = m_Shared;
        m_Shared = shared;
        if (old != nullptr)
            old->Release();
    }
    T* Get() const { return m_Shared != nullptr ? m_Shared->m_Target : nullptr; }
    AudioWeakShared<T>* Shared() const { return m_Shared; }

  private:
    AudioWeakShared<T>* m_Shared = nullptr;
};

// The main-thread check of the sound layer: off the main thread it logs "Function <signature>
// may only be called from main thread!" and halts.
[[noreturn]] void HaltSoundOffMainThread(const char* signature);
inline void CheckSoundMainThread(const char* signature)
{
    if (!IsMainThread())
        HaltSoundOffMainThread(signature);
}
#define TARVO_SOUND_MAIN_THREAD(signature) CheckSoundMainThread(signature)
