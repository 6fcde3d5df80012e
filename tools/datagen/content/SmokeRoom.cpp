/*
 * Generates the engine objects of many small test scenes in memory: shaders, meshes, textures,
 * materials, cameras, lights and mesh objects. Each builder fills a Content, putting shared
 * resources in assets, scene objects and their components in scene, and shader objects with their
 * serialized bytes in two lists that grow together. The helpers at the top make one thing each,
 * and the builders chain them and stop at the first failure. Several builders reach back into
 * out.scene by position, so the order in which helpers append is part of their contract.
 */
#include "tools/datagen/content/SmokeRoom.h"

#include "Game/Core/GameNames.h"
#include "Game/Graphs/Check/UtilityCheck.h"
#include "Platform/Enlighten/EnlightenBlockWriter.h"
#include "Platform/Substance/SubstanceKit.h"
#include "Runtime/Cameras/Camera.h"
#include "Runtime/Cameras/Environment/ReflectionProbeComponent.h"
#include "Runtime/Cameras/Environment/RenderSettings.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Utilities/Identifiers.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Images/SharedTextureData.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/ParticleSystem/Modules/InitialModule.h"
#include "Runtime/ParticleSystem/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Procedural/ProceduralMaterial.h"
#include "Runtime/Procedural/ProceduralTexture.h"
#include "Runtime/Procedural/SubstanceArchive.h"
#include "Runtime/Rendering/MeshFilter.h"
#include "Runtime/Rendering/MeshRenderer.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderWriterForTools.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "tools/datagen/content/MakeObject.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace SmokeRoom
{
// One text holds both stages, selected by the VERTEX and FRAGMENT defines. Each stage repeats the
// #version line, since GLSL wants it ahead of the stage's other code. The position goes through
// object-to-world first and view-projection second; the result is one flat colour that no light
// changes.
const char* const kUnlitEs3 = "#ifdef VERTEX\n"
                              "#version 300 es\n"
                              "uniform highp mat4 tarvo_ObjectToWorld;\n"
                              "uniform highp mat4 tarvo_MatrixVP;\n"
                              "in highp vec4 in_POSITION0;\n"
                              "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform lowp vec4 _Color;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = _Color; }\n"
                              "#endif\n";
// The GLSL ES 2 form of the same program. It has no #version line, reads the position from
// _glesVertex as an attribute and writes gl_FragColor, because the in/out syntax and named outputs
// belong to ES 3.
const char* const kUnlitEs2 = "#ifdef VERTEX\n"
                              "uniform highp mat4 tarvo_ObjectToWorld;\n"
                              "uniform highp mat4 tarvo_MatrixVP;\n"
                              "attribute highp vec4 _glesVertex;\n"
                              "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex); }\n"
                              "#endif\n"
                              "#ifdef FRAGMENT\n"
                              "uniform lowp vec4 _Color;\n"
                              "void main() { gl_FragColor = _Color; }\n"
                              "#endif\n";

namespace
{
// The texture times the colour.
const char* const kTexturedEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform lowp vec4 _Color;\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() { SV_Target0 = texture(_MainTex, uv) * _Color; }\n"
                              "#endif\n";
// Pairs with the ES 2 vertex macro, which has to hand over a varying called uv; the name and
// precision here must stay in step with that macro.
const char* const kTexturedEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp vec4 _Color;\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = texture2D(_MainTex, uv) * _Color; }\n"
                              "#endif\n";
// The Metal twins of the texts above.
const MetalProgramsForTools kUnlitMetal = {
    TARVO_TOOLS_METAL_VERTEX("", "", "") "struct FGlobals\n{\n    float4 _Color;\n};\n"
                                         "fragment float4 frag(VOut in [[stage_in]], constant FGlobals& g "
                                         "[[buffer(0)]])\n{\n    return g._Color;\n}\n"};
// The three macro arguments add the texture coordinate to the vertex input, to the vertex output
// and to the copying code. All three are needed together: without the copy, the fragment stage
// would read a uv that was never written.
const MetalProgramsForTools kTexturedMetal = {TARVO_TOOLS_METAL_VERTEX(
    "    float2 uv [[attribute(3)]];\n", "    float2 uv;\n",
    "    o.uv = in.uv;\n") "struct FGlobals\n{\n    float4 _Color;\n};\n"
                           "fragment float4 frag(VOut in [[stage_in]], constant FGlobals& g [[buffer(0)]],\n"
                           "                     texture2d<float> _MainTex [[texture(0)]], sampler s "
                           "[[sampler(0)]])\n{\n"
                           "    return _MainTex.sample(s, in.uv) * g._Color;\n}\n"};

using DataGen::Make;

// Collects vertices and triangles for one mesh. Callers push a position and a normal for each
// vertex, and two uv floats for each or none at all, then add triangles by index and call Finish
// once. Indices are 16 bits wide, so a mesh may hold at most 65536 vertices.
struct MeshBuilder
{
    std::vector<Vector3f> positions, normals;
    // Two floats a vertex, flat. Left empty, it makes Finish skip the texture coordinates; partly
    // filled, it would be shorter than the count Finish passes.
    std::vector<float> uvs;
    std::vector<uint16_t> indices;

    // A triangle whose front faces `outward` (the winding turned when it does not).
    void Triangle(uint16_t a, uint16_t b, uint16_t c, const Vector3f& outward)
    {
        // The cross product of two edges gives the side the winding faces. If it points against
        // outward, swapping the last two corners turns the triangle round, so callers can list
        // corners in either direction. A triangle without area has a zero product and keeps its
        // order.
        const Vector3f n = Cross(positions[b] - positions[a], positions[c] - positions[a]);
        if (Dot(n, outward) < 0.0f)
            std::swap(b, c);
        indices.insert(indices.end(), {a, b, c});
    }

    // Turns the collected arrays into an engine mesh and returns null when the mesh object cannot
    // be made. The caller still has to add the mesh to the assets; nothing here registers it.
    Mesh* Finish(const char* name)
    {
        Mesh* mesh = Make<Mesh>();
        if (mesh == nullptr)
            return nullptr;
        mesh->SetName(name);
        mesh->SetVertices(positions.data(), positions.size());
        mesh->SetNormals(normals.data(), normals.size());
        // The count passed is the number of vertices with 2 components each, so uvs must hold
        // exactly twice as many floats as there are positions.
        if (!uvs.empty())
            mesh->SetUVs(0, uvs.data(), 2, positions.size());
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kMeshTopologyTriangles,
                         kMeshIndices16Bit);
        // Comes after the vertices and indices are in place, as the bounds are computed from the
        // mesh's own data.
        mesh->RecalculateBounds();
        return mesh;
    }
};

// With `uvRepeat` each face also maps 0..uvRepeat in both texture coordinates.
Mesh* MakeCube(float uvRepeat = 0.0f)
{
    // Every face gets four vertices of its own, because neighbouring faces share corner positions
    // but not normals. That makes 6 x 4 = 24 vertices and 12 triangles. With the default uvRepeat
    // of 0 the cube has no texture coordinates.
    MeshBuilder b;
    // Listed in the same corner order as the positions in the loop below. With uvRepeat 3 a face
    // runs from (0, 0) to (3, 3), which shows three tiles each way on a repeating texture.
    const float faceUvs[4][2] = {{0, 0}, {uvRepeat, 0}, {uvRepeat, uvRepeat}, {0, uvRepeat}};
    for (int axis = 0; axis < 3; ++axis)
        for (int sign = -1; sign <= 1; sign += 2)
        {
            Vector3f n(0, 0, 0), u(0, 0, 0), v(0, 0, 0);
            // The face's normal lies on one axis and its two half-edges on the next two, taken
            // round modulo 3. For axis 0 and sign 1 the normal is +x, u is half a unit along y and
            // v half a unit along z.
            n[axis] = static_cast<float>(sign);
            u[(axis + 1) % 3] = 0.5f;
            v[(axis + 2) % 3] = 0.5f;
            // Taken before the face's corners are pushed, so base to base + 3 are its own four
            // vertices.
            const uint16_t base = static_cast<uint16_t>(b.positions.size());
            const Vector3f c = n * 0.5f;
            int corner = 0;
            for (const Vector3f& p : {c - u - v, c + u - v, c + u + v, c - u + v})
            {
                b.positions.push_back(p);
                b.normals.push_back(n);
                if (uvRepeat > 0.0f)
                    b.uvs.insert(b.uvs.end(), {faceUvs[corner][0], faceUvs[corner][1]});
                ++corner;
            }
            // Both triangles share the diagonal from corner 0 to corner 2. The u and v axes do not
            // depend on the sign, so the corners run the wrong way on some faces; Triangle
            // corrects that from the normal.
            b.Triangle(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), n);
            b.Triangle(base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), n);
        }
    // Two names, so a scene that holds the plain and the tiled cube together can tell them apart.
    return b.Finish(uvRepeat > 0.0f ? "SmokeRoom Tiled Cube" : "SmokeRoom Cube");
}

// A unit quad in the xy plane, drawn from both sides; uv (0, 0) at the lower left.
Mesh* MakeQuad()
{
    // Two copies of the four corners, one with normals along -z and one along +z, give 8 vertices
    // and 4 triangles. Lighting is therefore right from either side, which a single copy drawn
    // double-sided would not manage.
    MeshBuilder b;
    const float corners[4][2] = {{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
    for (int side = 0; side < 2; ++side)
    {
        // Side 0 faces -z. The scenes here mostly place their camera at negative z looking along
        // +z, so this is the side they see when the quad is not turned.
        const Vector3f n(0.0f, 0.0f, side == 0 ? -1.0f : 1.0f);
        const uint16_t base = static_cast<uint16_t>(b.positions.size());
        for (const auto& c : corners)
        {
            b.positions.push_back(Vector3f(c[0], c[1], 0.0f));
            b.normals.push_back(n);
            // The uv follows the corner's position, not the side: x = -0.5 gives u = 0 on both.
            // Seen from behind, a texture therefore appears mirrored.
            b.uvs.insert(b.uvs.end(), {c[0] + 0.5f, c[1] + 0.5f});
        }
        b.Triangle(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), n);
        b.Triangle(base, static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 3), n);
    }
    return b.Finish("SmokeRoom Quad");
}

// Radius 0.5, 16 rings of 24 segments.
Mesh* MakeSphere()
{
    MeshBuilder b;
    // With the inclusive loops below this makes 17 x 25 = 425 vertices, comfortably inside 16-bit
    // indices.
    const int rings = 16, segments = 24;
    // Both loops include their end value. Segment 24 repeats segment 0's positions, and each pole
    // is repeated for every segment, so that the index formula works without a special case at the
    // seam.
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            // Theta runs from the +y pole at 0 to the -y pole at pi, and phi once around the y
            // axis. The unit direction is the normal, and half of it is the position.
            const float theta = static_cast<float>(M_PI) * static_cast<float>(r) / rings;
            const float phi = 2.0f * static_cast<float>(M_PI) * static_cast<float>(s) / segments;
            const Vector3f n(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi));
            b.positions.push_back(n * 0.5f);
            b.normals.push_back(n);
        }
    // Row-major index with 25 vertices to a ring: at(0, 24) is 24 and at(1, 0) is 25.
    auto at = [&](int r, int s) { return static_cast<uint16_t>(r * (segments + 1) + s); };
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint16_t a = at(r, s), c = at(r + 1, s), d = at(r + 1, s + 1), e = at(r, s + 1);
            // The centre of the four corners points away from the sphere's middle, so it serves as
            // the outward direction that settles the winding of both triangles.
            const Vector3f mid = (b.positions[a] + b.positions[c] + b.positions[d] + b.positions[e]) * 0.25f;
            // On the first ring a and e are both the pole, and on the last ring c and d are, so
            // one of the two triangles there would have no area. Skipping them leaves 24 x (2 x 16
            // - 2) = 720 triangles.
            if (r != 0)
                b.Triangle(a, c, e, mid);
            if (r != rings - 1)
                b.Triangle(e, c, d, mid);
        }
    return b.Finish("SmokeRoom Sphere");
}

// 3x3, point sampled: the known texel in the middle, a light and dark checker around it.
Texture2D* MakeTexture()
{
    Texture2D* texture = Make<Texture2D>();
    // InitTexture has to succeed before the pixels are touched, since it is what gives the texture
    // its 3 x 3 image.
    if (texture == nullptr || !texture->InitTexture(3, 3, kTexFormatRGBA32, 0, 1, -1, 0))
        return nullptr;
    texture->SetName("SmokeRoom Texels");
    texture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* pixels = texture->GetCPUImage()->GetData();
    for (int i = 0; i < 9; ++i)
    {
        // Even indices are light and odd ones dark. In a row of three this alternates across rows
        // as well: 0, 2, 4, 6 and 8 are the corners and the middle. Index 4 would be light, but
        // takes kQuadCenterTexel instead.
        const uint8_t value = (i % 2) == 0 ? 230 : 20;
        const uint8_t* rgb = i == 4 ? kQuadCenterTexel : nullptr;
        pixels[i * 4 + 0] = rgb ? rgb[0] : value;
        pixels[i * 4 + 1] = rgb ? rgb[1] : value;
        pixels[i * 4 + 2] = rgb ? rgb[2] : value;
        pixels[i * 4 + 3] = 255;
    }
    return texture;
}

// The shader of `desc`, its record's bytes in out.shaderBytes, appended to out.shaders; null (with a
// message) when it cannot be made.
Shader* AddShader(Content& out, const GlslShaderForTools& desc)
{
    // The slot is added first so that the writer can fill it in place. On success the shader joins
    // out.shaders, and entry i of shaders then belongs to entry i of shaderBytes. On failure the
    // extra slot stays behind, so the caller must give up the whole content.
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The object and its bytes are made separately, and both are needed. The name set on the
    // object further down is the same one the description carried into the bytes.
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the shader '%s' cannot be made\n", desc.name);
        return nullptr;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    return shader;
}

// A material of `shader` in one colour, with `texture` as its _MainTex when given, appended to
// out.assets; null when it cannot be made.
Material* AddMaterial(Content& out, const char* name, Shader* shader, ColorRGBAf rgba, Texture* texture = nullptr)
{
    // The material is returned and also stored in out.assets, so callers need not add it again.
    // The texture is not stored here: whoever made it must put it among the assets.
    Material* m = Make<Material>();
    if (m == nullptr)
        return nullptr;
    m->SetName(name);
    m->SetShader(shader);
    // Written straight into the saved property table under the name that the shader texts declare
    // as a uniform. A different spelling would leave the shader's _Color without this value.
    m->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = rgba;
    if (texture != nullptr)
        m->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = texture;
    out.assets.push_back(m);
    return m;
}

// One shader of a check scene and a material of it in one colour; null when either cannot be made.
// Render settings with a flat ambient of `grey`; null when they cannot be made.
RenderSettings* MakeFlatAmbient(float grey)
{
    // The settings are returned unattached; the caller pushes them into its scene list. Grey 0
    // gives a scene lit by its lights alone.
    auto* settings = Make<RenderSettings>();
    if (settings == nullptr)
        return nullptr;
    settings->m_AmbientMode = kAmbientFlat;
    // Sky, equator and ground all get the same colour, so the ambient is uniform whichever of them
    // is read.
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor =
        ColorRGBAf(grey, grey, grey, 1.0f);
    return settings;
}

// Takes the same steps as AddShader above and keeps shaders and shaderBytes paired in the same
// way. MakeCheckMaterial, AddSurfaceMaterial and UnlitShader get their shaders here.
Shader* MakeShader(Content& out, const GlslShaderForTools& desc)
{
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()))
    {
        std::fprintf(stderr, "tarvo-datagen: the shader '%s' cannot be made\n", desc.name);
        return nullptr;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    return shader;
}

// Appends one shader and one material on each call. A scene that wants several colours of one
// shader calls this once and builds the other materials from the resulting shader, as
// BuildGameRoom and BuildHudRoom do.
Material* MakeCheckMaterial(Content& out, const GlslShaderForTools& desc, const char* materialName, ColorRGBAf color)
{
    Shader* shader = MakeShader(out, desc);
    // The material is attempted only once the shader exists, so the single null test below covers
    // both failures. If only the material fails, the shader is already in out.
    Material* material = shader != nullptr ? Make<Material>() : nullptr;
    if (material == nullptr)
        return nullptr;
    material->SetName(materialName);
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = color;
    out.assets.push_back(material);
    return material;
}
} // namespace

bool Build(Content& out, bool withMetal, bool hostileMetal)
{
    // The code below addresses these by position: 0 unlit, 1 textured, 2 lit, 3 translucent, and
    // the three hostile twins from 4 on. A new entry in the middle would shift the materials onto
    // the wrong shaders.
    std::vector<GlslShaderForTools> shaderDescs = {
        {"SmokeRoom/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false},
        {"SmokeRoom/Textured", kTexturedEs3, kTexturedEs2, "", nullptr, false},
        ForwardLitShaderForTools("SmokeRoom/Lit"),
        {"SmokeRoom/Translucent", kUnlitEs3, kUnlitEs2, "", "Transparent", true},
    };
    // The hostile twins: the unlit one with its vertex blob cut inside the entry point's name (the
    // source offset past the blob), with a loop outside the subset, with its constants at 31.
    static const std::string loop = []
    {
        // Built once and kept static, because the program table below stores the c_str() pointer
        // and is read after this block has ended. The searched line must occur in the unlit Metal
        // text word for word, as replace throws when find comes back empty-handed.
        std::string text = kUnlitMetal.source;
        const std::string body = "    return g._Color;";
        return text.replace(text.find(body), body.size(), "    while (g._Color.a > 2.0)\n    {\n    }\n" + body);
    }();
    static const std::string bind31 = []
    {
        std::string text = kUnlitMetal.source;
        const std::string at = "constant VGlobals& g [[buffer(0)]]";
        return text.replace(text.find(at), at.size(), "constant VGlobals& g [[buffer(31)]]");
    }();
    // Also static, since the descriptions store pointers to these elements. The first entry reuses
    // the plain unlit source and differs only in its second value.
    static const MetalProgramsForTools hostile[3] = {{kUnlitMetal.source, 8}, {loop.c_str()}, {bind31.c_str()}};
    const char* const hostileNames[3] = {"SmokeRoom/CutMetalBlob", "SmokeRoom/MetalLoop", "SmokeRoom/MetalBind31"};
    // The flag is part of the loop condition, so without it the loop ends before its first round
    // and the list stays at four shaders.
    for (int i = 0; i < 3 && hostileMetal; ++i)
    {
        shaderDescs.push_back({hostileNames[i], kUnlitEs3, kUnlitEs2, "", nullptr, false});
        shaderDescs.back().metal = &hostile[i];
    }
    // The room's own variant also draws on Metal.
    if (withMetal)
    {
        // Adds Metal programs to the first four descriptions only. The hostile twins already carry
        // their own, whether or not withMetal is set. The translucent shader shares the unlit
        // program, as it differs in queue and blending and not in its text.
        shaderDescs[0].metal = shaderDescs[3].metal = &kUnlitMetal;
        shaderDescs[1].metal = &kTexturedMetal;
        shaderDescs[2].metal = GetForwardLitMetalForTools();
    }
    // Sized in advance and filled by index, so that shaders[i] is the shader of shaderDescs[i] for
    // the materials below.
    std::vector<Shader*> shaders(shaderDescs.size());
    for (size_t i = 0; i < shaderDescs.size(); ++i)
        if ((shaders[i] = AddShader(out, shaderDescs[i])) == nullptr)
            return false;
    Mesh* cube = MakeCube();
    Mesh* quad = MakeQuad();
    Mesh* sphere = MakeSphere();
    Texture2D* texels = MakeTexture();
    // One test for all four: making the later ones after an earlier failure does no harm, because
    // nothing is added to out until all of them exist.
    if (cube == nullptr || quad == nullptr || sphere == nullptr || texels == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the smoke room's meshes or texture cannot be made\n");
        return false;
    }
    out.assets.insert(out.assets.end(), {cube, quad, sphere, texels});

    auto material = [&](const char* name, Shader* shader, ColorRGBAf rgba, Texture2D* texture)
    { return AddMaterial(out, name, shader, rgba, texture); };
    const float* far = kFarQuadColor;
    const float* near = kNearQuadColor;
    // The colour is pure red and the shader ignores light, so each pixel the cube covers should
    // hold one known value.
    Material* red = material("SmokeRoom Red", shaders[0], ColorRGBAf(1, 0, 0, 1), nullptr);
    Material* textured = material("SmokeRoom Texels", shaders[1], ColorRGBAf(1, 1, 1, 1), texels);
    Material* grey = material("SmokeRoom Grey", shaders[2], ColorRGBAf(0.7f, 0.7f, 0.7f, 1), nullptr);
    // Both panes use the translucent shader and differ in colour alone, so their overlap shows in
    // which order they were blended.
    Material* blue = material("SmokeRoom Far", shaders[3], ColorRGBAf(far[0], far[1], far[2], far[3]), nullptr);
    Material* yellow = material("SmokeRoom Near", shaders[3], ColorRGBAf(near[0], near[1], near[2], near[3]), nullptr);
    if (red == nullptr || textured == nullptr || grey == nullptr || blue == nullptr || yellow == nullptr)
        return false;

    GameObject& cameraObject = CreateGameObject("SmokeRoom.Camera", {"Transform", "Camera"});
    cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -6.0f));
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    // The constant is in bytes, as a check on screen pixels would read it, while the camera wants
    // 0 to 1.
    camera->SetBackgroundColor(
        ColorRGBAf(kClearColor[0] / 255.0f, kClearColor[1] / 255.0f, kClearColor[2] / 255.0f, 1.0f));
    // The object comes first, then its transform, then the other components. The later helpers
    // append in the same order, and builders count back from the end of the list on the strength
    // of it.
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});

    // The room is lit by its two lights alone: a black flat ambient, no fog.
    RenderSettings* settings = MakeFlatAmbient(0.0f);
    if (settings == nullptr)
        return false;
    out.scene.push_back(settings);

    // The sphere's light: a warm sun from the upper left front (the base pass) and an orange point
    // light below its right side (an additive pass).
    const float degrees = static_cast<float>(M_PI) / 180.0f;
    struct LightDesc
    {
        const char* name;
        int32_t type;
        Vector3f position, eulerDegrees;
        float range, intensity;
        ColorRGBAf color;
    };
    // The positions matter for the lamp alone, as a directional light works by its rotation. The
    // lamp's range of 4 reaches the sphere at (2.7, -0.9, 0.5), about 1.5 away.
    const LightDesc lights[] = {
        {"SmokeRoom.Sun", kLightDirectional, Vector3f(0, 3, -3), Vector3f(35, 40, 0), 10.0f, 1.0f,
         ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f)},
        {"SmokeRoom.Lamp", kLightPoint, Vector3f(3.6f, -1.7f, -0.4f), Vector3f(0, 0, 0), 4.0f, 1.5f,
         ColorRGBAf(1.0f, 0.55f, 0.2f, 1.0f)},
    };
    for (const LightDesc& desc : lights)
    {
        GameObject& go = CreateGameObject(desc.name, {"Transform", "Light"});
        // The table is in degrees for reading, but EulerToQuaternion takes radians, hence the
        // factor.
        go.QueryTransform()->SetLocalPositionRotationAndScale(
            desc.position, EulerToQuaternion(desc.eulerDegrees * degrees), Vector3f(1, 1, 1));
        Light* light = go.QueryComponent<Light>();
        light->SetType(desc.type);
        light->SetRange(desc.range);
        light->SetIntensity(desc.intensity);
        light->SetColor(desc.color);
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), light});
    }

    struct Shape
    {
        const char* name;
        Mesh* mesh;
        Material* material;
        Vector3f position;
        Vector3f eulerDegrees;
        Vector3f scale;
    };
    // The two panes overlap in x from -0.35 to 0.35: the far one spans -1.05 to 0.35 at z = 1 and
    // the near one -0.35 to 1.05 at z = 0.5. Correct back-to-front drawing puts yellow over blue
    // there.
    std::vector<Shape> shapes = {
        {"SmokeRoom.Cube", cube, red, Vector3f(0, 0, 0), Vector3f(20, 35, 0), Vector3f(1.6f, 1.6f, 1.6f)},
        {"SmokeRoom.Sphere", sphere, grey, Vector3f(2.7f, -0.9f, 0.5f), Vector3f(0, 0, 0), Vector3f(1.6f, 1.6f, 1.6f)},
        {"SmokeRoom.Quad", quad, textured, Vector3f(-2.7f, -0.9f, 0), Vector3f(0, 0, 0), Vector3f(1.6f, 1.6f, 1)},
        {"SmokeRoom.FarGlass", quad, blue, Vector3f(-0.35f, 2.2f, 1.0f), Vector3f(0, 0, 0), Vector3f(1.4f, 1, 1)},
        {"SmokeRoom.NearGlass", quad, yellow, Vector3f(0.35f, 2.2f, 0.5f), Vector3f(0, 0, 0), Vector3f(1.4f, 1, 1)},
    };
    const char* const hostileCubes[3] = {"SmokeRoom.CutMetalBlob", "SmokeRoom.MetalLoop", "SmokeRoom.MetalBind31"};
    for (int i = 0; i < 3 && hostileMetal; ++i)
    {
        // The offset 4 skips the four regular shaders, so i = 0, 1 and 2 take the three hostile
        // ones in the order they were pushed.
        Material* m = material(hostileCubes[i], shaders[4 + size_t(i)], ColorRGBAf(0, 1, 0, 1), nullptr);
        if (m == nullptr)
            return false;
        // The small cubes stand in a row below the room at x = -2, 0 and 2, clear of each other at
        // a width of 0.6, so each shader's result can be looked at separately.
        shapes.push_back({hostileCubes[i], cube, m, Vector3f(-2.0f + 2.0f * float(i), -2.4f, 0), Vector3f(0, 0, 0),
                          Vector3f(0.6f, 0.6f, 0.6f)});
    }
    const float toRadians = static_cast<float>(M_PI) / 180.0f;
    for (const Shape& shape : shapes)
    {
        GameObject& go = CreateGameObject(shape.name, {"Transform", "MeshFilter", "MeshRenderer"});
        Transform* transform = go.QueryTransform();
        transform->SetLocalPositionRotationAndScale(shape.position, EulerToQuaternion(shape.eulerDegrees * toRadians),
                                                    shape.scale);
        MeshFilter* filter = go.QueryComponent<MeshFilter>();
        MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
        // Mesh and material are referenced by instance ID and not by pointer, which is why both
        // have to exist as objects before this loop.
        filter->SetSharedMesh(shape.mesh->GetInstanceID());
        // The slot count is set before the slot itself is filled.
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, shape.material->GetInstanceID());
        out.scene.insert(out.scene.end(), {&go, transform, filter, renderer});
    }
    return true;
}
namespace
{
// Programs no device compiles: a shader that no subshader of runs.
const char* const kUnsupportedEs3 = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "void main() { gl_Position = no_such_function(); }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "void main() { no_such_function(); }\n"
                                    "#endif\n";
// The ES 2 counterpart calls the same undeclared function, so the shader fails whichever of the
// two texts a device picks.
const char* const kUnsupportedEs2 = "#ifdef VERTEX\n"
                                    "void main() { gl_Position = no_such_function(); }\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "void main() { no_such_function(); }\n"
                                    "#endif\n";
// The check scenes' camera: 6 units before the origin, clearing to black.
void AddBlackCamera(Content& out, const char* name)
{
    // Appends object, transform and camera in that order. Callers that want another clear mode,
    // rendering path or clip range fetch the camera with out.scene.back() right after this call,
    // so the camera has to stay last.
    GameObject& cameraObject = CreateGameObject(name, {"Transform", "Camera"});
    cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -6.0f));
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});
}

// Black flat ambient, so only the scene's lights light it; false when the settings cannot be made.
bool AddBlackAmbient(Content& out)
{
    // The settings become the last entry of out.scene, which BuildReflectiveSphere uses to fetch
    // them and add its skybox.
    RenderSettings* settings = MakeFlatAmbient(0.0f);
    if (settings == nullptr)
        return false;
    out.scene.push_back(settings);
    return true;
}

