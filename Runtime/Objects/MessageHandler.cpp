#include "Runtime/Objects/MessageHandler.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/TypeRegistry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
struct MessageList
{
    MessageDescriptor** items = nullptr;
    size_t size = 0;
    size_t capacity = 0;
};

MessageList* g_MessageList = nullptr;
int g_MaskMessageCount = 0;
MessageHandler g_MessageHandler;

MessageList& GetOrCreateMessageList()
{
    if (g_MessageList == nullptr)
        g_MessageList = TARVO_NEW(MessageList, kMemPermanent)();
    return *g_MessageList;
}
} // namespace

MessageData MessageData::FromInt(int32_t v)
{
    MessageData d;
    d.type = TypeOf<int>();
    d.value.intValue = v;
    return d;
}

MessageData MessageData::FromFloat(float v)
{
    MessageData d;
    d.type = TypeOf<float>();
    d.value.floatValue = v;
    return d;
}

MessageData MessageData::FromBool(bool v)
{
    MessageData d;
    d.type = TypeOf<bool>();
    d.value.boolValue = v;
    return d;
}

MessageData MessageData::FromObject(const TypeRecord* type, void* object)
{
    MessageData d;
    d.type = type;
    d.value.objectValue = object;
    return d;
}

MessageDescriptor& RegisterMessage(MessageDescriptor& descriptor, const char* name, uint32_t options,
                                   const TypeRecord* parameterType, const char* scriptParameterName)
{
    descriptor.name = name;
    descriptor.scriptParameterName = scriptParameterName;
    descriptor.messageID = -1;
    descriptor.parameterType = parameterType;
    descriptor.options = options;
    MessageList& list = GetOrCreateMessageList();
    if (list.size == list.capacity)
    {
        list.capacity = list.capacity ? list.capacity * 2 : 64;
        list.items = static_cast<MessageDescriptor**>(
            TARVO_REALLOC(kMemDynamicArray, list.items, sizeof(MessageDescriptor*) * list.capacity));
    }
    list.items[list.size++] = &descriptor;
    return descriptor;
}

size_t GetMessageCount()
{
    return g_MessageList ? g_MessageList->size : 0;
}

MessageDescriptor* GetMessageDescriptor(int messageID)
{
    if (g_MessageList == nullptr || messageID < 0 || static_cast<size_t>(messageID) >= g_MessageList->size)
        return nullptr;
    return g_MessageList->items[messageID];
}

int GetMaskMessageCount()
{
    return g_MaskMessageCount;
}

void CleanupMessageList()
{
    if (g_MessageList == nullptr)
        return;
    TARVO_FREE(kMemDynamicArray, g_MessageList->items);
    TARVO_DELETE(g_MessageList, kMemPermanent);
    g_MessageList = nullptr;
    g_MaskMessageCount = 0;
}

MessageHandler& GetMessageHandler()
{
    return g_MessageHandler;
}

void MessageHandler::Initialize(TypeRegistry* registry, const TypeRecord* rootClass)
{
    NoteMessageReceiverChange();
    m_Registry = registry;
    m_RootClass = rootClass;
    BuildMessageList();
}

void MessageHandler::BuildMessageList()
{
    NoteMessageReceiverChange();
    if (g_MessageList == nullptr)
        return;
    MessageList& list = *g_MessageList;

    // Conflicting declarations of one name: first descriptor of each name, kept sorted by name.
    MessageDescriptor** firsts =
        static_cast<MessageDescriptor**>(TARVO_MALLOC(kMemTempAlloc, sizeof(MessageDescriptor*) * (list.size + 1)));
    size_t firstCount = 0;
    for (size_t i = 0; i < list.size; ++i)
    {
        MessageDescriptor* m = list.items[i];
        MessageDescriptor** pos = std::lower_bound(firsts, firsts + firstCount, m,
                                                   [](const MessageDescriptor* a, const MessageDescriptor* b)
                                                   { return strcmp(a->name, b->name) < 0; });
        if (pos == firsts + firstCount || strcmp((*pos)->name, m->name) != 0)
        {
            memmove(pos + 1, pos, sizeof(MessageDescriptor*) * static_cast<size_t>(firsts + firstCount - pos));
            *pos = m;
            ++firstCount;
            continue;
        }
        const MessageDescriptor* first = *pos;
        const bool scriptNameDiffers =
            (first->scriptParameterName == nullptr) != (m->scriptParameterName == nullptr) ||
            (first->scriptParameterName && strcmp(first->scriptParameterName, m->scriptParameterName) != 0);
        if (first->parameterType != m->parameterType || scriptNameDiffers)
            ErrorFormat("There are conflicting definitions of the message: %s. The parameter of one message has to be "
                        "the same across all definitions of that message.",
                        m->name);
        if (first->options != m->options)
            ErrorFormat("There are conflicting options of the message: %s", m->name);
    }
    TARVO_FREE(kMemTempAlloc, firsts);

    std::sort(list.items, list.items + list.size,
              [](const MessageDescriptor* a, const MessageDescriptor* b)
              {
                  const bool am = (a->options & kUseComponentMessageMask) != 0;
                  const bool bm = (b->options & kUseComponentMessageMask) != 0;
                  if (am != bm)
                      return am;
                  return strcmp(a->name, b->name) < 0;
              });
    g_MaskMessageCount = 0;
    for (size_t i = 0; i < list.size; ++i)
    {
        list.items[i]->messageID = static_cast<int32_t>(i);
        if (list.items[i]->options & kUseComponentMessageMask)
            ++g_MaskMessageCount;
    }
}

