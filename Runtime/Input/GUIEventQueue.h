#pragma once
// The engine-wide queue of immediate-mode GUI events (mouse events made from the touch-simulated
// mouse), consumed by the GUI pass and emptied at the end of every frame.
#include "Runtime/Input/InputEvent.h"

#include <cstddef>
#include <cstdint>

enum InputEventType : int32_t
{
    kInputEventMouseDown = 0,
    kInputEventMouseUp = 1,
    kInputEventMouseMove = 2,
    kInputEventMouseDrag = 3,
    kInputEventKeyDown = 4,
    kInputEventKeyUp = 5,
    kInputEventScrollWheel = 6,
    kInputEventRepaint = 7,
    kInputEventLayout = 8,
    kInputEventFresh = 11, // also "ignore": a type no control reacts to
    kInputEventUsed = 12,
};

class GUIEventQueue
{
  public:
    GUIEventQueue();
    ~GUIEventQueue();
    GUIEventQueue(const GUIEventQueue&) = delete;
    GUIEventQueue& operator=(const GUIEventQueue&) = delete;

    void PushBack(const InputEvent& event);
    // False when empty; otherwise the oldest event moves to `out`.
    bool PopFront(InputEvent& out);
    size_t Size() const;
    InputEvent& Get(size_t index);
    void Erase(size_t index);
    // The newest event of the display, or null.
    InputEvent* FindLastForDisplay(int32_t display);
    void Clear();

  private:
    struct Storage;
    Storage* m_Storage;
};

GUIEventQueue& GetInputEventQueue();

// The screen height (pixels) of a display, used to turn the mouse's bottom-left origin into the
// GUI's top-left one. Installed by the screen manager; without it the height reads 0.
void SetGUIScreenHeightSource(int (*screenHeight)(int display));

class InputManager;
// Queues the mouse events of one frame from the input manager's mouse state: a move or drag when
// the mouse moved or scrolled, then a down or up event for buttons 0 and 1 whose state changed
// since the last call (`previous` holds those states and is updated). `clickCount` goes into
// every event.
void QueueMouseEvents(const InputManager& input, int display, const bool down[3], bool previous[2], int32_t clickCount);