// An object drawing the mesh with one material.
// A camera clearing to `colour` (bytes) at `depth` in the camera order, into `target` when given,
// seeing the layers of `cullingMask`.
struct SolidCamera
{
    // Describes one camera for AddSolidCamera. The struct only borrows its pointers, so the name
    // and the three colour bytes must outlive the call; the callers pass literals, constants or
    // strings of the surrounding function.
    const char* name;
    Vector3f position;
    const uint8_t* colour;
    // Null means the camera draws to the screen.
    RenderTexture* target;
    // Cameras of a lower depth draw first. Scenes that show a render texture give its camera -1
    // and the screen camera 0, so that the texture is filled before it is sampled.
    float depth;
    uint32_t cullingMask = ~0u;
};
void AddSolidCamera(Content& out, const SolidCamera& c)
{
    // The camera ends up as the last entry of out.scene. ShowTargetOnQuad and BuildProcedural rely
    // on this when they switch it to an orthographic view.
    GameObject& go = CreateGameObject(c.name, {"Transform", "Camera"});
    go.QueryTransform()->SetLocalPosition(c.position);
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(c.colour[0] / 255.0f, c.colour[1] / 255.0f, c.colour[2] / 255.0f, 1));
    camera->SetDepth(c.depth);
    // The default mask of all ones leaves the camera's own setting alone, so only a caller that
    // asks for certain layers changes it.
    if (c.cullingMask != ~0u)
        camera->SetCullingMask(c.cullingMask);
    if (c.target != nullptr)
        camera->SetTargetTexture(c.target);
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), camera});
}

// Appends exactly four entries: object, transform, mesh filter, renderer. Callers that adjust the
// result afterwards count on this: the renderer is back(), the transform is at size - 3 and the
// object at size - 4. An added component here would break those offsets.
GameObject& AddMeshObject(Content& out, const char* name, Mesh* mesh, Material* material, Vector3f position,
                          Vector3f scale, const Quaternionf& rotation = Quaternionf::identity())
{
    GameObject& go = CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"});
    Transform* transform = go.QueryTransform();
    transform->SetLocalPositionRotationAndScale(position, rotation, scale);
    MeshFilter* filter = go.QueryComponent<MeshFilter>();
    MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
    filter->SetSharedMesh(mesh->GetInstanceID());
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(0, material->GetInstanceID());
    out.scene.insert(out.scene.end(), {&go, transform, filter, renderer});
    // The reference lets a caller set more on the object in the same expression, as the Metal
    // comparison does with the layer.
    return go;
}
} // namespace

std::vector<GlslShaderForTools> ShadersFoundByName()
{
    // Descriptions only: nothing is created here and the texts are static, so the result can be
    // kept. The transparent entry shares the textured program and differs from Unlit/Texture in
    // its queue and its last flag.
    return {
        ForwardLitShaderForTools("Standard"),
        {"Unlit/Color", kUnlitEs3, kUnlitEs2, "", nullptr, false},
        {"Unlit/Texture", kTexturedEs3, kTexturedEs2, "", nullptr, false},
        {"Unlit/Transparent", kTexturedEs3, kTexturedEs2, "", "Transparent", true},
    };
}

// Puts two quads side by side: one lit by a single spot light, one with a shader that cannot
// compile. The first shows the light's cone without a cookie, the second what a renderer draws
// when no subshader is usable.
bool BuildBuiltinChecks(Content& out)
{
    const GlslShaderForTools shaderDescs[] = {
        ForwardLitShaderForTools("BuiltinChecks/Lit"),
        {"BuiltinChecks/Unsupported", kUnsupportedEs3, kUnsupportedEs2, "", nullptr, false},
    };
    Shader* shaders[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        // The slot and the shader are added together on each round, so the bytes of shaderDescs[i]
        // stay at the same index as shaders[i] when the content starts empty.
        out.shaderBytes.emplace_back();
        shaders[i] = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (shaders[i] == nullptr || !WriteGlslShaderForTools(shaderDescs[i], out.shaderBytes.back()))
        {
            std::fprintf(stderr, "tarvo-datagen: the check shader '%s' cannot be made\n", shaderDescs[i].name);
            return false;
        }
        shaders[i]->SetName(shaderDescs[i].name);
        out.shaders.push_back(shaders[i]);
    }
    Mesh* quad = MakeQuad();
    if (quad == nullptr)
        return false;
    out.assets.push_back(quad);
    const FastPropertyName color("_Color");
    Material* materials[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        materials[i] = Make<Material>();
        if (materials[i] == nullptr)
            return false;
        // Each material takes its shader's name, since the two arrays run in parallel.
        materials[i]->SetName(shaderDescs[i].name);
        materials[i]->SetShader(shaders[i]);
        materials[i]->GetSavedProperties().m_Colors[color] = ColorRGBAf(1, 1, 1, 1);
        out.assets.push_back(materials[i]);
    }

    AddBlackCamera(out, "BuiltinChecks.Camera");
    if (!AddBlackAmbient(out))
        return false;

    // A spot light without a cookie, 3 units in front of the lit quad's centre, looking at it.
    GameObject& spotObject = CreateGameObject("BuiltinChecks.Spot", {"Transform", "Light"});
    // The light keeps its default rotation and stands at negative z, so it looks along +z straight
    // at the quad, whose centre uses the same x and y.
    spotObject.QueryTransform()->SetLocalPosition(Vector3f(kSpotCentre[0], kSpotCentre[1], -kSpotDistance));
    Light* spot = spotObject.QueryComponent<Light>();
    spot->SetType(kLightSpot);
    spot->SetSpotAngle(kSpotAngleDegrees);
    // The range of 10 is well beyond the 3 units to the quad, so the cone's edge, and not the
    // range, bounds the lit area.
    spot->SetRange(10.0f);
    spot->SetIntensity(1.0f);
    spot->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.scene.insert(out.scene.end(), {&spotObject, spotObject.QueryTransform(), spot});

    struct Shape
    {
        const char* name;
        Material* material;
        Vector3f position, scale;
    };
    // The lit quad is 3.4 units wide, so the centre and some of the surroundings of the cone's
    // spot land on it; the unsupported quad shares the mesh and differs in material, place and
    // size.
    const Shape shapes[] = {
        {"BuiltinChecks.LitQuad", materials[0], Vector3f(kSpotCentre[0], kSpotCentre[1], 0), Vector3f(3.4f, 3.4f, 1)},
        {"BuiltinChecks.Unsupported", materials[1], Vector3f(2.0f, 0, 0), Vector3f(2.0f, 2.0f, 1)},
    };
    for (const Shape& shape : shapes)
        AddMeshObject(out, shape.name, quad, shape.material, shape.position, shape.scale);
    return true;
}
namespace
{
// `target` (among the assets) shown on a quad at the origin `quadSide` units wide by a camera at
// z = -6 clearing black, orthographic `orthographicSize` units high when that is above 0. The
// shader and material are named `name` and "<name>/Textured".
bool ShowTargetOnQuad(Content& out, const char* name, RenderTexture* target, float quadSide, float orthographicSize)
{
    // The description stores a pointer into this string, so the string has to live until the
    // shader has been written and named.
    const std::string shaderName = std::string(name) + "/Textured";
    const GlslShaderForTools desc = {shaderName.c_str(), kTexturedEs3, kTexturedEs2, "", nullptr, false};
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* quad = MakeQuad();
    Material* material = Make<Material>();
    // A null target is accepted as an argument and reported here, which lets the callers skip a
    // message of their own. Nothing has been added to the shaders or assets at this point, apart
    // from the byte slot.
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) || quad == nullptr ||
        target == nullptr || material == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the %s target's objects cannot be made\n", name);
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName(name);
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 1, 1, 1);
    material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = target;
    // The target goes in with the quad and material, so callers must not add it a second time.
    out.assets.insert(out.assets.end(), {quad, target, material});

    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    const std::string cameraName = std::string(name) + ".Camera";
    AddSolidCamera(out, {cameraName.c_str(), Vector3f(0, 0, -6), kBlack, nullptr, 0});
    // Zero or less keeps the perspective camera. The camera was appended just above, so it is
    // still the last scene entry here.
    if (orthographicSize > 0.0f)
    {
        auto* camera = static_cast<Camera*>(out.scene.back());
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(orthographicSize);
    }
    const std::string quadName = std::string(name) + ".Quad";
    AddMeshObject(out, quadName.c_str(), quad, material, Vector3f(0, 0, 0), Vector3f(quadSide, quadSide, 1));
    return true;
}
} // namespace

// Renders into a 4-sample, 64 x 64 target with one camera and shows the result on a quad with a
// second. The quad should display the target's clear colour, which proves that the samples were
// resolved before the texture was read.
bool BuildMultisampledTarget(Content& out)
{
    auto* target = Make<RenderTexture>();
    // A null target skips the set-up and is passed on to ShowTargetOnQuad, where it is reported.
    if (target != nullptr)
    {
        target->SetName("MultisampledTarget");
        target->SetWidth(64);
        target->SetHeight(64);
        target->SetDepthFormat(2);
        target->SetAntiAliasing(4);
        // The off-screen camera (drawn first) looks at nothing far above the room and only clears.
        AddSolidCamera(out, {"MultisampledTarget.Offscreen", Vector3f(0, 100, -6), kTargetClearColor, target, -1});
    }
    return ShowTargetOnQuad(out, "MultisampledTarget", target, 3, 0);
}
// Makes a square target without depth that a compute program can write to, and shows it unscaled
// enough to check single texels. The target is returned so that the caller can bind it, and null
// stands for failure.
RenderTexture* BuildComputeTarget(Content& out, int side)
{
    auto* target = Make<RenderTexture>();
    if (target != nullptr)
    {
        target->SetName("ComputeTarget");
        target->SetWidth(side);
        target->SetHeight(side);
        target->SetDepthFormat(0);
        target->SetFlagBits(kRTFlagRandomWrite, true);
        // Point filtering keeps the texels from blending when they are magnified. With side 60 the
        // view is 4 units for 240 pixels, so the 2-unit quad covers 120 pixels, two for each
        // texel.
        target->SetFilterMode(0);
    }
    // A unit is `side` pixels of a 240-pixel-high screen: the quad, 2 units wide, gives each texel 2 x 2 pixels.
    return ShowTargetOnQuad(out, "ComputeTarget", target, 2, 120.0f / static_cast<float>(side)) ? target : nullptr;
}
// Writes a substance package of three outputs and makes five material and texture pairs that use
// it, each with another loading behaviour or output. All five are shown in a row by an
// orthographic camera, one unit to a pixel on a 240-pixel-high screen.
bool BuildProcedural(Content& out)
{
    // Inputs and outputs are referred to by these ids inside the package. They start at 1, because
    // 0 in an output's field means that no input drives it.
    constexpr uint32_t kFrom = 1, kTo = 2, kSize = 3, kCells = 4, kSeed = 5, kTime = 6;
    constexpr uint32_t kGradient = 10, kNoise = 11, kClock = 12;
    // Sizes are given as powers of two: 5 stands for a side of 32.
    constexpr uint8_t kLog2Side = 5;
    substance::Package package;
    package.inputs = {
        {kFrom, kSubstanceInputFloat4, "from", {kProceduralFrom[0], kProceduralFrom[1], kProceduralFrom[2], 1}},
        {kTo, kSubstanceInputFloat4, "to", {kProceduralTo[0], kProceduralTo[1], kProceduralTo[2], 1}},
        {kSize, kSubstanceInputInteger2, "$outputsize", {kLog2Side, kLog2Side, 0, 0}},
        {kCells, kSubstanceInputFloat, "cells", {kProceduralCells, 0, 0, 0}},
        {kSeed, kSubstanceInputInteger, "seed", {float(kProceduralSeed), 0, 0, 0}},
        {kTime, kSubstanceInputFloat, "$time", {0, 0, 0, 0}},
    };
    substance::PackageOutput gradient;
    gradient.uid = kGradient;
    gradient.recipe = substance::Recipe::kGradient;
    gradient.log2Width = gradient.log2Height = kLog2Side;
    gradient.name = "gradient";
    gradient.colourA = kFrom;
    gradient.colourB = kTo;
    // Copied from the gradient and then changed, so the noise keeps the same size and the same two
    // colour inputs. It adds the inputs for the cell count and the seed.
    substance::PackageOutput noise = gradient;
    noise.uid = kNoise;
    noise.recipe = substance::Recipe::kNoise;
    noise.name = "noise";
    noise.cells = kCells;
    noise.seed = kSeed;
    substance::PackageOutput clock = gradient;
    clock.uid = kClock;
    clock.recipe = substance::Recipe::kConstant;
    clock.name = "clock";
    // The clock output is driven by the time input alone. Its second colour, inherited from the
    // gradient, has to be cleared, or a change of the "to" colour would count as changing the
    // clock as well.
    clock.colourA = kTime;
    clock.colourB = 0;
    package.outputs = {gradient, noise, clock};

    auto* archive = Make<SubstanceArchive>();
    const GlslShaderForTools desc = {"Procedural/Textured", kTexturedEs3, kTexturedEs2, "", nullptr, false};
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* quad = MakeQuad();
    // The shader is tested before its bytes are written, and the byte slot was added above, so
    // back() refers to this shader's own slot.
    if (archive == nullptr || shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) ||
        quad == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the procedural scene's objects cannot be made\n");
        return false;
    }
    archive->SetName("Procedural");
    // The package is serialized once into the archive; the five materials then refer to that
    // archive and do not each carry a copy.
    archive->SetPackageData(substance::WritePackage(package));
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    out.assets.insert(out.assets.end(), {quad, archive});

    struct Quad
    {
        const char* name;
        int32_t behaviour;
        uint32_t output;
        uint32_t flags;
    };
    // Gradient and Baked draw the same output and differ in behaviour, so their pictures can be
    // compared; the same holds for BakedAndDiscarded and Noise. Only the clock carries the
    // animated flag.
    const Quad quads[5] = {{"Gradient", 1, kGradient, 0},
                           {"Baked", 2, kGradient, 0},
                           {"BakedAndDiscarded", 3, kNoise, 0},
                           {"Noise", 4, kNoise, 0},
                           {"Clock", 1, kClock, kProceduralAnimated}};
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    AddSolidCamera(out, {"Procedural.Camera", Vector3f(0, 0, -6), kBlack, nullptr, 0});
    auto* camera = static_cast<Camera*>(out.scene.back());
    camera->SetOrthographic(true);
    // Half the view's height, so the view is 240 units high and the quads' sizes and places can be
    // read as pixels.
    camera->SetOrthographicSize(120.0f);
    for (int i = 0; i < 5; ++i)
    {
        const Quad& q = quads[i];
        auto* material = Make<ProceduralMaterial>();
        auto* texture = Make<ProceduralTexture>();
        if (material == nullptr || texture == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the procedural scene's materials cannot be made\n");
            return false;
        }
        material->SetName(q.name);
        material->SetShader(shader);
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 1, 1, 1);
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = texture;
        // The material refers to the archive and the texture refers back to the material by
        // instance ID, so the archive and both objects have to exist before either link is made.
        material->m_SubstancePackage.SetInstanceID(archive->GetInstanceID());
        material->m_PrototypeName = q.name;
        material->m_LoadingBehavior = q.behaviour;
        material->m_Flags = q.flags;
        material->m_Width = material->m_Height = kLog2Side;
        // Each material carries its own copy of the package's inputs, with their default values
        // and the list of outputs that change with them.
        for (const substance::PackageInput& in : package.inputs)
        {
            SubstanceInput input;
            input.name = in.name.c_str();
            input.label = in.name.c_str();
            input.type = 0;
            input.internalType = int32_t(in.type);
            input.internalIdentifier = in.uid;
            // All four components are copied for each type; the package entries fill the unused
            // ones with 0.
            for (int c = 0; c < 4; ++c)
                input.value.scalar[c] = in.value[c];
            // An input alters the outputs that name it in one of their fields, and the size alters
            // all three. For example, "from" alters the gradient and the noise, "cells" the noise
            // alone and "$time" the clock alone.
            for (const substance::PackageOutput& o : package.outputs)
                if (in.uid == kSize || o.colourA == in.uid || o.colourB == in.uid || o.cells == in.uid ||
                    o.seed == in.uid)
                    input.alteredTexturesUID.insert(o.uid);
            material->m_Inputs.push_back(input);
        }
        const std::string textureName = std::string(q.name) + " Output";
        texture->SetName(textureName.c_str());
        texture->m_SubstanceMaterial.SetInstanceID(material->GetInstanceID());
        // The output id is stored in both halves of the 64-bit value: output 10 becomes
        // 0x0000000A0000000A.
        texture->m_SubstanceTextureUID = uint64_t(q.output) << 32 | q.output;
        texture->m_Format = 1; // RAW: RGBA32
        texture->m_AlphaSourceIsGrayscale = false;
        // Point filtering lets a check read exact texel values from the screen.
        texture->GetSettingsForEdit().m_FilterMode = 0;
        texture->GetSettingsForEdit().m_WrapMode = 1;
        // Only the two baked behaviours get pixels stored with the texture; the others keep
        // m_BakedData empty, so their picture has to come from the package.
        if (q.behaviour == 2 || q.behaviour == 3)
        {
            texture->m_BakedParameters = {kProceduralSide, kProceduralSide, 1, kTexFormatRGBA32};
            texture->m_BakedData.resize(size_t(kProceduralSide) * kProceduralSide * 4);
            // Filled row by row, four bytes a texel. The quad's index i is passed along, so the
            // two baked quads can be given different pictures.
            for (int y = 0; y < kProceduralSide; ++y)
                for (int x = 0; x < kProceduralSide; ++x)
                    ProceduralBaked(i, x, y, &texture->m_BakedData[(size_t(y) * kProceduralSide + x) * 4]);
        }
        material->m_Textures.emplace_back(texture);
        out.assets.insert(out.assets.end(), {texture, material});
        const std::string quadName = std::string("Procedural.") + q.name;
        // The five quads stand 64 units apart at x = -128, -64, 0, 64 and 128, symmetric about the
        // view's centre.
        AddMeshObject(out, quadName.c_str(), quad, material, Vector3f(-128.0f + 64.0f * float(i), 0, 0),
                      Vector3f(kProceduralSide, kProceduralSide, 1));
    }
    return true;
}
// A quad under lightCount identical point lights at one spot. As the lights are equal, the
// brightness at the quad's centre grows by equal steps with their number until it saturates.
// BuildParticleLights calls this with no lights, to reuse the quad, the camera and the lit
// material.
bool BuildPointLights(Content& out, int lightCount, float distance, float range, float intensity)
{
    const GlslShaderForTools desc = {"PointLights/Lit",
                                     GetForwardLitShaderGlslForTools(true),
                                     GetForwardLitShaderGlslForTools(false),
                                     "ForwardBase",
                                     nullptr,
                                     false,
                                     true};
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* quad = MakeQuad();
    Material* material = Make<Material>();
    // Everything is created first and tested in one place; the pieces enter the content after the
    // test.
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) || quad == nullptr ||
        material == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the point-lit scene's objects cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName("PointLights");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 1, 1, 1);
    out.assets.insert(out.assets.end(), {quad, material});

    AddBlackCamera(out, "PointLights.Camera");
    if (!AddBlackAmbient(out))
        return false;
    // Equal white lights at one place, `distance` in front of the quad's centre.
    for (int i = 0; i < lightCount; ++i)
    {
        GameObject& go = CreateGameObject("PointLights.Light", {"Transform", "Light"});
        // All lights share one place on the camera's side of the quad, so each gives the same
        // contribution to each point of it. With a lightCount of 0 the loop adds nothing.
        go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -distance));
        Light* light = go.QueryComponent<Light>();
        light->SetType(kLightPoint);
        light->SetRange(range);
        light->SetIntensity(intensity);
        light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), light});
    }
    // At 10 x 8 units the quad is much larger than in the other checks, so the falloff towards its
    // edges is part of the picture.
    AddMeshObject(out, "PointLights.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(10, 8, 1));
    return true;
}
namespace
{
// The shadow room's vertex stage: world position and normal for the fragment stage.
#define TARVO_SHADOW_ROOM_VERTEX_ES3                                                                                   \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_WorldToObject;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                                      \
    "out highp vec3 worldPos;\n"                                                                                       \
    "out highp vec3 worldNormal;\n"                                                                                    \
    "void main() {\n"                                                                                                  \
    "    highp vec4 p = tarvo_ObjectToWorld * in_POSITION0;\n"                                                         \
    "    gl_Position = tarvo_MatrixVP * p;\n"                                                                          \
    "    worldPos = p.xyz;\n"                                                                                          \
    "    worldNormal = in_NORMAL0 * mat3(tarvo_WorldToObject);\n"                                                      \
    "}\n"                                                                                                              \
    "#endif\n"

// Diffuse light with the light's hard shadow (a depth-compare map sampled with the shadow matrix;
// a matrix without w, the no-shadow one, leaves everything lit), and the casters' depth-only pass.
const char* const kShadowRoomLitEs3 = TARVO_SHADOW_ROOM_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 tarvo_SHAr;\n"
    "uniform highp vec4 tarvo_SHAg;\n"
    "uniform highp vec4 tarvo_SHAb;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\n"
    "uniform highp mat4 tarvo_WorldToLight;\n"
    "#ifdef SHADOWS_DEPTH\n"
    "uniform highp mat4 tarvo_WorldToShadow0;\n"
    "uniform highp sampler2DShadow _ShadowMapTexture;\n"
    "#endif\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "#ifdef TARVO_SHADOW_CASTER_PASS\n"
    "    SV_Target0 = vec4(0.0);\n"
    "#else\n"
    "    highp vec3 n = normalize(worldNormal);\n"
    "#ifdef TARVO_ADDITIVE_PASS\n"
    "    highp vec3 ambient = vec3(0.0);\n"
    "#else\n"
    "    highp vec4 n1 = vec4(n, 1.0);\n"
    "    highp vec3 ambient = max(vec3(dot(tarvo_SHAr, n1), dot(tarvo_SHAg, n1), dot(tarvo_SHAb, n1)), 0.0);\n"
    "#endif\n"
    "    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;\n"
    "    highp float ndl = 0.0;\n"
    "    if (dot(toLight, toLight) > 0.0) ndl = max(dot(n, normalize(toLight)), 0.0);\n"
    "    highp float atten = 1.0;\n"
    "    if (_WorldSpaceLightPos0.w > 0.5) {\n"
    "        highp vec4 lc = tarvo_WorldToLight * vec4(worldPos, 1.0);\n"
    "        atten = lc.w > 0.0 && abs(lc.x / lc.w) <= 0.5 && abs(lc.y / lc.w) <= 0.5 ? 1.0 : 0.0;\n"
    "    }\n"
    "    highp float shadow = 1.0;\n"
    "#ifdef SHADOWS_DEPTH\n"
    "    highp vec4 sc = tarvo_WorldToShadow0 * vec4(worldPos, 1.0);\n"
    "    if (sc.w > 0.0) shadow = texture(_ShadowMapTexture, sc.xyz / sc.w);\n"
    "#endif\n"
    "    SV_Target0 = vec4(_Color.rgb * (ambient + _LightColor0.rgb * (ndl * atten * shadow)), _Color.a);\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// Diffuse light of a point light with its hard cube shadow: the casters write their distance to the
// light over the range into the cube's colour (8 bits a channel); a receiver farther than what the
// cube holds towards it, by more than a hundredth of the range, is in shadow. Attenuation is left
// out: the room's floor is well within the range.
const char* const kShadowRoomPointLitEs3 = TARVO_SHADOW_ROOM_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 tarvo_SHAr;\n"
    "uniform highp vec4 tarvo_SHAg;\n"
    "uniform highp vec4 tarvo_SHAb;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\n"
    "#ifdef SHADOWS_CUBE\n"
    "uniform highp vec4 _LightPositionRange;\n"
    "#ifndef TARVO_SHADOW_CASTER_PASS\n"
    "uniform highp samplerCube _ShadowMapTexture;\n"
    "#endif\n"
    "#endif\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "out highp vec4 SV_Target0;\n"
    "void main() {\n"
    "#ifdef TARVO_SHADOW_CASTER_PASS\n"
    "#ifdef SHADOWS_CUBE\n"
    "    highp float d = min(length(worldPos - _LightPositionRange.xyz) * _LightPositionRange.w, 0.999);\n"
    "    highp vec4 e = fract(vec4(1.0, 255.0, 65025.0, 16581375.0) * d);\n"
    "    SV_Target0 = e - e.yzww * vec4(1.0 / 255.0, 1.0 / 255.0, 1.0 / 255.0, 0.0);\n"
    "#else\n"
    "    SV_Target0 = vec4(0.0);\n"
    "#endif\n"
    "#else\n"
    "    highp vec3 n = normalize(worldNormal);\n"
    "#ifdef TARVO_ADDITIVE_PASS\n"
    "    highp vec3 ambient = vec3(0.0);\n"
    "#else\n"
    "    highp vec4 n1 = vec4(n, 1.0);\n"
    "    highp vec3 ambient = max(vec3(dot(tarvo_SHAr, n1), dot(tarvo_SHAg, n1), dot(tarvo_SHAb, n1)), 0.0);\n"
    "#endif\n"
    "    highp vec3 toLight = _WorldSpaceLightPos0.xyz - worldPos * _WorldSpaceLightPos0.w;\n"
    "    highp float ndl = 0.0;\n"
    "    if (dot(toLight, toLight) > 0.0) ndl = max(dot(n, normalize(toLight)), 0.0);\n"
    "    highp float shadow = 1.0;\n"
    "#ifdef SHADOWS_CUBE\n"
    "    highp vec3 fromLight = worldPos - _LightPositionRange.xyz;\n"
    "    highp float held = dot(texture(_ShadowMapTexture, fromLight),\n"
    "                           vec4(1.0, 1.0 / 255.0, 1.0 / 65025.0, 1.0 / 16581375.0));\n"
    "    if (length(fromLight) * _LightPositionRange.w - held > 0.01) shadow = 0.0;\n"
    "#endif\n"
    "    SV_Target0 = vec4(_Color.rgb * (ambient + _LightColor0.rgb * (ndl * shadow)), _Color.a);\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// Diffuse light of the sun with its screen-space shadow: the collected term of the pixel.
const char* const kShadowRoomScreenLitEs3 = TARVO_SHADOW_ROOM_VERTEX_ES3
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 tarvo_SHAr;\n"
    "uniform highp vec4 tarvo_SHAg;\n"
    "uniform highp vec4 tarvo_SHAb;\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 _LightColor0;\n"
    "#if defined(SHADOWS_SCREEN) && !defined(TARVO_SHADOW_CASTER_PASS)\n"
    "uniform highp sampler2D _ShadowMapTexture;\n"
    "#endif\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "#ifdef TARVO_SHADOW_CASTER_PASS\n"
    "    SV_Target0 = vec4(0.0);\n"
    "#else\n"
    "    highp vec3 n = normalize(worldNormal);\n"
    "#ifdef TARVO_ADDITIVE_PASS\n"
    "    highp vec3 ambient = vec3(0.0);\n"
    "#else\n"
    "    highp vec4 n1 = vec4(n, 1.0);\n"
    "    highp vec3 ambient = max(vec3(dot(tarvo_SHAr, n1), dot(tarvo_SHAg, n1), dot(tarvo_SHAb, n1)), 0.0);\n"
    "#endif\n"
    "    highp float ndl = max(dot(n, normalize(_WorldSpaceLightPos0.xyz)), 0.0);\n"
    "    highp float shadow = 1.0;\n"
    "#ifdef SHADOWS_SCREEN\n"
    "    shadow = texture(_ShadowMapTexture, gl_FragCoord.xy / vec2(textureSize(_ShadowMapTexture, 0))).r;\n"
    "#endif\n"
    "    SV_Target0 = vec4(_Color.rgb * (ambient + _LightColor0.rgb * (ndl * shadow)), _Color.a);\n"
    "#endif\n"
    "}\n"
    "#endif\n";

// The screen-space collection of a directional light's cascades: the pixel's camera depth along its
// view ray gives its world position; the cascade holding it (by view depth between the split
// distances, or by the split spheres) gives its place in the map, compared against the map.
const char* const kScreenSpaceShadowsEs3 =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec4 in_TEXCOORD0;\n"
    "in highp vec4 in_TEXCOORD1;\n"
    "out highp vec2 uv;\n"
    "out highp vec3 ray;\n"
    "void main() {\n"
    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
    "    uv = in_TEXCOORD0.xy;\n"
    "    ray = in_TEXCOORD1.xyz;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp sampler2D _CameraDepthTexture;\n"
    "uniform highp sampler2DShadow _ShadowMapTexture;\n"
    "uniform highp vec4 _ZBufferParams;\n"
    "uniform highp mat4 tarvo_CameraToWorld;\n"
    "uniform highp mat4 tarvo_WorldToShadow0;\n"
    "uniform highp mat4 tarvo_WorldToShadow1;\n"
    "uniform highp mat4 tarvo_WorldToShadow2;\n"
    "uniform highp mat4 tarvo_WorldToShadow3;\n"
    "uniform highp vec4 _LightSplitsNear;\n"
    "uniform highp vec4 _LightSplitsFar;\n"
    "uniform highp vec4 _LightShadowData;\n"
    "#ifdef SHADOWS_SPLIT_SPHERES\n"
    "uniform highp vec4 tarvo_ShadowSplitSpheres0;\n"
    "uniform highp vec4 tarvo_ShadowSplitSpheres1;\n"
    "uniform highp vec4 tarvo_ShadowSplitSpheres2;\n"
    "uniform highp vec4 tarvo_ShadowSplitSpheres3;\n"
    "#endif\n"
    "in highp vec2 uv;\n"
    "in highp vec3 ray;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp float depth = texture(_CameraDepthTexture, uv).r;\n"
    "    highp vec3 view = ray * (1.0 / (_ZBufferParams.x * depth + _ZBufferParams.y));\n"
    "    highp vec4 world = tarvo_CameraToWorld * vec4(view, 1.0);\n"
    "#ifdef SHADOWS_SPLIT_SPHERES\n"
    "    highp vec3 d0 = world.xyz - tarvo_ShadowSplitSpheres0.xyz;\n"
    "    highp vec3 d1 = world.xyz - tarvo_ShadowSplitSpheres1.xyz;\n"
    "    highp vec3 d2 = world.xyz - tarvo_ShadowSplitSpheres2.xyz;\n"
    "    highp vec3 d3 = world.xyz - tarvo_ShadowSplitSpheres3.xyz;\n"
    "    highp vec4 weights = vec4(lessThan(vec4(dot(d0, d0), dot(d1, d1), dot(d2, d2), dot(d3, d3)),\n"
    "                                       vec4(tarvo_ShadowSplitSpheres0.w, tarvo_ShadowSplitSpheres1.w,\n"
    "                                            tarvo_ShadowSplitSpheres2.w, tarvo_ShadowSplitSpheres3.w)));\n"
    "    weights.yzw = clamp(weights.yzw - weights.xyz, 0.0, 1.0);\n"
    "#else\n"
    "    highp vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) *\n"
    "                         vec4(lessThan(vec4(view.z), _LightSplitsFar));\n"
    "#endif\n"
    "    highp vec4 coord = (tarvo_WorldToShadow0 * world) * weights.x + (tarvo_WorldToShadow1 * world) * weights.y +\n"
    "                       (tarvo_WorldToShadow2 * world) * weights.z + (tarvo_WorldToShadow3 * world) * weights.w;\n"
    "    highp float shadow = 1.0;\n"
    "    if (dot(weights, vec4(1.0)) > 0.0) shadow = texture(_ShadowMapTexture, coord.xyz);\n"
    "    SV_Target0 = vec4(max(shadow, _LightShadowData.x));\n"
    "}\n"
    "#endif\n";
} // namespace

