#pragma once
// Messages that native plug-ins send to script code: a game object's name, a method and an
// argument, queued from any thread and delivered on the main thread by the player-loop step, in
// queue order, to the object's script components. The queue is empty after every delivery.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Scripting/ScriptingBackend.h"

#include <cstddef>
#include <cstdint>

class GameObject;

// A tagged argument: 2 integer, 3 float, 4 string, 5 array; any other type is no argument.
struct PluginMessageArgument
{
    int32_t type = 0;
    int32_t intValue = 0;
    float floatValue = 0.0f;
    size_t stringLength = 0;
    char* string = nullptr; // owned, NUL-terminated
    int32_t elementCount = 0;
    PluginMessageArgument* elements = nullptr; // owned
};

struct QueuedPluginMessage
{
    char* objectName = nullptr; // owned
    char* methodName = nullptr; // owned
    PluginMessageArgument argument;
};

// Arrays nested deeper than this arrive as null.
constexpr int kMaxPluginArgumentNesting = 10;

class PluginMessageQueue
{
  public:
    PluginMessageQueue();
    ~PluginMessageQueue();
    PluginMessageQueue(const PluginMessageQueue&) = delete;
    PluginMessageQueue& operator=(const PluginMessageQueue&) = delete;

    // Producer side (any thread): copies the names and the argument (arrays deeper than the
    // nesting limit are not copied; a negative count or missing elements read as an empty array).
    void Queue(const char* objectName, const char* methodName, const PluginMessageArgument* argument);
    size_t GetCount();

    // Where delivery finds objects and calls scripts; the default uses the scene's objects and
    // their script components.
    struct Receiver
    {
        virtual ~Receiver() = default;
        virtual GameObject* FindGameObject(const char* name) = 0;
        // True when a script component had the method.
        virtual bool Deliver(GameObject& target, const char* methodName, ScriptingObjectPtr argument) = 0;
    };
    // Main thread: delivers every queued message, also those queued while delivering, then frees
    // them. The mutex is not held while scripts run, so a plug-in thread that queues while a script
    // waits for it never deadlocks.
    void Deliver(Receiver* receiver = nullptr);

  private:
    Mutex m_Mutex;
    dynamic_array<QueuedPluginMessage> m_Messages;
};

PluginMessageQueue& GetPluginMessageQueue();
void DeliverQueuedPluginMessages(PluginMessageQueue& queue);

// The managed value of an argument: boxed Int32, boxed Single, a string, or an Object array of the
// converted elements; null for anything else and for arrays nested deeper than the limit.
ScriptingObjectPtr ConvertPluginMessageArgument(const PluginMessageArgument& argument);
// Frees each element's string and, recursively, its elements, last to first, then the array.
void DestroyPluginMessageArguments(PluginMessageArgument* elements, int32_t count);

// Producer entry of the native plug-in interface: a message with a string argument (null: none).
void TarvoSendMessage(const char* objectName, const char* methodName, const char* message);
