/*
 * Keeps the device's world, view and projection matrices and the products derived from them. View,
 * inverse view, device projection and view-projection live inside m_Builtins, while the world
 * matrix and the caller's unconverted projection are separate members. World-view is computed on
 * demand behind a dirty flag, but view-projection is computed at once by SetViewMatrix,
 * SetFlipProjectionY and UpdateViewProjectionMatrix. SaveMatrixState and RestoreMatrixState move
 * this state as a unit, and CopyStateFrom is built from that pair.
 */
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

static int ProjectionParamsVectorIndex()
{
    // -2 means not looked up yet and -1 means not found, so a failed lookup is cached as well and
    // not repeated.
    static int s_Index = -2;
    if (s_Index == -2)
    {
        int index = -1;
        IsVectorParamName("_ProjectionParams", &index);
        s_Index = index;
    }
    return s_Index;
}

static Matrix4x4f& BuiltinMatrix(BuiltinShaderParamValues& values, int slot)
{
    // Views the slot's storage as a matrix in place: writing through the reference changes
    // m_Builtins itself.
    return *reinterpret_cast<Matrix4x4f*>(values.matrices[slot]);
}

// out = a * b; straight into `out` unless it is one of the factors (every draw's world-view).
static void MultiplyInto(Matrix4x4f& out, const Matrix4x4f& a, const Matrix4x4f& b)
{
    if (&out != &a && &out != &b)
    {
        MultiplyMatrices4x4(a, b, out);
        return;
    }
    // Built aside so that both factors stay intact until the whole product exists.
    Matrix4x4f product;
    MultiplyMatrices4x4(a, b, product);
    out = product;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, int transformType)
{
    SetWorldMatrix(matrix);
    // Only the bit of value 4 matters here: type 6 turns the flipped winding on, type 3 turns it
    // off.
    SetNegativeScaleWinding((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    // The product is left to GetWorldViewMatrix, so several world changes in a row cost one
    // multiplication at most.
    m_WorldViewDirty = true;
    m_WorldMatrix = matrix;
}

// A view that only moves (GUI text, 2D): no rotation, scale or projection part.
static bool IsTranslation(const Matrix4x4f& m)
{
    // Columns 0 to 2 must match the identity exactly, without a tolerance; the first three entries
    // of column 3 are free. A near miss merely takes the general path in SetViewMatrix.
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r)
            if (m.Get(r, c) != (r == c ? 1.0f : 0.0f))
                return false;
    return m.Get(3, 3) == 1.0f;
}

void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    BuiltinMatrix(m_Builtins, kBuiltinMatrixView) = matrix;
    Matrix4x4f& inverse = BuiltinMatrix(m_Builtins, kBuiltinMatrixInvView);
    Matrix4x4f& viewProj = BuiltinMatrix(m_Builtins, kBuiltinMatrixViewProj);
    // This is the converted device projection, not m_ProjectionMatrix, so the product follows the
    // device's depth range and flip.
    const Matrix4x4f& projection = BuiltinMatrix(m_Builtins, kBuiltinMatrixProjection);
    // Setting a view also resets the world matrix, so a caller that needs another one must set it
    // after the view.
    m_WorldMatrix.SetIdentity();
    if (IsTranslation(matrix))
    {
        // The GUI sets one per text draw: the inverse moves back, and the product only adds the
        // moved origin to the projection's last column.
        const float t[3] = {matrix.Get(0, 3), matrix.Get(1, 3), matrix.Get(2, 3)};
        inverse.SetIdentity();
        viewProj = projection;
        for (int r = 0; r < 4; ++r)
        {
            if (r < 3)
                inverse.Get(r, 3) = -t[r];
            // Row 3 is included because a perspective projection also changes w. With t = (2, 0,
            // 0) and a projection row (3, 0, 0, 1), the last column becomes 3 * 2 + 1 = 7.
            viewProj.Get(r, 3) = projection.Get(r, 0) * t[0] + projection.Get(r, 1) * t[1] +
                                 projection.Get(r, 2) * t[2] + projection.Get(r, 3);
        }
    }
    else
    {
        Matrix4x4f::InvertAffineTransform(matrix, inverse);
        MultiplyInto(viewProj, projection, matrix);
    }
    m_TransformDirty |= kGfxViewChanged;
}

void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& deviceProjection = BuiltinMatrix(m_Builtins, kBuiltinMatrixProjection);
    deviceProjection = matrix;
    // Converts the builtin copy in place; m_ProjectionMatrix keeps the caller's values for
    // GetProjectionMatrix. The view-projection product still holds the old projection until
    // SetViewMatrix or UpdateViewProjectionMatrix runs.
    GetRealGfxDeviceOrThis().CalculateDeviceProjection(deviceProjection, GetGraphicsCaps().usesOpenGLConventions,
                                                       m_FlipProjectionY);
    m_ProjectionMatrix = matrix;
    m_TransformDirty |= kGfxProjectionChanged;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyInto(BuiltinMatrix(m_Builtins, kBuiltinMatrixViewProj), BuiltinMatrix(m_Builtins, kBuiltinMatrixProjection),
                 BuiltinMatrix(m_Builtins, kBuiltinMatrixView));
}