// One text serves four named passes, and the split-sphere keyword gives a variant of it. That name
// must match the #ifdef in the text, which switches the choice of cascade from view depth to
// spheres.
bool WriteScreenSpaceShadowShader(std::vector<uint8_t>& out)
{
    return WriteTaggedBlitShaderForTools(
        kScreenSpaceShadowShaderName, kScreenSpaceShadowsEs3, "ShadowmapFilter",
        {"HardShadow", "PCF_5x5", "HardShadow_FORCE_INV_PROJECTION_IN_PS", "PCF_5x5_FORCE_INV_PROJECTION_IN_PS"},
        {"SHADOWS_SPLIT_SPHERES"}, out);
}

// Builds a floor with one or more boxes on it and one shadow-casting light, in one of several
// arrangements. A spot or point light shines straight down on a single box seen from above. The
// sun variants differ: a single box, a row of boxes into the distance, or a whole field of them.
bool BuildShadowRoom(Content& out, ShadowRoomLight kind)
{
    const bool spot = kind == ShadowRoomLight::kSpot, point = kind == ShadowRoomLight::kPoint;
    const bool field = kind == ShadowRoomLight::kSunOverField;
    // A field counts as a row too, so it shares the perspective camera and the screen-space
    // shader. Where the two differ, field is tested first in the expressions below.
    const bool row = kind == ShadowRoomLight::kSunOverRow || field;
    GlslShaderForTools desc = {"ShadowRoom/Lit",
                               point ? kShadowRoomPointLitEs3
                               : row ? kShadowRoomScreenLitEs3
                                     : kShadowRoomLitEs3,
                               nullptr,
                               "ForwardBase",
                               nullptr,
                               false,
                               true};
    // The keyword has to be the one that the chosen text tests with #ifdef; with another one the
    // shader would compile without its shadow lookup and draw everything lit.
    desc.keywords = {point ? "SHADOWS_CUBE" : row ? "SHADOWS_SCREEN" : "SHADOWS_DEPTH"};
    // The casters need a pass of their own, which writes the shadow map; the texts branch on
    // TARVO_SHADOW_CASTER_PASS for it.
    desc.shadowCasterPass = true;
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* quad = MakeQuad();
    Mesh* cube = MakeCube();
    Material* material = Make<Material>();
    RenderSettings* settings = MakeFlatAmbient(kShadowRoomAmbient);
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) || quad == nullptr ||
        cube == nullptr || material == nullptr || settings == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the shadow room's objects cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName("ShadowRoom");
    material->SetShader(shader);
    material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = ColorRGBAf(1, 1, 1, 1);
    out.assets.insert(out.assets.end(), {quad, cube, material});
    out.scene.push_back(settings);

    GameObject& cameraObject = CreateGameObject("ShadowRoom.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    if (row)
    {
        // The long arrangements need perspective and a far plane of their own, so that the boxes
        // spread over a range of view depths and thus over the cascades.
        cameraObject.QueryTransform()->SetLocalPositionRotationAndScale(
            kShadowRowCameraPosition, EulerToQuaternion(Vector3f(kShadowRowCameraPitch, 0, 0)), Vector3f(1, 1, 1));
        camera->SetFieldOfView(kShadowRowFieldOfView);
        camera->SetNear(0.3f);
        camera->SetFar(kShadowRowFar);
    }
    else
    {
        // A quarter turn about x (1.5707964 radians) makes the camera look straight down from y =
        // 10. The orthographic size of 2 shows 4 units of the floor's height on the screen.
        cameraObject.QueryTransform()->SetLocalPositionRotationAndScale(
            Vector3f(0, 10, 0), EulerToQuaternion(Vector3f(1.5707964f, 0, 0)), Vector3f(1, 1, 1));
        camera->SetOrthographic(true);
        camera->SetOrthographicSize(2.0f);
        camera->SetNear(0.3f);
        camera->SetFar(20.0f);
    }
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});

    GameObject& lightObject = CreateGameObject("ShadowRoom.Light", {"Transform", "Light"});
    Quaternionf rotation = EulerToQuaternion(Vector3f(1.5707964f, 0, 0)); // down
    // The sun shines along (1, -1, 0), down at 45 degrees towards +x. A box one unit high
    // therefore throws a shadow one unit long on that side.
    if (!spot && !point)
        LookRotationToQuaternion(Normalize(Vector3f(1, -1, 0)), Vector3f(0, 1, 0), &rotation);
    // Spot and point lights hang 3 units above the floor, over the box at the origin. For the sun
    // the position has no effect on its direction, so any height would do.
    lightObject.QueryTransform()->SetLocalPositionRotationAndScale(
        spot || point ? Vector3f(0, 3, 0) : Vector3f(0, 5, 0), rotation, Vector3f(1, 1, 1));
    Light* light = lightObject.QueryComponent<Light>();
    // Range and spot angle are set below for all kinds alike, which keeps one path for the three
    // types.
    light->SetType(point ? kLightPoint : spot ? kLightSpot : kLightDirectional);
    light->SetRange(10.0f);
    light->SetSpotAngle(90.0f);
    light->SetIntensity(1.0f);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    light->SetShadowType(1);
    out.scene.insert(out.scene.end(), {&lightObject, lightObject.QueryTransform(), light});

    // The floor casts no shadow (none could fall on it from its own face).
    const float floorLength = field ? 2.0f * kShadowFieldRows : row ? kShadowRowBoxSpacing * kShadowRowBoxCount : 6.0f;
    // Half a spacing before the first box, so the floor runs evenly past both ends. For a field
    // with its spacing of 2 this is z = -1, and the boxes at z = 0, 2, 4 and so on sit in the
    // middle of their cells.
    const float floorStart = field ? -1.0f : row ? -kShadowRowBoxSpacing / 2 : -3.0f;
    AddMeshObject(out, "ShadowRoom.Floor", quad, material, Vector3f(0, 0, floorStart + floorLength / 2),
                  Vector3f(field ? 2.0f * kShadowFieldColumns
                           : row ? 10.0f
                                 : 6.0f,
                           floorLength, 1));
    // The transform is third from the end after AddMeshObject. The quad stands upright when made,
    // and the quarter turn lays it flat, so that its second scale value becomes the floor's length
    // along z.
    auto* floorTransform = static_cast<Transform*>(out.scene[out.scene.size() - 3]);
    floorTransform->SetLocalRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    static_cast<MeshRenderer*>(out.scene.back())->SetShadowCastingMode(0);
    const int boxes = field ? kShadowFieldColumns * kShadowFieldRows : row ? kShadowRowBoxCount : 1;
    for (int i = 0; i < boxes; ++i)
    {
        // The columns are 2 apart and centred on x = 0: four columns would stand at -3, -1, 1 and
        // 3. The integer division gives the row number, which sets z.
        const Vector3f at = field ? Vector3f(2.0f * (i % kShadowFieldColumns) - kShadowFieldColumns + 1.0f, 0.5f,
                                             2.0f * (i / kShadowFieldColumns))
                                  : Vector3f(0, 0.5f, kShadowRowBoxSpacing * i);
        AddMeshObject(out, "ShadowRoom.Box", cube, material, at, Vector3f(1, 1, 1));
        // The renderer is the last entry after AddMeshObject, so this has to follow that call
        // directly.
        static_cast<MeshRenderer*>(out.scene.back())->SetShadowCastingMode(1);
    }
    return true;
}

// Builds a scene with what a deferred renderer has to combine: several coloured local lights, a
// shadowing spot, a dim sun, opaque shapes, and two objects that must be drawn outside the
// G-buffer. With hostile set, two lights hold values that are not finite, so the renderer's
// handling of them can be tested.
bool BuildDeferredRoom(Content& out, bool hostile)
{
    const GlslShaderForTools desc = DeferredLitShaderForTools(kDeferredRoomShaderName);
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* quad = MakeQuad();
    Mesh* cube = MakeCube();
    Mesh* sphere = MakeSphere();
    // AddBlackAmbient comes last in the chain, so the settings are appended only when the shader
    // and the three meshes have been made.
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) || quad == nullptr ||
        cube == nullptr || sphere == nullptr || !AddBlackAmbient(out))
    {
        std::fprintf(stderr, "tarvo-datagen: the deferred room's objects cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    out.assets.insert(out.assets.end(), {quad, cube, sphere});
    // What the deferred path leaves to the forward loop: a box whose lit shader has no G-buffer
    // pass and a translucent quad.
    Material* forwardOnly = MakeCheckMaterial(out, ForwardLitShaderForTools(kDeferredRoomForwardShaderName),
                                              "DeferredRoom.ForwardOnly", ColorRGBAf(0.8f, 0.8f, 0.5f, 1));
    Material* translucent =
        MakeCheckMaterial(out, {kDeferredRoomTranslucentShaderName, kUnlitEs3, kUnlitEs2, "", "Transparent", true},
                          "DeferredRoom.Translucent", ColorRGBAf(0.2f, 0.8f, 0.2f, 0.5f));
    if (forwardOnly == nullptr || translucent == nullptr)
        return false;
    // One shader and three materials: white for the floor, two tints shared among the boxes and
    // spheres. That shows whether the surface colour reaches the lighting pass for each object.
    const ColorRGBAf colors[3] = {ColorRGBAf(0.9f, 0.9f, 0.9f, 1), ColorRGBAf(0.9f, 0.6f, 0.3f, 1),
                                  ColorRGBAf(0.4f, 0.7f, 0.9f, 1)};
    Material* materials[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        materials[i] = Make<Material>();
        if (materials[i] == nullptr)
            return false;
        materials[i]->SetName("DeferredRoom");
        materials[i]->SetShader(shader);
        materials[i]->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = colors[i];
        out.assets.push_back(materials[i]);
    }

    GameObject& cameraObject = CreateGameObject("DeferredRoom.Camera", {"Transform", "Camera"});
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0, 0, 0, 1));
    camera->SetRenderingPath(3);
    camera->SetFieldOfView(60.0f);
    camera->SetNear(0.3f);
    camera->SetFar(40.0f);
    // From 6 up and 7 back, a pitch of 0.6 radians (about 34 degrees) looks down on the middle of
    // the floor.
    cameraObject.QueryTransform()->SetLocalPositionRotationAndScale(
        Vector3f(0, 6, -7), EulerToQuaternion(Vector3f(0.6f, 0, 0)), Vector3f(1, 1, 1));
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});

    struct RoomLight
    {
        int type;
        Vector3f position;
        Vector3f direction;
        ColorRGBAf color;
        float range, intensity;
    };
    // The red, green and blue point lights stand around the middle, each with a range of 5, so
    // their areas overlap on a floor that is 12 units wide. The sun is kept at 0.4, so the local
    // lights remain visible.
    const RoomLight lights[] = {
        {kLightDirectional, Vector3f(0, 5, 0), Vector3f(1, -2, 1), ColorRGBAf(1, 1, 1, 1), 10.0f, 0.4f},
        {kLightPoint, Vector3f(-2.5f, 1.5f, -1), Vector3f(0, -1, 0), ColorRGBAf(1, 0.3f, 0.3f, 1), 5.0f, 1.0f},
        {kLightPoint, Vector3f(2.5f, 1.5f, 0), Vector3f(0, -1, 0), ColorRGBAf(0.3f, 1, 0.3f, 1), 5.0f, 1.0f},
        {kLightPoint, Vector3f(0, 1.5f, 3), Vector3f(0, -1, 0), ColorRGBAf(0.3f, 0.3f, 1, 1), 5.0f, 1.0f},
        {kLightSpot, Vector3f(0, 5, 0), Vector3f(0, -1, 0), ColorRGBAf(1, 1, 0.8f, 1), 12.0f, 0.8f},
    };
    for (const RoomLight& l : lights)
    {
        GameObject& lightObject = CreateGameObject("DeferredRoom.Light", {"Transform", "Light"});
        Quaternionf rotation = Quaternionf::identity();
        // A look rotation needs an up vector that is not parallel to the direction. The lights
        // pointing straight down would be parallel to +y, so those take +z as up; the sun's
        // direction (1, -2, 1) has |y| of about 0.82 and keeps +y.
        LookRotationToQuaternion(Normalize(l.direction),
                                 std::fabs(l.direction.y) > 0.99f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0), &rotation);
        lightObject.QueryTransform()->SetLocalPositionRotationAndScale(l.position, rotation, Vector3f(1, 1, 1));
        Light* light = lightObject.QueryComponent<Light>();
        light->SetType(l.type);
        light->SetRange(l.range);
        light->SetSpotAngle(70.0f);
        light->SetIntensity(l.intensity);
        light->SetColor(l.color);
        // The spot casts the boxes' and spheres' hard shadows on the floor.
        light->SetShadowType(l.type == kLightSpot ? 1 : 0);
        // Hostile data past the setters: the sun's cookie size infinite, the red light's range NaN.
        if (hostile && &l == &lights[0])
            light->GetWritableLightData().m_CookieSize = std::numeric_limits<float>::infinity();
        // The table's entries are told apart by address, which works because the loop variable is
        // a reference to the element and not a copy of it.
        if (hostile && &l == &lights[1])
            light->GetWritableLightData().m_Range = std::numeric_limits<float>::quiet_NaN();
        out.scene.insert(out.scene.end(), {&lightObject, lightObject.QueryTransform(), light});
    }

    // The floor quad is upright until the next statement turns it flat; its size of 12 x 12 holds
    // all the shapes.
    AddMeshObject(out, "DeferredRoom.Floor", quad, materials[0], Vector3f(0, 0, 0), Vector3f(12, 12, 1));
    static_cast<Transform*>(out.scene[out.scene.size() - 3])
        ->SetLocalRotation(EulerToQuaternion(Vector3f(1.5707964f, 0, 0)));
    // The floor receives the shadows and does not cast any. This reads the renderer as the last
    // scene entry, so it has to stay before the next AddMeshObject.
    static_cast<MeshRenderer*>(out.scene.back())->SetShadowCastingMode(0);
    AddMeshObject(out, "DeferredRoom.Box", cube, materials[1], Vector3f(-1.5f, 0.5f, 0), Vector3f(1, 1, 1));
    AddMeshObject(out, "DeferredRoom.Box", cube, materials[2], Vector3f(1.5f, 0.75f, 1.5f), Vector3f(1.5f, 1.5f, 1.5f));
    AddMeshObject(out, "DeferredRoom.Sphere", sphere, materials[2], Vector3f(0, 0.6f, -1.5f),
                  Vector3f(1.2f, 1.2f, 1.2f));
    AddMeshObject(out, "DeferredRoom.Sphere", sphere, materials[1], Vector3f(-0.5f, 0.5f, 2.5f), Vector3f(1, 1, 1));
    // Uses the material without a G-buffer pass. It stands on the same floor, and its pixels have
    // to sort correctly by depth against the deferred ones.
    AddMeshObject(out, "DeferredRoom.ForwardOnly", cube, forwardOnly, Vector3f(3, 0.4f, -2),
                  Vector3f(0.8f, 0.8f, 0.8f));
    // Hangs nearer to the camera than the shapes, so it blends over a picture that the deferred
    // lighting has already finished.
    AddMeshObject(out, "DeferredRoom.Translucent", quad, translucent, Vector3f(-3, 1, -3), Vector3f(1.5f, 1.5f, 1));
    return true;
}

Mesh* MakeUnitCube()
{
    // Gives callers outside the unnamed namespace the same cube the rooms use, without texture
    // coordinates. The result may be null and is not registered anywhere.
    return MakeCube();
}

// Makes the shapes that a renderer can draw as light volumes, each paired with its identifier. The
// result is empty if any one of them cannot be made, so a caller gets four meshes or none.
std::vector<std::pair<int64_t, Mesh*>> MakeVolumeMeshes()
{
    // The icosahedron's corners, then its faces: 12 unit vertices, 20 triangles.
    const float t = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Vector3f> corners = {{-1, t, 0},  {1, t, 0},  {-1, -t, 0}, {1, -t, 0}, {0, -1, t},  {0, 1, t},
                                     {0, -1, -t}, {0, 1, -t}, {t, 0, -1},  {t, 0, 1},  {-t, 0, -1}, {-t, 0, 1}};
    // The listed corners lie at a distance of about 1.9 from the centre. Normalizing them puts
    // them on the unit sphere, so the radius given later is the true circumradius.
    for (Vector3f& c : corners)
        c = Normalize(c);
    const int faces[20][3] = {{0, 11, 5},  {0, 5, 1},  {0, 1, 7},  {0, 7, 10}, {0, 10, 11}, {1, 5, 9}, {5, 11, 4},
                              {11, 10, 2}, {10, 7, 6}, {7, 1, 8},  {3, 9, 4},  {3, 4, 2},   {3, 2, 6}, {3, 6, 8},
                              {3, 8, 9},   {4, 9, 5},  {2, 4, 11}, {6, 2, 10}, {8, 6, 7},   {9, 8, 1}};
    // A sphere of triangles on radius r (flat-shaded): `split` halves every edge once.
    auto sphere = [&](const char* name, bool split, float radius)
    {
        // Corners are not shared between triangles, since flat shading needs a separate normal for
        // each face: 20 x 3 = 60 vertices plain and 80 x 3 = 240 once split.
        MeshBuilder b;
        auto add = [&](Vector3f a, Vector3f c, Vector3f d)
        {
            // The sum of three corners on a sphere points through the middle of their triangle, so
            // its direction serves as the normal and as the outward side.
            const Vector3f n = Normalize(a + c + d);
            const uint16_t base = static_cast<uint16_t>(b.positions.size());
            for (const Vector3f& p : {a, c, d})
            {
                b.positions.push_back(p * radius);
                b.normals.push_back(n);
            }
            b.Triangle(base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2), n);
        };
        for (const auto& f : faces)
        {
            const Vector3f a = corners[f[0]], c = corners[f[1]], d = corners[f[2]];
            if (!split)
            {
                add(a, c, d);
                continue;
            }
            // The edge midpoints are pushed out onto the sphere. Left where they are, the split
            // would add triangles but keep the same flat outline.
            const Vector3f ac = Normalize(a + c), cd = Normalize(c + d), da = Normalize(d + a);
            // Three corner triangles and the middle one replace the face, so 20 faces become 80.
            add(a, ac, da);
            add(ac, c, cd);
            add(da, cd, d);
            add(ac, cd, da);
        }
        return b.Finish(name);
    };
    // Radii whose flat faces stay outside the unit sphere (in-radius over circumradius: 0.7558 for
    // the icosahedron, above 0.93 once split).
    Mesh* icosphere = sphere("icosphere", true, 1.1f);
    // 1.33 x 0.7558 is about 1.005, so even the middle of a face stays just outside the unit
    // sphere. A smaller radius would cut into the volume the mesh has to cover.
    Mesh* icosahedron = sphere("icosahedron", false, 1.33f);
    MeshBuilder p;
    const Vector3f apex(0, 0, 0);
    // A square from -1 to 1 at z = 1 with the apex at the origin, which is a light's cone in its
    // own space before scaling.
    const Vector3f base[4] = {{-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1}};
    // A point inside the pyramid on its axis. The direction from it to a face's centre is outward
    // for each of the five faces, so it settles the winding without a table.
    const Vector3f middle(0, 0, 0.75f);
    auto pyramidFace = [&](std::initializer_list<Vector3f> points)
    {
        Vector3f centre(0, 0, 0);
        // The average of the corners, summed term by term; this works for the three-cornered sides
        // as well as for the four-cornered base.
        for (const Vector3f& q : points)
            centre += q / static_cast<float>(points.size());
        const Vector3f outward = centre - middle;
        const uint16_t first = static_cast<uint16_t>(p.positions.size());
        for (const Vector3f& q : points)
        {
            p.positions.push_back(q);
            p.normals.push_back(Normalize(outward));
        }
        // Splits the face as a fan from its first corner: a side gives one triangle, the base
        // gives (0, 1, 2) and (0, 2, 3).
        for (size_t k = 2; k < points.size(); ++k)
            p.Triangle(first, static_cast<uint16_t>(first + k - 1), static_cast<uint16_t>(first + k), outward);
    };
    // The modulo closes the ring, so the last side runs from corner 3 back to corner 0.
    for (int k = 0; k < 4; ++k)
        pyramidFace({apex, base[k], base[(k + 1) % 4]});
    pyramidFace({base[0], base[1], base[2], base[3]});
    Mesh* pyramid = p.Finish("pyramid");
    Mesh* cube = MakeCube();
    if (icosphere == nullptr || icosahedron == nullptr || pyramid == nullptr || cube == nullptr)
        return {};
    // MakeCube gives its meshes the smoke room's name, so this one is renamed for the set it
    // belongs to.
    cube->SetName("Cube");
    return {{10211, icosphere}, {10212, icosahedron}, {10213, pyramid}, {10202, cube}};
}

bool WriteStencilWriteShader(std::vector<uint8_t>& out)
{
    static const char* const kStencilWriteEs3 =
        "#ifdef VERTEX\n"
        "#version 300 es\n"
        "uniform highp mat4 tarvo_ObjectToWorld;\n"
        "uniform highp mat4 tarvo_MatrixVP;\n"
        "in highp vec4 in_POSITION0;\n"
        "void main() {\n"
        "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
        "}\n"
        "#endif\n"
        "#ifdef FRAGMENT\n"
        "#version 300 es\n"
        "out mediump vec4 SV_Target0;\n"
        "void main() { SV_Target0 = vec4(0.0); }\n"
        "#endif\n";
    // The fragment colour is zero, as this program is used for what it does to the stencil. No ES
    // 2 text is given.
    return WriteSimpleGlslShaderForTools(kStencilWriteShaderName, kStencilWriteEs3, nullptr, "", out);
}

