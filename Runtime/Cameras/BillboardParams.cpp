/*
 * Turns a camera's view matrix into the horizontal axes and heading angle that billboard shaders
 * read, writes them to three built-in vectors and switches the face-camera keyword.
 * InitializeBillboardModule has to run before the vertex layout is read, since layout and stride
 * stay zero until then. A shadow pass builds a BillboardShadowScope and calls Set for a view; the
 * scope's destructor puts back what its constructor saved.
 */
#include "Runtime/Cameras/BillboardParams.h"

#include "Runtime/MeshData/VertexData.h"
#include "Runtime/ShaderData/BuiltinShaderParams.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderKeywords.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace
{
int g_FaceCameraKeyword = -1;
VertexChannelLayout g_BillboardLayout;
uint32_t g_BillboardStride = 0;

void WriteVector(BuiltinShaderParamValues& builtins, int index, float x, float y, float z, float w)
{
    float* v = builtins.vectors[index];
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}
} // namespace

void InitializeBillboardModule()
{
    // The last three names are for billboard assets, which this engine has none of.
    for (const char* name : {"tarvo_BillboardTangent", "tarvo_BillboardNormal", "tarvo_BillboardCameraParams",
                             "tarvo_BillboardInfo", "tarvo_BillboardSize", "tarvo_BillboardImageTexCoords"})
        (void)FastPropertyName(name);
    // Position takes 3 floats, the first texture coordinate 2 and the second 4: 9 floats of 4
    // bytes give the 36-byte stride.
    VertexChannelsLayout channels = kDefaultVertexChannelsLayout;
    channels.channels[kShaderChannelTexCoord0].dimension = 2;
    channels.channels[kShaderChannelTexCoord1].dimension = 4;
    std::memset(&g_BillboardLayout, 0, sizeof(g_BillboardLayout));
    g_BillboardStride = BuildSingleStreamChannels(kBillboardVertexChannels, channels, g_BillboardLayout.channels);
    GetBillboardFaceCameraKeyword();
}

const VertexChannelLayout& GetBillboardVertexLayout(uint32_t* stride)
{
    if (stride != nullptr)
        *stride = g_BillboardStride;
    return g_BillboardLayout;
}

int GetBillboardFaceCameraKeyword()
{
    // A negative index is looked up again on the next call, so asking before the registry has
    // started does not pin the failure; a found index is kept.
    if (g_FaceCameraKeyword < 0)
        g_FaceCameraKeyword = ShaderKeywordRegistry::GetIndex("BILLBOARD_FACE_CAMERA_POS");
    return g_FaceCameraKeyword;
}

float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins, bool faceCameraPosition,
                               const Matrix4x4f& view, const Vector3f& cameraPosition)
{
    const int keyword = GetBillboardFaceCameraKeyword();
    if (faceCameraPosition)
        keywords.Enable(keyword);
    else
        keywords.Disable(keyword);
    const Vector3f z(view.Get(2, 0), view.Get(2, 1), view.Get(2, 2));
    const Vector3f x(view.Get(0, 0), view.Get(0, 1), view.Get(0, 2));
    // A camera looking along world +z has the row (0, 0, -1): v becomes (1, 0, 0), n becomes (0,
    // 0, -1), and atan2(-1, 0) = -pi/2 is wrapped to about 4.712.
    Vector3f v(-z.z, 0.0f, z.x); // z x up
    const float length2 = v.x * v.x + v.z * v.z;
    // Looking straight up or down leaves v almost zero, too short to give a direction, so the
    // camera's own right axis stands in.
    v = length2 > 0.000001f ? v / std::sqrt(length2) : x;
    Vector3f n(v.z, 0.0f, -v.x); // up x v
    const float nLength = std::sqrt(n.x * n.x + n.z * n.z);
    if (nLength > 0.0f)
        n = n / nLength;
    float angle = std::atan2(-v.x, v.z);
    if (angle < 0.0f)
        angle += 6.2831855f;
    WriteVector(builtins, kBillboardNormalVector, n.x, n.y, n.z, 0.0f);
    WriteVector(builtins, kBillboardTangentVector, v.x, v.y, v.z, 0.0f);
    WriteVector(builtins, kBillboardCameraParamsVector, cameraPosition.x, cameraPosition.y, cameraPosition.z, angle);
    return angle;
}

// Both references are kept for the destructor, so the keyword set and the values must outlive the
// scope.
BillboardShadowScope::BillboardShadowScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins)
    : m_Keywords(keywords), m_Builtins(builtins), m_SavedKeyword(keywords.IsEnabled(GetBillboardFaceCameraKeyword()))
{
    std::memcpy(m_Saved[0], builtins.vectors[kBillboardNormalVector], sizeof(m_Saved[0]));
    std::memcpy(m_Saved[1], builtins.vectors[kBillboardTangentVector], sizeof(m_Saved[1]));
    std::memcpy(m_Saved[2], builtins.vectors[kBillboardCameraParamsVector], sizeof(m_Saved[2]));
}

void BillboardShadowScope::Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position)
{
    SetBillboardCameraParams(m_Keywords, m_Builtins, faceCameraPosition, view, position);
    m_Changed = true;
}

BillboardShadowScope::~BillboardShadowScope()
{
    // Without a call to Set there is nothing to undo, so the keyword and vectors are not written.
    if (!m_Changed)
        return;
    const int keyword = GetBillboardFaceCameraKeyword();
    if (m_SavedKeyword)
        m_Keywords.Enable(keyword);
    else
        m_Keywords.Disable(keyword);
    std::memcpy(m_Builtins.vectors[kBillboardNormalVector], m_Saved[0], sizeof(m_Saved[0]));
    std::memcpy(m_Builtins.vectors[kBillboardTangentVector], m_Saved[1], sizeof(m_Saved[1]));
    std::memcpy(m_Builtins.vectors[kBillboardCameraParamsVector], m_Saved[2], sizeof(m_Saved[2]));
}
