/*
 * Carries plug-in messages from producer threads to script code through one mutex-guarded array.
 * Queueing deep-copies the caller's names and argument, so the producer may reuse its memory as
 * soon as the call returns. Delivery swaps the whole array out under the lock, then looks up each
 * object, turns the argument into a managed value and calls the script without the lock. Copying
 * and conversion count array depth the same way, so both stop at the same level. Each queued
 * message owns its blocks until delivery or the queue's destructor frees them.
 */
#include "Classes/Shell/PluginMessages.h"

#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/String.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Scripting/ObjectQueries.h"

#include <cstring>
#include <utility>

namespace
{
// Used for all text and element blocks here as well as the queue's array, so every free names the
// label its allocation used.
constexpr MemLabel kPluginMessageLabel = kMemUtility;

// The extra byte holds the terminator, so a length of 0 still gives a valid empty string that has
// to be freed.
char* CopyPluginText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(TARVO_MALLOC(kPluginMessageLabel, length + 1));
    if (length > 0)
        std::memcpy(copy, text, length);
    copy[length] = '\0';
    return copy;
}

// Deep copy of a producer's argument. `depth` counts the arrays around it: arrays past the nesting
// limit would arrive as null, so they are not copied (a cyclic or runaway structure ends here too).
void CopyPluginArgument(const PluginMessageArgument& from, PluginMessageArgument& to, int depth)
{
    // Elements live in raw malloc memory with no constructor run, so this assignment is what first
    // gives each slot null pointers and a zero count. The early return below relies on it.
    to = PluginMessageArgument();
    to.type = from.type;
    to.intValue = from.intValue;
    to.floatValue = from.floatValue;
    if (from.type == 4 && from.string != nullptr)
    {
        to.stringLength = from.stringLength;
        to.string = CopyPluginText(from.string, from.stringLength);
    }
    if (from.type == 5)
    {
        // The outermost array has depth 0, so with a limit of 10 the depths 0 to 9 are copied. An
        // array at depth 10 keeps type 5 but no elements, and conversion turns it into null.
        if (depth >= kMaxPluginArgumentNesting || from.elementCount <= 0 || from.elements == nullptr)
            return;
        to.elementCount = from.elementCount;
        to.elements = static_cast<PluginMessageArgument*>(
            TARVO_MALLOC(kPluginMessageLabel, sizeof(PluginMessageArgument) * size_t(from.elementCount)));
        for (int32_t i = 0; i < from.elementCount; ++i)
            CopyPluginArgument(from.elements[i], to.elements[i], depth + 1);
    }
}

// Resetting the message at the end leaves null pointers, so a second call on the same message
// frees nothing.
void FreePluginMessage(QueuedPluginMessage& m)
{
    DestroyPluginMessageArguments(m.argument.elements, m.argument.elementCount);
    if (m.argument.string != nullptr)
        TARVO_FREE(kPluginMessageLabel, m.argument.string);
    if (m.methodName != nullptr)
        TARVO_FREE(kPluginMessageLabel, m.methodName);
    if (m.objectName != nullptr)
        TARVO_FREE(kPluginMessageLabel, m.objectName);
    m = QueuedPluginMessage();
}

// `depth` starts at 0 for the outermost value and grows by one per enclosing array, matching the
// count used when the argument was copied.
ScriptingObjectPtr ConvertPluginArgumentAtDepth(const PluginMessageArgument& a, int depth)
{
    switch (a.type)
    {
    case 2:
        return ScriptingValueBox(qv::TypeOf<int32_t>(), &a.intValue);
    case 3:
        return ScriptingValueBox(qv::TypeOf<float>(), &a.floatValue);
    case 4:
        return a.string != nullptr ? CreateScriptingStringWithLength(a.string, a.stringLength)
                                   : CreateScriptingString("");
    case 5:
    {
        if (depth >= kMaxPluginArgumentNesting)
            return nullptr;
        // A missing element block or a negative count gives an empty managed array, not null, so
        // the script can tell it from an array past the limit.
        const int32_t count = (a.elementCount > 0 && a.elements != nullptr) ? a.elementCount : 0;
        // The array stays on this stack while its elements are made, so the collector sees it.
        ScriptingArrayPtr array = CreateScriptingArray(&System::Object::s_Type, sizeof(void*), count);
        for (int32_t i = 0; i < count; ++i)
            SetScriptingArrayElementRef(array, i, ConvertPluginArgumentAtDepth(a.elements[i], depth + 1));
        return reinterpret_cast<ScriptingObjectPtr>(array);
    }
    default:
        return nullptr;
    }
}