void MessageHandler::GrowEntry(ClassEntry& entry, uint32_t length)
{
    if (entry.length >= length)
        return;
    entry.handlers =
        static_cast<MessageCallback*>(TARVO_REALLOC(kMemPermanent, entry.handlers, sizeof(MessageCallback) * length));
    entry.handlerTypes =
        static_cast<const TypeRecord**>(TARVO_REALLOC(kMemPermanent, entry.handlerTypes, sizeof(TypeRecord*) * length));
    for (uint32_t i = entry.length; i < length; ++i)
    {
        entry.handlers[i] = nullptr;
        entry.handlerTypes[i] = nullptr;
    }
    entry.length = length;
}

MessageHandler::ClassEntry& MessageHandler::GrowTo(const TypeRecord* type)
{
    uint32_t needed = type->runtimeTypeIndex + 1;
    if (m_RootClass != nullptr && m_RootClass->descendantCount > 0)
        needed = std::max(needed, m_RootClass->runtimeTypeIndex + m_RootClass->descendantCount);
    if (m_EntryCount < needed)
    {
        m_Entries = static_cast<ClassEntry*>(TARVO_REALLOC(kMemPermanent, m_Entries, sizeof(ClassEntry) * needed));
        for (uint32_t i = m_EntryCount; i < needed; ++i)
            new (&m_Entries[i]) ClassEntry();
        m_EntryCount = needed;
    }
    return m_Entries[type->runtimeTypeIndex];
}

void MessageHandler::RegisterMessageCallback(const TypeRecord* type, const MessageDescriptor& message,
                                             MessageCallback handler, const TypeRecord* parameterType)
{
    NoteMessageReceiverChange();
    if (type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned || message.messageID < 0)
        return;
    ClassEntry& entry = GrowTo(type);
    GrowEntry(entry, static_cast<uint32_t>(message.messageID) + 1);
    entry.handlers[message.messageID] = handler;
    entry.handlerTypes[message.messageID] = parameterType;
}