const Matrix4x4f& GfxDevice::GetWorldViewMatrix()
{
    // SetWorldMatrix and SetViewMatrix both raise this flag; code that changes either matrix
    // another way must raise it too, or a stale product is returned.
    if (m_WorldViewDirty)
    {
        MultiplyInto(m_WorldViewMatrix, BuiltinMatrix(m_Builtins, kBuiltinMatrixView), m_WorldMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

const Matrix4x4f& GfxDevice::GetWorldMatrix()
{
    return m_WorldMatrix;
}

const Matrix4x4f& GfxDevice::GetViewMatrix()
{
    return BuiltinMatrix(m_Builtins, kBuiltinMatrixView);
}

const Matrix4x4f& GfxDevice::GetProjectionMatrix()
{
    return m_ProjectionMatrix;
}

const Matrix4x4f& GfxDevice::GetDeviceProjectionMatrix()
{
    return BuiltinMatrix(m_Builtins, kBuiltinMatrixProjection);
}

void GfxDevice::CalculateDeviceProjection(Matrix4x4f& m, bool leaveUnchanged, bool flipY)
{
    if (leaveUnchanged)
        return;
    if (flipY)
    {
        // Storage is column-major, index = row + 4 * column, so 1, 5, 9 and 13 are row 1, the one
        // that yields clip-space y.
        m[1] = -m[1];
        m[5] = -m[5];
        m[9] = -m[9];
        m[13] = -m[13];
    }
    // Maps depth z/w from -1..1 to 0..1 by mixing row 3 (w) into row 2 (z). With w = 1, z = -1
    // gives 0 and z = 1 gives 1; reversed Z negates the scale, so the same inputs give 1 and 0.
    const float s = GetGraphicsCaps().usesReversedZ ? -0.5f : 0.5f;
    for (int c = 0; c < 4; ++c)
        m[2 + 4 * c] = s * m[2 + 4 * c] + 0.5f * m[3 + 4 * c];
}

void GfxDevice::SetFlipProjectionY(bool flip)
{
    // The code below negates what is stored, so running it again for an unchanged flag would undo
    // the flip.
    if (m_FlipProjectionY == flip)
        return;
    m_FlipProjectionY = flip;
    const int index = ProjectionParamsVectorIndex();
    if (index >= 0)
        m_Builtins.vectors[index][0] = flip ? -1.0f : 1.0f;
    Matrix4x4f& deviceProjection = BuiltinMatrix(m_Builtins, kBuiltinMatrixProjection);
    deviceProjection[5] = -deviceProjection[5];
    deviceProjection[13] = -deviceProjection[13];
    m_TransformDirty |= kGfxProjectionChanged;
    // The stored product was made with the old projection and has to be rebuilt from the changed
    // one.
    UpdateViewProjectionMatrix();
}

void GfxDevice::SaveMatrixState(GfxDeviceMatrixState& state)
{
    state.builtins = m_Builtins;
    state.world = m_WorldMatrix;
    state.projection = m_ProjectionMatrix;
    // The cached product and its dirty flag travel together; restoring one without the other could
    // pass off a stale matrix as current. A field added here also needs its line in
    // RestoreMatrixState.
    state.worldView = m_WorldViewMatrix;
    state.worldViewDirty = m_WorldViewDirty;
    state.insideFrame = m_InsideFrame;
    state.cubemapFace = m_ActiveCubemapFace;
    state.mipLevel = m_ActiveMipLevel;
    state.depthSlice = m_ActiveDepthSlice;
    state.furtherTargetWord = m_FurtherTargetWord;
    state.singlePassStereo = m_SinglePassStereo;
    state.flipProjectionY = m_FlipProjectionY;
    state.userInvertWinding = m_UserInvertWinding;
    state.forcedCullMode = m_ForcedCullMode;
    state.depthBias = m_DepthBias;
    state.slopeDepthBias = m_SlopeDepthBias;
}

void GfxDevice::RestoreMatrixState(const GfxDeviceMatrixState& state)
{
    m_Builtins = state.builtins;
    m_WorldMatrix = state.world;
    m_ProjectionMatrix = state.projection;
    m_WorldViewMatrix = state.worldView;
    m_WorldViewDirty = state.worldViewDirty;
    m_InsideFrame = state.insideFrame;
    m_ActiveCubemapFace = state.cubemapFace;
    m_ActiveMipLevel = state.mipLevel;
    m_ActiveDepthSlice = state.depthSlice;
    m_FurtherTargetWord = state.furtherTargetWord;
    m_SinglePassStereo = state.singlePassStereo;
    m_FlipProjectionY = state.flipProjectionY;
    m_UserInvertWinding = state.userInvertWinding;
    m_ForcedCullMode = state.forcedCullMode;
    m_DepthBias = state.depthBias;
    m_SlopeDepthBias = state.slopeDepthBias;
}

void GfxDevice::CopyStateFrom(const GfxDevice& other)
{
    GfxDeviceMatrixState* state = TARVO_NEW(GfxDeviceMatrixState, kMemTempAlloc)();
    InitBuiltinShaderParamValues(state->builtins);
    // SaveMatrixState is not const but only reads the device, so the cast leaves the source
    // unchanged. Only the fields that the save and restore pair handles are copied.
    const_cast<GfxDevice&>(other).SaveMatrixState(*state);
    RestoreMatrixState(*state);
    TARVO_DELETE(state, kMemTempAlloc);
}

GfxDevice& GfxDevice::GetRealGfxDeviceOrThis()
{
    // Falls back to this object as long as no engine device exists, so a projection can be set
    // before that.
    return IsGfxDeviceCreated() ? GetRealGfxDevice() : *this;
}