// Adapter to the scene. The `::` is needed: without it the member function would hide the free
// function and call itself.
struct SceneMessageReceiver final : PluginMessageQueue::Receiver
{
    GameObject* FindGameObject(const char* name) override { return ::FindGameObject(name); }
    bool Deliver(GameObject& target, const char* methodName, ScriptingObjectPtr argument) override
    {
        return SendMessageToGameObject(target, methodName, argument);
    }
};
} // namespace

ScriptingObjectPtr ConvertPluginMessageArgument(const PluginMessageArgument& argument)
{
    return ConvertPluginArgumentAtDepth(argument, 0);
}

void DestroyPluginMessageArguments(PluginMessageArgument* elements, int32_t count)
{
    if (elements == nullptr)
        return;
    // Counts down and does nothing for a count of 0 or below. Each element's own blocks go before
    // the block that holds their pointers.
    for (int32_t i = count; i-- > 0;)
    {
        if (elements[i].string != nullptr)
            TARVO_FREE(kPluginMessageLabel, elements[i].string);
        DestroyPluginMessageArguments(elements[i].elements, elements[i].elementCount);
    }
    TARVO_FREE(kPluginMessageLabel, elements);
}

PluginMessageQueue::PluginMessageQueue() : m_Messages(kPluginMessageLabel) {}

// Messages still waiting are freed without being delivered. No lock is taken, so producers must
// have stopped using this queue.
PluginMessageQueue::~PluginMessageQueue()
{
    for (size_t i = m_Messages.size(); i-- > 0;)
        FreePluginMessage(m_Messages[i]);
}

void PluginMessageQueue::Queue(const char* objectName, const char* methodName, const PluginMessageArgument* argument)
{
    // All copying happens before the lock is taken, so the mutex covers just the push. The array
    // then holds the same pointers and owns them; `m` has no destructor that would free them.
    QueuedPluginMessage m;
    if (objectName != nullptr)
        m.objectName = CopyPluginText(objectName, std::strlen(objectName));
    if (methodName != nullptr)
        m.methodName = CopyPluginText(methodName, std::strlen(methodName));
    if (argument != nullptr)
        CopyPluginArgument(*argument, m.argument, 0);
    Mutex::AutoLock lock(m_Mutex);
    m_Messages.push_back(m);
}

size_t PluginMessageQueue::GetCount()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Messages.size();
}

void PluginMessageQueue::Deliver(Receiver* receiver)
{
    SceneMessageReceiver sceneReceiver;
    Receiver& r = receiver != nullptr ? *receiver : sceneReceiver;
    dynamic_array<QueuedPluginMessage> batch(kPluginMessageLabel);
    // Runs until the queue is found empty. If a script handling message A queues B, B waits in
    // `m_Messages` and is delivered by the next round of this same call.
    for (;;)
    {
        {
            Mutex::AutoLock lock(m_Mutex);
            if (m_Messages.empty())
                return;
            std::swap(batch, m_Messages);
        }
        for (size_t i = 0; i < batch.size(); ++i)
        {
            const QueuedPluginMessage& m = batch[i];
            const char* name = m.objectName != nullptr ? m.objectName : "";
            const char* method = m.methodName != nullptr ? m.methodName : "";
            // The lookup is done per message, right before its delivery, because a script run by
            // an earlier message may have changed the scene.
            if (GameObject* target = r.FindGameObject(name))
            {
                ScriptingObjectPtr value = ConvertPluginMessageArgument(m.argument);
                if (!r.Deliver(*target, method, value))
                    PrintToConsole("SendMessage: object %s does not have receiver for function %s!\n", name, method);
            }
            else
                PrintToConsole("SendMessage: object %s not found!\n", name);
        }
        // Names and arguments must live until here, as the calls and log lines above point into
        // them. Clearing the batch makes the next swap leave an empty array for producers.
        for (size_t i = batch.size(); i-- > 0;)
            FreePluginMessage(batch[i]);
        batch.clear();
    }
}

PluginMessageQueue& GetPluginMessageQueue()
{
    // Never destroyed: producers may run until the process ends.
    static PluginMessageQueue* queue = TARVO_NEW(PluginMessageQueue, kPluginMessageLabel)();
    return *queue;
}

void DeliverQueuedPluginMessages(PluginMessageQueue& queue)
{
    queue.Deliver();
}

// A null message stays type 0 and reaches the script as null, while "" becomes a type 4 argument
// of length 0. The const_cast holds because queueing only reads and copies the text.
void TarvoSendMessage(const char* objectName, const char* methodName, const char* message)
{
    PluginMessageArgument argument;
    if (message != nullptr)
    {
        argument.type = 4;
        argument.string = const_cast<char*>(message);
        argument.stringLength = std::strlen(message);
    }
    GetPluginMessageQueue().Queue(objectName, methodName, &argument);
}