// Builds a single green quad whose shader asks for the option set in requireOptions. Whether green
// appears on the black background tells whether that requirement was taken as met.
bool BuildSoftVegetation(Content& out)
{
    GlslShaderForTools desc = {"SoftVegetation/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    // Set before the description goes to MakeCheckMaterial, which serializes it at once; a later
    // change would not reach the bytes.
    desc.requireOptions = "SoftVegetation";
    Mesh* quad = MakeQuad();
    if (quad == nullptr)
        return false;
    out.assets.push_back(quad);
    Material* material = MakeCheckMaterial(out, desc, "SoftVegetation", ColorRGBAf(0, 1, 0, 1));
    if (material == nullptr)
        return false;
    // No light and no ambient settings are added, since the unlit text reads neither.
    AddBlackCamera(out, "SoftVegetation.Camera");
    AddMeshObject(out, "SoftVegetation.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(3, 3, 1));
    return true;
}

namespace
{
// The lit vertex stage of the checks below: world position and normal.
#define TARVO_CHECK_WORLD_VERTEX                                                                                       \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_WorldToObject;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "in highp vec3 in_NORMAL0;\n"                                                                                      \
    "out highp vec3 worldPos;\n"                                                                                       \
    "out highp vec3 worldNormal;\n"                                                                                    \
    "void main() {\n"                                                                                                  \
    "    highp vec4 p = tarvo_ObjectToWorld * in_POSITION0;\n"                                                         \
    "    gl_Position = tarvo_MatrixVP * p;\n"                                                                          \
    "    worldPos = p.xyz;\n"                                                                                          \
    "    worldNormal = in_NORMAL0 * mat3(tarvo_WorldToObject);\n"                                                      \
    "}\n"                                                                                                              \
    "#endif\n"

// The default reflection in the direction a view along +z reflects to, HDR-decoded.
const char* const kReflectiveEs3 = TARVO_CHECK_WORLD_VERTEX
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp samplerCube tarvo_SpecCube0;\n"
    "uniform mediump vec4 tarvo_SpecCube0_HDR;\n"
    "in highp vec3 worldPos;\n"
    "in highp vec3 worldNormal;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp vec3 r = reflect(vec3(0.0, 0.0, 1.0), normalize(worldNormal));\n"
    "    mediump vec4 data = texture(tarvo_SpecCube0, r);\n"
    "    mediump float alpha = tarvo_SpecCube0_HDR.w * (data.a - 1.0) + 1.0;\n"
    "    SV_Target0 = vec4(tarvo_SpecCube0_HDR.x * pow(alpha, tarvo_SpecCube0_HDR.y) * data.rgb, 1.0);\n"
    "}\n"
    "#endif\n";

// The object's lightmap through its scale-offset, decoded (RGBM when the decode's w is 1).
const char* const kLightmappedEs3 = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\n"
                                    "uniform highp vec4 tarvo_LightmapST;\n"
                                    "in highp vec4 in_POSITION0;\n"
                                    "in highp vec2 in_TEXCOORD0;\n"
                                    "out highp vec2 uv;\n"
                                    "void main() {\n"
                                    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                    "    uv = in_TEXCOORD0 * tarvo_LightmapST.xy + tarvo_LightmapST.zw;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform lowp sampler2D tarvo_Lightmap;\n"
                                    "uniform mediump vec4 tarvo_Lightmap_HDR;\n"
                                    "in highp vec2 uv;\n"
                                    "out mediump vec4 SV_Target0;\n"
                                    "void main() {\n"
                                    "    mediump vec4 data = texture(tarvo_Lightmap, uv);\n"
                                    "    mediump float scale = tarvo_Lightmap_HDR.w > 0.5 ? "
                                    "pow(data.a, tarvo_Lightmap_HDR.y) : 1.0;\n"
                                    "    SV_Target0 = vec4(tarvo_Lightmap_HDR.x * scale * data.rgb, 1.0);\n"
                                    "}\n"
                                    "#endif\n";

// The vertex-lit lightmapped pass: the lightmap's texels where tarvo_LightmapMatrix takes the
// first texture coordinates.
const char* const kVertexLitLightmapEs3 = "#ifdef VERTEX\n"
                                          "#version 300 es\n"
                                          "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                          "uniform highp mat4 tarvo_MatrixVP;\n"
                                          "uniform highp mat4 tarvo_LightmapMatrix;\n"
                                          "in highp vec4 in_POSITION0;\n"
                                          "in highp vec2 in_TEXCOORD0;\n"
                                          "out highp vec2 uv;\n"
                                          "void main() {\n"
                                          "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                          "    uv = (tarvo_LightmapMatrix * vec4(in_TEXCOORD0, 0.0, 1.0)).xy;\n"
                                          "}\n"
                                          "#endif\n"
                                          "#ifdef FRAGMENT\n"
                                          "#version 300 es\n"
                                          "uniform lowp sampler2D tarvo_Lightmap;\n"
                                          "in highp vec2 uv;\n"
                                          "out mediump vec4 SV_Target0;\n"
                                          "void main() { SV_Target0 = vec4(texture(tarvo_Lightmap, uv).rgb, 1.0); }\n"
                                          "#endif\n";

// The material's colour where a local light's pass draws (w of the light position 1), black in a
// base pass without a main light.
const char* const kLightMarkEs3 =
    TARVO_CHECK_WORLD_VERTEX "#ifdef FRAGMENT\n"
                             "#version 300 es\n"
                             "uniform lowp vec4 _Color;\n"
                             "uniform highp vec4 _WorldSpaceLightPos0;\n"
                             "out mediump vec4 SV_Target0;\n"
                             "void main() { SV_Target0 = vec4(_Color.rgb * _WorldSpaceLightPos0.w, 1.0); }\n"
                             "#endif\n";

// The first vertex-lit light in view space: diffuse with its quadratic attenuation.
const char* const kVertexLitEs3 =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_WorldToObject;\n"
    "uniform highp mat4 tarvo_MatrixV;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "in highp vec4 in_POSITION0;\n"
    "in highp vec3 in_NORMAL0;\n"
    "out highp vec3 viewPos;\n"
    "out highp vec3 viewNormal;\n"
    "void main() {\n"
    "    highp vec4 p = tarvo_ObjectToWorld * in_POSITION0;\n"
    "    gl_Position = tarvo_MatrixVP * p;\n"
    "    viewPos = (tarvo_MatrixV * p).xyz;\n"
    "    viewNormal = mat3(tarvo_MatrixV) * (in_NORMAL0 * mat3(tarvo_WorldToObject));\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp vec4 _Color;\n"
    "uniform highp vec4 tarvo_LightColor0;\n"
    "uniform highp vec4 tarvo_LightPosition0;\n"
    "uniform highp vec4 tarvo_LightAtten0;\n"
    "uniform highp vec4 tarvo_VertexLightParams;\n"
    "in highp vec3 viewPos;\n"
    "in highp vec3 viewNormal;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp vec3 toLight = tarvo_LightPosition0.xyz - viewPos * tarvo_LightPosition0.w;\n"
    "    highp float d2 = dot(toLight, toLight);\n"
    "    highp float ndl = max(dot(normalize(viewNormal), toLight * inversesqrt(d2)), 0.0);\n"
    "    highp vec3 lit = tarvo_VertexLightParams.x > 0.5 ?\n"
    "        tarvo_LightColor0.rgb * ndl / (1.0 + d2 * tarvo_LightAtten0.z) : vec3(0.0);\n"
    "    SV_Target0 = vec4(_Color.rgb * lit, 1.0);\n"
    "}\n"
    "#endif\n";

// Which per-light keywords a pass has: the base pass (a directional light, w 0) green by the
// light's mask channel where both shadow-mask keywords are on, an additive pass of a local light
// blue where both are off; red for any other set.
const char* const kLightKeywordsEs3 = TARVO_CHECK_WORLD_VERTEX
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp vec4 _WorldSpaceLightPos0;\n"
    "uniform highp vec4 tarvo_OcclusionMaskSelector;\n"
    "out mediump vec4 SV_Target0;\n"
    "void main() {\n"
    "    bool mask = false, mixing = false;\n"
    "#ifdef SHADOWS_SHADOWMASK\n"
    "    mask = true;\n"
    "#endif\n"
    "#ifdef LIGHTMAP_SHADOW_MIXING\n"
    "    mixing = true;\n"
    "#endif\n"
    "    if (_WorldSpaceLightPos0.w < 0.5)\n"
    "        SV_Target0 = mask && mixing ? vec4(0.0, tarvo_OcclusionMaskSelector.y, 0.0, 1.0)\n"
    "                                    : vec4(1.0, 0.0, 0.0, 1.0);\n"
    "    else\n"
    "        SV_Target0 = !mask && !mixing ? vec4(0.0, 0.0, 1.0, 1.0) : vec4(1.0, 0.0, 0.0, 1.0);\n"
    "}\n"
    "#endif\n";
#undef TARVO_CHECK_WORLD_VERTEX

// The same bytes fill the reflection cubemap in BuildReflectiveSphere, so the sky behind the
// sphere and the reflection on it should come out in one colour.
ColorRGBAf SkyColor()
{
    return ColorRGBAf(kSkyColor[0] / 255.0f, kSkyColor[1] / 255.0f, kSkyColor[2] / 255.0f, 1.0f);
}
} // namespace

// Puts a mirror-like sphere before a plain coloured sky. The sky is drawn by a six-sided sky
// material, and the reflection is a separate cubemap of the same colour. Where both paths work,
// the sphere blends into its background.
bool BuildReflectiveSphere(Content& out)
{
    const GlslShaderForTools desc = {"Checks/Reflective", kReflectiveEs3, nullptr, "", nullptr, false};
    Material* reflective = MakeCheckMaterial(out, desc, "Reflective", ColorRGBAf(1, 1, 1, 1));
    Mesh* sphere = MakeSphere();
    Texture2D* white = Make<Texture2D>();
    auto* reflection = Make<Cubemap>();
    // Created empty here and filled after the checks, once the white texture and the sky shader
    // are known to exist.
    Material* skyMaterial = Make<Material>();
    // The scene's own six-sided sky: its material and shader in one file.
    out.shaderBytes.emplace_back();
    auto* skyShader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (skyShader != nullptr && WriteSixSidedSkyShaderForTools("Checks/Sky", out.shaderBytes.back()))
    {
        skyShader->SetName("Checks/Sky");
        out.shaders.push_back(skyShader);
    }
    else
        skyShader = nullptr;
    // The null tests come first, so the two InitTexture calls at the end run on existing objects.
    // The cubemap is 4 x 4 with six faces, and the white texture is a single texel.
    if (reflective == nullptr || sphere == nullptr || white == nullptr || reflection == nullptr ||
        skyMaterial == nullptr || skyShader == nullptr || !white->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, 0) ||
        !reflection->InitTexture(4, 4, kTexFormatRGBA32, 0, 6, 1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the reflective sphere's objects cannot be made\n");
        return false;
    }
    white->SetName("Checks White");
    std::fill(white->GetCPUImage()->GetData(), white->GetCPUImage()->GetData() + 4, uint8_t{255});
    reflection->SetName("Checks Sky Reflection");
    uint8_t* texels = reflection->GetCPUImage()->GetData();
    // Runs over the whole image by its byte size, so all six faces are filled without counting
    // them.
    for (size_t i = 0; i + 4 <= reflection->GetCPUImage()->GetDataSize(); i += 4)
    {
        texels[i + 0] = kSkyColor[0];
        texels[i + 1] = kSkyColor[1];
        texels[i + 2] = kSkyColor[2];
        texels[i + 3] = 255;
    }
    skyMaterial->SetName("Checks Sky");
    skyMaterial->SetShader(skyShader);
    skyMaterial->GetSavedProperties().m_Colors[FastPropertyName("_Tint")] = SkyColor();
    // All six faces show the same white texel, and the tint alone gives the sky its colour.
    for (const char* face : kSixSidedSkyFaceTextures)
        skyMaterial->GetSavedProperties().m_TexEnvs[FastPropertyName(face)].m_Texture =
            PPtr<Texture>(white->GetInstanceID());
    out.assets.insert(out.assets.end(), {sphere, white, reflection, skyMaterial});

    AddBlackCamera(out, "ReflectiveSphere.Camera");
    // Replaces the solid clear that AddBlackCamera has just set. It must follow directly, while
    // the camera is still the last entry.
    static_cast<Camera*>(out.scene.back())->SetClearFlags(kCameraClearSkybox);
    if (!AddBlackAmbient(out))
        return false;
    // The settings are the last entry after AddBlackAmbient. The ambient stays black, so the sky
    // lights the sphere through the reflection and not through ambient light.
    auto* settings = static_cast<RenderSettings*>(out.scene.back());
    settings->m_SkyboxMaterial = PPtr<Material>(skyMaterial->GetInstanceID());
    settings->m_DefaultReflectionMode = 0;
    // The reflection is given ready-made, so the picture does not depend on the engine capturing
    // the sky itself.
    settings->m_GeneratedSkyboxReflection = PPtr<Cubemap>(reflection->GetInstanceID());
    settings->m_ReflectionIntensity = 1.0f;
    AddMeshObject(out, "ReflectiveSphere.Sphere", sphere, reflective, Vector3f(0, 0, 0), Vector3f(3, 3, 3));
    return true;
}

// Shows one lightmap texel on a quad. The stored colour has to be multiplied by the decoding range
// and its alpha, so the pixel on screen tells whether the RGBM decoding is right.
bool BuildHDRLightmap(Content& out)
{
    const GlslShaderForTools desc = {"Checks/Lightmapped", kLightmappedEs3, nullptr, "", nullptr, false};
    Material* material = MakeCheckMaterial(out, desc, "Lightmapped", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    Texture2D* lightmap = Make<Texture2D>();
    // A one-texel lightmap makes the result the same over the whole quad, whatever the filtering
    // or the texture coordinates.
    if (material == nullptr || quad == nullptr || lightmap == nullptr ||
        !lightmap->InitTexture(1, 1, kTexFormatRGBA32, 0, 1, 1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the lightmapped quad's objects cannot be made\n");
        return false;
    }
    lightmap->SetName("Checks Lightmap");
    // RGBM: the decode multiplies the colour by its range times alpha.
    lightmap->SetUsageMode(2);
    std::copy(kLightmapTexel, kLightmapTexel + 4, lightmap->GetCPUImage()->GetData());
    out.assets.insert(out.assets.end(), {quad, lightmap});
    // Recorded apart from the assets as well, so that whoever writes the scene's lightmap settings
    // can find it.
    out.lightmap = lightmap;
    AddBlackCamera(out, "HDRLightmap.Camera");
    AddMeshObject(out, "HDRLightmap.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(3, 3, 1));
    auto* renderer = static_cast<MeshRenderer*>(out.scene.back());
    // Index 0 picks the first lightmap of the scene. The scale and offset in the next line use all
    // of it: scale (1, 1), offset (0, 0).
    renderer->GetTransformInfo().lightmapIndex = 0;
    renderer->GetTransformInfo().lightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    return true;
}

// Marks the pixels that a point light's pass touches. The shader writes the material's colour
// times the light position's w, which is 1 for a point light, so the pass leaves a flat mark
// without any falloff. Its outline is the rectangle the renderer limits the light to.
bool BuildLightScissor(Content& out)
{
    GlslShaderForTools desc = {"Checks/LightMark", kLightMarkEs3, nullptr, "ForwardBase", nullptr, false, true};
    // The constant in bytes becomes the material's colour, so the marked pixels can be compared
    // with the constant itself.
    Material* material = MakeCheckMaterial(
        out, desc, "LightMark",
        ColorRGBAf(kScissorColor[0] / 255.0f, kScissorColor[1] / 255.0f, kScissorColor[2] / 255.0f, 1.0f));
    Mesh* quad = MakeQuad();
    if (material == nullptr || quad == nullptr)
        return false;
    out.assets.push_back(quad);
    AddBlackCamera(out, "LightScissor.Camera");
    if (!AddBlackAmbient(out))
        return false;
    GameObject& go = CreateGameObject("LightScissor.Light", {"Transform", "Light"});
    go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -1.0f));
    Light* light = go.QueryComponent<Light>();
    light->SetType(kLightPoint);
    // The range sets the size of the rectangle on screen, as the light stands a fixed unit before
    // the quad.
    light->SetRange(kScissorRange);
    light->SetIntensity(1.0f);
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), light});
    // The quad is wider and higher than the light's reach is meant to be, so the edge of the
    // marked area comes from the light and not from the end of the quad.
    AddMeshObject(out, "LightScissor.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(10, 8, 1));
    return true;
}

// The quad is lit by a point light that the shader reads as a vertex light. Its pass is tagged
// "Vertex", so the camera's rendering path has to be the one that draws such passes.
bool BuildVertexLit(Content& out)
{
    const GlslShaderForTools desc = {"Checks/VertexLit", kVertexLitEs3, nullptr, "Vertex", nullptr, false};
    Material* material = MakeCheckMaterial(out, desc, "VertexLit", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    if (material == nullptr || quad == nullptr)
        return false;
    out.assets.push_back(quad);
    AddBlackCamera(out, "VertexLit.Camera");
    // Needs the camera as the last entry of out.scene, so it comes before the ambient settings are
    // pushed.
    static_cast<Camera*>(out.scene.back())->SetRenderingPath(0);
    if (!AddBlackAmbient(out))
        return false;
    GameObject& go = CreateGameObject("VertexLit.Light", {"Transform", "Light"});
    // One unit before the quad's centre, where the light falls in straight: the cosine is 1 and
    // the squared distance 1, so the shader's value there is 1 / (1 + attenuation). Both terms
    // lower it towards the edges.
    go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -1.0f));
    Light* light = go.QueryComponent<Light>();
    light->SetType(kLightPoint);
    light->SetRange(10.0f);
    light->SetIntensity(1.0f);
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), light});
    AddMeshObject(out, "VertexLit.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(10, 8, 1));
    return true;
}

// Checks that the lightmap matrix carries the renderer's scale and offset. The lightmap has two
// colours side by side, and the quad should show the right one alone.
bool BuildVertexLitLightmap(Content& out)
{
    const GlslShaderForTools desc = {
        "Checks/VertexLitLightmap", kVertexLitLightmapEs3, nullptr, "VertexLMRGBM", nullptr, false};
    Material* material = MakeCheckMaterial(out, desc, "VertexLitLightmap", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    Texture2D* lightmap = Make<Texture2D>();
    if (material == nullptr || quad == nullptr || lightmap == nullptr ||
        !lightmap->InitTexture(4, 1, kTexFormatRGBA32, 0, 1, 1, 0))
    {
        std::fprintf(stderr, "tarvo-datagen: the vertex-lit lightmapped quad's objects cannot be made\n");
        return false;
    }
    lightmap->SetName("Checks Vertex-Lit Lightmap");
    // Two texels of each colour: the renderer's scale and offset pick the right half.
    uint8_t* texels = lightmap->GetCPUImage()->GetData();
    // Texels 0 and 1 get the left colour, 2 and 3 the right one. Colours are three bytes, so alpha
    // is set separately.
    for (int x = 0; x < 4; ++x)
    {
        const uint8_t* colour = x < 2 ? kVertexLitLightmapLeft : kVertexLitLightmapRight;
        std::copy(colour, colour + 3, texels + 4 * x);
        texels[4 * x + 3] = 255;
    }
    out.assets.insert(out.assets.end(), {quad, lightmap});
    // Kept as the scene's lightmap for the caller, as in BuildHDRLightmap.
    out.lightmap = lightmap;
    AddBlackCamera(out, "VertexLitLightmap.Camera");
    static_cast<Camera*>(out.scene.back())->SetRenderingPath(0);
    AddMeshObject(out, "VertexLitLightmap.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(3, 3, 1));
    auto* renderer = static_cast<MeshRenderer*>(out.scene.back());
    renderer->GetTransformInfo().lightmapIndex = 0;
    // u becomes 0.5 u + 0.5, so 0 to 1 on the quad maps to 0.5 to 1 in the lightmap, which is
    // texels 2 and 3. If the matrix were ignored, both colours would show.
    renderer->GetTransformInfo().lightmapST = Vector4f(0.5f, 1.0f, 0.5f, 0.0f);
    return true;
}

// Shows in colours which shader keywords each light's pass is drawn with. The sun's base pass
// should come out green, since its shadows are baked into the mask, and the lamp's additive pass
// should add blue within its rectangle. Red anywhere means that a pass got the wrong set.
bool BuildLightKeywords(Content& out)
{
    GlslShaderForTools desc = {"Checks/LightKeywords", kLightKeywordsEs3, nullptr, "ForwardBase", nullptr, false, true};
    // These must be the two names that the shader text tests with #ifdef; they decide which
    // variants are written.
    desc.keywords = {"SHADOWS_SHADOWMASK", "LIGHTMAP_SHADOW_MIXING"};
    Material* material = MakeCheckMaterial(out, desc, "LightKeywords", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    if (material == nullptr || quad == nullptr)
        return false;
    out.assets.push_back(quad);
    AddBlackCamera(out, "LightKeywords.Camera");
    if (!AddBlackAmbient(out))
        return false;
    // The main light: mixed, its baked shadows in channel 1 of the shadow mask.
    GameObject& sun = CreateGameObject("LightKeywords.Sun", {"Transform", "Light"});
    Light* directional = sun.QueryComponent<Light>();
    directional->SetType(kLightDirectional);
    directional->SetIntensity(1.0f);
    directional->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    LightBakingOutput baked;
    baked.lightmappingMask = 4 | kLightmappingMaskShadowMask; // mixed, shadows in the mask
    // The shader writes the y component of the mask selector into green. Channel 1 is that
    // component, so green is full only when the right channel is selected.
    baked.occlusionMaskChannel = 1;
    directional->SetBakingOutput(baked);
    // A realtime point light 1 unit before the quad: its additive pass within its rectangle.
    GameObject& lamp = CreateGameObject("LightKeywords.Lamp", {"Transform", "Light"});
    lamp.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -1.0f));
    Light* point = lamp.QueryComponent<Light>();
    point->SetType(kLightPoint);
    // The same range as in the scissor check, with the lamp at the same distance, so the blue area
    // has the same rectangle.
    point->SetRange(kScissorRange);
    point->SetIntensity(1.0f);
    point->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    // Both lights are appended in one go, each as object, transform and light.
    out.scene.insert(out.scene.end(), {&sun, sun.QueryTransform(), directional, &lamp, lamp.QueryTransform(), point});
    AddMeshObject(out, "LightKeywords.Quad", quad, material, Vector3f(0, 0, 0), Vector3f(10, 8, 1));
    return true;
}

// Quads of several sizes and places under one sun whose light is dimmed by baked probe occlusion.
// The probes give no light themselves, so what a quad shows comes from the sun and the occlusion
// its probe lookup finds.
bool BuildOcclusionBias(Content& out)
{
    const GlslShaderForTools desc = {"Checks/ProbeOccluded",
                                     GetForwardLitShaderGlslForTools(true),
                                     GetForwardLitShaderGlslForTools(false),
                                     "ForwardBase",
                                     nullptr,
                                     false,
                                     true};
    Material* material = MakeCheckMaterial(out, desc, "ProbeOccluded", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    auto* probes =
        static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
    if (material == nullptr || quad == nullptr || probes == nullptr)
        return false;
    // One tetrahedron around the whole room: corner 3 at -50 on each axis, the others 200 along one
    // axis from it (its weight matrix 1/200). No light in the probes' SH, and each probe lets
    // kProbeOcclusion of light 0 through.
    LightProbeCells cells;
    // The coefficient and occlusion arrays run parallel to the probe positions, so each round of
    // the loop below pushes to all of them.
    dynamic_array<SphericalHarmonicsL2> coefficients(kMemTempAlloc);
    dynamic_array<LightProbeOcclusionRecord> occlusion(kMemTempAlloc);
    LightProbeCellRecord cell;
    const Vector3f origin(-50.0f, -50.0f, -50.0f);
    const float size = 200.0f;
    for (int k = 0; k < 4; ++k)
    {
        cell.probes[k] = k;
        Vector3f corner = origin;
        // Probe 0 stands at (150, -50, -50), probe 1 at (-50, 150, -50), probe 2 at (-50, -50,
        // 150) and probe 3 stays at the corner itself.
        if (k < 3)
            corner[k] += size;
        cells.positions.push_back(corner);
        cells.hullNormals.push_back(Vector3f(0, 1, 0));
        // Default coefficients, so the probes should add no light and the sun's share can be
        // measured alone.
        coefficients.push_back(SphericalHarmonicsL2());
        LightProbeOcclusionRecord record;
        record.lightIndex[0] = 0;
        record.occlusion[0] = kProbeOcclusion;
        occlusion.push_back(record);
    }
    // The matrix is diagonal because the edges run along the axes. For a point at the origin each
    // of the first three weights is 50 / 200 = 0.25, and the fourth probe gets the remaining 0.25.
    cell.matrix[0] = cell.matrix[4] = cell.matrix[8] = 1.0f / size;
    cell.offset = Vector3f(0.0f, 0.0f, 0.0f);
    cells.cells.push_back(cell);
    // The object was made through the raw factory call, so its members get their defaults before
    // the data goes in.
    probes->ResetDefaults();
    probes->SetName("Checks Probes");
    if (!probes->SetData(cells, coefficients, occlusion, dynamic_array<LightProbeSetRecord>(kMemTempAlloc)))
    {
        std::fprintf(stderr, "tarvo-datagen: the probe-occluded scene's probes cannot be made\n");
        return false;
    }
    out.assets.insert(out.assets.end(), {quad, probes});
    // Also recorded as the scene's probes, so the caller can link them without searching the
    // assets.
    out.lightProbes = probes;
    AddBlackCamera(out, "OcclusionBias.Camera");
    if (!AddBlackAmbient(out))
        return false;
    // A white mixed sun facing the quads, light 0 of the probes' occlusion.
    GameObject& sun = CreateGameObject("OcclusionBias.Sun", {"Transform", "Light"});
    Light* directional = sun.QueryComponent<Light>();
    directional->SetType(kLightDirectional);
    directional->SetIntensity(1.0f);
    directional->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    LightBakingOutput baked;
    baked.lightmappingMask = 4; // mixed
    // Must be the index stored in the probes' occlusion records above; otherwise the sun would not
    // find its own occlusion value.
    baked.probeOcclusionLightIndex = 0;
    directional->SetBakingOutput(baked);
    out.scene.insert(out.scene.end(), {&sun, sun.QueryTransform(), directional});
    // One mesh and one material for all, so the quads differ in size and place alone.
    for (const OcclusionBiasQuad& q : kOcclusionBiasQuads)
        AddMeshObject(out, q.name, quad, material, q.position, Vector3f(q.size, q.size, 1.0f));
    return true;
}

// A quad with a 2D rigid body that starts above the middle. The physics has to move it, so a check
// can tell from its height on screen whether the simulation ran.
bool BuildFallingQuad(Content& out)
{
    GlslShaderForTools desc = {"Physics2D/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    Mesh* quad = MakeQuad();
    if (quad == nullptr)
        return false;
    out.assets.push_back(quad);
    Material* material = MakeCheckMaterial(
        out, desc, "Physics2D.Quad",
        ColorRGBAf(kFallingQuadColor[0] / 255.0f, kFallingQuadColor[1] / 255.0f, kFallingQuadColor[2] / 255.0f, 1));
    if (material == nullptr)
        return false;
    AddBlackCamera(out, "Physics2D.Camera");
    AddMeshObject(out, "Physics2D.Quad", quad, material, Vector3f(0, kFallingQuadStartY, 0), Vector3f(1, 1, 1));
    // Fourth from the end is the object itself, counting back over the transform, the filter and
    // the renderer that AddMeshObject appended. It has to be read before the body is pushed below.
    GameObject& go = *static_cast<GameObject*>(out.scene[out.scene.size() - 4]);
    Component* body = AddComponent(go, TypeOf<Rigidbody2D>());
    if (body == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the falling quad's rigid body cannot be made\n");
        return false;
    }
    // The body joins the scene list by hand, as AddMeshObject knew nothing of it. Left out, it
    // would not be among the objects the caller gets to write.
    out.scene.push_back(body);
    return true;
}
// One cube before two cameras at the same place. They differ in background, so the colour around
// the cube tells which one is drawing.
bool BuildCutsceneRoom(Content& out)
{
    GlslShaderForTools desc = {"Cutscene/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    Mesh* cube = MakeCube();
    if (cube == nullptr)
        return false;
    out.assets.push_back(cube);
    Material* material =
        MakeCheckMaterial(out, desc, "Cutscene.Cube",
                          ColorRGBAf(kCubeColor[0] / 255.0f, kCubeColor[1] / 255.0f, kCubeColor[2] / 255.0f, 1));
    if (material == nullptr)
        return false;
    // A null clear colour stands for black. The order matters: the main camera has to come first,
    // as it is tagged through scene[0] below.
    const struct
    {
        const char* name;
        const uint8_t* clear;
    } cameras[] = {{"Cutscene.MainCamera", nullptr}, {"Cutscene.TrackCamera", kCutsceneTrackClearColor}};
    for (const auto& c : cameras)
    {
        GameObject& go = CreateGameObject(c.name, {"Transform", "Camera"});
        go.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -kCutsceneCameraDistance));
        Camera* camera = go.QueryComponent<Camera>();
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(c.clear == nullptr
                                       ? ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f)
                                       : ColorRGBAf(c.clear[0] / 255.0f, c.clear[1] / 255.0f, c.clear[2] / 255.0f, 1));
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), camera});
    }
    // Takes the first scene entry for the main camera's object, so out.scene must be empty when
    // this function is called.
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    AddMeshObject(out, "Cutscene.Cube", cube, material, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    return true;
}

// Three cubes with colliders before the main camera, either flat-coloured or lit. The materials
// share one shader, made together with the first. The lit variant adds no light of its own here;
// AddRoomLight can supply one.
bool BuildGameRoom(Content& out, bool lit)
{
    GlslShaderForTools desc = lit ? ForwardLitShaderForTools("GameRoom/Lit")
                                  : GlslShaderForTools{"GameRoom/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    // A lit room's camera may blur by depth: its cubes draw into the camera's depth texture.
    desc.shadowCasterPass = lit;
    Mesh* cube = MakeCube();
    if (cube == nullptr)
        return false;
    out.assets.push_back(cube);
    GameObject& cameraObject = CreateGameObject("GameRoom.Camera", {"Transform", "Camera"});
    cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -kGameRoomCameraDistance));
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f));
    // Game code finds the main camera by this tag and not by the object's name.
    cameraObject.SetTag(5); // "MainCamera"
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});
    // One shader for the three materials: the first material makes it.
    Material* first = nullptr;
    // Two faces and a button in red, blue and green. Primary colours keep the cubes apart in a
    // screenshot even when they are shaded.
    const struct
    {
        const char* name;
        ColorRGBAf color;
        Vector3f at;
    } cubes[] = {{"GameRoom.FaceA", ColorRGBAf(1, 0, 0, 1), Vector3f(0, 0, 0)},
                 {"GameRoom.FaceB", ColorRGBAf(0, 0, 1, 1), kGameRoomSecondFaceAt},
                 {"GameRoom.Button", ColorRGBAf(0, 1, 0, 1), kGameRoomButtonAt}};
    for (const auto& c : cubes)
    {
        Material* material = nullptr;
        // Only the first round calls MakeCheckMaterial, which also makes the shader. The later
        // rounds make a bare material and take the shader from the first, so one shader is written
        // and not three.
        if (first == nullptr)
            material = first = MakeCheckMaterial(out, desc, c.name, c.color);
        else if ((material = Make<Material>()) != nullptr)
        {
            material->SetName(c.name);
            material->SetShader(first->GetShader());
            material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = c.color;
            out.assets.push_back(material);
        }
        if (material == nullptr)
            return false;
        GameObject& go = CreateGameObject(c.name, {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"});
        go.QueryTransform()->SetLocalPosition(c.at);
        MeshFilter* filter = go.QueryComponent<MeshFilter>();
        MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
        filter->SetSharedMesh(cube->GetInstanceID());
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
        // The collider is the component after the renderer (requirements may have come first).
        Object* collider = nullptr;
        // Searched by class name over all components, so it does not depend on the position at
        // which the collider was added.
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            if (std::strcmp(go.GetComponentAtIndex(i).GetClassName(), "BoxCollider") == 0)
                collider = &go.GetComponentAtIndex(i);
        if (collider == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the game room's %s has no collider (%zu components)\n", c.name,
                         go.GetComponentCount());
            return false;
        }
        // The list is in writing order: object, transform, filter, renderer and then the collider.
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), filter, renderer, collider});
    }
    return true;
}

