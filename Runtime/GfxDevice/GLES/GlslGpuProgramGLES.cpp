// Building a GLSL program from the combined text of a sub-program.
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/GlslSourcePatchingGLES.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace
{
struct VertexAttributeRow
{
    const char* name;
    int channel;
};

const VertexAttributeRow kVertexAttributes[kGlslVertexAttributeCount] = {
    {"_glesVertex", 0},         {"in_POSITION0", 0}, {"_glesInternalTessPos", 0}, {"in_INTERNALTESSPOS0", 0},
    {"_glesNormal", 1},         {"in_NORMAL0", 1},   {"_glesColor", 2},           {"in_COLOR0", 2},
    {"_glesMultiTexCoord0", 3}, {"in_TEXCOORD0", 3}, {"_glesMultiTexCoord1", 4},  {"in_TEXCOORD1", 4},
    {"_glesMultiTexCoord2", 5}, {"in_TEXCOORD2", 5}, {"_glesMultiTexCoord3", 6},  {"in_TEXCOORD3", 6},
    {"_glesTANGENT", 7},        {"in_TANGENT0", 7},
};

bool IsStageSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t';
}

core::string TrimStage(const core::string& text)
{
    size_t first = 0, last = text.size();
    while (first < last && IsStageSpace(text[first]))
        ++first;
    while (last > first && IsStageSpace(text[last - 1]))
        --last;
    return core::string(text.c_str() + first, last - first, kMemGfxDevice);
}

core::string JoinStage(const core::string& common, const core::string& part)
{
    core::string text(kMemGfxDevice);
    text.reserve(common.size() + part.size());
    text.append(common);
    text.append(part);
    return TrimStage(text);
}

// The wrapper compiles stages as 0 vertex, 1 tessellation control, 2 tessellation evaluation,
// 3 geometry, 4 fragment; the program keeps the engine's order (1 vertex, 2 fragment, 3 geometry,
// 4 hull, 5 domain).
const int kWrapperStageOf[GlslGpuProgramGLES::kStageCount] = {-1, 0, 4, 3, 1, 2};
} // namespace

const char* GetGlslVertexAttributeName(int row)
{
    return row >= 0 && row < kGlslVertexAttributeCount ? kVertexAttributes[row].name : nullptr;
}

int GetGlslVertexAttributeChannel(int row)
{
    return row >= 0 && row < kGlslVertexAttributeCount ? kVertexAttributes[row].channel : -1;
}

GlslGpuProgramGLES::GlslGpuProgramGLES(GLWrapperGLES& gl, const char* source, GpuProgramOutput* output)
{
    m_ImplementationKind = kImplementationGlsl;
    if (source == nullptr || source[0] == '\0')
        return;

    m_Failed = true;
    const char* shaderName = output != nullptr && output->shaderName != nullptr ? output->shaderName : "<unknown>";
    uint32_t channelMask = 0xFFFFFFFFu;
    if (!BuildStages(gl, core::string(source, kMemGfxDevice), channelMask))
    {
        WarningFormat("Note: Creation of internal variant of shader '%s' failed.", shaderName);
        return;
    }

    GpuProgramParameters* params = TARVO_NEW(GpuProgramParameters, kMemGfxDevice)();
    if (output != nullptr)
    {
        output->channelMask = channelMask;
        output->parameters = params;
    }
    FillParameters(gl, *params, output != nullptr ? output->usedNames : nullptr);
    BuildUniformShadowLayout(m_ValueCache, *params);
    size_t first = params->defaultGroup.values.size();
    m_GroupFirstParam.push_back(0);
    for (const GpuValueGroup& group : params->constantBuffers)
    {
        m_GroupFirstParam.push_back(static_cast<uint32_t>(first));
        first += group.values.size();
    }

    const int maxUnits = std::min(gl.Caps().maxTextureUnits, kGLMaxTextureUnits);
    const bool tooManyTextures = params->textures.size() > static_cast<size_t>(std::max(maxUnits, 0));
    if (output == nullptr)
        TARVO_DELETE(params, kMemGfxDevice);
    if (tooManyTextures)
    {
        WarningFormat("Warning: Shader '%s' exceeds the number of texture image units, marking as unsupported.",
                      shaderName);
        return;
    }
    m_Failed = false;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    // The device's wrapper, if the context is still there; without it GL went with the context.
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    if (gl == nullptr)
        return;
    for (uint32_t& shader : m_Shaders)
        gl->DeleteShader(shader);
    gl->DeleteProgram(m_Program);
}

