#pragma once
// The immediate-mode GUI module's face for the layers below it: behaviours with OnGUI join its list
// through their own node, and it runs one behaviour's OnGUI for the current event of a display.
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Strings/String.h"

#include <cstdint>

// A GUI style as script fields store it (the "GUIStyle" layout): the serialization below the module
// reads and writes this form, the module copies it from and into its native styles. Backgrounds and
// the font are instance IDs. The defaults are a default native style's.
struct GUIStyleData
{
    struct State
    {
        int32_t background = 0;
        ColorRGBAf textColor{0, 0, 0, 1};
    };
    core::string name;
    State states[8];            // normal, hover, active, focused, then the four "on" states
    RectOffsetValue offsets[4]; // border, margin, padding, overflow
    int32_t font = 0;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t clipping = 0;
    int32_t imagePosition = 0;
    Vector2f contentOffset{0, 0};
    float fixedWidth = 0.0f;
    float fixedHeight = 0.0f;
    bool stretchWidth = true;
    bool stretchHeight = false;
};

// What a behaviour keeps for the module between events (its control IDs); made by the module on
// the first OnGUI call, freed by the behaviour through `destroy` (the module may be gone by then).
struct OnGUILayoutCache
{
    void (*destroy)(OnGUILayoutCache* cache);
};

// How the dispatcher reaches a behaviour of its list.
struct OnGUIBehaviourCalls
{
    // Runs the behaviour's OnGUI (layout flag, skin index, display); true when it used the event.
    bool (*call)(void* behaviour, int32_t layoutFlag, int32_t skinIndex, int32_t display);
    // The behaviour's cache, null before its first OnGUI call.
    OnGUILayoutCache* (*cache)(void* behaviour);
    bool (*useGUILayout)(void* behaviour);
    int32_t (*displayMask)(void* behaviour); // bit d: the behaviour takes display d's events
};

// A behaviour's membership in the OnGUI list (circular; the head is the dispatcher's).
struct OnGUIListNode
{
    OnGUIListNode* prev = nullptr;
    OnGUIListNode* next = nullptr;
    void* behaviour = nullptr;
    int32_t instanceID = 0; // 0: never looked up (the behaviour lives as long as its node)
    const OnGUIBehaviourCalls* calls = nullptr;

    bool IsLinked() const { return prev != nullptr; }
    void Unlink()
    {
        if (prev == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

class IIMGUI
{
  public:
    virtual ~IIMGUI() = default;
    // One behaviour's OnGUI for the display's current event: the control-ID pass on the cache (made
    // when null), the clip stack, the managed bracket. `method` is the behaviour's OnGUI method
    // entry. True when the event was used.
    virtual bool DoOnGUI(int32_t display, OnGUILayoutCache*& cache, int32_t layoutFlag, int32_t skinIndex,
                         const void* method, int32_t instanceID) = 0;
    // Unlinks the node from any list and appends it to the dispatcher's (the head is refused).
    virtual void AddOnGUIBehaviour(OnGUIListNode& node) = 0;
    // The managed class TarvoEngine.GUIStyle (opaque), null when the scripts have none.
    virtual const void* GetGUIStyleClass() = 0;
    virtual void Reserved0() {}
    virtual void Reserved1() {}
    virtual int32_t Reserved2() { return 0; }
    // The display mask of a script class (opaque): its OnGUI's target displays, 1 when unknown.
    virtual int32_t GetOnGUITargetDisplays(const void* klass) = 0;
    // Between a native style (the record a managed GUIStyle points to) and its stored form; an
    // alignment outside 0..8 read from data becomes 0 with a warning.
    virtual void StyleToData(const void* style, GUIStyleData& out) = 0;
    virtual void DataToStyle(const GUIStyleData& data, void* style) = 0;
};
