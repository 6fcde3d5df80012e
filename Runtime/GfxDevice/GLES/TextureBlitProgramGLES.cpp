/*
 * Builds and runs a small shader program that samples one texture over the viewport with a single
 * oversized triangle. Create assembles the sources for the context's level, links them and makes
 * the vertex and index buffers; drawing does nothing until that has succeeded. DrawFull and
 * BlitRect both go through Draw, differing in the part of the texture they select and, for
 * BlitRect, the viewport. Draw changes blend, depth, stencil and cull state without restoring it,
 * so callers must set their own state afterwards.
 */
#include "Runtime/GfxDevice/GLES/TextureBlitProgramGLES.h"

#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/GfxDevice/GLES/TextureRegistryGLES.h"

#include <cstdio>

namespace
{
// These macros let one template serve both GLSL dialects. DECLARE_FRAG_COLOR is absent here
// because ES 2 writes the built-in gl_FragColor, and the template's #ifdef then skips the
// declaration.
const char kBlitDefinesES2[] = "#define ATTRIBUTE_IN attribute\n#define VARYING_IN varying\n#define VARYING_OUT "
                               "varying\n#define FRAG_COLOR gl_FragColor\n#define SAMPLE_TEXTURE_2D texture2D\n";
const char kBlitDefines[] = "#define ATTRIBUTE_IN in\n#define VARYING_IN in\n#define VARYING_OUT out\n#define "
                            "DECLARE_FRAG_COLOR out vec4 fragColor\n#define FRAG_COLOR fragColor\n#define "
                            "SAMPLE_TEXTURE_2D texture\n";
// The two leading slots take the version and the defines, in that order, since a #version
// directive must precede other code. Each vertex holds its position in xy and its texture
// coordinate in zw.
const char kBlitVertexTemplate[] =
    "%s\n%s\nprecision highp float;\nATTRIBUTE_IN vec4 vertex;\nuniform vec4 uvOffsetAndScale;\nVARYING_OUT vec2 "
    "texCoord;\nvoid main()\n{\n    gl_Position = vec4(vertex.xy, 0.0, 1.0);\n    texCoord = vertex.zw * "
    "uvOffsetAndScale.zw + uvOffsetAndScale.xy;\n}\n";
const char kBlitFragmentTemplate[] =
    "%s\n%s\nprecision mediump float;\nVARYING_IN vec2 texCoord;\n#ifdef DECLARE_FRAG_COLOR\n    "
    "DECLARE_FRAG_COLOR;\n#endif\nuniform sampler2D tex;\n%svoid main()\n{\n    vec4 c = SAMPLE_TEXTURE_2D(tex, "
    "texCoord);\n    FRAG_COLOR = %s;\n}\n";
// step picks per channel: below 0.00313 the linear part, c * 12.92, otherwise the power curve. An
// input of 1 gives 1.055 - 0.055 = 1.
const char kLinearToSRGB[] = "vec3 LinearToSRGB(vec3 c)\n{\n    return mix(c * 12.92, pow(c, vec3(0.41666)) * 1.055 - "
                             "vec3(0.055), step(vec3(0.003130), c));\n}\n";
} // namespace

// Fills both templates. snprintf cuts off a source that does not fit, so the buffers must have
// room for the template plus its defines and, with sRGB, the conversion function.
void TextureBlitProgramGLES::BuildSources(int level, int alphaMode, bool sRGB, char* vertex, size_t vertexSize,
                                          char* fragment, size_t fragmentSize)
{
    const char* version = IsGLESLevel(level) ? (level == kGLContextLevelES2 ? "" : "#version 300 es") : "#version 150";
    const char* defines = level == kGLContextLevelES2 ? kBlitDefinesES2 : kBlitDefines;
    const char* color;
    // Only colour is converted to sRGB; alpha is either forced to 1 or passed through unchanged.
    if (alphaMode == 0)
        color = sRGB ? "vec4(LinearToSRGB(c.rgb), 1.0)" : "vec4(c.rgb, 1.0)";
    else
        color = sRGB ? "vec4(LinearToSRGB(c.rgb), c.a)" : "c";
    snprintf(vertex, vertexSize, kBlitVertexTemplate, version, defines);
    snprintf(fragment, fragmentSize, kBlitFragmentTemplate, version, defines, sRGB ? kLinearToSRGB : "", color);
}