// Adds a flat ambient and one white sun to a scene list. It takes the list and not a Content, so
// it can serve scenes assembled elsewhere. On failure the list is left unchanged.
bool AddRoomLight(std::vector<Object*>& scene, const RoomLight& light, const char* sunName)
{
    RenderSettings* settings = MakeFlatAmbient(light.ambient);
    if (settings == nullptr)
        return false;
    GameObject& sun = CreateGameObject(sunName, {"Transform", "Light"});
    const float toRadians = static_cast<float>(M_PI) / 180.0f;
    // Only the rotation is set, since a directional light has no use for a place.
    sun.QueryTransform()->SetLocalRotation(EulerToQuaternion(light.sunEulerDegrees * toRadians));
    Light* directional = sun.QueryComponent<Light>();
    directional->SetType(kLightDirectional);
    directional->SetIntensity(light.sunIntensity);
    directional->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    scene.insert(scene.end(), {settings, &sun, sun.QueryTransform(), directional});
    return true;
}

// Adds one cube whose brightness follows a material property of the caller's choice. The name is
// pasted into the shader text, so it must be a valid GLSL identifier.
bool BuildGameRoomIndicator(Content& out, const char* fadeProperty)
{
    // Shared by the ES 2 and ES 3 texts, so the declaration cannot differ between them.
    const std::string uniform = std::string("uniform mediump float ") + fadeProperty + ";\n";
    const std::string es3 = std::string("#ifdef VERTEX\n"
                                        "#version 300 es\n"
                                        "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                        "uniform highp mat4 tarvo_MatrixVP;\n"
                                        "in highp vec4 in_POSITION0;\n"
                                        "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * "
                                        "in_POSITION0); }\n"
                                        "#endif\n"
                                        "#ifdef FRAGMENT\n"
                                        "#version 300 es\n"
                                        "uniform lowp vec4 _Color;\n") +
                            uniform +
                            "out mediump vec4 SV_Target0;\n"
                            "void main() { SV_Target0 = vec4(_Color.rgb * " +
                            fadeProperty +
                            ", 1.0); }\n"
                            "#endif\n";
    const std::string es2 = std::string("#ifdef VERTEX\n"
                                        "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                        "uniform highp mat4 tarvo_MatrixVP;\n"
                                        "attribute highp vec4 _glesVertex;\n"
                                        "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * "
                                        "_glesVertex); }\n"
                                        "#endif\n"
                                        "#ifdef FRAGMENT\n"
                                        "uniform lowp vec4 _Color;\n") +
                            uniform + "void main() { gl_FragColor = vec4(_Color.rgb * " + fadeProperty +
                            ", 1.0); }\n"
                            "#endif\n";
    // The description borrows the two local strings. They live to the end of the function, and the
    // shader is serialized well before that.
    GlslShaderForTools desc = {"GameRoom/Indicator", es3.c_str(), es2.c_str(), "", nullptr, false};
    Mesh* cube = MakeCube();
    if (cube == nullptr)
        return false;
    out.assets.push_back(cube);
    const ColorRGBAf color(kGameRoomIndicatorColor[0], kGameRoomIndicatorColor[1], kGameRoomIndicatorColor[2], 1);
    Material* material = MakeCheckMaterial(out, desc, "GameRoom.Indicator", color);
    if (material == nullptr)
        return false;
    // The cube starts at full colour. Script code can later lower the value under the same
    // property name; at 0 the cube is black.
    material->GetSavedProperties().m_Floats[FastPropertyName(fadeProperty)] = 1.0f;
    AddMeshObject(out, "GameRoom.Indicator", cube, material, kGameRoomIndicatorAt, Vector3f(1, 1, 1));
    return true;
}
} // namespace SmokeRoom

namespace SmokeRoom
{
namespace
{
// Particles: the vertex colour, alpha blended; the UV the layout packs in TEXCOORD0 is unused.
const char* const kParticleEs3 = "#ifdef VERTEX\n"
                                 "#version 300 es\n"
                                 "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                 "uniform highp mat4 tarvo_MatrixVP;\n"
                                 "in highp vec4 in_POSITION0;\n"
                                 "in lowp vec4 in_COLOR0;\n"
                                 "in highp vec2 in_TEXCOORD0;\n"
                                 "out lowp vec4 tint;\n"
                                 "void main() {\n"
                                 "    tint = in_COLOR0;\n"
                                 "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                 "}\n"
                                 "#endif\n"
                                 "#ifdef FRAGMENT\n"
                                 "#version 300 es\n"
                                 "in lowp vec4 tint;\n"
                                 "out mediump vec4 SV_Target0;\n"
                                 "void main() { SV_Target0 = tint; }\n"
                                 "#endif\n";
// The same program for ES 2. The colour arrives in _glesColor and passes through unchanged, so the
// alpha it carries is what the blending uses.
const char* const kParticleEs2 =
    "#ifdef VERTEX\n"
    "uniform highp mat4 tarvo_ObjectToWorld;\n"
    "uniform highp mat4 tarvo_MatrixVP;\n"
    "attribute highp vec4 _glesVertex;\n"
    "attribute lowp vec4 _glesColor;\n"
    "varying lowp vec4 tint;\n"
    "void main() { tint = _glesColor; gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * "
    "_glesVertex); }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "varying lowp vec4 tint;\n"
    "void main() { gl_FragColor = tint; }\n"
    "#endif\n";

// Makes an object with a particle system and its renderer, and appends object, transform, system
// and renderer. The renderer stays last, because BuildParticleScene fetches it with
// out.scene.back() to change its mode.
ParticleSystem* AddParticleObject(Content& out, const char* name, Vector3f position, Material* material)
{
    GameObject& go = CreateGameObject(name, {"Transform"});
    go.QueryTransform()->SetLocalPosition(position);
    auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(go, TypeOf<ParticleSystem>()));
    auto* renderer = go.QueryComponent<ParticleSystemRenderer>();
    // The system may bring its renderer along; one is added only when it has not, so that there
    // are never two on the object.
    if (system != nullptr && renderer == nullptr)
        renderer = static_cast<ParticleSystemRenderer*>(AddComponentUnchecked(go, TypeOf<ParticleSystemRenderer>()));
    if (system == nullptr || renderer == nullptr)
        return nullptr;
    // A fixed seed makes each run emit the same particles, without which a picture could not be
    // compared between runs.
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = 11;
    // Slot 0 draws the particles. Slot 1 stays empty here and is filled only for the system that
    // draws trails.
    renderer->SetMaterialCount(2);
    renderer->SetMaterial(0, material->GetInstanceID());
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), system, renderer});
    return system;
}
} // namespace

GlslShaderForTools VertexColourShader(const char* name)
{
    // The description is returned by value, and its texts are static. The name is borrowed, so it
    // has to outlive the use of the result.
    return {name, kParticleEs3, kParticleEs2, "", "Transparent", true};
}

// Builds three particle systems that cover three ways of drawing: billboards on the left, meshes
// on the right and trails above. All use one vertex-coloured material, so each system's colour
// comes from its particles and not from the material.
bool BuildParticleScene(Content& out)
{
    GlslShaderForTools desc = VertexColourShader("Particles/VertexColor");
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    Mesh* cube = MakeCube();
    Material* material = Make<Material>();
    if (shader == nullptr || !WriteGlslShaderForTools(desc, out.shaderBytes.back()) || cube == nullptr ||
        material == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the particle scene's objects cannot be made\n");
        return false;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    material->SetName("Particles.Material");
    material->SetShader(shader);
    out.assets.insert(out.assets.end(), {cube, material});
    AddBlackCamera(out, "Particles.Camera");

    // Red alpha-blended billboards from the default cone, 200 a second, on the left.
    ParticleSystem* billboards = AddParticleObject(out, "Particles.Billboards", kParticleBillboardsAt, material);
    // Cubes, on the right.
    ParticleSystem* meshes = AddParticleObject(out, "Particles.Meshes", kParticleMeshesAt, material);
    // Both results are tested before their modules are set, and nothing below creates another
    // system until the mesh renderer has been fetched.
    if (billboards == nullptr || meshes == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the particle systems cannot be made\n");
        return false;
    }
    InitialModule& red = billboards->GetModules().initialModule;
    // 200 particles a second that each live 1 second settle at about 200 alive, which makes a
    // dense cloud.
    billboards->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 200.0f);
    red.startLifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
    red.startSpeed.Reset(MinMaxCurveMode::Constant, 1.5f);
    red.startSize.Reset(MinMaxCurveMode::Constant, 0.25f);
    // An alpha of 0.75 makes overlapping billboards build up, so the picture shows whether
    // blending is on.
    red.startColor.maxColor = ColorRGBAf(1.0f, 0.0f, 0.0f, 0.75f);

    InitialModule& green = meshes->GetModules().initialModule;
    // 8 a second with a life of 3 seconds give about 24 cubes, few enough to stay apart.
    meshes->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 8.0f);
    green.startLifetime.Reset(MinMaxCurveMode::Constant, 3.0f);
    green.startSpeed.Reset(MinMaxCurveMode::Constant, 0.5f);
    green.startSize.Reset(MinMaxCurveMode::Constant, 0.3f);
    green.startColor.maxColor = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    // The mesh system was the last one added, so its renderer is at the end of the list. This has
    // to run before the trail system is appended.
    auto* meshRenderer = static_cast<ParticleSystemRenderer*>(out.scene.back());
    meshRenderer->SetRenderMode(kParticleRenderMesh);
    meshRenderer->SetMesh(0, cube);
    // The billboards' 36-byte layout (position, normal, colour, UV): one chunk stride for both.
    const uint8_t streams[] = {kParticleStreamPosition, kParticleStreamNormal, kParticleStreamColor, kParticleStreamUV};
    meshRenderer->SetUseCustomVertexStreams(true);
    // The four streams take 12 + 12 + 4 + 8 = 36 bytes a vertex. The count must match the array's
    // length.
    meshRenderer->SetVertexStreams(streams, 4);

    // Blue trails only (render mode none), emitted to the right above the others.
    ParticleSystem* trails = AddParticleObject(out, "Particles.Trails", kParticleTrailsAt, material);
    if (trails == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the particle systems cannot be made\n");
        return false;
    }
    // The same access by position as for the mesh renderer, now for the trail system just added.
    auto* trailRenderer = static_cast<ParticleSystemRenderer*>(out.scene.back());
    trailRenderer->SetRenderMode(kParticleRenderNone);
    // Trails are drawn with the second slot, so without this line the system would have nothing to
    // draw them with.
    trailRenderer->SetMaterial(1, material->GetInstanceID());
    // The cone's axis (local +z) turned to +x.
    trails->GetGameObject().QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(0.0f, 1.5707964f, 0.0f)));
    // 12 particles a second living 1.5 seconds give about 18 trails at once.
    ParticleModuleSet& modules = trails->GetModules();
    modules.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 12.0f);
    modules.shapeModule.radius.Reset(0.2f);
    modules.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 1.5f);
    modules.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 1.5f);
    modules.initialModule.startSize.Reset(MinMaxCurveMode::Constant, 0.12f);
    modules.initialModule.startColor.maxColor = ColorRGBAf(0.2f, 0.4f, 1.0f, 1.0f);
    TrailModule& trail = modules.trailModule;
    trail.enabled = true;
    // A share of the particle's own life: 0.4 of 1.5 seconds leaves a tail of about 0.6 seconds,
    // or some 0.9 units at a speed of 1.5.
    trail.lifetime.Reset(MinMaxCurveMode::Constant, 0.4f);
    trail.minVertexDistance = 0.05f;
    return true;
}

// A grey quad lit by nothing but the lights that particles carry. With lit false the same scene
// has the light module off, which gives the dark picture to compare with.
bool BuildParticleLights(Content& out, bool lit)
{
    // Called with no lights, so this gives a quad, a camera, a black ambient and a lit material,
    // and the other three values go unused.
    if (!BuildPointLights(out, 0, 0.0f, 0.0f, 0.0f))
        return false;
    // The material is found by type among the assets, since BuildPointLights does not return it.
    // Darkening it from white leaves room for four lights to add up before the colour saturates.
    for (Object* asset : out.assets)
        if (auto* floor = dynamic_cast<Material*>(asset))
            floor->GetSavedProperties().m_Colors[FastPropertyName("_Color")] =
                ColorRGBAf(kParticleLightsFloorGrey, kParticleLightsFloorGrey, kParticleLightsFloorGrey, 1.0f);
    // The template lights nothing itself: only its copies on the particles do.
    GameObject& templateObject = CreateGameObject("ParticleLights.Template", {"Transform", "Light"});
    Light* light = templateObject.QueryComponent<Light>();
    light->SetType(kLightPoint);
    light->SetRange(kParticleLightsRange);
    light->SetIntensity(kParticleLightsIntensity);
    light->SetColor(ColorRGBAf(1.0f, 1.0f, 1.0f, 1.0f));
    light->SetEnabled(false);
    out.scene.insert(out.scene.end(), {&templateObject, templateObject.QueryTransform(), light});

    GameObject& go = CreateGameObject("ParticleLights.System", {"Transform"});
    go.QueryTransform()->SetLocalPosition(kParticleLightsAt);
    auto* system = static_cast<ParticleSystem*>(AddComponentUnchecked(go, TypeOf<ParticleSystem>()));
    // Unlike AddParticleObject this adds no renderer itself: a missing one is reported as a
    // failure.
    auto* renderer = go.QueryComponent<ParticleSystemRenderer>();
    if (system == nullptr || renderer == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the particle lights' system cannot be made\n");
        return false;
    }
    // The particles themselves are not drawn, so what shows on the quad is their light alone.
    renderer->SetRenderMode(kParticleRenderNone);
    system->GetSettings().autoRandomSeed = false;
    system->GetSettings().randomSeed = 5;
    ParticleModuleSet& modules = system->GetModules();
    // No steady emission: the single burst below is the one source of particles, so their number
    // is exact.
    modules.emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 0.0f);
    // One burst at time 0 of 4 particles, the minimum and the maximum being the same.
    modules.emissionModule.bursts[0] = ParticleSystemEmissionBurst{0.0f, 4, 4, 1, 0.01f};
    modules.emissionModule.m_BurstCount = 1;
    modules.shapeModule.type = static_cast<int32_t>(ShapeType::SphereVolume);
    modules.shapeModule.radius.Reset(kParticleLightsSpread);
    // With no speed and a life of 100 seconds the four particles stay where they appeared, so the
    // picture does not depend on the moment it is taken.
    modules.initialModule.startSpeed.Reset(MinMaxCurveMode::Constant, 0.0f);
    modules.initialModule.startLifetime.Reset(MinMaxCurveMode::Constant, 100.0f);
    LightsModule& lights = modules.lightsModule;
    lights.enabled = lit;
    // A ratio of 1 gives each particle a light, and the limit of 4 matches the burst, so neither
    // setting cuts any off.
    lights.ratio = 1.0f;
    lights.maxLights = 4;
    lights.light = PPtr<Light>(light);
    // Switched off together, so the lights keep the template's own colour, range and intensity and
    // do not vary with the particles.
    lights.color = lights.range = lights.intensity = false;
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), system, renderer});
    return true;
}

namespace
{
// The particles' Metal twin: the vertex colour (channel 2) passed on.
const MetalProgramsForTools kParticleMetal = {
    TARVO_TOOLS_METAL_VERTEX("    float4 color [[attribute(2)]];\n", "    float4 tint;\n",
                             "    o.tint = in.color;\n") "fragment float4 frag(VOut in [[stage_in]])\n{\n"
                                                         "    return in.tint;\n}\n"};

// 16 x 16 with its whole chain, level n of one colour, kComparisonLevelBase + n x kComparisonLevelStep
// (with `stepped`; else every level kComparisonLevelBase), so the level of detail a sample took
// shows in its colour.
Texture2D* MakeLevelsTexture(const char* name, int filterMode, int aniso, int wrapMode, bool stepped)
{
    Texture2D* texture = Make<Texture2D>();
    // The whole chain has to be allocated here, as the loop below writes straight through all the
    // levels.
    if (texture == nullptr || !texture->InitTexture(16, 16, kTexFormatRGBA32, Texture2D::kMipMaps, 1, -1, 0))
        return nullptr;
    texture->SetName(name);
    GLTextureSettings& settings = texture->GetSettingsForEdit();
    settings.m_FilterMode = filterMode;
    settings.m_Aniso = aniso;
    settings.m_WrapMode = wrapMode;
    uint8_t* texel = texture->GetCPUImage()->GetData();
    // The levels lie one after another in memory, largest first, and texel simply keeps moving on.
    // The sizes 16, 8, 4, 2 and 1 make 256 + 64 + 16 + 4 + 1 = 341 texels.
    for (int level = 0, size = 16; size >= 1; ++level, size /= 2)
        for (int i = 0; i < size * size; ++i, texel += 4)
        {
            // The cast keeps the low 8 bits, so base plus four steps must stay within 0 to 255 for
            // the levels to be told apart.
            for (int c = 0; c < 3; ++c)
                texel[c] = uint8_t(kComparisonLevelBase[c] + (stepped ? level * kComparisonLevelStep[c] : 0));
            texel[3] = 255;
        }
    return texture;
}
} // namespace

// Builds one scene out of features that a Metal back end has to match against the GL picture:
// flat, textured, lit and translucent surfaces, mipmaps, anisotropy, a multisampled target and
// particles. Each shader carries both GLSL and Metal texts, so either back end can draw it.
bool BuildMetalComparison(Content& out)
{
    std::vector<GlslShaderForTools> descs = {
        {"MetalComparison/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false},
        {"MetalComparison/Textured", kTexturedEs3, kTexturedEs2, "", nullptr, false},
        ForwardLitShaderForTools("MetalComparison/Lit"),
        {"MetalComparison/Translucent", kUnlitEs3, kUnlitEs2, "", "Transparent", true},
        {"MetalComparison/Particles", kParticleEs3, kParticleEs2, "", "Transparent", true},
    };
    // Runs parallel to descs. The translucent entry takes the unlit program again, since it
    // differs in queue and blending only.
    const MetalProgramsForTools* twins[] = {&kUnlitMetal, &kTexturedMetal, GetForwardLitMetalForTools(), &kUnlitMetal,
                                            &kParticleMetal};
    // The size is fixed at 5 and has to grow with descs, as the loop below runs over the length of
    // the vector.
    Shader* shaders[5] = {};
    for (size_t i = 0; i < descs.size(); ++i)
    {
        descs[i].metal = twins[i];
        if ((shaders[i] = AddShader(out, descs[i])) == nullptr)
            return false;
    }
    Mesh* cube = MakeCube();
    // Three repeats on each face shrink the texture on screen, so the smaller mipmap levels come
    // into use.
    Mesh* tiled = MakeCube(3.0f);
    Mesh* quad = MakeQuad();
    // The software GL takes other levels than the taps' rule under anisotropy (level 0 where the
    // rule gives 0.2 to 2): the anisotropic texture's levels are alike, its level choice checked
    // by the stand-in's own tests.
    Texture2D* trilinear = MakeLevelsTexture("MetalComparison.Trilinear", 2, 1, 0, true);
    // Built with stepped false, so all its levels have one colour and the picture does not depend
    // on the level chosen.
    Texture2D* anisotropic = MakeLevelsTexture("MetalComparison.Anisotropic", 2, 8, 1, false);
    auto* target = Make<RenderTexture>();
    if (cube == nullptr || tiled == nullptr || quad == nullptr || trilinear == nullptr || anisotropic == nullptr ||
        target == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the comparison scene's meshes or textures cannot be made\n");
        return false;
    }
    target->SetName("MetalComparison.Target");
    target->SetWidth(32);
    target->SetHeight(32);
    target->SetDepthFormat(2);
    target->SetAntiAliasing(4);
    // The target is an asset like the textures, because a material and a camera both refer to it.
    out.assets.insert(out.assets.end(), {cube, tiled, quad, trilinear, anisotropic, target});
    auto material = [&](const char* name, Shader* shader, ColorRGBAf rgba, Texture* texture)
    { return AddMaterial(out, name, shader, rgba, texture); };
    Material* red = material("MetalComparison.Red", shaders[0], ColorRGBAf(1, 0, 0, 1), nullptr);
    Material* repeat = material("MetalComparison.Repeat", shaders[1], ColorRGBAf(1, 1, 1, 1), trilinear);
    Material* clamp = material("MetalComparison.Clamp", shaders[1], ColorRGBAf(1, 1, 1, 1), anisotropic);
    // Shows what the off-screen camera has drawn, by using the render texture as an ordinary
    // _MainTex.
    Material* shown = material("MetalComparison.Shown", shaders[1], ColorRGBAf(1, 1, 1, 1), target);
    Material* grey = material("MetalComparison.Grey", shaders[2], ColorRGBAf(0.7f, 0.7f, 0.7f, 1), nullptr);
    Material* blue = material("MetalComparison.Far", shaders[3], ColorRGBAf(0, 0, 1, 0.5f), nullptr);
    Material* yellow = material("MetalComparison.Near", shaders[3], ColorRGBAf(1, 1, 0, 0.5f), nullptr);
    Material* particles = material("MetalComparison.Particles", shaders[4], ColorRGBAf(1, 1, 1, 1), nullptr);
    if (red == nullptr || repeat == nullptr || clamp == nullptr || shown == nullptr || grey == nullptr ||
        blue == nullptr || yellow == nullptr || particles == nullptr)
        return false;

    // The off-screen camera (drawn first) sees only the turned red cube on its layer, far above
    // the room, into the 4-sample target; the screen's camera everything else.
    AddSolidCamera(out, {"MetalComparison.Offscreen", Vector3f(0, 100, -3), kTargetClearColor, target, -1,
                         1u << kComparisonTargetLayer});
    // The mask is the exact complement of the other camera's, so each object is seen by one camera
    // and not by both.
    AddSolidCamera(
        out, {"MetalComparison.Camera", Vector3f(0, 0, -6), kClearColor, nullptr, 0, ~(1u << kComparisonTargetLayer)});
    if (!AddBlackAmbient(out))
        return false;
    GameObject& sun = CreateGameObject("MetalComparison.Sun", {"Transform", "Light"});
    const float toRadians = static_cast<float>(M_PI) / 180.0f;
    sun.QueryTransform()->SetLocalRotation(EulerToQuaternion(Vector3f(35, 40, 0) * toRadians));
    Light* light = sun.QueryComponent<Light>();
    light->SetType(kLightDirectional);
    light->SetIntensity(1.0f);
    light->SetColor(ColorRGBAf(1.0f, 0.95f, 0.85f, 1.0f));
    out.scene.insert(out.scene.end(), {&sun, sun.QueryTransform(), light});

    struct Shape
    {
        const char* name;
        Mesh* mesh;
        Material* material;
        Vector3f position, eulerDegrees, scale;
    };
    const Shape shapes[] = {
        // The mipmapped boxes: trilinear and repeating (three tiles a face), then anisotropic and
        // clamped, turned so that their faces shrink along one axis.
        {"MetalComparison.RepeatBox", tiled, repeat, Vector3f(-2.6f, 1.2f, 0), Vector3f(20, 35, 0),
         Vector3f(1.4f, 1.4f, 1.4f)},
        {"MetalComparison.ClampFloor", tiled, clamp, Vector3f(0, -2.0f, 1.0f), Vector3f(-55, 0, 0),
         Vector3f(3.0f, 3.0f, 0.2f)},
        {"MetalComparison.LitBox", cube, grey, Vector3f(2.6f, 1.2f, 0), Vector3f(25, -30, 0),
         Vector3f(1.3f, 1.3f, 1.3f)},
        {"MetalComparison.TargetQuad", quad, shown, Vector3f(-2.6f, -1.1f, 0), Vector3f(0, 0, 0),
         Vector3f(1.6f, 1.6f, 1)},
        {"MetalComparison.FarGlass", quad, blue, Vector3f(-0.3f, 1.9f, 1.0f), Vector3f(0, 0, 0), Vector3f(1.3f, 1, 1)},
        {"MetalComparison.NearGlass", quad, yellow, Vector3f(0.3f, 1.5f, 0.5f), Vector3f(0, 0, 0),
         Vector3f(1.3f, 1, 1)},
        {"MetalComparison.TargetCube", cube, red, Vector3f(0, 100, 0), Vector3f(20, 35, 0), Vector3f(1.5f, 1.5f, 1.5f)},
    };
    // The red material is used by the target's cube alone, so comparing the pointer is enough to
    // put that one object on the off-screen layer. Everything else stays on layer 0.
    for (const Shape& shape : shapes)
        AddMeshObject(out, shape.name, shape.mesh, shape.material, shape.position, shape.scale,
                      EulerToQuaternion(shape.eulerDegrees * toRadians))
            .SetLayer(shape.material == red ? kComparisonTargetLayer : 0);

    // Alpha-blended billboards from the default cone on the right.
    ParticleSystem* system = AddParticleObject(out, "MetalComparison.Particles", Vector3f(2.4f, -1.6f, 0), particles);
    if (system == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the comparison scene's particle system cannot be made\n");
        return false;
    }
    // About 40 particles at once, at 40 a second and 1 second each. Their alpha of 0.75 exercises
    // blending.
    system->GetModules().emissionModule.rateOverTime.Reset(MinMaxCurveMode::Constant, 40.0f);
    InitialModule& initial = system->GetModules().initialModule;
    initial.startLifetime.Reset(MinMaxCurveMode::Constant, 1.0f);
    initial.startSpeed.Reset(MinMaxCurveMode::Constant, 1.0f);
    initial.startSize.Reset(MinMaxCurveMode::Constant, 0.3f);
    initial.startColor.maxColor = ColorRGBAf(1.0f, 0.5f, 0.0f, 0.75f);
    return true;
}
} // namespace SmokeRoom