bool GlslGpuProgramGLES::BuildStages(GLWrapperGLES& gl, const core::string& source, uint32_t& channelMask)
{
    const GraphicsCaps& caps = gl.Caps();
    core::string rest(kMemGfxDevice), left(kMemGfxDevice);
    const core::string vertexPart = ExtractIfdefBlocks("VERTEX", source, &rest);
    const core::string fragmentPart = ExtractIfdefBlocks("FRAGMENT", rest, &left);
    const core::string geometryPart = ExtractIfdefBlocks("GEOMETRY", left, &rest);
    const core::string domainPart = ExtractIfdefBlocks("DOMAIN", rest, &left);
    const core::string hullPart = ExtractIfdefBlocks("HULL", left, &rest);
    const core::string& common = rest;

    const core::string vertexText = JoinStage(common, vertexPart);
    const core::string fragmentText = JoinStage(common, fragmentPart);
    const bool hasGeometry = geometryPart.size() > 2;
    const bool hasDomain = domainPart.size() > 2;
    const bool hasHull = hullPart.size() > 2;

    if (caps.glesHasClipDistance)
    {
        static const char kClipToken[] = "HLSLcc_ClipDistances_";
        size_t at = vertexText.find(kClipToken);
        while (at != core::string::npos)
        {
            at += sizeof(kClipToken) - 1;
            uint32_t value = 0;
            // At most nine digits: the value stays inside 32 bits.
            for (int digits = 0; at < vertexText.size() && digits < 9 && vertexText[at] >= '0' && vertexText[at] <= '9';
                 ++digits, ++at)
                value = value * 10 + static_cast<uint32_t>(vertexText[at] - '0');
            m_ClipDistanceMask |= value;
            at = vertexText.find(kClipToken, at);
        }
    }

    if ((hasGeometry && !caps.glesHasGeometryShaders) || ((hasHull || hasDomain) && !caps.glesHasTessellation))
        return false;

    if (!caps.glesHasVertexTextures &&
        (vertexText.find("texture2D") != core::string::npos || vertexText.find("tex2D") != core::string::npos))
        ErrorString("GLES20: vprog textures are used, but not supported.\n");
    else
        m_Shaders[1] = gl.CompileShader(kWrapperStageOf[1], PatchVertexShaderSource(vertexText, caps).c_str());
    m_Shaders[2] = gl.CompileShader(kWrapperStageOf[2], PatchFragmentShaderSource(fragmentText, caps).c_str());
    if (hasGeometry)
        m_Shaders[3] = gl.CompileShader(kWrapperStageOf[3], JoinStage(common, geometryPart).c_str());
    if (hasHull)
        m_Shaders[4] = gl.CompileShader(kWrapperStageOf[4], JoinStage(common, hullPart).c_str());
    if (hasDomain)
        m_Shaders[5] = gl.CompileShader(kWrapperStageOf[5], JoinStage(common, domainPart).c_str());

    bool compiled = true;
    for (uint32_t& shader : m_Shaders)
    {
        if (shader != 0 && !gl.CheckShader(shader))
            compiled = false;
    }
    if (!compiled)
        return false;

    m_Program = gl.CreateProgram(m_Shaders[1], m_Shaders[4], m_Shaders[5], m_Shaders[3], m_Shaders[2]);
    BindAttributes(gl, vertexText, channelMask);
    gl.LinkProgram(m_Program);
    if (!gl.CheckProgram(m_Program))
    {
        m_Program = 0;
        return false;
    }

    m_HasStage[1] = 1;
    m_HasStage[2] = 1;
    m_HasStage[3] = hasGeometry ? 1 : 0;
    m_HasStage[4] = hasHull ? 1 : 0;
    m_HasStage[5] = hasDomain ? 1 : 0;
    if (hasHull)
    {
        GLint vertices = 0;
        gl.gl.glGetProgramiv(m_Program, GL_TESS_CONTROL_OUTPUT_VERTICES, &vertices);
        m_PatchVertexCount = vertices;
    }
    if (hasGeometry)
    {
        GLint type = 0;
        gl.gl.glGetProgramiv(m_Program, GL_GEOMETRY_INPUT_TYPE, &type);
        switch (type)
        {
        case GL_POINTS:
            m_GeometryInputTopology = kPrimitivePoints;
            break;
        case GL_LINES:
            m_GeometryInputTopology = kPrimitiveLines;
            break;
        case GL_LINE_STRIP:
            m_GeometryInputTopology = kPrimitiveLineStrip;
            break;
        case GL_TRIANGLES:
            m_GeometryInputTopology = kPrimitiveTriangles;
            break;
        case GL_TRIANGLE_STRIP:
            m_GeometryInputTopology = kPrimitiveTriangleStrip;
            break;
        default:
            ErrorString("GLSL shader program has a geometry shader with unsupported primitive input type");
            gl.DeleteProgram(m_Program);
            m_Program = 0;
            for (uint8_t& stage : m_HasStage)
                stage = 0;
            return false;
        }
    }
    return true;
}

