#pragma once
// Image filters: per-camera post-processing callbacks that a component registers with the camera
// of its game object. Cameras live far above the components that register (script behaviours), so
// registration goes through these hooks, which the cameras install. Main thread only.
#include <cstdint>

class Component;
class GameObject;
class Object;

// Renders the effect from `source` into `destination`, render textures (this layer cannot name
// them) or none (the back buffer).
using ImageFilterRenderFunction = void (*)(Component& owner, Object* source, Object* destination);

struct ImageFilter
{
    Component* owner = nullptr;
    ImageFilterRenderFunction render = nullptr;
    bool transformsToLDR = false; // later filters of the chain no longer keep an HDR format
    bool opaque = false;          // runs after the opaque objects, not at the end
    int32_t executionOrder = 0;   // the owner's execution order: filters run in ascending order
};

struct ImageFilterHooks
{
    // Adds the filter to / removes it from the image filters of the game object's camera (nothing
    // without one). A filter is matched by owner and render function.
    void (*add)(GameObject& gameObject, const ImageFilter& filter);
    void (*remove)(GameObject& gameObject, const ImageFilter& filter);
};
void SetImageFilterHooks(const ImageFilterHooks& hooks);
const ImageFilterHooks& GetImageFilterHooks();

// Registers the component's filters again with its game object's camera when it is an enabled,
// active component that has one (a camera that joins after them calls it for each component of
// its game object). Installed by the script behaviours; null: nothing registers again.
using ImageFilterSource = void (*)(Component& component);
void SetImageFilterSource(ImageFilterSource source);
ImageFilterSource GetImageFilterSource();