namespace SmokeRoom
{
// Builds a room for the inventory display: the main camera, a keyhole, three pickups, a revealed
// piece, and five model rigs far off to the side with their own icon camera and light. HudRoom
// receives positions in out.scene and not pointers, so entries must not be moved or removed
// afterwards.
bool BuildHudRoom(Content& out, HudRoom& hud)
{
    GlslShaderForTools desc = {"Hud/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    Mesh* cube = MakeCube();
    Mesh* sphere = MakeSphere();
    if (cube == nullptr || sphere == nullptr)
        return false;
    out.assets.insert(out.assets.end(), {cube, sphere});
    // Creates the shader along with the red material. The other five colours then take that shader
    // from the end of out.shaders.
    Material* red = MakeCheckMaterial(out, desc, "Hud.Red", ColorRGBAf(1, 0, 0, 1));
    if (red == nullptr)
        return false;
    // One shader for all three colours.
    auto colour = [&](const char* name, ColorRGBAf c) -> Material*
    {
        Material* m = Make<Material>();
        if (m != nullptr)
        {
            m->SetName(name);
            // Holds as long as no other shader is added between the red material and the last call
            // of this lambda.
            m->SetShader(static_cast<Shader*>(out.shaders.back()));
            m->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = c;
            out.assets.push_back(m);
        }
        return m;
    };
    Material* blue = colour("Hud.Blue", ColorRGBAf(0, 0, 1, 1));
    Material* grey = colour("Hud.Grey", ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    Material* green = colour("Hud.Green", ColorRGBAf(0, 1, 0, 1));
    Material* yellow = colour("Hud.Yellow", ColorRGBAf(1, 1, 0, 1));
    Material* magenta = colour("Hud.Magenta", ColorRGBAf(1, 0, 1, 1));
    if (blue == nullptr || grey == nullptr || green == nullptr || yellow == nullptr || magenta == nullptr)
        return false;

    // The size is read before the camera is appended, which makes it the index of the camera's
    // object. The same pattern records the keyhole, the boxes and the rigs.
    hud.mainCamera = out.scene.size();
    GameObject& cameraObject = CreateGameObject("Hud.MainCamera", {"Transform", "Camera"});
    cameraObject.SetTag(5); // "MainCamera"
    cameraObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -10.0f));
    Camera* camera = cameraObject.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(
        ColorRGBAf(kHudClearColor[0] / 255.0f, kHudClearColor[1] / 255.0f, kHudClearColor[2] / 255.0f, 1));
    // A mask of 1 shows layer 0 alone, so the main camera does not draw the models, which are put
    // on a layer of their own.
    camera->SetCullingMask(1u);
    out.scene.insert(out.scene.end(), {&cameraObject, cameraObject.QueryTransform(), camera});

    hud.keyhole = out.scene.size();
    GameObject& keyhole = CreateGameObject("Hud.Keyhole", {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"});
    keyhole.QueryTransform()->SetLocalPosition(kHudKeyholeAt);
    keyhole.QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
    MeshRenderer* keyholeRenderer = keyhole.QueryComponent<MeshRenderer>();
    keyholeRenderer->SetMaterialCount(1);
    keyholeRenderer->SetMaterial(0, grey->GetInstanceID());
    // Components sit in the order in which they were named, so index 3 is the box collider after
    // the transform, the filter and the renderer.
    out.scene.insert(out.scene.end(), {&keyhole, keyhole.QueryTransform(), keyhole.QueryComponent<MeshFilter>(),
                                       keyholeRenderer, &keyhole.GetComponentAtIndex(3)});

    // The pickups and the piece's reveal: unit cubes on the default layer.
    auto box = [&](const char* name, Vector3f at, Material* material, bool collider) -> size_t
    {
        // Returned to the caller as the box's place in out.scene, and taken before anything is
        // pushed.
        const size_t index = out.scene.size();
        GameObject& go = collider ? CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"})
                                  : CreateGameObject(name, {"Transform", "MeshFilter", "MeshRenderer"});
        go.QueryTransform()->SetLocalPosition(at);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
        MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, material->GetInstanceID());
        out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), go.QueryComponent<MeshFilter>(), renderer});
        // Only the pickups have a collider, because they must be hit by a touch; the revealed
        // piece is just shown.
        if (collider)
            out.scene.push_back(&go.GetComponentAtIndex(3));
        return index;
    };
    // Names, places and materials run in parallel with hud.pickups, so index i means the same
    // pickup in all four.
    const char* pickupNames[3] = {"Hud.PlainPickup", "Hud.RepeatPickup", "Hud.CollectionPiece"};
    Material* pickupMaterials[3] = {green, yellow, magenta};
    for (int i = 0; i < 3; ++i)
        hud.pickups[i] = box(pickupNames[i], kHudPickupAt[i], pickupMaterials[i], true);
    // Magenta like the collection piece, which ties the two together in a screenshot.
    hud.revealed = box("Hud.Revealed", kHudRevealedAt, magenta, false);

    // One row to a rig: four object names, the shape and its x. The rigs stand 20 units apart from
    // x = 100 on, so one rig's light with its range of 10 does not reach the next rig's model.
    const struct
    {
        const char *model, *shape, *camera, *light;
        Mesh* mesh;
        Material* material;
        float x;
    } rigs[kHudRigCount] = {
        {"Hud.RedModel", "Hud.RedCube", "Hud.RedIconCamera", "Hud.RedLight", cube, red, 100.0f},
        {"Hud.BlueModel", "Hud.BlueSphere", "Hud.BlueIconCamera", "Hud.BlueLight", sphere, blue, 120.0f},
        {"Hud.GreenModel", "Hud.GreenCube", "Hud.GreenIconCamera", "Hud.GreenLight", cube, green, 140.0f},
        {"Hud.YellowModel", "Hud.YellowCube", "Hud.YellowIconCamera", "Hud.YellowLight", cube, yellow, 160.0f},
        {"Hud.MagentaModel", "Hud.MagentaSphere", "Hud.MagentaIconCamera", "Hud.MagentaLight", sphere, magenta,
         180.0f}};
    for (int i = 0; i < kHudRigCount; ++i)
    {
        // This index belongs to the rig's root object. Its shape, camera and light follow it in
        // the list and hang below it as children.
        hud.models[i] = out.scene.size();
        GameObject& model = CreateGameObject(rigs[i].model, {"Transform"});
        model.SetLayer(kHudModelLayer);
        model.QueryTransform()->SetLocalPosition(Vector3f(rigs[i].x, 0.0f, 0.0f));
        out.scene.insert(out.scene.end(), {&model, model.QueryTransform()});
        // Remembered so that the object can be fetched again after AddMeshObject has appended its
        // four entries.
        const size_t shape = out.scene.size();
        AddMeshObject(out, rigs[i].shape, rigs[i].mesh, rigs[i].material, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        auto* shapeObject = static_cast<GameObject*>(out.scene[shape]);
        shapeObject->SetLayer(kHudModelLayer);
        // The local position is kept on parenting and then set to zero, so the shape sits exactly
        // on its root.
        shapeObject->QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
        shapeObject->QueryTransform()->SetLocalPosition(Vector3f(0, 0, 0));

        hud.iconCameras[i] = out.scene.size();
        GameObject& iconObject = CreateGameObject(rigs[i].camera, {"Transform", "Camera"});
        iconObject.SetLayer(kHudModelLayer);
        iconObject.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
        // Three units before the shape along the rig's own z, so the icon looks the same whatever
        // the rig's x.
        iconObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 0.0f, -3.0f));
        Camera* icon = iconObject.QueryComponent<Camera>();
        icon->SetClearFlags(kCameraClearSolidColor);
        // An alpha of 0 leaves the icon's background transparent, so that it can lie over the game
        // picture.
        icon->SetBackgroundColor(ColorRGBAf(0, 0, 0, 0));
        // The camera sees the icon layer alone, while the rig's objects start on the model layer.
        // An object therefore has to be moved to the icon layer to appear in an icon, and the
        // other models stay out of it.
        icon->SetCullingMask(1u << kHudIconLayer);
        // Switched off from the start, so it does not draw a frame by itself; whoever wants an
        // icon has to trigger it.
        icon->SetEnabled(false);
        out.scene.insert(out.scene.end(), {&iconObject, iconObject.QueryTransform(), icon});

        GameObject& lightObject = CreateGameObject(rigs[i].light, {"Transform", "Light"});
        lightObject.SetLayer(kHudModelLayer);
        lightObject.QueryTransform()->SetParent(model.QueryTransform(), Transform::kLocalPositionStays);
        // Above and in front of the shape, on the camera's side, so the face that the icon shows
        // is the lit one.
        lightObject.QueryTransform()->SetLocalPosition(Vector3f(0.0f, 2.0f, -2.0f));
        Light* light = lightObject.QueryComponent<Light>();
        light->SetType(kLightPoint);
        light->SetRange(10.0f);
        light->SetIntensity(2.0f);
        out.scene.insert(out.scene.end(), {&lightObject, lightObject.QueryTransform(), light});
    }
    return true;
}