void GlslGpuProgramGLES::BindAttributes(GLWrapperGLES& gl, const core::string& vertexText, uint32_t& channelMask)
{
    const int maxAttributes = std::min(gl.Caps().glesMaxVertexAttributes, kGLMaxVertexAttributes);
    uint32_t mask = 0;
    int location = 0;
    for (const VertexAttributeRow& row : kVertexAttributes)
    {
        if (vertexText.find(row.name) == core::string::npos)
            continue;
        if (location >= maxAttributes)
        {
            // The program still links; its channel mask stays "all channels".
            ErrorFormat("Shader uses too many vertex attributes for this platform (max is %i)", maxAttributes);
            m_ChannelMask = 0xFFFFFFFFu;
            return;
        }
        gl.gl.glBindAttribLocation(m_Program, static_cast<GLuint>(location), row.name);
        mask |= 1u << row.channel;
        // The compiler may drop an attribute the program never reads, so its location cannot be
        // read back after linking: the draw path feeds the locations bound here.
        if (m_ChannelLocations[row.channel] < 0)
            m_ChannelLocations[row.channel] = static_cast<int8_t>(location);
        ++location;
    }
    channelMask = mask;
    m_ChannelMask = mask;
}

void GlslGpuProgramGLES::FillParameters(GLWrapperGLES& gl, GpuProgramParameters& params, UsedPropertyNames* used)
{
    if (m_Program == 0)
        return;
    gl.UseProgram(m_Program, UsesPatches());
    if (UsesPatches())
        gl.SetPatchVertices(m_PatchVertexCount);
    gl.SetClipDistances(0);
    ReflectProgramUniformsGLES(gl, m_Program, params, used);
    // The device's constant-buffer store gets a zero-filled buffer for every block the program uses.
    if (IsGfxDeviceCreated())
    {
        for (const GpuValueGroup& buffer : params.constantBuffers)
            GetRealGfxDevice().UpdateConstantBuffer(buffer.nameID, static_cast<size_t>(buffer.size), nullptr);
    }
}

GpuProgram* CreateGlslGpuProgramGLES(const char* source, GpuProgramOutput* output)
{
    GLWrapperGLES* gl = GLWrapperGLES::GetCurrent();
    if (gl == nullptr)
        return nullptr;
    return TARVO_NEW(GlslGpuProgramGLES, kMemGfxDevice)(*gl, source, output);
}
