/*
 * Picks, sets up and draws the sky around a camera. FindSkyboxMaterial chooses the material;
 * RenderSkybox then swaps in its own projection and world matrices, writes the sun into the
 * built-in values, makes missing geometry, draws pass by pass and puts the matrices back. Both go
 * through CanDrawSkyboxMaterial, so the drawing code can count on a shader, a runtime and an
 * active sub-shader. The vertex buffers, their formats and the identity of the device that owns
 * them are shared through g_Sky, which has to be matched against the current device before a
 * buffer in it is used.
 */
#include "Runtime/Cameras/Environment/Skybox.h"

#include "Runtime/Cameras/Environment/ReflectionProbes.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/MeshVertexFormat.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/MeshData/VertexData.h"
#include "Runtime/Objects/NativeClassRegistration.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/ShaderData/ShaderTags.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// All four bytes are 0xFF, so this is opaque white whatever order the colour channels are read in.
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// 6 faces x 2 triangles x 3 corners; it has to agree with the array size BuildSkyboxCube fills.
constexpr int kCubeVertexCount = 36;
// Position, colour and the first texture coordinates.
constexpr uint32_t kSkyChannels =
    (1u << kShaderChannelVertex) | (1u << kShaderChannelColor) | (1u << kShaderChannelTexCoord0);

// A null buffer means "not made yet", which is what EnsureCube and EnsureSphere test. The two
// buffers are made independently, so either can exist without the other.
struct SkyGeometry
{
    GfxBuffer* cube = nullptr;
    GfxBuffer* sphere = nullptr;
    int sphereVertexCount = 0;
    MeshVertexFormat* cubeFormat = nullptr;
    MeshVertexFormat* sphereFormat = nullptr;
    GfxDevice* device = nullptr;
    uint32_t generation = 0;
};
SkyGeometry g_Sky;

// Buffers belong to the device that made them: once that device is gone (its teardown clears the
// declaration caches) or another is current, they are forgotten, never drawn or deleted through
// the new one.
void ForgetGeometryOfOtherDevices(GfxDevice& device)
{
    // The address alone does not identify a device, since a new one may be allocated where the old
    // one was; the generation tells those two apart.
    const uint32_t generation = VertexDeclarationCache::GetClearGeneration();
    if (g_Sky.device == &device && g_Sky.generation == generation)
        return;
    g_Sky = SkyGeometry();
    g_Sky.device = &device;
    g_Sky.generation = generation;
}

// Describes one interleaved stream of position, colour and texture coordinate 0. The dimension has
// to match the vertex struct: 2 gives 12 + 4 + 8 = 24 bytes for the cube, 3 gives 12 + 4 + 12 = 28
// for the sphere.
MeshVertexFormat* SkyFormat(int texCoordDimension)
{
    VertexChannelsLayout channels = kDefaultVertexChannelsLayout;
    channels.channels[kShaderChannelTexCoord0].dimension = static_cast<uint8_t>(texCoordDimension);
    VertexChannelLayout layout;
    // Cleared first so that no indeterminate byte reaches the format lookup.
    std::memset(&layout, 0, sizeof(layout));
    BuildSingleStreamChannels(kSkyChannels, channels, layout.channels);
    return GetMeshVertexFormatManager().GetVertexFormat(layout);
}

GfxBuffer* MakeVertexBuffer(GfxDevice& device, const void* data, uint32_t size, uint32_t stride)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.target = 1; // vertices
    desc.usage = 0;  // static
    desc.stride = stride;
    return device.CreateBuffer(desc, data);
}

// Makes the cube on first use. When the device returns no buffer the pointer stays null, so this
// draw is skipped and the next call tries again. ForgetGeometryOfOtherDevices must have run
// before, or a buffer of a former device would count as present.
bool EnsureCube(GfxDevice& device)
{
    if (g_Sky.cube != nullptr)
        return true;
    SkyboxCubeVertex vertices[kCubeVertexCount];
    BuildSkyboxCube(vertices);
    g_Sky.cube = MakeVertexBuffer(device, vertices, sizeof(vertices), sizeof(SkyboxCubeVertex));
    g_Sky.cubeFormat = SkyFormat(2);
    return g_Sky.cube != nullptr;
}

