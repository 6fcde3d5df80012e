#pragma once
// Per-object listener lists. The list head lives in the object; nodes come from one engine-wide
// pool of 32-byte blocks.
#include <cstdint>

class Object;
class FixedSizeBlockPool;

enum EventKind
{
    kEventBecameVisible = 0,
    kEventBecameInvisible = 1,
    kEventWillDestroy = 2,
    kEventAnimatorSelf = 3,
};

typedef void (*EventCallback)(void* userData, Object* sender, int eventKind);

struct EventListenerNode
{
    void* userData;
    EventListenerNode* next;
    EventCallback callback;
    int32_t referenceCount; // 1 while registered, +1 while a notification walks over the node
};

class EventManager
{
  public:
    // Newest listener first. The same pair may be added twice (two nodes).
    static void AddEvent(EventListenerNode*& head, EventCallback callback, void* userData);
    // Removes the newest node with this callback and user data; no match changes nothing.
    static void RemoveEvent(EventListenerNode*& head, EventCallback callback, void* userData);
    static EventListenerNode* RemoveEventFromList(FixedSizeBlockPool& pool, EventListenerNode* first,
                                                  EventCallback callback, void* userData);
    static bool HasEvent(const EventListenerNode* head, EventCallback callback, void* userData);
    // Calls every listener registered when the walk starts and still registered when reached.
    // Listeners may add or remove listeners (themselves included) from their callbacks.
    static void InvokeEvents(FixedSizeBlockPool& pool, EventListenerNode* first, Object* sender, int eventKind);
    static void InvokeEvents(EventListenerNode* first, Object* sender, int eventKind);
    static void ReleaseNode(EventListenerNode* node, FixedSizeBlockPool& pool);
    // Tear-down: releases every node still in the list and clears the head.
    static void ReleaseAll(EventListenerNode*& head);

    static FixedSizeBlockPool& GetPool();
    static void CreatePool();
    static void DestroyPool();
};