bool TextureBlitProgramGLES::Create(DeviceStateGLES& state, int alphaMode, bool sRGB)
{
    // A failed build leaves no program, so a later call tries again.
    if (m_Program != 0)
        return true;
    GLWrapperGLES& gl = *state.gl;
    char vertexSource[1024];
    char fragmentSource[1024];
    BuildSources(gl.GetLevel(), alphaMode, sRGB, vertexSource, sizeof(vertexSource), fragmentSource,
                 sizeof(fragmentSource));
    uint32_t vertex = gl.CompileShader(0, vertexSource);
    uint32_t fragment = gl.CompileShader(4, fragmentSource);
    m_Program = gl.CreateProgram(vertex, 0, 0, 0, fragment);
    // Attribute locations take effect at link time, so this must precede LinkProgram. Draw feeds
    // the vertex buffer to the same location 0.
    gl.gl.glBindAttribLocation(m_Program, 0, "vertex");
    gl.LinkProgram(m_Program);
    gl.DeleteShader(vertex);
    gl.DeleteShader(fragment);
    m_TexLocation = gl.gl.glGetUniformLocation(m_Program, "tex");
    m_UVLocation = gl.gl.glGetUniformLocation(m_Program, "uvOffsetAndScale");
    if (m_Program != 0)
    {
        // Corners (-1,3), (-1,-1) and (3,-1) contain the whole -1..1 clip square, so there is no
        // diagonal seam. Coordinates run 0 to 2 along the legs, which makes them exactly 0 to 1
        // across the visible part.
        static const float kVertices[12] = {-1, 3, 0, 2, -1, -1, 0, 0, 3, -1, 2, 0};
        static const uint16_t kIndices[3] = {0, 1, 2};
        m_VertexBuffer = gl.CreateBuffer(kGLArrayBufferIndex, sizeof(kVertices), kVertices, GL_STATIC_DRAW);
        m_IndexBuffer = gl.CreateBuffer(kGLElementArrayBufferIndex, sizeof(kIndices), kIndices, GL_STATIC_DRAW);
    }
    return m_Program != 0;
}

// Clearing the members at the end makes a second Destroy harmless and lets Create build anew. The
// context that owns the objects must be current.
void TextureBlitProgramGLES::Destroy(DeviceStateGLES& state)
{
    GLWrapperGLES& gl = *state.gl;
    if (m_Program != 0)
        gl.DeleteProgram(m_Program);
    if (m_VertexBuffer != 0)
        gl.DeleteBuffer(m_VertexBuffer);
    if (m_IndexBuffer != 0)
        gl.DeleteBuffer(m_IndexBuffer);
    *this = TextureBlitProgramGLES();
}

void TextureBlitProgramGLES::Draw(DeviceStateGLES& state, TextureID texture, const float uvOffsetAndScale[4])
{
    if (m_Program == 0)
        return;
    GLWrapperGLES& gl = *state.gl;
    SetDeviceProgramGLES(state, m_Program, false, 0, 0);
    gl.SetVertexAttrib(0, m_VertexBuffer, 0, 4, 0, 0, nullptr);
    gl.BindElementBuffer(m_IndexBuffer);
    // Stands in for an unknown ID: name 0 with the 2D target, so the bind below still has a valid
    // target.
    TextureRecordGLES record{0, gl.Tables().GetTextureTarget(kTexDim2D)};
    if (const TextureRecordGLES* found = FindTextureRecordGLES(texture))
        record = *found;
    // Kind 4 lies outside the shared samplers 0 to 3, so where sampler objects are used the unit's
    // sampler is unbound and the texture's own filter and wrap settings apply.
    SetDeviceTextureGLES(state, record.name, record.target, 0, 4);
    gl.gl.glUniform1i(m_TexLocation, 0);
    gl.gl.glUniform4fv(m_UVLocation, 1, uvOffsetAndScale);
    // The state objects of the device: no blending, depth and stencil off, no culling.
    gl.Disable(kGLBlend);
    gl.gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl.Disable(kGLDepthTest);
    gl.gl.glDepthMask(GL_FALSE);
    gl.Disable(kGLStencilTest);
    gl.SetCullMode(0);
    gl.Disable(kGLPolygonOffsetFill);
    gl.DrawElements(0, 0, 3, 0, 1);
    // Unbinds the index buffer so that later code does not pick up this one by accident.
    gl.BindElementBuffer(0);
}

void TextureBlitProgramGLES::DrawFull(DeviceStateGLES& state, TextureID texture)
{
    // Offset 0 and scale 1 select the whole texture.
    static const float kFull[4] = {0, 0, 1, 1};
    Draw(state, texture, kFull);
}

void TextureBlitProgramGLES::BlitRect(DeviceStateGLES& state, int textureWidth, int textureHeight, TextureID texture,
                                      const PixelRect& source, const PixelRect& destination)
{
    GLWrapperGLES& gl = *state.gl;
    // A zero or negative size becomes 1 to avoid dividing by zero.
    const float w = textureWidth > 0 ? static_cast<float>(textureWidth) : 1.0f;
    const float h = textureHeight > 0 ? static_cast<float>(textureHeight) : 1.0f;
    // Turns the pixel rectangle into offset and scale: source (64, 32, 128, 64) in a 256x128
    // texture gives 0.25, 0.25, 0.5, 0.5.
    const float uv[4] = {static_cast<float>(source.x) / w, static_cast<float>(source.y) / h,
                         static_cast<float>(source.width) / w, static_cast<float>(source.height) / h};
    // The scissor state and viewport are saved before they change and restored after the draw. The
    // scissor test is off in between because it would clip the destination.
    const bool scissor = gl.IsEnabledCached(kGLScissorTest);
    GLint viewport[4] = {};
    gl.gl.glGetIntegerv(GL_VIEWPORT, viewport);
    gl.gl.glViewport(destination.x, destination.y, destination.width, destination.height);
    gl.Disable(kGLScissorTest);
    Draw(state, texture, uv);
    gl.gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    if (scissor)
        gl.Enable(kGLScissorTest);
}