bool EnsureSphere(GfxDevice& device)
{
    if (g_Sky.sphere != nullptr)
        return true;
    std::vector<Vector3f> points;
    BuildSkyboxSphere(points);
    std::vector<SkyboxSphereVertex> vertices(points.size());
    for (size_t i = 0; i < points.size(); ++i)
    {
        const Vector3f& p = points[i];
        // On a unit sphere around the origin the position is also the view direction, so the same
        // three numbers serve as the texture coordinate.
        vertices[i] = SkyboxSphereVertex{p.x, p.y, p.z, kWhite, p.x, p.y, p.z};
    }
    g_Sky.sphere =
        MakeVertexBuffer(device, vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(SkyboxSphereVertex)),
                         sizeof(SkyboxSphereVertex));
    g_Sky.sphereVertexCount = static_cast<int>(vertices.size());
    g_Sky.sphereFormat = SkyFormat(3);
    return g_Sky.sphere != nullptr;
}

// Halves the arc between two unit vectors. The plain midpoint lies inside the sphere and
// normalizing pushes it back out: (1, 0, 0) and (0, 1, 0) average to (0.5, 0.5, 0), of length
// 0.707, and become (0.707, 0.707, 0). Opposite points would average to zero, but no edge of the
// starting octahedron spans more than 90 degrees.
Vector3f SkyMidpoint(const Vector3f& a, const Vector3f& b)
{
    return Normalize(a * 0.5f + b * 0.5f);
}

// Replaces each triangle with four: one at each corner and one joining the three edge midpoints.
// All four keep the winding of the original.
void SubdivideSky(std::vector<Vector3f>& triangles)
{
    std::vector<Vector3f> out;
    out.reserve(triangles.size() * 4);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const Vector3f a = triangles[i], b = triangles[i + 1], c = triangles[i + 2];
        const Vector3f ab = SkyMidpoint(a, b), bc = SkyMidpoint(b, c), ac = SkyMidpoint(a, c);
        for (const Vector3f& v : {a, ab, ac, ab, b, bc, bc, ac, ab, c, ac, bc})
            out.push_back(v);
    }
    triangles.swap(out);
}

// Splits the triangles near the horizon (every corner's |y| at most `threshold`) into three.
void RefineHorizon(std::vector<Vector3f>& triangles, float threshold)
{
    std::vector<Vector3f> out;
    out.reserve(triangles.size() * 2);
    for (size_t i = 0; i + 2 < triangles.size(); i += 3)
    {
        const Vector3f v[3] = {triangles[i], triangles[i + 1], triangles[i + 2]};
        // A single corner above the threshold is enough to keep the triangle whole.
        const float top = std::max({std::fabs(v[0].y), std::fabs(v[1].y), std::fabs(v[2].y)});
        if (top > threshold)
        {
            out.insert(out.end(), v, v + 3);
            continue;
        }
        // Height differences along the edges, in which the smallest marks the edge that runs most
        // nearly level. For corner heights 0, 0, 0.2 they are 0, 0.2, 0.2, so the apex is corner
        // 2, p is corner 0 and q is corner 1. Ties for the smallest fall to the last case, apex 1.
        const float e01 = std::fabs(v[0].y - v[1].y), e12 = std::fabs(v[1].y - v[2].y),
                    e20 = std::fabs(v[2].y - v[0].y);
        int apex; // the corner opposite the flattest edge; p and q follow it in winding order
        if (e01 < e12 && e01 < e20)
            apex = 2;
        else if (e12 < e01 && e12 < e20)
            apex = 0;
        else
            apex = 1;
        const Vector3f& a = v[apex];
        const Vector3f& p = v[(apex + 1) % 3];
        const Vector3f& q = v[(apex + 2) % 3];
        // Only the two edges that meet at the apex are cut; the level edge p-q stays whole. That
        // leaves a small triangle at the apex and the quad s, p, q, r below it.
        const Vector3f s = SkyMidpoint(a, p), r = SkyMidpoint(a, q);
        for (const Vector3f& x : {a, s, r})
            out.push_back(x);
        // Cuts the quad along its shorter diagonal, which avoids the more stretched pair of
        // triangles. Both branches keep the winding.
        if (SqrMagnitude(r - p) > SqrMagnitude(s - q))
        {
            for (const Vector3f& x : {s, p, q, r, s, q})
                out.push_back(x);
        }
        else
        {
            for (const Vector3f& x : {r, s, p, r, p, q})
                out.push_back(x);
        }
    }
    triangles.swap(out);
}

