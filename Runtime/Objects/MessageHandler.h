#pragma once
// Engine messages: named notifications declared statically by their modules, numbered once at
// start-up (mask messages first), with per-class handler tables merged down the class tree and a
// class-by-message bit matrix that answers "does this class handle it" with one bit test.
#include "Runtime/Objects/TypeRecord.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class TypeRegistry;

enum MessageOptions : uint32_t
{
    kMessageOptionNone = 0,
    kSendToScripts = 1,
    kDontSendToDisabled = 4,
    kUseComponentMessageMask = 8,
};

struct MessageDescriptor
{
    const char* name;
    const char* scriptParameterName;
    int32_t messageID;
    const TypeRecord* parameterType;
    uint32_t options;

    int32_t GetID() const { return messageID; }
};

// Whether a game object's message mask says it has a receiver for the message (only messages
// flagged for the mask have a bit in it).
inline bool MessageMaskHolds(uint32_t mask, const MessageDescriptor& message)
{
    return (message.options & kUseComponentMessageMask) != 0 && message.messageID >= 0 && message.messageID < 32 &&
           (mask & (1u << message.messageID)) != 0;
}

// The data sent with a message; the parameter type says which member of the value is meaningful.
struct MessageData
{
    const TypeRecord* type = nullptr;
    union
    {
        int32_t intValue;
        float floatValue;
        bool boolValue;
        void* objectValue;
        uint64_t raw;
    } value = {};
    void* managedObject = nullptr;

    MessageData() { value.raw = 0; }
    static MessageData FromInt(int32_t v);
    static MessageData FromFloat(float v);
    static MessageData FromBool(bool v);
    static MessageData FromObject(const TypeRecord* type, void* object);
};

using MessageCallback = void (*)(void* receiver, int messageID, MessageData& data);
using MessageCanHandleCallback = bool (*)(void* receiver, int messageID, MessageData& data);

// Fills the descriptor and appends it to the message list (module initialisers, before start-up).
MessageDescriptor& RegisterMessage(MessageDescriptor& descriptor, const char* name, uint32_t options,
                                   const TypeRecord* parameterType, const char* scriptParameterName);

// The numbered message list: element i has ID i.
size_t GetMessageCount();
MessageDescriptor* GetMessageDescriptor(int messageID);
int GetMaskMessageCount();
// Static clean-up: frees the list.
void CleanupMessageList();

class MessageHandler
{
  public:
    struct ClassEntry
    {
        MessageCallback* handlers = nullptr;
        const TypeRecord** handlerTypes = nullptr;
        uint32_t length = 0;
        MessageCallback scriptDispatch = nullptr;
        MessageCanHandleCallback scriptCanHandle = nullptr;
    };

    void Initialize(TypeRegistry* registry, const TypeRecord* rootClass);
    void RegisterMessageCallback(const TypeRecord* type, const MessageDescriptor& message, MessageCallback handler,
                                 const TypeRecord* parameterType);
    void SetScriptCallbacks(const TypeRecord* type, MessageCallback dispatch, MessageCanHandleCallback canHandle);
    void Build();
    void Cleanup();

    static bool HasHandler(const ClassEntry& entry, const MessageDescriptor& message);
    bool CanHandleMessage(void* receiver, uint32_t classIndex, const MessageDescriptor& message) const;
    static void HandleMessage(const ClassEntry& entry, void* receiver, int messageID, MessageData& data);

    // The per-delivery test: bit (class index + class count x message ID).
    bool HasMessageCallback(uint32_t classIndex, int messageID) const
    {
        const uint64_t bit =
            static_cast<uint64_t>(classIndex) + static_cast<uint64_t>(m_ClassCount) * static_cast<uint64_t>(messageID);
        if (classIndex >= static_cast<uint32_t>(m_ClassCount) || messageID < 0 || messageID >= m_MessageCount)
            return false;
        return (m_Matrix[bit >> 5] >> (bit & 31)) & 1u;
    }
    const ClassEntry& GetEntry(uint32_t classIndex) const { return m_Entries[classIndex]; }
    int GetClassCount() const { return m_ClassCount; }
    int GetMatrixMessageCount() const { return m_MessageCount; }

    // Switches delivery of one message to one class off, or back on (on again only when the class
    // handles it, as Build decided). For systems that write poses and must not hear their own writes.
    void SetMessageEnabled(uint32_t classIndex, const MessageDescriptor& message, bool enabled);
    bool IsMessageEnabled(uint32_t classIndex, const MessageDescriptor& message) const
    {
        return HasMessageCallback(classIndex, message.messageID);
    }

    // Delivers to one receiver when its class handles the message; answers whether it did.
    bool SendMessageTo(void* receiver, uint32_t classIndex, const MessageDescriptor& message, MessageData& data) const
    {
        if (!HasMessageCallback(classIndex, message.messageID))
            return false;
        HandleMessage(m_Entries[classIndex], receiver, message.messageID, data);
        return true;
    }

  private:
    void BuildMessageList();
    ClassEntry& GrowTo(const TypeRecord* type);
    static void GrowEntry(ClassEntry& entry, uint32_t length);
    static void MergeFromBase(ClassEntry& entry, const ClassEntry& base);

    TypeRegistry* m_Registry = nullptr;
    const TypeRecord* m_RootClass = nullptr;
    uint32_t* m_Matrix = nullptr;
    size_t m_MatrixWords = 0;
    ClassEntry* m_Entries = nullptr;
    uint32_t m_EntryCount = 0;
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
};

MessageHandler& GetMessageHandler();

// Counts changes that may change a game object's answer to WillHandleMessage: any component list
// changed (appends too) and any change of a message handler's tables. A remembered answer holds
// while the count is the one it was taken at.
inline std::atomic<uint64_t> g_MessageReceiverChanges{1}; // from 1: a stamp of 0 never matches
inline uint64_t CurrentMessageReceiverChange()
{
    return g_MessageReceiverChanges.load(std::memory_order_relaxed);
}
inline void NoteMessageReceiverChange()
{
    g_MessageReceiverChanges.fetch_add(1, std::memory_order_relaxed);
}
