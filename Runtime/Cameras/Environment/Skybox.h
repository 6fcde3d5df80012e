#pragma once
// The sky: the Skybox component (class 45, a camera's own sky material) and the draw of a sky
// material around a camera. A shader with exactly six passes draws the six faces of a cube, face f
// with pass f (36 vertices); any other draws a tessellated unit sphere (5040 vertices) with each of
// its eligible passes (kinds 0, 1 and 4). Both are centred on the camera, scaled far beyond the far
// plane and drawn with an infinite far plane. The geometry is made on first use and kept until
// ReleaseSkyboxGeometry. Main thread only.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>
#include <vector>

class GameObject;
class GfxDevice;
class Material;
class Shader;

class Skybox : public Behaviour
{
    TARVO_DECLARE_OBJECT_CLASS(Skybox, Behaviour)
    TARVO_DECLARE_TRANSFER_OVERRIDES
  public:
    explicit Skybox(MemLabel label);

    // A skybox joins no update list.
    void AddToManager() override {}
    void RemoveFromManager() override {}
    static const char* GetTypeString() { return "Skybox"; }
    template <typename TransferFunction> void Transfer(TransferFunction& transfer);

    Material* GetMaterial() const;
    void SetMaterial(Material* material);

  private:
    PPtr<Material> m_CustomSkybox;
};

// The vertex of the cube (24 bytes) and of the sphere (28 bytes: the direction as texture
// coordinate 0).
struct SkyboxCubeVertex
{
    float x, y, z;
    uint32_t color;
    float u, v;
};
struct SkyboxSphereVertex
{
    float x, y, z;
    uint32_t color;
    float s, t, r;
};
static_assert(sizeof(SkyboxCubeVertex) == 24, "cube vertices are 24 bytes");
static_assert(sizeof(SkyboxSphereVertex) == 28, "sphere vertices are 28 bytes");

// The 36 cube vertices: face f (+Z, -Z, +X, -X, +Y, -Y) at 6f..6f+5.
void BuildSkyboxCube(SkyboxCubeVertex out[36]);
// The sphere's triangle list: the octahedron subdivided three times, then two horizon refinements.
// `refinements` (0-2) stops early (tests count the triangles after each step).
void BuildSkyboxSphere(std::vector<Vector3f>& out, int refinements = 2);

// Whether the material has a sky to draw: a shader with a runtime and six passes, or at least one
// pass of kind 0, 1 or 4 that the material does not disable. Anything else leaves the clear colour.
bool CanDrawSkyboxMaterial(const Material* material);
bool IsSixSidedSkyShader(const Shader& shader);

// What the sky needs of the camera it is drawn around (the camera fills it, Camera::GetSkyboxView).
struct SkyboxView
{
    Vector3f position;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float nearPlane = 0.3f;
    float farPlane = 1000.0f;
    bool orthographic = false;
};

// The sky of a camera's game object: its enabled Skybox component's material, else the render
// settings'; null when neither has a sky to draw (the camera keeps its clear colour).
Material* FindSkyboxMaterial(const GameObject* cameraObject);
// The projection the sky is drawn with: the view's perspective with near x 0.01 (identity for an
// orthographic view) turned into an infinite far plane.
Matrix4x4f CalculateSkyboxProjection(const SkyboxView& view, float projectionEpsilon);
// Draws the material around the view; nothing for a null material or one without a sky.
void RenderSkybox(Material* material, const SkyboxView& view);
// The sun's colour and direction and no other lights, as sky shaders read them.
void SetupSkyLighting(GfxDevice& device);
// Deletes both vertex buffers (the next draw makes them again).
void ReleaseSkyboxGeometry();

void RegisterSkyboxClass();