// The built-in vectors the sky lighting writes, found once.
struct SkyLightSlots
{
    int lightColor = -1, lightPosition = -1;
    int legacyColors[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    SkyLightSlots()
    {
        IsVectorParamName("_LightColor0", &lightColor);
        IsVectorParamName("_WorldSpaceLightPos0", &lightPosition);
        char name[] = "tarvo_LightColor0";
        for (int i = 0; i < 8; ++i)
        {
            // sizeof counts the terminating zero, so size - 2 is the final digit: 18 - 2 = 16, the
            // '0' that becomes '0' to '7'.
            name[sizeof(name) - 2] = static_cast<char>('0' + i);
            IsVectorParamName(name, &legacyColors[i]);
        }
    }
};

// Built on the first call rather than at program start, then reused for every sky.
const SkyLightSlots& SkySlots()
{
    static const SkyLightSlots slots;
    return slots;
}

// Writes directly into the device's built-in values. A slot outside the table, such as the initial
// -1, is dropped, so a name without a slot does no harm.
void WriteSkyVector(GfxDevice& device, int slot, const Vector4f& v)
{
    if (slot < 0 || slot >= kBuiltinVectorParamCount)
        return;
    float* out = device.GetBuiltinParamValues().vectors[slot];
    out[0] = v.x, out[1] = v.y, out[2] = v.z, out[3] = v.w;
}

// Materials disable passes by pass-type tag, not by index, so one entry switches off every pass of
// that type. A material without shared data disables nothing.
bool IsPassDisabledBy(const Material& material, const Pallastre::Pass& pass)
{
    const SharedMaterialData* data = material.GetSharedData();
    if (data == nullptr)
        return false;
    const int32_t tag = Pallastre::GetPassTypeTagID(pass.passType);
    for (int32_t disabled : data->disabledPasses)
        if (disabled == tag)
            return true;
    return false;
}

bool IsSpherePassKind(int32_t type)
{
    return type == Pallastre::kPassTypeAlways || type == Pallastre::kPassTypeVertex ||
           type == Pallastre::kPassTypeForwardBase;
}

void DrawSkyRange(GfxDevice& device, GfxBuffer* buffer, int stride, MeshVertexFormat* format, uint32_t channels,
                  int firstVertex, int vertexCount)
{
    VertexDeclaration* declaration = GetVertexDeclarationForChannels(format, channels, nullptr);
    MeshBuffers buffers;
    buffers.streams[0] = {buffer, stride};
    buffers.streamCount = 1;
    // The vertex count passed is the end of the range, not its length, because the draw starts at
    // firstVertex in every stream: the last cube face passes 30 + 6 = 36. This call may add
    // streams, so the arrays below are filled afterwards from the final streamCount.
    AddDefaultVertexStreams(device, buffers, firstVertex + vertexCount, channels, format->GetAvailableChannels());
    GfxBuffer* streams[MeshBuffers::kMaxStreams];
    int strides[MeshBuffers::kMaxStreams];
    for (int i = 0; i < buffers.streamCount; ++i)
    {
        streams[i] = buffers.streams[i].buffer;
        strides[i] = buffers.streams[i].stride;
    }
    DrawBuffersRange range = {};
    range.topology = kPrimitiveTriangles;
    range.firstVertex = static_cast<uint32_t>(firstVertex);
    range.vertexCount = static_cast<uint32_t>(vertexCount);
    device.DrawBuffers(nullptr, streams, strides, buffers.streamCount, &range, 1, declaration);
}

// Applies pass `index` of the material; false when it is disabled or cannot be applied.
bool ApplySkyPass(Material& material, Shader& shader, int index, PassContext& context, uint32_t& channels)
{
    Pallastre::SubShader* sub = shader.GetRuntime()->GetActiveSubShader();
    // The index check matters for the cube, whose loop always asks for passes 0 to 5 whatever the
    // active sub-shader holds.
    if (sub == nullptr || index >= static_cast<int>(sub->passes.size()))
        return false;
    if (IsPassDisabledBy(material, *sub->passes[index]))
        return false;
    // Starts negative so that a SetPass that leaves the mask untouched counts as a failure.
    // `channels` is written only on success.
    int32_t mask = -1;
    if (!material.SetPass(index, context, shader.GetActiveSubShaderIndex(), &mask) || mask < 0)
        return false;
    channels = static_cast<uint32_t>(mask);
    return true;
}
} // namespace

