#pragma once
// A camera's active lights: one record per light that matters for its view, in a fixed order the
// loops rely on (the main directional light, the other directional lights, on-screen spot lights,
// on-screen point lights, fading spot lights, fading point lights), with the size of each group.
// Every record holds a reference on its light's shared record.
#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Lighting/SharedLightData.h"

#include <cstdint>

struct ActiveLight
{
    SharedLightData* light = nullptr;
    int32_t probeOcclusionIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
    int32_t shadowIndex = -1;
    bool shadowsVisible = false;
    bool onScreen = false;
    bool crossesNearPlane = false;
    bool crossesFarPlane = false;
    bool twoRects = false;
    bool cookiePresent = false;
    bool offScreen = false;
    int32_t bakeUsage = kLightBakeRealtime;
    uint32_t cullingMask = 0xFFFFFFFFu;
    AABB bounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Rectf screenRects[2] = {{0.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 0.0f}};
    CookieTextureInfo cookie;
    int32_t renderMode = kLightRenderAuto;
    int32_t type = kLightPoint;
    Vector4f sphere = Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f);
    float range = 0.0f;
    float importance = 0.0f;
    float fade = 1.0f;
};

enum ActiveLightGroup : int
{
    kActiveDirectional = 0,
    kActiveSpotOnScreen = 1,
    kActivePointOnScreen = 2,
    kActiveSpotOffScreen = 3,
    kActivePointOffScreen = 4,
    kActiveLightGroupCount = 5,
};

struct ActiveLights
{
    ActiveLights() = default;
    ~ActiveLights() { Clear(); }
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Drops every record and its reference.
    void Clear();
    // A copy whose records hold their own references.
    void CopyFrom(const ActiveLights& other);
    // A record of `data` with one new reference and the fields read from it.
    ActiveLight& Append(SharedLightData& data);

    int GroupStart(int group) const
    {
        int start = 0;
        for (int i = 0; i < group; ++i)
            start += counts[i];
        return start;
    }

    dynamic_array<ActiveLight> lights{kMemTempJobAlloc};
    int32_t counts[kActiveLightGroupCount] = {};
    bool hasMainLight = false;
    bool directionalShadows = false;
    bool directionalShadowMask = false;
    bool localShadowMask = false;
};
