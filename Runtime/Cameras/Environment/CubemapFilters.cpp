/*
 * Blends and blurs cubemaps by drawing one quad per face and mip, or by copying a face on the
 * device when drawing would give the same texels. BlendCubemaps and ConvolveCubemap fetch cached
 * materials, hold a CubeFilterFrame that sets and later restores the device matrices, and send
 * their faces through DrawCubemapFace or CopyCubeFace. The property sheet in CubeFaceDrawState is
 * filled anew before each draw, because DrawCubemapFace empties it on every way out.
 * ConvolveCubemap alternates between two cubes, so that no blur pass has to read the cube it
 * writes when the two differ.
 */
#include "Runtime/Cameras/Environment/CubemapFilters.h"

#include "Runtime/Cameras/ImageFilters/ImageFilters.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Serialization/HideFlags.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>

// Faces run +X, -X, +Y, -Y, +Z, -Z, each with its four corners in order around the edge. The
// directions are not normalised; a cube lookup depends only on the direction, not on its length.
const float kCubeFaceCornerDirections[6][4][3] = {
    {{1, 1, 1}, {1, 1, -1}, {1, -1, -1}, {1, -1, 1}}, {{-1, 1, -1}, {-1, 1, 1}, {-1, -1, 1}, {-1, -1, -1}},
    {{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, {{-1, -1, 1}, {1, -1, 1}, {1, -1, -1}, {-1, -1, -1}},
    {{-1, 1, 1}, {1, 1, 1}, {1, -1, 1}, {-1, -1, 1}}, {{1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1}},
};

namespace
{
enum CubeFilterKind
{
    kCubeBlend = 0,
    kCubeCopy = 1,
    kCubeBlur = 2,
};
const char* const kCubeFilterShaderNames[3] = {"Hidden/CubeBlend", "Hidden/CubeCopy", "Hidden/CubeBlur"};
// Instance IDs rather than pointers, with 0 for none, so that a material destroyed elsewhere shows
// up as a failed lookup and not as a dangling pointer.
int32_t g_CubeFilterMaterials[3] = {0, 0, 0};

// The first depth of a run of faces, and each face's step towards the viewer.
constexpr float kFirstFaceDepth = 0.9999847412109375f; // 1 - 2^-16
constexpr float kFaceDepthStep = 1.0f / 65536.0f;
constexpr int kFilterPoint = 0;
constexpr int kFilterTrilinear = 2;

struct CubeFilterIDs
{
    int32_t texA = FastPropertyName("_TexA").index;
    int32_t texB = FastPropertyName("_TexB").index;
    int32_t value = FastPropertyName("_value").index;
    int32_t mainTex = FastPropertyName("_MainTex").index;
    int32_t level = FastPropertyName("_Level").index;
    int32_t texel = FastPropertyName("_Texel").index;
    int32_t scale = FastPropertyName("_Scale").index;
    int32_t radius = FastPropertyName("_Radius").index;
};
const CubeFilterIDs& IDs()
{
    // The names are looked up once, on the first call, and not again for each face.
    static const CubeFilterIDs ids;
    return ids;
}

// The material of the filter, made on first use from its shader; null while the shader is missing.
Material* FilterMaterial(CubeFilterKind kind)
{
    // A reference into the cache, so the assignments below update the entry. When the shader or
    // material cannot be had, the entry stays 0 and the next call tries again.
    int32_t& id = g_CubeFilterMaterials[kind];
    if (id != 0)
    {
        Object* o = InstanceIDToObjectNoLoad(id);
        if (o != nullptr && o->IsDerivedFrom<Material>())
            return static_cast<Material*>(o);
        id = 0;
    }
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(kCubeFilterShaderNames[kind]) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kHideFlagsHideAndDontSave) : nullptr;
    if (material != nullptr)
        id = material->GetInstanceID();
    return material;
}

// Device world, view and projection saved; the unit square's orthographic frame loaded.
class CubeFilterFrame
{
  public:
    // The initialiser list saves the three matrices before the body replaces them. The object must
    // outlive all draws that rely on the unit square's frame, and its destructor restores the
    // device however the scope is left.
    explicit CubeFilterFrame(GfxDevice& device)
        : m_Device(device), m_World(device.GetWorldMatrix()), m_View(device.GetViewMatrix()),
          m_Projection(device.GetProjectionMatrix())
    {
        Matrix4x4f ortho, identity;
        ortho.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
        identity.SetIdentity();
        device.SetProjectionMatrix(ortho);
        device.SetViewMatrix(identity);
        device.SetWorldMatrix(identity);
    }
    ~CubeFilterFrame()
    {
        RenderTexture::SetActive(nullptr);
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }
    CubeFilterFrame(const CubeFilterFrame&) = delete;
    CubeFilterFrame& operator=(const CubeFilterFrame&) = delete;

  private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Counts the sizes down to 1, halving with rounding down: 128 gives 8, 6 gives 3 (6, 3, 1), and 0
// gives 0.
int MipLevelsOf(int size)
{
    int levels = 0;
    for (; size > 0; size /= 2)
        ++levels;
    return levels;
}

// A point-sampled read of a cube at the level and place of each texel drawn gives the texel itself:
// between two created cube render textures of one size, format and sRGB mode the device copies
// such faces without drawing. A target that makes its own mips or drops its contents on binding is
// drawn into.
bool CopiesCubeTexels(const Texture& texture, const RenderTexture& target)
{
    // The type test has to come before the cast below. A cube is never copied onto itself, and any
    // filter other than point sampling could mix neighbouring texels or levels.
    if (&texture == &target || GetGraphicsCaps().copyTextureSupport == 0 || !texture.IsDerivedFrom<RenderTexture>() ||
        texture.GetFilterMode() != kFilterPoint)
        return false;
    const auto& source = static_cast<const RenderTexture&>(texture);
    const RenderTextureDesc& a = source.GetRenderTextureDesc();
    const RenderTextureDesc& b = target.GetRenderTextureDesc();
    // The XOR finds a mip flag that only one of the two has; the OR finds automatic mips on
    // either. Both textures must already exist on the device.
    if (!ImageFilters::SameTexelLayout(source, target) || a.dimension != kTexDimCube || b.dimension != kTexDimCube ||
        ((a.flags ^ b.flags) & kRTFlagMipMap) != 0 || ((a.flags | b.flags) & kRTFlagGenerateMips) != 0 ||
        !source.IsCreated() || !target.IsCreated())
        return false;
    float x = 0.0f, y = 0.0f, u = 0.0f, v = 0.0f;
    source.GetTexelSize(x, y);
    target.GetTexelSize(u, v);
    return y > 0.0f && v > 0.0f && ImageFilters::KeepsContentsWhenBound(target);
}

// Bound first, as a drawn face would be.
void CopyCubeFace(GfxDevice& device, const Texture& source, RenderTexture& target, int mip, int face)
{
    RenderTexture::SetActive(&target, mip, face);
    device.CopyTextureElement(source.GetTextureID(), face, mip, 0, target.GetTextureID(), face, mip, 0);
}

// The same properties for every face of a run: the sheet is cleared after each draw.
struct FaceRun
{
    CubeFaceDrawState& state;
    Texture* mainTex;
    float level;
    bool blur;
    float texel;
};
// Draws or copies the faces whose bits are set in `mask`, from bit 0 for face 0 to bit 5 for face
// 5. `z` belongs to the caller and keeps falling from run to run.
void DrawRun(GfxDevice& device, const FaceRun& run, RenderTexture& target, int mip, uint32_t mask, float& z)
{
    const CubeFilterIDs& ids = IDs();
    // Only an unblurred read from exactly the mip being written can be a copy; a fractional level,
    // as FinishLevel may return, has to be drawn.
    const bool copies = !run.blur && run.mainTex != nullptr && run.level == static_cast<float>(mip) &&
                        CopiesCubeTexels(*run.mainTex, target);
    for (int face = 0; face < 6; ++face)
    {
        if ((mask & (1u << face)) == 0)
            continue;
        if (copies)
        {
            CopyCubeFace(device, *run.mainTex, target, mip, face);
            // A copy uses up a depth step as well, so the depth of later faces does not depend on
            // how earlier ones were filled.
            z -= kFaceDepthStep;
            continue;
        }
        ShaderPropertySheet& sheet = run.state.properties;
        sheet.SetTexture(ids.mainTex, run.mainTex);
        sheet.SetFloat(ids.level, 0, run.level);
        if (run.blur)
        {
            sheet.SetFloat(ids.texel, 0, run.texel);
            sheet.SetFloat(ids.scale, 0, 1.0f);
            sheet.SetFloat(ids.radius, 0, 3.0f);
        }
        DrawCubemapFace(device, run.state, target, mip, face, z);
        z -= kFaceDepthStep;
    }
}

// The blurred chain's sampling level for mip d of a cube of `width` (the finishing copy).
float FinishLevel(int d, int size, int width)
{
    if (size <= 1)
        return 7.0f;
    const float r = static_cast<float>(d) / 6.0f;
    // The level is close to log2(h) - 1, with straight lines between powers of two. For width 128
    // and d = 3, h is about 68.6, so k = 6, p = 64 and the level is about 5 + 4.6 / 64 = 5.07; for
    // d = 6, h = 256 gives exactly 7.
    const float h = std::pow(r, 1.9f) * 2.0f * static_cast<float>(width);
    int k = 0;
    // Finds the largest power of two not above h, with k held to the range 0 to 8.
    while (k < 8 && std::ldexp(1.0f, k + 1) <= h)
        ++k;
    const float p = std::ldexp(1.0f, k);
    return static_cast<float>(k - 1) + (h - p) / p;
}
} // namespace

// The target is bound, and cleared where the device asks for it, before the material is checked,
// so a missing shader or pass leaves the face bound but undrawn.
void DrawCubemapFace(GfxDevice& device, CubeFaceDrawState& state, RenderTexture& target, int mip, int face, float z)
{
    RenderTexture::SetActive(&target, mip, face);
    if (GetGraphicsCaps().clearsRenderTargetOnBind)
    {
        const float red[4] = {1.0f, 0.0f, 0.0f, 0.0f};
        device.Clear(kGfxClearColor, red, 1.0f, 0);
    }
    Material* material = state.material;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Pallastre::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntime() : nullptr;
    Pallastre::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    PassContext* context = GetGlobalPassContextPtr();
    if (sub == nullptr || context == nullptr || state.pass < 0 || state.pass >= static_cast<int>(sub->passes.size()))
    {
        // Emptied on failure too; otherwise this face's values would still be in the sheet when
        // the next face is set up.
        state.properties.Clear(true);
        return;
    }
    SharedMaterialData* data = material->AcquireSharedDataForRender();
    const int32_t channels = data != nullptr ? ApplyPassWithSharedData(*data, *context, shader,
                                                                       *sub->passes[static_cast<size_t>(state.pass)],
                                                                       state.pass, nullptr, nullptr)
                                             : -1;
    // Balances AcquireSharedDataForRender, and runs before the failure check so that the reference
    // is given back on both paths.
    if (data != nullptr)
        data->Release(kMemMaterial);
    if (channels == -1)
    {
        state.properties.Clear(true);
        return;
    }
    // The sheet holds the per-face texture and level, so it has to reach the device before the
    // quad is drawn.
    device.ApplyShaderProperties(state.properties);
    state.properties.Clear(true);
    // Corners 0, 3, 2, 1 at the unit square's (0, 0), (0, 1), (1, 1), (1, 0).
    static const int kOrder[4] = {0, 3, 2, 1};
    // Paired with kOrder so that both walk around the edge in the same sense: (0, 1) gets corner
    // 3, which lies next to corner 0. Changing one table alone would twist or mirror the face.
    static const float kPositions[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    // Every channel, as the blits' quads: the immediate buffer's layout is the device's own.
    device.ImmediateBegin(kPrimitiveQuads, 0xFFFFFFFFu);
    device.ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
    {
        const float* direction = kCubeFaceCornerDirections[face][kOrder[i]];
        device.ImmediateTexCoordAll(direction[0], direction[1], direction[2]);
        device.ImmediateVertex(kPositions[i][0], kPositions[i][1], z);
    }
    device.ImmediateEnd();
}

bool BlendCubemaps(Texture* a, Texture* b, RenderTexture& target, float t)
{
    Material* material = FilterMaterial(kCubeBlend);
    if (material == nullptr || !target.CreateIfNeeded())
        return false;
    GfxDevice& device = GetGfxDevice();
    const CubeFilterIDs& ids = IDs();
    CubeFaceDrawState state;
    state.material = material;
    const float value = std::clamp(t, 0.0f, 1.0f);
    CubeFilterFrame frame(device);
    // With no mip chain, or one the target makes itself, only mip 0 is written.
    const bool singleMip = !target.GetMipMap() || target.GetAutoGenerateMips();
    // A cube blended with itself at a whole weight is read at one texture only.
    const bool copies = a != nullptr && a == b && (value == 0.0f || value == 1.0f) && CopiesCubeTexels(*a, target);
    int mip = 0;
    for (int size = target.GetWidth(); size > 0; size /= 2, ++mip)
    {
        for (int face = 0; face < 6; ++face)
        {
            if (copies)
            {
                CopyCubeFace(device, *a, target, mip, face);
                continue;
            }
            state.properties.SetTexture(ids.texA, a);
            state.properties.SetTexture(ids.texB, b);
            state.properties.SetFloat(ids.value, 0, value);
            // Both sources are read at the mip number being written, whatever their own size.
            state.properties.SetFloat(ids.level, 0, static_cast<float>(mip));
            DrawCubemapFace(device, state, target, mip, face, kFirstFaceDepth);
        }
        if (singleMip)
            break;
    }
    return true;
}

int32_t ConvolveCubemap(RenderTexture* a, RenderTexture* b, uint32_t copyFlags, uint32_t faceMask, int firstLevel,
                        int lastLevel, bool finish)
{
    Material* copy = FilterMaterial(kCubeCopy);
    Material* blur = FilterMaterial(kCubeBlur);
    if (a == nullptr || b == nullptr || copy == nullptr || blur == nullptr || !a->CreateIfNeeded() ||
        !b->CreateIfNeeded())
        return -1;
    // The count is one more than the last mip's number, which does no harm, since the loop stops
    // at size 1 anyway: width 128 gives 8, while the last mip is 7.
    if (lastLevel < 0)
        lastLevel = MipLevelsOf(a->GetWidth());
    // Point sampling on both cubes keeps a read within one level and is also what CopiesCubeTexels
    // requires. A failed call has returned before this, with both filter modes unchanged.
    a->SetFilterMode(kFilterPoint);
    b->SetFilterMode(kFilterPoint);
    GfxDevice& device = GetGfxDevice();
    const bool beganFrame = !device.IsInsideFrame();
    if (beganFrame)
        device.BeginFrame();
    const int width = a->GetWidth();
    // The block ends before EndFrame, so CubeFilterFrame restores the device while the frame is
    // still open.
    int32_t result = 0;
    {
        CubeFilterFrame frame(device);
        CubeFaceDrawState state;
        float z = kFirstFaceDepth;
        const int s = firstLevel, e = lastLevel;
        bool reachedEnd = false;
        float texel = 0.0f;
        int m = width / 2;
        if (m > 0)
            texel = 1.0f / static_cast<float>(m);
        // Pass i writes mip i of size m from mip i - 1 of the other cube: a0 to b1, b1 to a2, a2
        // to b3. Past lastLevel it draws nothing but goes on halving, so reachedEnd is true for
        // any width of at least 2.
        for (int i = 1; m > 0; ++i)
        {
            if (i <= e)
            {
                if (i < s)
                {
                    // An even firstLevel makes the first blur read b, which does not have that mip
                    // yet. With firstLevel 2, a's mip 1 is copied to b here and pass 2 then blurs
                    // it into a's mip 2. Bit 0 of copyFlags skips the copy.
                    if (b != a && i == s - 1 && (i % 2) == 1 && (copyFlags & 1u) == 0)
                    {
                        state.material = copy;
                        DrawRun(device, FaceRun{state, a, static_cast<float>(s - 1), false, 0.0f}, *b, s - 1, faceMask,
                                z);
                    }
                }
                else
                {
                    state.material = blur;
                    const bool odd = (i % 2) == 1;
                    DrawRun(device, FaceRun{state, odd ? a : b, static_cast<float>(i - 1), true, texel}, odd ? *b : *a,
                            i, faceMask, z);
                }
            }
            reachedEnd = m == 1;
            m /= 2;
            // Doubles as m halves, so for a power-of-two width it stays at 1 / m.
            texel *= 2.0f;
        }
        if (reachedEnd && finish)
        {
            state.material = copy;
            int j = 0;
            for (int size = width; size > 0; size /= 2, ++j)
                if (j < s || (j % 2) == 0)
                    DrawRun(device, FaceRun{state, a, static_cast<float>(j), false, 0.0f}, *b, j, faceMask, z);
            // FinishLevel returns fractional levels, which need blending between mips. Leaving
            // point sampling also makes CopiesCubeTexels refuse, so these faces are drawn.
            b->SetFilterMode(kFilterTrilinear);
            int d = 1;
            for (int size = width / 2; size > 0; size /= 2, ++d)
                DrawRun(device, FaceRun{state, b, FinishLevel(d, size, width), false, 0.0f}, *a, d, faceMask, z);
            // The result is 1 only when the mask includes face 5; a call for other faces alone
            // gives 0, and a then stays point-sampled.
            result = (faceMask >> 5) & 1u;
        }
        else if (b != a && width >= 2)
        {
            state.material = copy;
            int i = 1;
            // The even mips are already in a, so only the odd ones come back from b. Quartering mm
            // while i grows by 2 keeps mm the size of mip i: for width 128, mips 1, 3, 5, 7 have
            // sizes 64, 16, 4, 1.
            for (int mm = width / 2; mm > 0; mm /= 4, i += 2)
            {
                if (i < s || i > e)
                    continue;
                DrawRun(device, FaceRun{state, b, static_cast<float>(i), false, 0.0f}, *a, i, faceMask, z);
                result = mm == 1 ? static_cast<int32_t>((faceMask >> 5) & 1u) : 0;
            }
        }
    }
    if (result != 0)
        a->SetFilterMode(kFilterTrilinear);
    // Closes only a frame opened here; a caller's own frame stays open.
    if (beganFrame)
        device.EndFrame();
    return result;
}

// Each ID is looked up first, since its material may already be gone, and then set to 0, so a
// later filter call makes a new material.
void DestroyCubemapFilterMaterials()
{
    for (int32_t& id : g_CubeFilterMaterials)
    {
        Object* o = id != 0 ? InstanceIDToObjectNoLoad(id) : nullptr;
        if (o != nullptr && o->IsDerivedFrom<Material>())
            DestroySingleObject(o);
        id = 0;
    }
}