// ---- Component ----

Skybox::Skybox(MemLabel label) : Behaviour(label) {}

template <typename TransferFunction> void Skybox::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_CustomSkybox, "m_CustomSkybox");
}

TARVO_IMPLEMENT_TRANSFERS(Skybox)

Material* Skybox::GetMaterial() const
{
    return m_CustomSkybox.Dereference();
}

// Nothing caches the choice, so a new material is picked up by the next FindSkyboxMaterial.
void Skybox::SetMaterial(Material* material)
{
    m_CustomSkybox = PPtr<Material>(material);
}

// ---- Geometry ----

void BuildSkyboxCube(SkyboxCubeVertex out[36])
{
    // Corners A, B, C, D of each face; A (0, 1), B (1, 1), C (1, 0), D (0, 0).
    static const float kFaces[6][4][3] = {
        {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
        {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
        {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    };
    static const float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    static const int kCorners[6] = {0, 1, 2, 0, 2, 3}; // (A, B, C) and (A, C, D)
    for (int face = 0; face < 6; ++face)
        for (int i = 0; i < 6; ++i)
        {
            // Example: face 2, i = 4 gives corner 2, so out[16] is (1, -1, -1) with texture
            // coordinates (1, 0).
            const int c = kCorners[i];
            const float* p = kFaces[face][c];
            out[face * 6 + i] = SkyboxCubeVertex{p[0], p[1], p[2], kWhite, kUV[c][0], kUV[c][1]};
        }
}

void BuildSkyboxSphere(std::vector<Vector3f>& out, int refinements)
{
    const Vector3f px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
    out = {py, pz, px, py, px, nz, py, nz, nx, py, nx, pz, ny, px, pz, ny, nz, px, ny, nx, nz, ny, pz, nx};
    for (Vector3f& v : out)
        v = Normalize(v);
    // Three rounds take the 8 triangles to 32, 128 and 512, all of similar size; only the steps
    // after this favour the horizon.
    for (int step = 0; step < 3; ++step)
        SubdivideSky(out);
    const float thresholds[2] = {0.5f, 0.25f};
    // The second bound keeps the index inside `thresholds` when more than two refinements are
    // asked for.
    for (int step = 0; step < refinements && step < 2; ++step)
        RefineHorizon(out, thresholds[step]);
}

void ReleaseSkyboxGeometry()
{
    // The buffers are deleted only through the device that made them. Otherwise the pointers are
    // just dropped by the reset below, which runs in either case and makes a repeated call
    // harmless.
    if (IsGfxDeviceCreated() && g_Sky.device == &GetGfxDevice() &&
        g_Sky.generation == VertexDeclarationCache::GetClearGeneration())
    {
        GfxDevice& device = GetGfxDevice();
        if (g_Sky.cube != nullptr)
            device.DeleteBuffer(g_Sky.cube);
        if (g_Sky.sphere != nullptr)
            device.DeleteBuffer(g_Sky.sphere);
    }
    g_Sky = SkyGeometry();
}

// ---- Drawing ----

bool IsSixSidedSkyShader(const Shader& shader)
{
    // No shader here carries the "not six-sided" mark: six passes make a six-sided sky.
    return shader.GetRuntime() != nullptr && shader.GetPassCount() == 6;
}

bool CanDrawSkyboxMaterial(const Material* material)
{
    if (material == nullptr)
        return false;
    Shader* shader = material->GetShader();
    if (shader == nullptr || shader->GetRuntime() == nullptr || !shader->IsSupported())
        return false;
    const Pallastre::SubShader* sub = shader->GetRuntime()->GetActiveSubShader();
    if (sub == nullptr)
        return false;
    // A six-sided sky accepts passes of any kind, a sphere only the eligible kinds. One enabled
    // pass is enough; the disabled ones are skipped while drawing.
    const bool sixSided = IsSixSidedSkyShader(*shader);
    for (const Pallastre::Pass* pass : sub->passes)
        if ((sixSided || IsSpherePassKind(pass->passType)) && !IsPassDisabledBy(*material, *pass))
            return true;
    return false;
}

Matrix4x4f CalculateSkyboxProjection(const SkyboxView& view, float projectionEpsilon)
{
    Matrix4x4f projection;
    if (view.orthographic)
        return projection.SetIdentity();
    const float nearPlane = view.nearPlane * 0.01f;
    projection.SetPerspective(view.fieldOfView, view.aspect, nearPlane, view.farPlane);
    // Only the x and y scales of SetPerspective survive; the depth terms are replaced and no
    // longer depend on the far plane. At distance d the depth is (1 - e) - near * (2 - e) / d:
    // exactly -1 at the near plane and approaching 1 - e at infinity. The small e therefore keeps
    // even the farthest point just inside the depth limit of 1. A near plane of 0.3 becomes 0.003
    // here.
    const float e = projectionEpsilon * 0.000001f;
    projection.Get(2, 2) = e - 1.0f;
    projection.Get(3, 2) = -1.0f;
    projection.Get(2, 3) = nearPlane * (e - 2.0f);
    return projection;
}

// Must run before the passes are applied, since they read these values and the keywords of the
// same global pass context. None of it is undone afterwards: RenderSkybox restores matrices only.
void SetupSkyLighting(GfxDevice& device)
{
    Vector3f direction(0.0f, 0.0f, -1.0f);
    ColorRGBAf color(0.0f, 0.0f, 0.0f, 0.0f);
    const RenderSettings* settings = GetRenderSettingsPtr();
    if (const Light* sun = settings != nullptr ? settings->GetSun() : nullptr)
    {
        const SharedLightData& data = sun->GetLightData();
        // At any other probe depth the sun's colour stays black, while its direction is still
        // written.
        if (GetReflectionProbeRenderDepth() == 0)
            color = data.finalColor;
        // The shader gets the direction towards the sun, hence the negated forward vector; the w
        // of 0 written below marks it as a direction, not a position.
        direction = -data.GetForward();
    }
    const SkyLightSlots& slots = SkySlots();
    WriteSkyVector(device, slots.lightColor, Vector4f(color.r, color.g, color.b, color.a));
    WriteSkyVector(device, slots.lightPosition, Vector4f(direction.x, direction.y, direction.z, 0.0f));
    // No vertex lights: the eight legacy slots are black and no light-type keyword is on.
    for (int slot : slots.legacyColors)
        WriteSkyVector(device, slot, Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    if (PassContext* context = GetGlobalPassContextPtr())
        for (int keyword = 0; keyword <= 4; ++keyword) // spot, directional (+cookie), point (+cookie)
            context->keywords.Disable(keyword);
    ApplySHToDevice(device, SphericalHarmonicsL2());
}

void RenderSkybox(Material* material, const SkyboxView& view)
{
    if (!IsGfxDeviceCreated() || !CanDrawSkyboxMaterial(material))
        return;
    PassContext* context = GetGlobalPassContextPtr();
    if (context == nullptr)
        return;
    Shader& shader = *material->GetShader();
    GfxDevice& device = GetGfxDevice();
    // Copies, because the setters below overwrite the device's matrices. Every early return lies
    // above this point, so whatever is changed is also restored. The view matrix is not replaced:
    // the sky uses the one already set.
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedProjection = device.GetProjectionMatrix();

    // Far beyond the far plane, around the camera; the infinite far plane keeps it drawn.
    const float scale = view.farPlane * 10.0f;
    Matrix4x4f world;
    world.SetScale(Vector3f(scale, scale, scale));
    // With the scale on the diagonal and the position in the last column, a vertex v lands at
    // scale * v + position. A far plane of 1000 gives a sphere of radius 10000.
    const Vector3f position = view.position;
    world.Get(0, 3) = position.x;
    world.Get(1, 3) = position.y;
    world.Get(2, 3) = position.z;
    device.SetProjectionMatrix(CalculateSkyboxProjection(view, GetGraphicsCaps().infiniteProjectionEpsilonScale));
    device.UpdateViewProjectionMatrix();
    device.SetWorldMatrix(world);
    SetupSkyLighting(device);

    // Has to come before EnsureCube and EnsureSphere, which trust any non-null pointer in g_Sky.
    ForgetGeometryOfOtherDevices(device);
    if (IsSixSidedSkyShader(shader))
    {
        if (EnsureCube(device))
            for (int face = 0; face < 6; ++face)
            {
                uint32_t channels = 0;
                if (ApplySkyPass(*material, shader, face, *context, channels))
                    DrawSkyRange(device, g_Sky.cube, sizeof(SkyboxCubeVertex), g_Sky.cubeFormat, channels, face * 6, 6);
            }
    }
    else if (EnsureSphere(device))
    {
        const Pallastre::SubShader* sub = shader.GetRuntime()->GetActiveSubShader();
        for (int i = 0; i < static_cast<int>(sub->passes.size()); ++i)
        {
            uint32_t channels = 0;
            if (IsSpherePassKind(sub->passes[i]->passType) && ApplySkyPass(*material, shader, i, *context, channels))
                DrawSkyRange(device, g_Sky.sphere, sizeof(SkyboxSphereVertex), g_Sky.sphereFormat, channels, 0,
                             g_Sky.sphereVertexCount);
        }
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetProjectionMatrix(savedProjection);
}

Material* FindSkyboxMaterial(const GameObject* cameraObject)
{
    Material* material = nullptr;
    const Skybox* skybox = cameraObject != nullptr ? cameraObject->QueryComponent<Skybox>() : nullptr;
    if (skybox != nullptr && skybox->GetEnabled())
        material = skybox->GetMaterial();
    // Only a null material falls back to the render settings. A component material that is set but
    // cannot be drawn gives null in the end, not the settings' sky.
    if (material == nullptr)
        if (const RenderSettings* settings = GetRenderSettingsPtr())
            material = settings->GetSkyboxMaterial();
    return CanDrawSkyboxMaterial(material) ? material : nullptr;
}

void RegisterSkyboxClass()
{
    CompleteNativeClass({&TypeContainer<Skybox>::rtti, TypeOf<Behaviour>(), "Skybox", "", 45, sizeof(Skybox),
                         &ProduceObjectOfClass<Skybox>, false, false, nullptr, nullptr, nullptr});
}
