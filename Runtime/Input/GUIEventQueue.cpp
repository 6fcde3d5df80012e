/*
 * Keeps GUI events in a deque behind one global queue and turns the input manager's mouse state
 * into such events. QueueMouseEvents compares this frame's buttons with the previous ones, fills
 * events through InitMouseEvent and pushes them in the order move, then button changes. The queue
 * is created by the first GetInputEventQueue call and deleted by the registered cleanup.
 */
#include "Runtime/Input/GUIEventQueue.h"

#include "Runtime/Core/Callbacks/Seams.h"
#include "Runtime/Core/Containers/StlAllocator.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Memory/StaticInitializer.h"
#include "Runtime/Input/InputManager.h"

#include <cfloat>
#include <deque>

struct GUIEventQueue::Storage
{
    std::deque<InputEvent, stl_allocator<InputEvent, kMemInput>> events;
};

namespace
{
GUIEventQueue* g_GUIEventQueue = nullptr;
int (*g_GUIScreenHeight)(int display) = nullptr;

void DestroyGUIEventQueue(void*)
{
    // Clearing the pointer afterwards matters, because GetInputEventQueue tests it to decide
    // whether to create a queue.
    if (g_GUIEventQueue != nullptr)
        TARVO_DELETE(g_GUIEventQueue, kMemInput);
    g_GUIEventQueue = nullptr;
}

StaticInitRegistrar s_GUIEventQueueRegistrar(nullptr, &DestroyGUIEventQueue);

void InitMouseEvent(const InputManager& input, int display, int32_t clickCount, InputEvent& e)
{
    e = InputEvent(display);
    const float height = g_GUIScreenHeight != nullptr ? static_cast<float>(g_GUIScreenHeight(display)) : 0.0f;
    e.mousePosition[0] = input.GetMousePosition()[0];
    // Flips the origin from bottom to top: with a height of 1080, a mouse y of 100 becomes 980.
    e.mousePosition[1] = height - input.GetMousePosition()[1];
    e.delta[0] = input.GetMouseDelta()[0];
    e.delta[1] = input.GetMouseDelta()[1];
    e.twist = 1.0f;
    e.clickCount = clickCount;
}

void QueueMouseButtonEvent(const InputManager& input, int display, int button, bool down, int32_t clickCount)
{
    InputEvent e;
    InitMouseEvent(input, display, clickCount, e);
    // For mouse events this field carries the button number, 0 or 1.
    e.pressure = button;
    e.type = down ? kInputEventMouseDown : kInputEventMouseUp;
    GUIEventQueue& q = GetInputEventQueue();
    q.PushBack(e);
    if (!down)
    {
        // A second "up" far outside every control, so no control stays hot after the release.
        InputEvent away(display);
        away.type = kInputEventMouseUp;
        away.mousePosition[0] = FLT_MAX;
        away.mousePosition[1] = FLT_MAX;
        q.PushBack(away);
    }
}
} // namespace

GUIEventQueue::GUIEventQueue()
{
    m_Storage = TARVO_NEW(Storage, kMemInput)();
}

GUIEventQueue::~GUIEventQueue()
{
    TARVO_DELETE(m_Storage, kMemInput);
}

void GUIEventQueue::PushBack(const InputEvent& event)
{
    m_Storage->events.push_back(event);
}

bool GUIEventQueue::PopFront(InputEvent& out)
{
    if (m_Storage->events.empty())
        return false;
    // Assignment duplicates the command name, so destroying the queued event on the next line
    // leaves out's name intact.
    out = m_Storage->events.front();
    m_Storage->events.pop_front();
    return true;
}

size_t GUIEventQueue::Size() const
{
    return m_Storage->events.size();
}

// The index is not checked and must be below Size().
InputEvent& GUIEventQueue::Get(size_t index)
{
    return m_Storage->events[index];
}

void GUIEventQueue::Erase(size_t index)
{
    if (index < m_Storage->events.size())
        m_Storage->events.erase(m_Storage->events.begin() + static_cast<std::ptrdiff_t>(index));
}

InputEvent* GUIEventQueue::FindLastForDisplay(int32_t display)
{
    // Testing before decrementing lets the unsigned index count down through 0 without wrapping.
    // The pointer returned refers into the queue and dies with its event.
    for (size_t i = m_Storage->events.size(); i-- > 0;)
        if (m_Storage->events[i].displayIndex == display)
            return &m_Storage->events[i];
    return nullptr;
}

void GUIEventQueue::Clear()
{
    m_Storage->events.clear();
}

GUIEventQueue& GetInputEventQueue()
{
    if (g_GUIEventQueue == nullptr)
        g_GUIEventQueue = TARVO_NEW(GUIEventQueue, kMemInput)();
    return *g_GUIEventQueue;
}

void SetGUIScreenHeightSource(int (*screenHeight)(int display))
{
    g_GUIScreenHeight = screenHeight;
    NoteSeamInstalled("SetGUIScreenHeightSource", screenHeight != nullptr);
}

void QueueMouseEvents(const InputManager& input, int display, const bool down[3], bool previous[2], int32_t clickCount)
{
    const float* d = input.GetMouseDelta();
    const float* s = input.GetMouseScrollDelta();
    // The squares are compared without a root, so 1e-6 means a combined length of 0.001. Scrolling
    // alone is enough to produce an event.
    if (d[0] * d[0] + d[1] * d[1] + s[0] * s[0] + s[1] * s[1] > 1e-6f)
    {
        InputEvent e;
        InitMouseEvent(input, display, clickCount, e);
        e.pressure = 0;
        e.type = kInputEventMouseMove;
        // A drag needs the button down in both frames; in the frame of the press itself the motion
        // is still a move, queued before the down event. Button 1 is tested last and wins when
        // both are held.
        if (down[0] && previous[0])
            e.type = kInputEventMouseDrag;
        if (down[1] && previous[1])
        {
            e.type = kInputEventMouseDrag;
            e.pressure = 1;
        }
        GetInputEventQueue().PushBack(e);
    }
    for (int b = 0; b < 2; ++b)
    {
        if (down[b] != previous[b])
        {
            QueueMouseButtonEvent(input, display, b, down[b], clickCount);
            previous[b] = down[b];
        }
    }
}