void MessageHandler::SetScriptCallbacks(const TypeRecord* type, MessageCallback dispatch,
                                        MessageCanHandleCallback canHandle)
{
    NoteMessageReceiverChange();
    NoteSeamInstalled("MessageHandler::SetScriptCallbacks", dispatch != nullptr);
    if (type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        return;
    ClassEntry& entry = GrowTo(type);
    entry.scriptDispatch = dispatch;
    entry.scriptCanHandle = canHandle;
}

void MessageHandler::MergeFromBase(ClassEntry& entry, const ClassEntry& base)
{
    GrowEntry(entry, base.length);
    for (uint32_t j = 0; j < base.length; ++j)
    {
        if (entry.handlers[j] == nullptr && base.handlers[j] != nullptr)
        {
            entry.handlers[j] = base.handlers[j];
            entry.handlerTypes[j] = base.handlerTypes[j];
        }
    }
    if (entry.scriptDispatch == nullptr && entry.scriptCanHandle == nullptr)
    {
        entry.scriptDispatch = base.scriptDispatch;
        entry.scriptCanHandle = base.scriptCanHandle;
    }
}

bool MessageHandler::HasHandler(const ClassEntry& entry, const MessageDescriptor& message)
{
    const int id = message.messageID;
    if (id >= 0 && static_cast<uint32_t>(id) < entry.length && entry.handlers[id] != nullptr)
        return true;
    return entry.scriptDispatch != nullptr && (message.options & kSendToScripts) != 0;
}

void MessageHandler::Build()
{
    NoteMessageReceiverChange();
    // Ensure the table covers Object's whole range even when no class registered anything.
    if (m_RootClass != nullptr && m_RootClass->runtimeTypeIndex != kRuntimeTypeIndexUnassigned)
        GrowTo(m_RootClass);
    const RuntimeTypeArray& types = GetRuntimeTypes();
    for (uint32_t i = 0; i < m_EntryCount && i < types.count; ++i)
    {
        for (const TypeRecord* ancestor = types.types[i]->base; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (ancestor->runtimeTypeIndex < m_EntryCount)
                MergeFromBase(m_Entries[i], m_Entries[ancestor->runtimeTypeIndex]);
        }
    }

    m_ClassCount = static_cast<int32_t>(m_EntryCount);
    m_MessageCount = static_cast<int32_t>(GetMessageCount());
    const size_t bits = static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m_MessageCount);
    const size_t words = (bits + 31) / 32;
    m_Matrix = static_cast<uint32_t*>(TARVO_REALLOC(kMemPermanent, m_Matrix, sizeof(uint32_t) * (words ? words : 1)));
    for (size_t w = m_MatrixWords; w < words; ++w)
        m_Matrix[w] = 0;
    m_MatrixWords = words;

    for (int32_t c = 0; c < m_ClassCount; ++c)
    {
        const ClassEntry& entry = m_Entries[c];
        for (int32_t id = 0; id < m_MessageCount; ++id)
        {
            const MessageDescriptor& m = *g_MessageList->items[id];
            bool allowed = HasHandler(entry, m);
            if (allowed && static_cast<uint32_t>(m.messageID) < entry.length &&
                entry.handlerTypes[m.messageID] != nullptr && entry.handlerTypes[m.messageID] != m.parameterType)
            {
                char text[4096];
                snprintf(text, sizeof text,
                         "The message: %s in the class with type index: %d uses a parameter type that is different "
                         "from the message's parameter "
                         "type: %s != %s.",
                         m.name, c, entry.handlerTypes[m.messageID]->className,
                         m.parameterType ? m.parameterType->className : "null");
                ErrorString(text);
                allowed = false;
            }
            const size_t bit =
                static_cast<size_t>(c) + static_cast<size_t>(m_ClassCount) * static_cast<size_t>(m.messageID);
            if (allowed)
                m_Matrix[bit >> 5] |= 1u << (bit & 31);
            else
                m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
        }
    }
}

void MessageHandler::SetMessageEnabled(uint32_t classIndex, const MessageDescriptor& message, bool enabled)
{
    NoteMessageReceiverChange();
    const int id = message.messageID;
    if (classIndex >= static_cast<uint32_t>(m_ClassCount) || id < 0 || id >= m_MessageCount)
        return;
    const ClassEntry& entry = m_Entries[classIndex];
    const bool handles =
        HasHandler(entry, message) && (static_cast<uint32_t>(id) >= entry.length || entry.handlerTypes[id] == nullptr ||
                                       entry.handlerTypes[id] == message.parameterType);
    const size_t bit = static_cast<size_t>(classIndex) + static_cast<size_t>(m_ClassCount) * static_cast<size_t>(id);
    if (enabled && handles)
        m_Matrix[bit >> 5] |= 1u << (bit & 31);
    else
        m_Matrix[bit >> 5] &= ~(1u << (bit & 31));
}

bool MessageHandler::CanHandleMessage(void* receiver, uint32_t classIndex, const MessageDescriptor& message) const
{
    if (classIndex >= m_EntryCount)
        return false;
    const ClassEntry& entry = m_Entries[classIndex];
    const int id = message.messageID;
    if (id >= 0 && static_cast<uint32_t>(id) < entry.length && entry.handlers[id] != nullptr)
        return true;
    if (entry.scriptDispatch == nullptr || (message.options & kSendToScripts) == 0)
        return false;
    if (entry.scriptCanHandle == nullptr)
        return false;
    MessageData empty;
    return entry.scriptCanHandle(receiver, id, empty);
}

void MessageHandler::HandleMessage(const ClassEntry& entry, void* receiver, int messageID, MessageData& data)
{
    if (messageID >= 0 && static_cast<uint32_t>(messageID) < entry.length && entry.handlers[messageID] != nullptr)
        entry.handlers[messageID](receiver, messageID, data);
    else if (entry.scriptDispatch != nullptr)
        entry.scriptDispatch(receiver, messageID, data);
}

void MessageHandler::Cleanup()
{
    NoteMessageReceiverChange();
    m_Registry = nullptr;
    m_RootClass = nullptr;
    TARVO_FREE(kMemPermanent, m_Matrix);
    m_Matrix = nullptr;
    m_MatrixWords = 0;
    for (uint32_t i = 0; i < m_EntryCount; ++i)
    {
        TARVO_FREE(kMemPermanent, m_Entries[i].handlers);
        TARVO_FREE(kMemPermanent, m_Entries[i].handlerTypes);
    }
    TARVO_FREE(kMemPermanent, m_Entries);
    m_Entries = nullptr;
    m_EntryCount = 0;
    m_ClassCount = 0;
    m_MessageCount = 0;
}
