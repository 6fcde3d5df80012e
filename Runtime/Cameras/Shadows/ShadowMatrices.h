#pragma once
// The light matrices of shadow maps: directional cascades fitted to the view (close or stable
// fit, snapped to whole texels), the six faces of a point light, a spot light's view, and the
// world-to-shadow matrices receivers sample with. Pure functions: the preparation job calls them.
#include "Runtime/Cameras/Shadows/ShadowMapLayout.h"
#include "Runtime/Core/Math/Geometry/Shapes.h"
#include "Runtime/Core/Math/Matrix4x4.h"

#include <cstdint>

struct ShadowCascade
{
    bool valid = false;
    Matrix4x4f view = Matrix4x4f::identity;
    Matrix4x4f projection = Matrix4x4f::identity;
    Matrix4x4f shadowMatrix = Matrix4x4f::identity;
    float nearDistance = 0.0f, farDistance = 0.0f;
    Vector3f sphereCenter = Vector3f(0.0f, 0.0f, 0.0f);
    float sphereRadius = 0.0f;
    float texelSizeX = 0.0f, texelSizeY = 0.0f;
};

struct DirectionalShadowFitSetup
{
    int projection = 1; // 0 close fit, 1 stable fit
    ShadowCascadeSplits splits;
    ShadowCascadeGrid grid;
    // The culling view's clip-to-world, and for the stable fit its clip-to-camera (the standard
    // projection's inverse; the camera's own for orthographic cameras) and camera-to-world.
    Matrix4x4f clipToWorld = Matrix4x4f::identity;
    Matrix4x4f clipToCamera = Matrix4x4f::identity;
    Matrix4x4f cameraToWorld = Matrix4x4f::identity;
    bool orthographic = false;
    float fieldOfView = 60.0f, nearClip = 0.3f, farClip = 1000.0f, shadowDistance = 50.0f;
    MinMaxAABB receiverBounds;
    MinMaxAABB casterBounds;
    // The light's axes (light-to-world columns); z is the direction its light travels.
    Vector3f lightX = Vector3f(1.0f, 0.0f, 0.0f), lightY = Vector3f(0.0f, 1.0f, 0.0f),
             lightZ = Vector3f(0.0f, 0.0f, 1.0f);
    float nearPlaneOffset = 3.0f;
    bool reversedZ = false;
};

// The receivers' matrix of a map with nothing in it: all zero (depth translation 1 under reversed
// depth), so every receiver reads itself lit.
void SetNoShadowMatrices(Matrix4x4f worldToShadow[kMaxShadowCascades], bool reversedZ);

// The fraction of the shadow distance at which the view's corner ray leaves the stable fit's culling
// sphere (1 when the corner is degenerate).
float StableFitDistanceFactor(const Matrix4x4f& clipToCamera, bool orthographic, float fieldOfView, float farClip);

// Fits every cascade and writes its record and worldToShadow[k] (invalid cascades keep what the
// array held: the no-shadow matrix). Returns the number of valid cascades.
int FitDirectionalCascades(const DirectionalShadowFitSetup& setup, ShadowCascade cascades[kMaxShadowCascades],
                           Matrix4x4f worldToShadow[kMaxShadowCascades]);

// The part of a frustum slice (near corners 0-3, far 4-7) inside the box: the corners of their
// intersection, appended to out (room for 48 points). Returns the count; 0 when they miss.
int ClipSliceToBox(const Vector3f corners[8], const MinMaxAABB& box, Vector3f* out);

// Near planes of local lights' maps.
float PointShadowNearPlane(float lightNearPlane, float range);
float SpotShadowNearPlane(float lightNearPlane, float range);

// The six cube-face views of a point light and their projection (90 degrees, far 1.01 x range).
void CalculatePointShadowFaces(const Vector3f& position, float range, float lightNearPlane, Matrix4x4f views[6],
                               Matrix4x4f& projection);

// A spot light's view, projection and world-to-shadow matrix.
void CalculateSpotShadowMatrices(const Matrix4x4f& worldToLight, float spotAngle, float range, float lightNearPlane,
                                 bool reversedZ, Matrix4x4f& view, Matrix4x4f& projection, Matrix4x4f& worldToShadow);

// texture bias (0.5 scale and offset on x, y, z) x projection (depth row negated under reversed
// depth) x view.
Matrix4x4f MakeShadowMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedZ);
