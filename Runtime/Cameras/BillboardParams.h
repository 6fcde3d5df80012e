#pragma once
// The camera as billboard shaders read it: the built-in vectors "tarvo_BillboardNormal" (105),
// "tarvo_BillboardTangent" (106) and "tarvo_BillboardCameraParams" (107), and the keyword
// "BILLBOARD_FACE_CAMERA_POS". Camera set-up writes them for every camera; shadow-caster passes
// set them per shadow view inside a scope that puts the camera's values back. The billboard
// vertex layout (position, two texture coordinates: channel mask 25, 36 bytes) is made at start-up
// for shaders that read it. Main thread (device) only.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/MeshData/VertexChannelLayout.h"

#include <cstdint>

struct BuiltinShaderParamValues;
struct ShaderKeywordSet;

constexpr int kBillboardNormalVector = 105;
constexpr int kBillboardTangentVector = 106;
constexpr int kBillboardCameraParamsVector = 107;
constexpr uint32_t kBillboardVertexChannels = 25;
constexpr uint32_t kBillboardVertexStride = 36;

// Writes the three vectors from the view's third row (the tangent is the horizontal direction
// across the view; the first row, unnormalised, when the camera looks straight up or down) and
// sets the keyword from `faceCameraPosition`; answers the heading angle in [0, 2 pi).
float SetBillboardCameraParams(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins, bool faceCameraPosition,
                               const Matrix4x4f& view, const Vector3f& cameraPosition);

class BillboardShadowScope
{
  public:
    BillboardShadowScope(ShaderKeywordSet& keywords, BuiltinShaderParamValues& builtins);
    ~BillboardShadowScope();
    BillboardShadowScope(const BillboardShadowScope&) = delete;
    BillboardShadowScope& operator=(const BillboardShadowScope&) = delete;

    void Set(bool faceCameraPosition, const Matrix4x4f& view, const Vector3f& position);

  private:
    ShaderKeywordSet& m_Keywords;
    BuiltinShaderParamValues& m_Builtins;
    float m_Saved[3][4];
    bool m_SavedKeyword;
    bool m_Changed = false;
};

// The keyword's index (-1 before the keyword registry starts).
int GetBillboardFaceCameraKeyword();
// Start-up (the camera class): the six property names, the keyword and the vertex layout.
void InitializeBillboardModule();
const VertexChannelLayout& GetBillboardVertexLayout(uint32_t* stride);
