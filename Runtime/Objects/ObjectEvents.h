#pragma once
// The object model's use of the event manager: tear-down notifies an object's listeners.
class Object;

enum ObjectEventKind : int
{
    kObjectEventBecameVisible = 0,
    kObjectEventBecameInvisible = 1,
    kObjectEventDestroyed = 2,
    kObjectEventAnimator = 3,
};

// Notifies every listener of the object with the kind, then releases all its nodes and clears the
// list head.
void InvokeAndReleaseObjectEvents(Object* object, int kind);