namespace
{
// The overlay effect: the two overlay textures over the picture, the first placed by the aspect,
// its scale (the second parameter) and offset (the first vector), weighted by the first parameter;
// the third scales the overlay's colour. Uniform names are the game's names table's.
#define KIT_OVERLAY_UNIFORMS                                                                                           \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "uniform lowp sampler2D _OverlayTex;\n"                                                                            \
    "uniform lowp sampler2D _OverlayTex2;\n"                                                                           \
    "uniform mediump float _Aspect;\n"                                                                                 \
    "uniform mediump float _OverlayA;\n"                                                                               \
    "uniform mediump float _OverlayB;\n"                                                                               \
    "uniform mediump float _OverlayC;\n"                                                                               \
    "uniform mediump vec4 _OverlayVecA;\n"                                                                             \
    "uniform mediump vec4 _OverlayVecB;\n"
// TEX is the name of the sampling function, since ES 3 calls it texture and ES 2 texture2D; the
// rest is common to both. The body leaves its result in o and the original pixel in c, from which
// the callers take the alpha.
#define KIT_OVERLAY_BODY(TEX)                                                                                          \
    "    highp vec2 p = (uv - 0.5) * vec2(_Aspect, 1.0) * _OverlayB + 0.5 + _OverlayVecA.xy;\n"                        \
    "    lowp vec4 a = " TEX "(_OverlayTex, p);\n"                                                                     \
    "    lowp vec4 b = " TEX "(_OverlayTex2, uv + _OverlayVecB.xy);\n"                                                 \
    "    lowp vec4 c = " TEX "(_MainTex, uv);\n"                                                                       \
    "    lowp vec3 o = mix(c.rgb, a.rgb * b.rgb * _OverlayC, clamp(a.a * _OverlayA, 0.0, 1.0));\n"
// Joins the vertex macro, the uniforms and the body for ES 3. The body ends before the output is
// written, as the two languages name the output differently.
const char* const kOverlayEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n" KIT_OVERLAY_UNIFORMS "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() {\n" KIT_OVERLAY_BODY("texture") "    SV_Target0 = vec4(o, c.a);\n"
                                                                            "}\n"
                                                                            "#endif\n";
// The ES 2 form, with varying and gl_FragColor. The shared macros keep the two effects from
// drifting apart.
const char* const kOverlayEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n" KIT_OVERLAY_UNIFORMS "varying highp vec2 uv;\n"
                              "void main() {\n" KIT_OVERLAY_BODY("texture2D") "    gl_FragColor = vec4(o, c.a);\n"
                                                                              "}\n"
                                                                              "#endif\n";
#undef KIT_OVERLAY_BODY
#undef KIT_OVERLAY_UNIFORMS
// The flash: the listed frame over the picture by the intensity; frames are drawn at 4:3, centred
// on a picture of another aspect.
#define KIT_FLASH_UNIFORMS                                                                                             \
    "uniform lowp sampler2D _MainTex;\n"                                                                               \
    "uniform lowp sampler2D _FlashTex;\n"                                                                              \
    "uniform mediump float _Aspect;\n"                                                                                 \
    "uniform mediump float _FlashIntensity;\n"
// At an aspect of 4:3 the factor a x 0.75 is 1 and the frame fills the picture. At 16:9 it is
// 1.333, so the frame covers the middle three quarters of the width, and the columns beside it
// read outside 0 to 1. The lower bound of 0.001 guards against an aspect that has not been set.
#define KIT_FLASH_BODY(TEX)                                                                                            \
    "    highp float a = max(_Aspect, 0.001);\n"                                                                       \
    "    lowp vec4 f = " TEX "(_FlashTex, vec2(0.5 + (uv.x - 0.5) * a * 0.75, uv.y));\n"                               \
    "    lowp vec4 c = " TEX "(_MainTex, uv);\n"                                                                       \
    "    lowp vec4 o = mix(c, f, clamp(_FlashIntensity, 0.0, 1.0));\n"
// At intensity 0 this returns the picture unchanged, which is how the material starts in
// BuildCutsceneKitRoom.
const char* const kFlashEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n" KIT_FLASH_UNIFORMS "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() {\n" KIT_FLASH_BODY("texture") "    SV_Target0 = o;\n"
                                                                          "}\n"
                                                                          "#endif\n";
// The ES 2 form of the flash, assembled from the same two macros, which are undefined right after
// it.
const char* const kFlashEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n" KIT_FLASH_UNIFORMS "varying highp vec2 uv;\n"
                              "void main() {\n" KIT_FLASH_BODY("texture2D") "    gl_FragColor = o;\n"
                                                                            "}\n"
                                                                            "#endif\n";
#undef KIT_FLASH_BODY
#undef KIT_FLASH_UNIFORMS
// An impostor's picture: its texture's colour at the blend's opacity.
const char* const kPictureEs3 = TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                                                          "#version 300 es\n"
                                                          "uniform lowp sampler2D _MainTex;\n"
                                                          "uniform mediump float _Blend;\n"
                                                          "in highp vec2 uv;\n"
                                                          "out mediump vec4 SV_Target0;\n"
                                                          "void main() { SV_Target0 = vec4(texture(_MainTex, uv).rgb, "
                                                          "clamp(_Blend, 0.0, 1.0)); }\n"
                                                          "#endif\n";
// The alpha comes from _Blend and not from the texture, so a captured view fades as a whole,
// whatever alpha its render target holds.
const char* const kPictureEs2 =
    TARVO_TOOLS_UV_VERTEX_ES2 "#ifdef FRAGMENT\n"
                              "uniform lowp sampler2D _MainTex;\n"
                              "uniform mediump float _Blend;\n"
                              "varying highp vec2 uv;\n"
                              "void main() { gl_FragColor = vec4(texture2D(_MainTex, uv).rgb, "
                              "clamp(_Blend, 0.0, 1.0)); }\n"
                              "#endif\n";

// A shader of its own bytes (appended to out.shaders and out.shaderBytes); null when it cannot be made.
Shader* AddShader(Content& out, const GlslShaderForTools& desc, bool blit)
{
    // An overload of the earlier AddShader that can also write a full-screen blit shader. It keeps
    // the same pairing of shaders and shaderBytes, and a failure likewise leaves an unused slot
    // behind.
    out.shaderBytes.emplace_back();
    auto* shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The blit writer takes only the name and the two texts, so with blit set the description's
    // other fields have no effect.
    const bool written = blit ? WriteBlitShaderForTools(desc.name, desc.es3Text, desc.es2Text, out.shaderBytes.back())
                              : WriteGlslShaderForTools(desc, out.shaderBytes.back());
    if (shader == nullptr || !written)
    {
        std::fprintf(stderr, "tarvo-datagen: the shader '%s' cannot be made\n", desc.name);
        return nullptr;
    }
    shader->SetName(desc.name);
    out.shaders.push_back(shader);
    return shader;
}

Material* AddMaterial(Content& out, Shader* shader, const char* name)
{
    // Sets no colour, unlike the overload above whose arguments come in another order. It suits
    // effects whose shader has no _Color; AddColourMaterial adds one for those that do.
    Material* material = Make<Material>();
    if (material == nullptr)
        return nullptr;
    material->SetName(name);
    material->SetShader(shader);
    out.assets.push_back(material);
    return material;
}

Material* AddColourMaterial(Content& out, Shader* shader, const char* name, ColorRGBAf colour)
{
    // Passes a null on to the caller, so one test at the call site covers this as well.
    Material* material = AddMaterial(out, shader, name);
    if (material != nullptr)
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = colour;
    return material;
}

Camera* AddCamera(Content& out, const char* name, Vector3f at, const uint8_t* clear)
{
    // Appends object, transform and camera and returns the camera. Rooms that call this first can
    // then tag out.scene[0] as the main camera.
    GameObject& go = CreateGameObject(name, {"Transform", "Camera"});
    go.QueryTransform()->SetLocalPosition(at);
    Camera* camera = go.QueryComponent<Camera>();
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBAf(clear[0] / 255.0f, clear[1] / 255.0f, clear[2] / 255.0f, 1));
    // Set to the full screen explicitly, in case a cutscene effect later changes the rectangle and
    // needs a known starting value.
    camera->SetNormalizedViewportRect(Rectf{0.0f, 0.0f, 1.0f, 1.0f});
    out.scene.insert(out.scene.end(), {&go, go.QueryTransform(), camera});
    return camera;
}
} // namespace

// A room for the cutscene effects: two cubes to look at, and two full-screen materials, overlay
// and flash, returned through kit so that the caller can link them to scripts.
bool BuildCutsceneKitRoom(Content& out, CutsceneKitRoom& kit)
{
    Shader* unlit = AddShader(out, {"CutsceneKit/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false}, false);
    // The last argument asks for a blit shader, as these two programs work on the finished picture
    // and not on a mesh in the room.
    Shader* overlay = AddShader(out, {"CutsceneKit/Overlay", kOverlayEs3, kOverlayEs2, "", nullptr, false}, true);
    Shader* flash = AddShader(out, {"CutsceneKit/Flash", kFlashEs3, kFlashEs2, "", nullptr, false}, true);
    Mesh* cube = MakeCube();
    if (unlit == nullptr || overlay == nullptr || flash == nullptr || cube == nullptr)
        return false;
    out.assets.push_back(cube);
    Material* red =
        AddColourMaterial(out, unlit, "CutsceneKit.Red",
                          ColorRGBAf(kCubeColor[0] / 255.0f, kCubeColor[1] / 255.0f, kCubeColor[2] / 255.0f, 1));
    Material* blue = AddColourMaterial(out, unlit, "CutsceneKit.Blue", ColorRGBAf(0, 0, 1, 1));
    Material* overlayMaterial = AddMaterial(out, overlay, "CutsceneKit.Overlay");
    Material* flashMaterial = AddMaterial(out, flash, "CutsceneKit.Flash");
    if (red == nullptr || blue == nullptr || overlayMaterial == nullptr || flashMaterial == nullptr)
        return false;
    // The parameters start at 1, so that the effect's scale, weight and colour factor are neutral
    // until a script changes them.
    for (const char* name : {Game::Names::kOverlayFirstParameter, Game::Names::kOverlaySecondParameter,
                             Game::Names::kOverlayThirdParameter, Game::Names::kOverlayAspectProperty})
        overlayMaterial->GetSavedProperties().m_Floats[FastPropertyName(name)] = 1.0f;
    // An intensity of 0 shows the picture alone, so the flash is invisible until it is triggered.
    flashMaterial->GetSavedProperties().m_Floats[FastPropertyName(Game::Names::kFlashIntensity)] = 0.0f;
    kit.overlayMaterial = overlayMaterial;
    kit.flashMaterial = flashMaterial;
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    AddCamera(out, "CutsceneKit.MainCamera", Vector3f(0.0f, 0.0f, -kCutsceneCameraDistance), kBlack);
    // Relies on the camera being the first thing put into an empty scene list.
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    AddMeshObject(out, "CutsceneKit.Red", cube, red, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AddMeshObject(out, "CutsceneKit.Blue", cube, blue,
                  Vector3f(kCutsceneKitBlueAt[0], kCutsceneKitBlueAt[1], kCutsceneKitBlueAt[2]), Vector3f(1, 1, 1));
    return true;
}

bool BuildNodeCheckRoom(Content& out, const char* cameraName, const char* cubeName)
{
    // The smallest of the game rooms: a tagged camera and one red cube at the origin. The names
    // are the caller's, so its scripts can look the objects up by them.
    Shader* unlit = AddShader(out, {"NodeCheck/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false}, false);
    Mesh* cube = MakeCube();
    if (unlit == nullptr || cube == nullptr)
        return false;
    out.assets.push_back(cube);
    Material* red =
        AddColourMaterial(out, unlit, "NodeCheck.Cube",
                          ColorRGBAf(kCubeColor[0] / 255.0f, kCubeColor[1] / 255.0f, kCubeColor[2] / 255.0f, 1));
    if (red == nullptr)
        return false;
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    // The camera must be added before the cube, since the tag goes to whatever object is first in
    // the list.
    AddCamera(out, cameraName, Vector3f(0.0f, 0.0f, -kNodeCheckCameraDistance), kBlack);
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    AddMeshObject(out, cubeName, cube, red, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    return true;
}

bool BuildValueNodesRoom(Content& out, const char* cameraName, const char* floorName, const char* ballName,
                         size_t& ball)
{
    // Builds a floor and a ball that falls on it. The ball's place in out.scene is handed back, so
    // that the caller can attach references to it.
    Shader* unlit = AddShader(out, {"ValueNodes/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false}, false);
    Mesh* cube = MakeCube();
    Mesh* sphere = MakeSphere();
    if (unlit == nullptr || cube == nullptr || sphere == nullptr)
        return false;
    out.assets.insert(out.assets.end(), {cube, sphere});
    Material* grey = AddColourMaterial(out, unlit, "ValueNodes.Floor", ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    Material* red =
        AddColourMaterial(out, unlit, "ValueNodes.Ball",
                          ColorRGBAf(kCubeColor[0] / 255.0f, kCubeColor[1] / 255.0f, kCubeColor[2] / 255.0f, 1));
    if (grey == nullptr || red == nullptr)
        return false;
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    AddCamera(out, cameraName, Vector3f(kValueNodesRoomX, kValueNodesCameraHeight, -kNodeCheckCameraDistance), kBlack);
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    // The floor is one unit thick with its centre at y = -0.5, which puts its top at exactly y =
    // 0. A ball of radius 0.5 then comes to rest with its centre at 0.5.
    const struct
    {
        const char* name;
        Mesh* mesh;
        Material* material;
        Vector3f at, scale;
    } shapes[] = {
        {floorName, cube, grey, Vector3f(kValueNodesRoomX, -0.5f, 0), Vector3f(10, 1, 10)},
        {ballName, sphere, red, Vector3f(kValueNodesRoomX, kValueNodesBallStart, 0), Vector3f(1, 1, 1)},
    };
    for (const auto& shape : shapes)
    {
        // The mesh decides the set of components: the sphere gets a matching collider and a rigid
        // body so that it falls, while the floor has a box collider and stays put.
        GameObject& go = shape.mesh == sphere
                             ? CreateGameObject(shape.name, {"Transform", "MeshFilter", "MeshRenderer",
                                                             "SphereCollider", "Rigidbody"})
                             : CreateGameObject(shape.name, {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"});
        go.QueryTransform()->SetLocalPositionRotationAndScale(shape.at, Quaternionf::identity(), shape.scale);
        go.QueryComponent<MeshFilter>()->SetSharedMesh(shape.mesh->GetInstanceID());
        MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, shape.material->GetInstanceID());
        // Written only for the ball, and before its object is pushed, so it holds the object's own
        // index.
        if (shape.mesh == sphere)
            ball = out.scene.size();
        out.scene.push_back(&go);
        // Appends whatever components the object really has, so the rigid body and collider need
        // no lookup by type.
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            out.scene.push_back(&go.GetComponentAtIndex(i));
    }
    return true;
}

// Adds a sphere shaded by a lookup in a ramp texture: the angle to a fixed light picks the column.
// The material's _MainTex is left unset here, so the ramp has to be supplied by the caller or a
// script.
bool AddToonSphere(Content& out)
{
    // The light term u = 0.5 + 0.5 N.L (L towards kToonLight), v = 0.5, looked up in _MainTex.
    static const std::string light =
        std::to_string(kToonLight[0]) + ", " + std::to_string(kToonLight[1]) + ", " + std::to_string(kToonLight[2]);
    // The light direction is written into the text as numbers, so the scene's lights do not affect
    // this sphere. A normal facing the light gives u = 1, one at right angles 0.5 and one facing
    // away 0.
    static const std::string es3 = TARVO_WORLD_NORMAL_VERTEX_ES3
                                   "#ifdef FRAGMENT\n"
                                   "#version 300 es\n"
                                   "uniform lowp sampler2D _MainTex;\n"
                                   "in highp vec3 worldNormal;\n"
                                   "out mediump vec4 SV_Target0;\n"
                                   "void main() {\n"
                                   "    highp float u = 0.5 + 0.5 * dot(normalize(worldNormal), normalize(vec3(" +
                                   light +
                                   ")));\n"
                                   "    SV_Target0 = vec4(texture(_MainTex, vec2(u, 0.5)).rgb, 1.0);\n"
                                   "}\n"
                                   "#endif\n";
    // The normal is multiplied from the left by the world-to-object matrix, which is the inverse
    // transpose and keeps it correct under uneven scaling.
    static const std::string es2 = "#ifdef VERTEX\n"
                                   "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                   "uniform highp mat4 tarvo_WorldToObject;\n"
                                   "uniform highp mat4 tarvo_MatrixVP;\n"
                                   "attribute highp vec4 _glesVertex;\n"
                                   "attribute highp vec3 _glesNormal;\n"
                                   "varying highp vec3 worldNormal;\n"
                                   "void main() {\n"
                                   "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                   "    worldNormal = (vec4(_glesNormal, 0.0) * tarvo_WorldToObject).xyz;\n"
                                   "}\n"
                                   "#endif\n"
                                   "#ifdef FRAGMENT\n"
                                   "uniform lowp sampler2D _MainTex;\n"
                                   "varying highp vec3 worldNormal;\n"
                                   "void main() {\n"
                                   "    highp float u = 0.5 + 0.5 * dot(normalize(worldNormal), normalize(vec3(" +
                                   light +
                                   ")));\n"
                                   "    gl_FragColor = vec4(texture2D(_MainTex, vec2(u, 0.5)).rgb, 1.0);\n"
                                   "}\n"
                                   "#endif\n";
    Shader* toon = AddShader(out, {"CutsceneExtras/Toon", es3.c_str(), es2.c_str(), "", nullptr, false}, false);
    Mesh* sphere = MakeSphere();
    if (toon == nullptr || sphere == nullptr)
        return false;
    out.assets.push_back(sphere);
    Material* material = AddMaterial(out, toon, "CutsceneExtras.Toon");
    if (material == nullptr)
        return false;
    // The mesh has a radius of 0.5, so a scale of twice the wanted radius gives the right size.
    AddMeshObject(out, "CutsceneExtras.Sphere", sphere, material,
                  Vector3f(kToonSphereAt[0], kToonSphereAt[1], kToonSphereAt[2]),
                  Vector3f(2 * kToonSphereRadius, 2 * kToonSphereRadius, 2 * kToonSphereRadius));
    return true;
}

bool AddDirectionShadedSphere(Content& out, const char* name, const char* shaderName, const char* property, Vector3f at,
                              float radius)
{
    // Makes a sphere that shows a vector property as a flat colour. Each component v becomes 0.5 +
    // 0.5 v, so -1 is black, 0 mid-grey and 1 full. The direction (0, 0, 1) would show as (0.5,
    // 0.5, 1).
    const std::string uniform = property;
    const std::string es3 = "#ifdef VERTEX\n"
                            "#version 300 es\n"
                            "uniform highp mat4 tarvo_ObjectToWorld;\n"
                            "uniform highp mat4 tarvo_MatrixVP;\n"
                            "in highp vec4 in_POSITION0;\n"
                            "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "#version 300 es\n"
                            "uniform highp vec4 " +
                            uniform +
                            ";\n"
                            "out mediump vec4 SV_Target0;\n"
                            "void main() { SV_Target0 = vec4(0.5 + 0.5 * " +
                            uniform +
                            ".xyz, 1.0); }\n"
                            "#endif\n";
    const std::string es2 = "#ifdef VERTEX\n"
                            "uniform highp mat4 tarvo_ObjectToWorld;\n"
                            "uniform highp mat4 tarvo_MatrixVP;\n"
                            "attribute highp vec4 _glesVertex;\n"
                            "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex); }\n"
                            "#endif\n"
                            "#ifdef FRAGMENT\n"
                            "uniform highp vec4 " +
                            uniform +
                            ";\n"
                            "void main() { gl_FragColor = vec4(0.5 + 0.5 * " +
                            uniform +
                            ".xyz, 1.0); }\n"
                            "#endif\n";
    // The two local texts stay alive during this call, in which the shader is serialized.
    return AddShadedSphere(out, name, {shaderName, es3.c_str(), es2.c_str(), "", nullptr, false}, at, radius);
}

bool AddShadedSphere(Content& out, const char* name, const GlslShaderForTools& desc, Vector3f at, float radius)
{
    // The general form behind the direction-shaded sphere: any description, one new shader, mesh
    // and material. The object and the material share the given name.
    Shader* shader = AddShader(out, desc, false);
    Mesh* sphere = MakeSphere();
    if (shader == nullptr || sphere == nullptr)
        return false;
    out.assets.push_back(sphere);
    Material* material = AddMaterial(out, shader, name);
    if (material == nullptr)
        return false;
    AddMeshObject(out, name, sphere, material, at, Vector3f(2 * radius, 2 * radius, 2 * radius));
    return true;
}

bool BuildMoveRayRoom(Content& out, const char* cameraName, const char* boxAName, const char* boxBName,
                      const char* cubeName)
{
    // Sets up a camera with two boxes straight ahead of it and a cube to be moved. A ray along +z
    // meets BoxB at z = 5 before BoxA at z = 10, unless a layer mask leaves BoxB out.
    Shader* unlit = AddShader(out, {"MoveRay/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false}, false);
    Mesh* cube = MakeCube();
    if (unlit == nullptr || cube == nullptr)
        return false;
    out.assets.push_back(cube);
    Material* grey = AddColourMaterial(out, unlit, "MoveRay.BoxA", ColorRGBAf(0.5f, 0.5f, 0.5f, 1));
    Material* blue = AddColourMaterial(out, unlit, "MoveRay.BoxB", ColorRGBAf(0.0f, 0.0f, 1.0f, 1));
    Material* red =
        AddColourMaterial(out, unlit, "MoveRay.Cube",
                          ColorRGBAf(kCubeColor[0] / 255.0f, kCubeColor[1] / 255.0f, kCubeColor[2] / 255.0f, 1));
    if (grey == nullptr || blue == nullptr || red == nullptr)
        return false;
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    // The camera stands at z = 0, so a box's z is also its distance from the camera.
    AddCamera(out, cameraName, Vector3f(kMoveRayRoomX, 0.0f, 0.0f), kBlack);
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    const struct
    {
        const char* name;
        Material* material;
        float z;
        uint32_t layer;
    } boxes[] = {{boxAName, grey, 10.0f, 0}, {boxBName, blue, 5.0f, kMoveRayBoxBLayer}};
    for (const auto& box : boxes)
    {
        GameObject& go = CreateGameObject(box.name, {"Transform", "MeshFilter", "MeshRenderer", "BoxCollider"});
        // The layer tells the two boxes apart for a ray with a mask: BoxA stays on the default
        // layer and BoxB has its own.
        go.SetLayer(box.layer);
        go.QueryTransform()->SetLocalPosition(Vector3f(kMoveRayRoomX, 0.0f, box.z));
        go.QueryComponent<MeshFilter>()->SetSharedMesh(cube->GetInstanceID());
        MeshRenderer* renderer = go.QueryComponent<MeshRenderer>();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(0, box.material->GetInstanceID());
        out.scene.push_back(&go);
        // Covers the transform, filter, renderer and collider in the order in which the object
        // holds them.
        for (size_t i = 0; i < go.GetComponentCount(); ++i)
            out.scene.push_back(&go.GetComponentAtIndex(i));
    }
    // Without a collider, the cube that is moved cannot be hit by the ray that moves it.
    AddMeshObject(out, cubeName, cube, red, Vector3f(kMoveRayCubeStart[0], kMoveRayCubeStart[1], kMoveRayCubeStart[2]),
                  Vector3f(1, 1, 1));
    return true;
}

namespace
{
// The cutout colour tinted by linear fog at the fragment's view depth (the clip w): the settings'
// start and end give f = (end - depth) / (end - start), the colour mix(fog, colour, f); without
// fog they are 10000 and 20000, so nothing in the room is tinted.
const char* const kFogCutoutEs3 = "#ifdef VERTEX\n"
                                  "#version 300 es\n"
                                  "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                  "uniform highp mat4 tarvo_MatrixVP;\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "out highp float depth;\n"
                                  "void main() {\n"
                                  "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                  "    depth = gl_Position.w;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "#version 300 es\n"
                                  "uniform lowp vec4 _Color;\n"
                                  "uniform highp float _Cutoff;\n"
                                  "uniform highp vec4 tarvo_FogStart;\n"
                                  "uniform highp vec4 tarvo_FogEnd;\n"
                                  "uniform mediump vec4 tarvo_FogColor;\n"
                                  "in highp float depth;\n"
                                  "out mediump vec4 SV_Target0;\n"
                                  "void main() {\n"
                                  "    if (_Color.a < _Cutoff) discard;\n"
                                  "    highp float f = clamp((tarvo_FogEnd.x - depth) / (tarvo_FogEnd.x - "
                                  "tarvo_FogStart.x), 0.0, 1.0);\n"
                                  "    SV_Target0 = vec4(mix(tarvo_FogColor.rgb, _Color.rgb, f), 1.0);\n"
                                  "}\n"
                                  "#endif\n";
// The same fog and cutout for ES 2. The depth is passed on from the vertex stage, because the clip
// w is the view depth in a perspective projection.
const char* const kFogCutoutEs2 = "#ifdef VERTEX\n"
                                  "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                  "uniform highp mat4 tarvo_MatrixVP;\n"
                                  "attribute highp vec4 _glesVertex;\n"
                                  "varying highp float depth;\n"
                                  "void main() {\n"
                                  "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * _glesVertex);\n"
                                  "    depth = gl_Position.w;\n"
                                  "}\n"
                                  "#endif\n"
                                  "#ifdef FRAGMENT\n"
                                  "uniform lowp vec4 _Color;\n"
                                  "uniform highp float _Cutoff;\n"
                                  "uniform highp vec4 tarvo_FogStart;\n"
                                  "uniform highp vec4 tarvo_FogEnd;\n"
                                  "uniform mediump vec4 tarvo_FogColor;\n"
                                  "varying highp float depth;\n"
                                  "void main() {\n"
                                  "    if (_Color.a < _Cutoff) discard;\n"
                                  "    highp float f = clamp((tarvo_FogEnd.x - depth) / (tarvo_FogEnd.x - "
                                  "tarvo_FogStart.x), 0.0, 1.0);\n"
                                  "    gl_FragColor = vec4(mix(tarvo_FogColor.rgb, _Color.rgb, f), 1.0);\n"
                                  "}\n"
                                  "#endif\n";
} // namespace

bool BuildUtilityRoom(Content& out, const char* cameraName, const char* quadName, const char* boxName)
{
    GlslShaderForTools cutout = {"Utility/FogCutout", kFogCutoutEs3, kFogCutoutEs2, "", nullptr, false};
    // Declares the cutoff as a property of the shader, next to the value that the material saves
    // for it below.
    cutout.floats = {"_Cutoff"};
    Shader* quadShader = AddShader(out, cutout, false);
    Mesh* quad = MakeQuad();
    if (quadShader == nullptr || quad == nullptr)
        return false;
    out.assets.push_back(quad);
    Material* blue = AddColourMaterial(out, quadShader, quadName, ColorRGBAf(0.0f, 0.0f, 1.0f, 0.5f));
    if (blue == nullptr)
        return false;
    // The colour's alpha of 0.5 is below this, so the shader discards the whole quad. It appears
    // once a script lowers the cutoff to 0.5 or less, or raises the alpha to 0.7.
    blue->GetSavedProperties().m_Floats[FastPropertyName("_Cutoff")] = 0.7f;
    static constexpr uint8_t kBlack[3] = {0, 0, 0};
    AddCamera(out, cameraName, Vector3f(Game::kUtilityCheckRoomX, 0.0f, -Game::kUtilityCheckCameraDistance), kBlack);
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    AddMeshObject(out, quadName, quad, blue,
                  Vector3f(Game::kUtilityCheckRoomX + kUtilityQuadAt[0], kUtilityQuadAt[1], kUtilityQuadAt[2]),
                  Vector3f(kUtilityQuadSize[0], kUtilityQuadSize[1], 1.0f));
    // Carries nothing but a transform, so it is a place in the room without a picture.
    GameObject& box = CreateGameObject(boxName, {"Transform"});
    box.QueryTransform()->SetLocalPosition(Vector3f(Game::kUtilityCheckRoomX + kUtilityBoxOffset, 0.0f, 0.0f));
    out.scene.insert(out.scene.end(), {&box, box.QueryTransform()});
    return true;
}

// Sets up a player camera, a cube on a layer of its own, a second camera that can capture that
// cube into a render texture, and a quad behind it that shows the capture. Width and height give
// the texture its size and the quad its proportions.
bool BuildImpostorRoom(Content& out, int width, int height)
{
    Shader* unlit = AddShader(out, {"Impostors/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false}, false);
    Shader* picture = AddShader(out, {"Impostors/Picture", kPictureEs3, kPictureEs2, "", "Transparent", true}, false);
    Mesh* cube = MakeCube();
    Mesh* quad = MakeQuad();
    auto* target = Make<RenderTexture>();
    if (unlit == nullptr || picture == nullptr || cube == nullptr || quad == nullptr || target == nullptr)
        return false;
    // The texture, the snapshot camera and the picture all carry the index 0, so the three can be
    // matched up by name.
    target->SetName("Impostors.View0");
    target->SetWidth(width);
    target->SetHeight(height);
    target->SetDepthFormat(2);
    out.assets.insert(out.assets.end(), {cube, quad, target});
    Material* yellow = AddColourMaterial(out, unlit, "Impostors.Cube", ColorRGBAf(1, 1, 0, 1));
    Material* shown = AddMaterial(out, picture, "Impostors.Picture0");
    if (yellow == nullptr || shown == nullptr)
        return false;
    shown->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Texture = target;
    // A blend of 0 makes the quad fully transparent, so at first the real cube alone is seen.
    shown->GetSavedProperties().m_Floats[FastPropertyName(Game::Names::kImpostorBlendProperty)] = 0.0f;

    const Vector3f eye(kImpostorCameraAt[0], kImpostorCameraAt[1], kImpostorCameraAt[2]);
    AddCamera(out, "Impostors.Player", eye, kImpostorClearColor);
    static_cast<GameObject*>(out.scene[0])->SetTag(5); // "MainCamera"
    AddMeshObject(out, "Impostors.Cube", cube, yellow,
                  Vector3f(kImpostorCubeAt[0], kImpostorCubeAt[1], kImpostorCubeAt[2]), Vector3f(2, 2, 2));
    // The camera takes entries 0 to 2, so the cube's object is entry 3. An added object in between
    // would move the layer to the wrong one.
    static_cast<GameObject*>(out.scene[3])->SetLayer(kImpostorLayer);
    // Stands at the same eye point as the player's camera, so the captured view lines up with the
    // real one.
    Camera* snapshot = AddCamera(out, "Impostors.View0", eye, kImpostorClearColor);
    snapshot->SetCullingMask(1u << kImpostorLayer);
    snapshot->SetTargetTexture(target);
    // Kept off, so that the texture is filled on request and not anew in each frame.
    snapshot->SetEnabled(false);
    // The quad fills the 60 degree view at its distance, behind the cube.
    const float tall = 2.0f * kImpostorQuadDistance * std::tan(30.0f * 3.14159265f / 180.0f);
    // The height is twice the distance times tan 30 degrees: at a distance of 10 that is about
    // 11.55. The width follows from the texture's proportions, so the capture is not stretched.
    AddMeshObject(out, "Impostors.Picture0", quad, shown, eye + Vector3f(0.0f, 0.0f, kImpostorQuadDistance),
                  Vector3f(tall * float(width) / float(height), tall, 1.0f));
    return true;
}
} // namespace SmokeRoom

namespace SmokeRoom
{
namespace
{
// Serves as both the shader's name and the key by which it is found again, so lit boxes share one
// shader.
constexpr const char* kLitBoxShader = "LitBox/Lit";

bool IsLitShader(const Shader& shader)
{
    // Tells the lit shaders by their two names; any other shader, a room's own included, counts as
    // unlit.
    return std::strcmp(shader.GetName(), kLitBoxShader) == 0 || std::strcmp(shader.GetName(), kSurfaceShader) == 0;
}

Shader* FindShader(const Content& out, const char* name)
{
    // The cast is unchecked, as the lists here receive nothing but shaders. The first match wins,
    // and null means that none has been made yet.
    for (Object* o : out.shaders)
        if (auto* shader = static_cast<Shader*>(o); std::strcmp(shader->GetName(), name) == 0)
            return shader;
    return nullptr;
}

// The room's first shader but the lit boxes' and surfaces' ones, or null.
Shader* FirstUnlitShader(const Content& out)
{
    // The first in the list is taken, so a room that builds its own unlit shader before adding
    // boxes has it reused for them.
    for (Object* o : out.shaders)
        if (auto* shader = static_cast<Shader*>(o); !IsLitShader(*shader))
            return shader;
    return nullptr;
}

// How a box is drawn: unlit, lit, or lit and textured with a surface pattern.
struct BoxLook
{
    bool lit = false;
    // Null for a plain colour. The pointer is read only while the box is being made, so it may
    // refer to a caller's local value.
    const SurfacePattern* pattern = nullptr;
    // World lengths over which the pattern repeats, read only when a pattern is set.
    float repeat = 0.0f, repeatAlong = 0.0f;
};
// Declared ahead because the public wrappers below call it, while its body in turn uses
// AddSurfaceMaterial, which is defined in between.
GameObject* AddBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3], bool collider,
                   const BoxLook& look);

// The pattern's texture of `out`, made (and added to its assets) the first time it is asked for.
Texture2D* SurfaceTexture(Content& out, SurfacePattern pattern)
{
    const char* name = pattern == SurfacePattern::kTiles ? "Surface.Tiles" : "Surface.Planks";
    // The name is the cache key. A texture found among the assets is reused, so any number of
    // tiled boxes share one image.
    for (Object* asset : out.assets)
        if (auto* texture = dynamic_cast<Texture2D*>(asset);
            texture != nullptr && std::strcmp(texture->GetName(), name) == 0)
            return texture;
    Texture2D* texture = Make<Texture2D>();
    if (texture == nullptr || !texture->InitTexture(kSurfaceTexels, kSurfaceTexels, kTexFormatRGBA32, 0, 1, 1, 0))
        return nullptr;
    texture->SetName(name);
    // Point sampled: every texel drawn is one of the pattern's tones, however far the surface stands.
    texture->GetSettingsForEdit().m_FilterMode = 0;
    uint8_t* pixels = texture->GetCPUImage()->GetData();
    for (int y = 0; y < kSurfaceTexels; ++y)
        for (int x = 0; x < kSurfaceTexels; ++x)
        {
            uint8_t* texel = pixels + 4 * (y * kSurfaceTexels + x);
            // The tone is a fraction of 1, rounded to the nearest byte and used for all three
            // channels. The pattern is therefore grey, and the material's colour tints it.
            const auto tone = static_cast<uint8_t>(std::lround(255.0f * SurfaceTone(pattern, x, y)));
            texel[0] = texel[1] = texel[2] = tone;
            texel[3] = 255;
        }
    out.assets.push_back(texture);
    return texture;
}
} // namespace

float SurfaceTone(SurfacePattern pattern, int x, int y)
{
    // Gives the brightness of one texel; x and y must lie within the texture. A tile has its seam
    // along the first column and row only, since the next repeat supplies the other two edges.
    if (pattern == SurfacePattern::kTiles)
        return x == 0 || y == 0 ? kSurfaceSeamTone : kSurfacePlainTone;
    // Two planks of 8 rows: a seam row under each, a joint across each (staggered), a grain line
    // along half of each's middle row.
    const int plank = y / 8;
    // The seams are rows 0 and 8. The joint is at x = 3 in the first plank and at x = 11 in the
    // second, which gives the staggered look.
    if (y % 8 == 0 || x == 3 + 8 * plank)
        return kSurfaceSeamTone;
    // The grain sits in row 4 or 12. In the first plank it covers x = 6 to 13; in the second the
    // shift by 8 wraps it round to 14, 15 and 0 to 5.
    return y % 8 == 4 && (x + 8 * plank) % kSurfaceTexels >= 6 && (x + 8 * plank) % kSurfaceTexels < 14
               ? kSurfaceGrainTone
               : kSurfacePlainTone;
}

GlslShaderForTools SurfaceShader()
{
    // Starts from the textured lit shader under the surfaces' shared name and adds the depth pass.
    GlslShaderForTools desc = ForwardLitTexturedShaderForTools(kSurfaceShader);
    // A room's camera may blur by depth: its surfaces draw into the camera's depth texture.
    desc.shadowCasterPass = true;
    return desc;
}

Material* AddSurfaceMaterial(Content& out, const char* name, const float (&rgb)[3], SurfacePattern pattern,
                             float repeat, float repeatAlong)
{
    // The texture and the shader are made on first use and found again afterwards, but the
    // material is new on each call, because it holds the colour and the repeat.
    Texture2D* texture = SurfaceTexture(out, pattern);
    Shader* shader = FindShader(out, kSurfaceShader);
    // The search comes first and the shader is made only when it finds nothing. If both fail, the
    // result is null.
    if (texture == nullptr || (shader == nullptr && (shader = MakeShader(out, SurfaceShader())) == nullptr))
        return nullptr;
    Material* material = AddMaterial(out, name, shader, ColorRGBAf(rgb[0], rgb[1], rgb[2], 1.0f), texture);
    // The texture scale is the inverse of the repeat length, so repeat must not be 0: a repeat of
    // 0.5 gives a scale of 2. The horizontal one takes repeatAlong when that is above 0 and falls
    // back to repeat.
    if (material != nullptr)
        material->GetSavedProperties().m_TexEnvs[FastPropertyName("_MainTex")].m_Scale =
            Vector2f(1.0f / (repeatAlong > 0.0f ? repeatAlong : repeat), 1.0f / repeat);
    return material;
}

Shader* UnlitShader(Content& out)
{
    // Reuses what the room already has, so calling this repeatedly does not add further shaders.
    // The result is null only when none exists and making one fails.
    Shader* shader = FirstUnlitShader(out);
    return shader != nullptr ? shader : MakeShader(out, {"UnlitBox/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false});
}

GameObject* AddUnlitBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                        bool collider)
{
    // An empty look means unlit and without a pattern.
    return AddBox(out, name, at, scale, rgb, collider, {});
}

GameObject* AddLitBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3], bool collider)
{
    // Needs a light in the scene to be seen in full colour, unlike the unlit box.
    return AddBox(out, name, at, scale, rgb, collider, {.lit = true});
}

GameObject* AddSurfaceBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                          SurfacePattern pattern, float repeat, float repeatAlong, bool collider)
{
    // The address of the parameter is passed on, which is fine because AddBox finishes with it
    // before this function returns.
    return AddBox(out, name, at, scale, rgb, collider,
                  {.lit = true, .pattern = &pattern, .repeat = repeat, .repeatAlong = repeatAlong});
}

namespace
{
// The one place where boxes are made. The cube mesh is shared through the assets and the shader
// through out.shaders, while each box has a material of its own named after it. The returned
// object is null when any step fails.
GameObject* AddBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3], bool collider,
                   const BoxLook& look)
{
    constexpr const char* kBoxMeshName = "UnlitBox.Cube";
    Mesh* cube = nullptr;
    // Looks for the shared cube by its name; a cube a room made for itself has another name and is
    // left alone.
    for (Object* asset : out.assets)
        if (auto* mesh = dynamic_cast<Mesh*>(asset); mesh != nullptr && std::strcmp(mesh->GetName(), kBoxMeshName) == 0)
            cube = mesh;
    if (cube == nullptr)
    {
        if ((cube = MakeCube()) == nullptr)
            return nullptr;
        // The rename is what lets the next call find this mesh again.
        cube->SetName(kBoxMeshName);
        out.assets.push_back(cube);
    }
    const ColorRGBAf colour(rgb[0], rgb[1], rgb[2], 1.0f);
    const bool lit = look.lit;
    // For a patterned box this result is not used: AddSurfaceMaterial does its own search under
    // the surfaces' name.
    Shader* shader = lit ? FindShader(out, kLitBoxShader) : FirstUnlitShader(out);
    Material* material = nullptr;
    // Three ways to a material: a pattern brings its own shader, a missing shader is made along
    // with the material, and an existing one is taken over by a plain new material.
    if (look.pattern != nullptr)
        material = AddSurfaceMaterial(out, name, rgb, *look.pattern, look.repeat, look.repeatAlong);
    else if (shader == nullptr)
        material =
            MakeCheckMaterial(out,
                              lit ? ForwardLitShaderForTools(kLitBoxShader)
                                  : GlslShaderForTools{"UnlitBox/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false},
                              name, colour);
    else if ((material = Make<Material>()) != nullptr)
    {
        material->SetName(name);
        material->SetShader(shader);
        material->GetSavedProperties().m_Colors[FastPropertyName("_Color")] = colour;
        out.assets.push_back(material);
    }
    if (material == nullptr)
        return nullptr;
    // Remembers where the object will land, since the collider is pushed after its four entries.
    const size_t first = out.scene.size();
    AddMeshObject(out, name, cube, material, at, scale);
    auto* go = static_cast<GameObject*>(out.scene[first]);
    if (collider)
    {
        core::string error;
        // Added by name after the object was built, so the mesh helper need not know about
        // colliders. The error text goes into the message.
        Component* box = AddComponentByName(*go, "BoxCollider", &error);
        if (box == nullptr)
        {
            std::fprintf(stderr, "tarvo-datagen: the box %s has no collider: %s\n", name, error.c_str());
            return nullptr;
        }
        // Without this the collider would exist on the object but be missing from the list of
        // things to write.
        out.scene.push_back(box);
    }
    return go;
}
} // namespace

GameObject* AddGlowBox(Content& out, const char* name, Vector3f at, Vector3f scale, const float (&rgb)[3],
                       const char* property)
{
    // Starts as an ordinary unlit box, whose shader is then replaced. That also makes sure that a
    // plain unlit shader stands in out.shaders before the glowing one, so later boxes do not pick
    // up the glow shader as the first unlit one.
    GameObject* go = AddUnlitBox(out, name, at, scale, rgb, false);
    // The box's own material, the last one of its name.
    Material* material = nullptr;
    // The loop runs to the end and keeps the last match, which is the material that AddUnlitBox
    // has just appended, even if an earlier asset has the same name.
    for (Object* o : out.assets)
        if (auto* m = dynamic_cast<Material*>(o); m != nullptr && std::strcmp(m->GetName(), name) == 0)
            material = m;
    if (go == nullptr || material == nullptr)
        return nullptr;
    // One shader for every glowing box of a property: the colour dimmed to a quarter at 0.
    const std::string shaderName = std::string("UnlitBox/Glow") + property;
    Shader* shader = nullptr;
    // The property's name is part of the shader's name, so boxes with the same property share a
    // shader and others get one of their own.
    for (Object* o : out.shaders)
        if (auto* s = dynamic_cast<Shader*>(o); s != nullptr && shaderName == s->GetName())
            shader = s;
    if (shader == nullptr)
    {
        const std::string glow = std::string("uniform mediump float ") + property + ";\n";
        // Linear from a quarter to full brightness: 0 gives 0.25, 0.5 gives 0.625 and 1 gives the
        // box's own colour. The box therefore stays visible while it is off.
        const std::string colour = std::string("vec4(_Color.rgb * (0.25 + 0.75 * ") + property + "), 1.0)";
        const std::string vertex3 = "#ifdef VERTEX\n#version 300 es\nuniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\nin highp vec4 in_POSITION0;\n"
                                    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * "
                                    "in_POSITION0); }\n#endif\n";
        const std::string vertex2 = "#ifdef VERTEX\nuniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\nattribute highp vec4 _glesVertex;\n"
                                    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * "
                                    "_glesVertex); }\n#endif\n";
        const std::string es3 = vertex3 + "#ifdef FRAGMENT\n#version 300 es\nuniform lowp vec4 _Color;\n" + glow +
                                "out mediump vec4 SV_Target0;\nvoid main() { SV_Target0 = " + colour + "; }\n#endif\n";
        const std::string es2 = vertex2 + "#ifdef FRAGMENT\nuniform lowp vec4 _Color;\n" + glow +
                                "void main() { gl_FragColor = " + colour + "; }\n#endif\n";
        out.shaderBytes.emplace_back();
        shader = static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
        // The strings are borrowed by the description for the length of this call only.
        if (shader == nullptr ||
            !WriteGlslShaderForTools(
                {.name = shaderName.c_str(), .es3Text = es3.c_str(), .es2Text = es2.c_str(), .floats = {property}},
                out.shaderBytes.back()))
            return nullptr;
        shader->SetName(shaderName.c_str());
        out.shaders.push_back(shader);
    }
    material->SetShader(shader);
    // Starts dimmed. The name has to be the one declared in the shader, because scripts raise the
    // value under it.
    material->GetSavedProperties().m_Floats[FastPropertyName(property)] = 0.0f;
    return go;
}
namespace
{
// The floor's realtime lightmap on the quad, decoded linearly (RGBM: range times alpha).
const char* const kGIRoomFloorEs3 = "#ifdef VERTEX\n"
                                    "#version 300 es\n"
                                    "uniform highp mat4 tarvo_ObjectToWorld;\n"
                                    "uniform highp mat4 tarvo_MatrixVP;\n"
                                    "uniform highp vec4 tarvo_DynamicLightmapST;\n"
                                    "in highp vec4 in_POSITION0;\n"
                                    "in highp vec2 in_TEXCOORD0;\n"
                                    "out highp vec2 uv;\n"
                                    "void main() {\n"
                                    "    gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0);\n"
                                    "    uv = in_TEXCOORD0 * tarvo_DynamicLightmapST.xy + tarvo_DynamicLightmapST.zw;\n"
                                    "}\n"
                                    "#endif\n"
                                    "#ifdef FRAGMENT\n"
                                    "#version 300 es\n"
                                    "uniform highp sampler2D tarvo_DynamicLightmap;\n"
                                    "uniform mediump vec4 tarvo_DynamicLightmap_HDR;\n"
                                    "in highp vec2 uv;\n"
                                    "out mediump vec4 SV_Target0;\n"
                                    "void main() {\n"
                                    "    highp vec4 data = texture(tarvo_DynamicLightmap, uv);\n"
                                    "    highp float m = tarvo_DynamicLightmap_HDR.x > 1.5 ? data.a : 1.0;\n"
                                    "    SV_Target0 = vec4(tarvo_DynamicLightmap_HDR.x * m * data.rgb, 1.0);\n"
                                    "}\n"
                                    "#endif\n";

// The floor's lightmap is 9 x 9 texels with one cluster for each, so texel t and cluster t are the
// same spot.
constexpr int kGIFloorTexels = 9;
// Matches the scale of the floor quad in BuildGIRoom, so the lighting data and the drawn floor
// cover the same area.
constexpr float kGIRoomSize = 3.0f;
constexpr float kGIWallHeight = 2.0f;

// Reads 8 of the 16 bytes as a little-endian number, from the highest byte down. Word 0 is bytes 0
// to 7 and word 1 is bytes 8 to 15.
uint64_t GIHashWord(const SerializedHash128& h, int word)
{
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | h.bytes[word * 8 + i];
    return v;
}

// The reverse of GIHashWord: a fills the first 8 bytes and b the last 8, lowest byte first. The
// ids made this way are fixed, so repeated runs produce the same file names.
SerializedHash128 GIHash(uint64_t a, uint64_t b)
{
    SerializedHash128 h;
    for (int i = 0; i < 8; ++i)
    {
        h.bytes[i] = static_cast<uint8_t>(a >> (8 * i));
        h.bytes[8 + i] = static_cast<uint8_t>(b >> (8 * i));
    }
    return h;
}

// A patch of n x n clusters from `origin` along u and v.
void AddGIPatch(std::vector<Enlighten::Cluster>& clusters, std::vector<Enlighten::ClusterMaterial>& materials,
                const Vector3f& origin, const Vector3f& u, const Vector3f& v, const Vector3f& normal, int n,
                float emission)
{
    // The patch's area shared evenly among its clusters: the 3 x 3 floor in 9 x 9 parts gives 1/9
    // each. This assumes that u and v are at right angles.
    const float area = Magnitude(u) * Magnitude(v) / static_cast<float>(n * n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
        {
            // The middle of cell (i, j), hence the half. The inner loop runs along u, so the
            // clusters come out row by row like the texels of a lightmap.
            const Vector3f p = origin + u * ((static_cast<float>(i) + 0.5f) / static_cast<float>(n)) +
                               v * ((static_cast<float>(j) + 0.5f) / static_cast<float>(n));
            clusters.push_back({{p.x, p.y, p.z}, {normal.x, normal.y, normal.z}, area});
            // Pushed together with the cluster, so both lists keep the same length and order. The
            // patch reflects nothing here; the one value set is its emission.
            materials.push_back({{0, 0, 0}, {emission, emission, emission}});
        }
}

// Point-to-cluster form factors between facing clusters (the room is convex: nothing occludes).
std::vector<Enlighten::VisibilityEntry> GIFormFactors(const std::vector<Enlighten::Cluster>& clusters)
{
    // Compares each cluster with each other one in both directions. With 353 clusters that is
    // about 125,000 pairs, of which the ones facing each other are kept.
    std::vector<Enlighten::VisibilityEntry> entries;
    for (uint32_t i = 0; i < clusters.size(); ++i)
        for (uint32_t j = 0; j < clusters.size(); ++j)
        {
            const Vector3f pi(clusters[i].position[0], clusters[i].position[1], clusters[i].position[2]);
            const Vector3f pj(clusters[j].position[0], clusters[j].position[1], clusters[j].position[2]);
            const Vector3f ni(clusters[i].normal[0], clusters[i].normal[1], clusters[i].normal[2]);
            const Vector3f nj(clusters[j].normal[0], clusters[j].normal[1], clusters[j].normal[2]);
            const Vector3f d = pj - pi;
            const float r2 = Dot(d, d);
            // Leaves out a cluster's pair with itself and any two at the same spot, where the
            // division by the distance would fail.
            if (i == j || r2 <= 0.0f)
                continue;
            const float r = std::sqrt(r2);
            // The cosines between the connecting line and each normal. The second is negated
            // because the line arrives at j from the front.
            const float ci = Dot(ni, d) / r, cj = -Dot(nj, d) / r;
            // Both must be positive, so that each cluster lies before the other. The entry is cos
            // x cos x area / (pi x r squared), the share of i's view that j fills.
            if (ci > 0.0f && cj > 0.0f)
                entries.push_back({i, j, ci * cj * clusters[j].area / (3.14159265f * r2)});
        }
    return entries;
}

// The files of one lighting system, kept in memory under two ids: radiosityHash gives the file
// names, and guid is the id written inside the blocks. BuildGIRoom spoils single bytes here before
// they are written out.
struct GISystemBlocks
{
    SerializedHash128 radiosityHash, guid;
    std::vector<uint8_t> iws, vis, rsc, rgb, ecm, caw;
};

// The room: floor (the output texels), four walls, the panel.
// The room's clusters: the floor (its output texels first), four walls, the panel.
void MakeGIRoomClusters(std::vector<Enlighten::Cluster>& clusters, std::vector<Enlighten::ClusterMaterial>& materials)
{
    // The order is a contract: the floor's 81 clusters come first, because MakeGIRoomSystem maps
    // texel t to cluster t. The walls add 4 x 4 = 16 and the panel 16 x 16 = 256, so there are 353
    // in all.
    const float h = kGIRoomSize / 2.0f;
    AddGIPatch(clusters, materials, Vector3f(-h, -h, 0), Vector3f(kGIRoomSize, 0, 0), Vector3f(0, kGIRoomSize, 0),
               Vector3f(0, 0, 1), kGIFloorTexels, 0.0f);
    const Vector3f up(0, 0, kGIWallHeight);
    AddGIPatch(clusters, materials, Vector3f(-h, -h, 0), Vector3f(kGIRoomSize, 0, 0), up, Vector3f(0, 1, 0), 2, 0);
    AddGIPatch(clusters, materials, Vector3f(-h, h, 0), Vector3f(kGIRoomSize, 0, 0), up, Vector3f(0, -1, 0), 2, 0);
    AddGIPatch(clusters, materials, Vector3f(-h, -h, 0), Vector3f(0, kGIRoomSize, 0), up, Vector3f(1, 0, 0), 2, 0);
    AddGIPatch(clusters, materials, Vector3f(h, -h, 0), Vector3f(0, kGIRoomSize, 0), up, Vector3f(-1, 0, 0), 2, 0);
    // The panel faces down and is the room's one source of light. It is split finely, because each
    // of its clusters is treated as a point and the floor is close to it.
    AddGIPatch(clusters, materials, Vector3f(-0.5f, -0.5f, kGIRoomPanelHeight), Vector3f(1, 0, 0), Vector3f(0, 1, 0),
               Vector3f(0, 0, -1), 16, kGIRoomPanelEmission);
}

// Real SH bands 0-2 of a unit direction, in the kit's order.
void GISHBasis(const Vector3f& d, float out[9])
{
    // The constant term, three linear terms in the order y, z, x and five quadratic ones. The
    // direction must have unit length, since the constants assume it.
    out[0] = 0.282095f;
    out[1] = 0.488603f * d.y;
    out[2] = 0.488603f * d.z;
    out[3] = 0.488603f * d.x;
    out[4] = 1.092548f * d.x * d.y;
    out[5] = 1.092548f * d.y * d.z;
    out[6] = 0.315392f * (3.0f * d.z * d.z - 1.0f);
    out[7] = 1.092548f * d.x * d.z;
    out[8] = 0.546274f * (d.x * d.x - d.y * d.y);
}

// One probe in the room's middle: each cluster's radiosity projected on the SH basis over the solid
// angle it covers from there ("rpc"), and its position ("pos").
void AddGIRoomProbeFiles(const SerializedHash128& probeSet, const SerializedHash128& system,
                         std::vector<GIRoomFile>& files)
{
    // Built again from the same function as the system's clusters, so index i here means the same
    // cluster as in the system's files.
    std::vector<Enlighten::Cluster> clusters;
    std::vector<Enlighten::ClusterMaterial> materials;
    MakeGIRoomClusters(clusters, materials);
    const Vector3f probe(0, 0, kGIWallHeight / 2.0f);
    Enlighten::ProbeSource source;
    source.systemId = {GIHashWord(system, 0), GIHashWord(system, 1)};
    for (uint32_t i = 0; i < clusters.size(); ++i)
    {
        const Enlighten::Cluster& c = clusters[i];
        const Vector3f d = Vector3f(c.position[0], c.position[1], c.position[2]) - probe;
        const float r2 = Dot(d, d);
        const Vector3f direction = d / std::sqrt(r2);
        // The cluster's cosine towards the probe. Clusters turned away from it, or seen edge-on,
        // contribute nothing and are left out.
        const float cosine = -Dot(Vector3f(c.normal[0], c.normal[1], c.normal[2]), direction);
        if (cosine <= 0.0f)
            continue;
        Enlighten::ProbeTransfer transfer{0, i, {}};
        GISHBasis(direction, transfer.weights);
        // The area times the cosine over the squared distance is the solid angle, which weights
        // each of the nine basis values.
        for (float& w : transfer.weights)
            w *= c.area * cosine / r2;
        source.entries.push_back(transfer);
    }
    const std::string hex = Hash128ToString(probeSet.bytes).c_str();
    // Files lie in a folder named after the first two hex digits of the hash, the same scheme that
    // AddGIFiles uses.
    const std::string base = hex.substr(0, 2) + "/" + hex;
    files.push_back({base + ".rpc.neo", Enlighten::WriteProbeSetCore({GIHashWord(probeSet, 0), GIHashWord(probeSet, 1)},
                                                                     1, std::vector<float>(9, 0.0f), {source})});
    // 4 bytes for the probe count, here 1 in the lowest byte, followed by one record of four
    // floats: x, y, z and a zero.
    std::vector<uint8_t> pos(4 + 16, 0);
    pos[0] = 1;
    const float record[4] = {probe.x, probe.y, probe.z, 0.0f};
    // Copied byte for byte, so the floats are stored in the byte order of the machine that runs
    // this tool.
    std::memcpy(pos.data() + 4, record, sizeof(record));
    files.push_back({base + ".pos", pos});
}

GISystemBlocks MakeGIRoomSystem(const SerializedHash128& radiosityHash, const SerializedHash128& guid)
{
    // Makes all the blocks of one system from the room's clusters. Calls with different ids give
    // the same room under other names, which is how the hostile variant gets its three systems.
    std::vector<Enlighten::Cluster> clusters;
    std::vector<Enlighten::ClusterMaterial> materials;
    MakeGIRoomClusters(clusters, materials);
    std::vector<Enlighten::CoreEntry> texels;
    // Each texel takes its light from one cluster with a full weight. This works because the
    // floor's clusters come first and in texel order.
    for (uint32_t t = 0; t < kGIFloorTexels * kGIFloorTexels; ++t)
        texels.push_back({t, t, 1.0f});
    GISystemBlocks blocks;
    blocks.radiosityHash = radiosityHash;
    blocks.guid = guid;
    const Geo::GeoGuid id = {GIHashWord(guid, 0), GIHashWord(guid, 1)};
    // The id written into the blocks comes from guid, the same value that the scene mapping stores
    // as the system's input hash.
    blocks.iws = Enlighten::WriteInputWorkspace(id, clusters);
    blocks.vis = Enlighten::WriteVisibility(id, static_cast<uint32_t>(clusters.size()), GIFormFactors(clusters));
    blocks.rsc =
        Enlighten::WriteSystemCore(id, kGIFloorTexels, kGIFloorTexels, static_cast<uint32_t>(clusters.size()), texels);
    blocks.rgb = Enlighten::WriteRGBX(kGIFloorTexels, kGIFloorTexels,
                                      std::vector<uint8_t>(kGIFloorTexels * kGIFloorTexels * 4, 0x80));
    blocks.ecm.assign(8, 0);
    blocks.caw = Enlighten::WriteMaterialData(id, materials);
    return blocks;
}

void AddGIFiles(const GISystemBlocks& blocks, std::vector<GIRoomFile>& files)
{
    // The radiosity hash names the six files and the suffix tells them apart. MapGISystem stores
    // the same hash, so the scene can find them.
    const std::string hex = Hash128ToString(blocks.radiosityHash.bytes).c_str();
    const std::string base = hex.substr(0, 2) + "/" + hex;
    files.push_back({base + ".iws.neo", blocks.iws});
    files.push_back({base + ".vis", blocks.vis});
    files.push_back({base + ".rsc.neo", blocks.rsc});
    files.push_back({base + ".rgb", blocks.rgb});
    files.push_back({base + ".ecm", blocks.ecm});
    files.push_back({base + ".caw", blocks.caw});
}

// Registers a system in the scene's mapping with an atlas of its own. The offset is normally 0;
// the hostile variant passes one that lies outside the atlas.
void MapGISystem(EnlightenSceneMapping& mapping, const GISystemBlocks& blocks, int32_t atlasSize, int32_t offsetX)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = atlasSize;
    // Built from the number of atlases so far, so each atlas of the scene gets another hash.
    atlas.atlasHash = GIHash(0xA71A5, mapping.m_SystemAtlases.size() + 1);
    // Read before the system is pushed, so it is the index that the system gets a few lines below.
    atlas.firstSystemId = static_cast<int32_t>(mapping.m_Systems.size());
    mapping.m_SystemAtlases.push_back(atlas);
    EnlightenSystemInformation system;
    system.atlasIndex = static_cast<int32_t>(mapping.m_SystemAtlases.size() - 1);
    system.atlasOffsetX = offsetX;
    system.inputSystemHash = blocks.guid;
    system.radiositySystemHash = blocks.radiosityHash;
    mapping.m_Systems.push_back(system);
}
} // namespace

// Draws a floor that is lit by realtime global illumination alone, from a glowing panel above it.
// The regular variant writes one good system with a light probe. The hostile one writes three
// systems, each spoiled in a different way, and no probe.
bool BuildGIRoom(Content& out, Object* lightmapSettings, bool hostile, std::vector<GIRoomFile>& files)
{
    const GlslShaderForTools desc = {"Checks/GIRoomFloor", kGIRoomFloorEs3, nullptr, "", nullptr, false};
    Material* material = MakeCheckMaterial(out, desc, "GIRoomFloor", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    // The caller must pass an object that really is a LightmapSettings, since the cast does not
    // check it; null is caught below.
    auto* settings = static_cast<LightmapSettings*>(lightmapSettings);
    if (material == nullptr || quad == nullptr || settings == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the GI room's objects cannot be made\n");
        return false;
    }
    out.assets.push_back(quad);
    AddBlackCamera(out, "GIRoom.Camera");
    AddMeshObject(out, "GIRoom.Floor", quad, material, Vector3f(0, 0, 0), Vector3f(3, 3, 1));
    auto* renderer = static_cast<MeshRenderer*>(out.scene.back());
    // The floor uses the first atlas and all of it, with scale 1 and offset 0. This is the dynamic
    // lightmap's index and not the baked one's.
    renderer->GetTransformInfo().dynamicLightmapIndex = 0;
    renderer->GetTransformInfo().dynamicLightmapST = Vector4f(1.0f, 1.0f, 0.0f, 0.0f);
    settings->GetGISettings().m_EnableRealtimeLightmaps = true;
    settings->GetGISettings().m_BounceScale = 1.0f;
    settings->GetGISettings().m_IndirectOutputScale = 1.0f;
    EnlightenSceneMapping& mapping = settings->GetEnlightenSceneMapping();
    if (!hostile)
    {
        // Different second words under one first word keep the ids of the system, its guid and the
        // probe set apart.
        const GISystemBlocks room = MakeGIRoomSystem(GIHash(0x61520001, 1), GIHash(0x61520001, 2));
        MapGISystem(mapping, room, kGIFloorTexels, 0);
        AddGIFiles(room, files);
        // The room's probe: one probe set of one probe.
        const SerializedHash128 probeSet = GIHash(0x61520001, 3);
        auto* probes =
            static_cast<LightProbes*>(Object::Produce(TypeOf<LightProbes>(), 0, kMemBaseObject, kCreateObjectDefault));
        if (probes == nullptr)
            return false;
        LightProbeCells cells;
        // The same spot as the probe in AddGIRoomProbeFiles, the middle of the room. The two must
        // agree, as one is stored in the asset and the other in the probe's files.
        cells.positions.push_back(Vector3f(0, 0, kGIWallHeight / 2.0f));
        cells.hullNormals.push_back(Vector3f(0, 1, 0));
        // One default entry for the one probe. Its light is expected from the realtime system, not
        // from baked values.
        dynamic_array<SphericalHarmonicsL2> coefficients(1, kMemTempAlloc);
        dynamic_array<LightProbeOcclusionRecord> occlusion(kMemTempAlloc);
        dynamic_array<LightProbeSetRecord> sets(kMemTempAlloc);
        LightProbeSetRecord record;
        record.hash = probeSet;
        // Says that the set covers one probe, matching the single position pushed above.
        record.count = 1;
        sets.push_back(record);
        if (!probes->SetData(cells, coefficients, occlusion, sets))
            return false;
        probes->SetName("GIRoom Probes");
        out.assets.push_back(probes);
        out.lightProbes = probes;
        // Links the scene to the probe files through the hash that also names them.
        mapping.m_Probesets.push_back(probeSet);
        AddGIRoomProbeFiles(probeSet, room.guid, files);
    }
    else
    {
        // A cluster count past the data, an offset outside the atlas, a system core of a wrong magic.
        GISystemBlocks counts = MakeGIRoomSystem(GIHash(0x61520002, 1), GIHash(0x61520002, 2));
        // Overwrites two bytes of the finished block, so the count it states no longer fits the
        // clusters that follow.
        counts.iws[24] = 0xFF;
        counts.iws[25] = 0xFF;
        GISystemBlocks offset = MakeGIRoomSystem(GIHash(0x61520003, 1), GIHash(0x61520003, 2));
        GISystemBlocks magic = MakeGIRoomSystem(GIHash(0x61520004, 1), GIHash(0x61520004, 2));
        magic.rsc[0] = 'X';
        MapGISystem(mapping, counts, kGIFloorTexels, 0);
        // Nine texels to the right in an atlas nine wide, so the system's rectangle starts just
        // past the edge. Its files are left as they were made.
        MapGISystem(mapping, offset, kGIFloorTexels, kGIFloorTexels);
        MapGISystem(mapping, magic, kGIFloorTexels, 0);
        // The files are written for all three, since the damage lies in the data or the mapping
        // and not in missing files.
        for (const GISystemBlocks* blocks : {&counts, &offset, &magic})
            AddGIFiles(*blocks, files);
    }
    return true;
}

// A grey cube turned to show three faces under one sun against black. Each face meets the light at
// its own angle, so the three have different shades.
bool BuildLitCube(Content& out)
{
    Material* grey =
        MakeCheckMaterial(out, ForwardLitShaderForTools("LitCube/Lit"), "LitCube", ColorRGBAf(0.8f, 0.8f, 0.8f, 1));
    Mesh* cube = MakeCube();
    if (grey == nullptr || cube == nullptr)
        return false;
    out.assets.push_back(cube);
    AddBlackCamera(out, "LitCube.Camera");
    if (!AddBlackAmbient(out))
        return false;
    const float toRadians = static_cast<float>(M_PI) / 180.0f;
    GameObject& sun = CreateGameObject("LitCube.Sun", {"Transform", "Light"});
    // Uses the same angles as the smoke room's sun, here with white light. The place does not
    // matter for a directional light.
    sun.QueryTransform()->SetLocalPositionRotationAndScale(
        Vector3f(0, 3, -3), EulerToQuaternion(Vector3f(35, 40, 0) * toRadians), Vector3f(1, 1, 1));
    Light* light = sun.QueryComponent<Light>();
    light->SetType(kLightDirectional);
    light->SetIntensity(1.0f);
    light->SetColor(ColorRGBAf(1, 1, 1, 1));
    out.scene.insert(out.scene.end(), {&sun, sun.QueryTransform(), light});
    AddMeshObject(out, "LitCube.Cube", cube, grey, Vector3f(0, 0, 0), Vector3f(2, 2, 2));
    // The object is added unturned and rotated afterwards through its transform, third from the
    // end.
    auto* transform = static_cast<Transform*>(out.scene[out.scene.size() - 3]);
    transform->SetLocalRotation(EulerToQuaternion(Vector3f(20, 35, 0) * toRadians));
    return true;
}

namespace
{
// The camera depth texture at the fragment's pixel, spread over three 8-bit channels (r the
// coarsest): depth = r + g / 255 + b / 255^2 in units of the channels' 0..1. Its shadow-caster pass
// only writes depth.
// The camera-texture checks' vertex stage (the position alone) and the spreading of a value 0..1
// of `v` over three 8-bit channels into SV_Target0.
#define TARVO_CHECK_POSITION_VERTEX                                                                                    \
    "#ifdef VERTEX\n"                                                                                                  \
    "#version 300 es\n"                                                                                                \
    "uniform highp mat4 tarvo_ObjectToWorld;\n"                                                                        \
    "uniform highp mat4 tarvo_MatrixVP;\n"                                                                             \
    "in highp vec4 in_POSITION0;\n"                                                                                    \
    "void main() { gl_Position = tarvo_MatrixVP * (tarvo_ObjectToWorld * in_POSITION0); }\n"                           \
    "#endif\n"
// Expects a highp float v in scope and writes the output itself. Each channel keeps what the one
// before it cannot hold: v = 0.5 gives a red of 127/255, with the rest in green and blue.
// Subtracting a 255th of the next channel keeps the byte rounding from counting it twice.
#define TARVO_CHECK_SPREAD_OVER_CHANNELS                                                                               \
    "    highp vec3 e = fract(v * vec3(1.0, 255.0, 65025.0));\n"                                                       \
    "    e -= e.yzz * vec3(1.0 / 255.0, 1.0 / 255.0, 0.0);\n"                                                          \
    "    SV_Target0 = vec4(e, 1.0);\n"

// Divides the fragment's pixel by the screen size to read the depth at the same spot. In the
// caster pass the colour is irrelevant, so the texture is not read while it may still be being
// made.
const char* const kCameraDepthEncodeEs3 =
    TARVO_CHECK_POSITION_VERTEX "#ifdef FRAGMENT\n"
                                "#version 300 es\n"
                                "uniform highp sampler2D _CameraDepthTexture;\n"
                                "uniform highp vec4 _ScreenParams;\n"
                                "out highp vec4 SV_Target0;\n"
                                "void main() {\n"
                                "#ifdef TARVO_SHADOW_CASTER_PASS\n"
                                "    SV_Target0 = vec4(0.0);\n"
                                "#else\n"
                                "    highp float v = texture(_CameraDepthTexture, gl_FragCoord.xy / "
                                "_ScreenParams.xy).r;\n" TARVO_CHECK_SPREAD_OVER_CHANNELS "#endif\n"
                                "}\n"
                                "#endif\n";

// A material of the depth-showing shader (with its shadow-caster pass) under `shaderName`.
Material* MakeDepthSurface(Content& out, const char* shaderName)
{
    GlslShaderForTools desc = {shaderName, kCameraDepthEncodeEs3, nullptr, "", nullptr, false};
    // The camera's depth texture is drawn with this pass, so without it the surface would be
    // missing from the very texture it shows.
    desc.shadowCasterPass = true;
    return MakeCheckMaterial(out, desc, shaderName, ColorRGBAf(1, 1, 1, 1));
}

// The check camera with the camera-texture rooms' clip planes; answers its z.
float AddCameraTextureCamera(Content& out, const char* name)
{
    AddBlackCamera(out, name);
    Camera* camera = static_cast<Camera*>(out.scene.back());
    camera->SetNear(kCameraDepthNear);
    camera->SetFar(kCameraDepthFar);
    // Handed back so that callers can place things by their distance from the camera. With the
    // check camera at z = -6, a distance of 4 would mean z = -2.
    return camera->GetGameObject().QueryTransform()->GetLocalPosition().z;
}
} // namespace

// A large plane at a known distance that shows the camera's depth texture on itself. As the plane
// is parallel to the screen, the depth is the same all over it and can be computed from the clip
// planes and the distance.
bool BuildCameraDepthRoom(Content& out)
{
    Material* material = MakeDepthSurface(out, "CameraDepth/Encode");
    Mesh* quad = MakeQuad();
    if (material == nullptr || quad == nullptr)
        return false;
    out.assets.push_back(quad);
    const float z = AddCameraTextureCamera(out, "CameraDepth.Camera") + kCameraDepthDistance;
    // At 40 x 40 units the plane is meant to fill the view, so that any pixel can be read.
    AddMeshObject(out, "CameraDepth.Plane", quad, material, Vector3f(0, 0, z), Vector3f(40, 40, 1));
    return true;
}

namespace
{
// The motion-vector texture at the fragment's pixel: on even rows its x, on odd rows its y, each
// plus 1/2 over three 8-bit channels as the depth above.
const char* const kMotionVectorShowEs3 = TARVO_CHECK_POSITION_VERTEX
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform highp sampler2D _CameraMotionVectorsTexture;\n"
    "uniform highp vec4 _ScreenParams;\n"
    "out highp vec4 SV_Target0;\n"
    "void main() {\n"
    "    highp vec2 m = texture(_CameraMotionVectorsTexture, gl_FragCoord.xy / _ScreenParams.xy).rg;\n"
    "    highp float v = (mod(floor(gl_FragCoord.y), 2.0) < 0.5 ? m.x : m.y) + 0.5;\n" TARVO_CHECK_SPREAD_OVER_CHANNELS
    "}\n"
    "#endif\n";
} // namespace

// A box before a wall gives the motion texture something to hold, and a quad close to the camera
// shows that texture. The box and the wall use the depth surface; what they look like is hidden
// behind the quad.
bool BuildMotionVectorRoom(Content& out)
{
    // The queue is "Transparent", so the quad is drawn after the solid surfaces, while the last
    // flag is off and its pixels replace what is below. It has no caster pass, so it stays out of
    // the depth texture.
    GlslShaderForTools show = {"MotionVectors/Show", kMotionVectorShowEs3, nullptr, "", "Transparent", false};
    Material* material = MakeDepthSurface(out, "MotionVectors/Surface");
    Material* overlay = MakeCheckMaterial(out, show, "MotionVectors.Show", ColorRGBAf(1, 1, 1, 1));
    Mesh* quad = MakeQuad();
    Mesh* cube = MakeCube();
    if (material == nullptr || overlay == nullptr || quad == nullptr || cube == nullptr)
        return false;
    out.assets.insert(out.assets.end(), {quad, cube});
    const float z = AddCameraTextureCamera(out, "MotionVectors.Camera");
    AddMeshObject(out, "MotionVectors.Box", cube, material, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    AddMeshObject(out, "MotionVectors.Wall", quad, material, Vector3f(0, 0, kMotionVectorWallZ), Vector3f(60, 60, 1));
    // One unit before the camera, at z = -5, and therefore nearer than the box and the wall.
    AddMeshObject(out, "MotionVectors.Show", quad, overlay, Vector3f(0, 0, z + 1.0f), Vector3f(4, 4, 1));
    return true;
}
namespace
{
// The cube's "_MainTex" at level 0 along one axis per sixth of the blit's width.
const char* const kCubeFacesEs3 =
    TARVO_TOOLS_UV_VERTEX_ES3 "#ifdef FRAGMENT\n"
                              "#version 300 es\n"
                              "uniform highp samplerCube _MainTex;\n"
                              "in highp vec2 uv;\n"
                              "out mediump vec4 SV_Target0;\n"
                              "void main() {\n"
                              "    highp float f = floor(uv.x * 6.0);\n"
                              "    highp float s = mod(f, 2.0) < 0.5 ? 1.0 : -1.0;\n"
                              "    highp vec3 d = f < 1.5 ? vec3(s, 0.0, 0.0) : f < 3.5 ? vec3(0.0, s, 0.0) "
                              ": vec3(0.0, 0.0, s);\n"
                              "    SV_Target0 = vec4(textureLod(_MainTex, d, 0.0).rgb, 1.0);\n"
                              "}\n"
                              "#endif\n";
} // namespace

// A sphere that mirrors a reflection probe's cubemap in a room of five differently coloured walls.
// The side behind the camera is open, so the probe sees its own black background there. The extra
// material returned in faces can spread the cube's six sides over a strip to check them one by
// one.
bool BuildReflectionProbeRoom(Content& out, Material*& faces)
{
    // Cleared first, so that the caller does not find an old pointer after an early failure.
    faces = nullptr;
    const GlslShaderForTools unlitDesc = {"ProbeRoom/Unlit", kUnlitEs3, kUnlitEs2, "", nullptr, false};
    const GlslShaderForTools mirrorDesc = {"ProbeRoom/Mirror", kReflectiveEs3, nullptr, "", nullptr, false};
    Shader* unlit = AddShader(out, unlitDesc);
    Material* mirror = MakeCheckMaterial(out, mirrorDesc, "ProbeRoom.Mirror", ColorRGBAf(1, 1, 1, 1));
    out.shaderBytes.emplace_back();
    auto* facesShader =
        static_cast<Shader*>(Object::Produce(TypeOf<Shader>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The shader is tested before writing, and back() is still the slot added for it, because no
    // other shader is made in between.
    const bool facesWritten = facesShader != nullptr && WriteBlitShaderForTools("ProbeRoom/CubeFaces", kCubeFacesEs3,
                                                                                nullptr, out.shaderBytes.back());
    Mesh* quad = MakeQuad();
    Mesh* sphere = MakeSphere();
    if (unlit == nullptr || mirror == nullptr || !facesWritten || quad == nullptr || sphere == nullptr)
    {
        std::fprintf(stderr, "tarvo-datagen: the probe room's objects cannot be made\n");
        return false;
    }
    facesShader->SetName("ProbeRoom/CubeFaces");
    out.shaders.push_back(facesShader);
    out.assets.insert(out.assets.end(), {quad, sphere});
    // Gets no object in the room; the caller uses it for a blit with the probe's cubemap as its
    // _MainTex.
    faces = AddMaterial(out, "ProbeRoom.CubeFaces", facesShader, ColorRGBAf(1, 1, 1, 1));
    if (faces == nullptr)
        return false;

    AddBlackCamera(out, "ProbeRoom.Camera");
    // Walls 10 x 10, each a quad turned to face the centre: +x, -x, ceiling, floor, +z.
    const float toRadians = static_cast<float>(M_PI) / 180.0f;
    // The walls stand 5 units from the centre and are 10 wide, so their edges meet. The quad can
    // be seen from both sides, which is why the left and right walls share one rotation.
    const struct
    {
        const char* name;
        Vector3f position;
        Vector3f eulerDegrees;
    } walls[5] = {{"ProbeRoom.Right", Vector3f(5, 0, 0), Vector3f(0, 90, 0)},
                  {"ProbeRoom.Left", Vector3f(-5, 0, 0), Vector3f(0, 90, 0)},
                  {"ProbeRoom.Ceiling", Vector3f(0, 5, 0), Vector3f(90, 0, 0)},
                  {"ProbeRoom.Floor", Vector3f(0, -5, 0), Vector3f(90, 0, 0)},
                  {"ProbeRoom.Back", Vector3f(0, 0, 5), Vector3f(0, 0, 0)}};
    for (int i = 0; i < 5; ++i)
    {
        // The colours are in the same order as the table above, so a new order in one has to be
        // made in the other.
        const uint8_t* c = kProbeRoomWalls[i];
        Material* material =
            AddMaterial(out, walls[i].name, unlit, ColorRGBAf(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f));
        if (material == nullptr)
            return false;
        AddMeshObject(out, walls[i].name, quad, material, walls[i].position, Vector3f(10, 10, 1),
                      EulerToQuaternion(walls[i].eulerDegrees * toRadians));
    }
    // The sphere stands at the centre, where the probe is as well; its radius of 1.5 leaves it
    // clear of the walls.
    AddMeshObject(out, "ProbeRoom.Sphere", sphere, mirror, Vector3f(0, 0, 0), Vector3f(3, 3, 3));

    // Stays at the origin, as no position is set. The name is a shared constant, so that the check
    // can find the object.
    GameObject& probeObject = CreateGameObject(kProbeRoomProbeName, {"Transform", "ReflectionProbe"});
    auto* probe = probeObject.QueryComponent<ReflectionProbeComponent>();
    if (probe == nullptr)
        return false;
    ReflectionProbe& settings = probe->GetSettingsForEdit();
    settings.mode = 1;
    settings.refreshMode = 1;
    settings.timeSlicing = 2;
    settings.resolution = 128;
    settings.clearFlags = kCameraClearSolidColor;
    settings.backgroundColor = ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f);
    // Without HDR the cubemap holds plain colours from 0 to 1, which can be compared directly with
    // the wall bytes.
    settings.hdr = false;
    // The far corners of the room are less than 9 units away, so a far plane of 100 cuts nothing
    // off.
    settings.farClip = 100.0f;
    out.scene.insert(out.scene.end(), {&probeObject, probeObject.QueryTransform(), probe});
    return true;
}
} // namespace SmokeRoom
