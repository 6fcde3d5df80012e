#include "Runtime/GfxDevice/GLES/GLESCaps.h"

#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
void CopyDriverString(char (&out)[128], const char* text)
{
    out[0] = '\0';
    if (text != nullptr)
    {
        strncpy(out, text, sizeof(out) - 1);
        out[sizeof(out) - 1] = '\0';
    }
}

// The third word of "OpenGL ES <n> ...".
int VersionFromString(const char* version)
{
    if (version == nullptr || strncmp(version, "OpenGL ES ", 10) != 0)
        return 0;
    const char* third = version + 10;
    if (strchr(third, ' ') == nullptr)
        return 0;
    return atoi(third);
}

int DetectLevel(GLWrapperGLES& gl, int requested, GLESCaps& caps)
{
    if (requested == kGLContextLevelES2)
    {
        caps.glesMajorVersion = 2;
        caps.glesMinorVersion = 0;
        return requested;
    }
    const int major = gl.GetInteger(GL_MAJOR_VERSION);
    const int minor = gl.GetInteger(GL_MINOR_VERSION);
    caps.glesMajorVersion = major;
    caps.glesMinorVersion = minor;
    int detected = 12;
    if (IsGLDesktopLevel(requested))
    {
        if (major == 4)
            detected = 7 + minor;
        else if (major == 3)
            detected = minor < 3 ? 5 : 6;
    }
    else if (major == 2)
        detected = kGLContextLevelES2;
    else if (major == 3 && minor == 0)
        detected = kGLContextLevelES3;
    return std::min(requested, detected);
}
} // namespace

void FillGLESCaps(GLWrapperGLES& gl, GLESCaps& caps, int& level)
{
    caps = GLESCaps();
    caps.glesForceClamped = HasCommandLineArgument("force-clamped");
    level = DetectLevel(gl, level, caps);
    caps.glesLevel = level;
    gl.SetLevel(level);
    const bool clamped = caps.glesForceClamped;
    const bool desktop = IsGLDesktopLevel(level);
    const bool es3 = level >= kGLContextLevelES3 && level <= kGLContextLevelES31AEP;
    const bool es2 = level == kGLContextLevelES2;
    auto ext = [&gl](const char* name) { return gl.HasExtension(name); };
    auto inRange = [level](int low, int high) { return level >= low && level <= high; };

    CopyDriverString(caps.deviceName, gl.GetDriverString(1));
    CopyDriverString(caps.deviceVendor, gl.GetDriverString(0));
    CopyDriverString(caps.apiVersionString, gl.GetDriverString(2));
    caps.glesVersionFromString = VersionFromString(caps.apiVersionString);

    static const int kShaderLevels[13] = {0, 30, 40, 50, 50, 40, 40, 40, 41, 41, 50, 50, 50};
    caps.shaderLevel = level >= 1 && level <= 12 ? kShaderLevels[level] : 0;

    PrintToConsole("Renderer: %s\n", caps.deviceName);
    PrintToConsole("Vendor:   %s\n", caps.deviceVendor);
    PrintToConsole("Version:  %s\n", caps.apiVersionString);
    PrintToConsole("GLES:     %d\n", caps.glesVersionFromString);
    char* extensions = gl.GetExtensionList();
    if (extensions == nullptr || extensions[0] == '\0')
        PrintToConsole("glGetString(GL_EXTENSIONS) - failure\n");
    else
        PrintLinesToConsole(extensions, -1);
    if (extensions != nullptr)
        TARVO_FREE(kMemGfxDevice, extensions);

    caps.glesIsPowerVR = strstr(caps.deviceName, "PowerVR") != nullptr;
    caps.glesIsMali = strstr(caps.deviceName, "Mali") != nullptr;
    caps.glesIsAdreno = strstr(caps.deviceName, "Adreno") != nullptr;
    caps.glesIsVivante = strstr(caps.deviceVendor, "Vivante") != nullptr;
    caps.glesUsesMaliWorkarounds = caps.glesIsMali;
    // Load actions follow the tile-based rules on every driver.
    caps.glesIsPowerVR = true;

    caps.glesIsDesktop = desktop;
    caps.glesAboveES2 = !es2;
    caps.glesDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");
    caps.glesAtLeastES3 = inRange(2, 12);
    caps.glesAtLeastES31 = inRange(3, 12);

    if (desktop)
    {
        caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 6;
        if (inRange(8, 12))
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 7;
        if (inRange(10, 12))
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 8;
    }
    else if (es2)
        caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 5;
    else
    {
        caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 4;
        if (inRange(3, 4))
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 3;
        if (level == 4)
            caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = 2;
    }

    caps.glesHasGeometryShaders =
        desktop || ((!clamped || level == 4) &&
                    (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") || ext("GL_EXT_geometry_shader")));
    caps.glesHasTessellation =
        inRange(7, 12) ||
        ((!clamped || level == 4) &&
         (ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") || ext("GL_EXT_tessellation_shader")));
    caps.hasComputeShaders = inRange(10, 12) || inRange(3, 4) ||
                             (desktop && !clamped && ext("GL_ARB_compute_shader") &&
                              ext("GL_ARB_shader_image_load_store") && ext("GL_ARB_shader_storage_buffer_object"));
    if (caps.hasComputeShaders)
    {
        caps.glesMaxStorageBufferBindings = std::min(gl.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        caps.glesMaxAtomicCounterBufferBindings = std::min(gl.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
    }
    caps.glesHasUniformBuffers = desktop || es3 || (es2 && !clamped && ext("GL_ARB_uniform_buffer_object"));
    if (caps.glesHasUniformBuffers)
    {
        caps.glesMaxUniformBlockSize = gl.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        caps.glesMaxUniformBufferBindings = std::min(gl.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    caps.hasInstancing =
        caps.glesHasUniformBuffers && (inRange(8, 12) || es3 ||
                                       (es2 && !clamped &&
                                        (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") ||
                                         ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays"))));
    caps.glesHasClipDistance = desktop || (!clamped && ext("GL_EXT_clip_cull_distance"));
    caps.glesMaxVertexAttributes = std::min(gl.GetInteger(GL_MAX_VERTEX_ATTRIBS), kGLMaxVertexAttributes);

    caps.glesHasMapBufferRange =
        desktop || es3 || (es2 && !clamped && (ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range")));
    caps.glesHasCopyBuffer = desktop || es3 || (es2 && !clamped && ext("GL_ARB_copy_buffer"));
    caps.glesBufferCopyMode = caps.glesHasCopyBuffer ? 2 : 1;
    caps.glesHasDrawIndirect = inRange(7, 12) || inRange(3, 4) || (!clamped && ext("GL_ARB_draw_indirect"));
    caps.glesHasBaseVertex =
        desktop || (!clamped && (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") ||
                                 ext("GL_ARB_draw_elements_base_vertex")));

    caps.maxTextureUnits = std::min(gl.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), kGLMaxTextureUnits);
    caps.maxTextureSize = gl.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.has3DTextures = !es2 || ext("GL_OES_texture_3D");
    caps.has2DArrayTextures = inRange(2, 12) && !caps.glesIsVivante;
    caps.hasCubeArrayTextures = inRange(7, 12) || (!clamped && ext("GL_ARB_texture_cube_map_array"));
    if (!clamped && (ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic")))
        caps.maxAnisotropy = gl.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    caps.hasAnisotropicFiltering = caps.maxAnisotropy > 1;
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = caps.glesHasTextureMaxLevel = !es2 || ext("GL_APPLE_texture_max_level");
    caps.hasSRGBReadWrite = desktop || es3 || (es2 && !clamped && ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    caps.glesHasSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
    if (strstr(caps.deviceName, "Radeon HD 2") || strstr(caps.deviceName, "Radeon HD 3") ||
        strstr(caps.deviceName, "Radeon HD 4"))
        caps.glesTextureSwizzleMode = 0;
    else if (inRange(2, 4) || inRange(6, 12))
        caps.glesTextureSwizzleMode = 2;
    else if (level == 5)
        caps.glesTextureSwizzleMode = 1;
    else if (clamped)
        caps.glesTextureSwizzleMode = 0;
    else if (ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle"))
        caps.glesTextureSwizzleMode = 2;
    else if (ext("GL_APPLE_texture_format_BGRA8888") || ext("GL_EXT_texture_format_BGRA8888") ||
             ext("GL_IMG_texture_format_BGRA8888"))
        caps.glesTextureSwizzleMode = 1;

    if (inRange(9, 12) || es3)
        caps.glesHasTextureStorage = true;
    else if (!clamped)
        caps.glesHasTextureStorage = ext("GL_ARB_texture_storage") ||
                                     (ext("GL_EXT_texture_storage") &&
                                      (!es2 || ext("GL_APPLE_texture_max_level") || caps.glesVersionFromString > 2));
    caps.glesHasTextureBuffer = inRange(10, 12) || (inRange(3, 4) && !clamped && ext("GL_EXT_texture_buffer"));
    caps.glesHasCopyImage =
        inRange(10, 12) || level == 4 ||
        (!clamped && (ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image")));
    caps.glesHasSamplerObjects =
        inRange(2, 4) || inRange(6, 12) || ((level == 1 || level == 5) && !clamped && ext("GL_ARB_sampler_objects"));
    caps.hasSparseTextures = !clamped && (ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture"));
    caps.glesHasPackedDepthStencil =
        inRange(2, 12) || ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil");
    caps.hasShadowMapFormat = ext("GL_EXT_shadow_samplers");
    caps.hasDepthTextures = !es2 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") ||
                            ext("WEBGL_depth_texture") || ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
    caps.glesHasDepth24 = !es2 || ext("GL_OES_depth24");

    const bool autoResolve =
        !clamped && (ext("GL_EXT_multisampled_render_to_texture") || ext("GL_IMG_multisampled_render_to_texture"));
    if (inRange(2, 12))
        caps.hasMultiSample = true;
    else if (!clamped)
        caps.hasMultiSample = autoResolve || ext("GL_ARB_framebuffer_object") ||
                              ext("GL_APPLE_framebuffer_multisample") ||
                              (ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit"));
    if ((caps.hasMultiSample || autoResolve) && gl.GetInteger(GL_MAX_SAMPLES) == 0)
        caps.hasMultiSample = false;
    if (desktop)
        caps.glesHasFramebufferBlit = caps.glesHasMSAAResolve = true;
    else if (es3 || clamped)
    {
        caps.glesHasFramebufferBlit = es3;
        caps.glesHasMSAAResolve = caps.glesHasFramebufferBlit || ext("GL_APPLE_framebuffer_multisample");
    }
    else if (es2 && ext("GL_NV_framebuffer_blit") && ext("GL_NV_read_buffer"))
        caps.glesHasFramebufferBlit = caps.glesHasMSAAResolve = true;
    else
    {
        caps.glesHasFramebufferBlit = ext("GL_ARB_framebuffer_blit");
        caps.glesHasMSAAResolve = caps.glesHasFramebufferBlit || ext("GL_APPLE_framebuffer_multisample");
    }
    caps.glesHasBlitScaled = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    caps.glesHasInvalidateFramebuffer =
        inRange(10, 12) || es3 || (!clamped && (ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer")));
    caps.glesHasES2Compatibility =
        IsGLESLevel(level) || inRange(8, 12) || (inRange(5, 7) && !clamped && ext("GL_ARB_ES2_compatibility"));
    caps.glesHasDebugLabel = ext("GL_EXT_debug_label");
    caps.glesHasNVDepthNonlinear = !clamped && ext("GL_NV_depth_nonlinear");
    caps.glesHasCoverageSample = !clamped && ext("GL_NV_coverage_sample");

    // Texture formats.
    bool* f = caps.supportsTextureFormat;
    f[1] = f[3] = f[4] = f[7] = f[13] = f[21] = true;
    f[8] = desktop;
    f[9] = (desktop || ext("GL_EXT_texture_norm16")) && caps.glesTextureSwizzleMode == 2;
    f[10] = f[11] = f[12] =
        desktop || (!clamped && (ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                                 ext("WEBKIT_WEBGL_compressed_texture_s3tc")));
    f[14] = caps.glesTextureSwizzleMode != 0;
    const bool rg = desktop || es3 || (!clamped && (ext("GL_EXT_texture_rg") || ext("GL_ARB_texture_rg")));
    caps.hasRGTextures = rg;
    caps.hasFloatColorBuffers = desktop || es3 ||
                                (!clamped && (ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") ||
                                              ext("WEBGL_color_buffer_float")));
    caps.hasHalfColorBuffers =
        desktop || es3 || (!clamped && (ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float")));
    if (desktop || es3)
        caps.hasPackedFloatColorBuffers = true;
    else if (!clamped)
        caps.hasPackedFloatColorBuffers =
            (ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
            ext("GL_EXT_packed_float");
    caps.has2101010Textures = !es2 || ext("GL_EXT_texture_type_2_10_10_10_REV");
    caps.hasNorm16Textures = desktop || ext("GL_EXT_texture_norm16");
    const bool halfTextures =
        desktop || es3 || (es2 && !clamped && (ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float")));
    const bool floatTextures =
        desktop || es3 || (es2 && !clamped && (ext("GL_OES_texture_float") || ext("GL_ARB_texture_float")));
    f[15] = f[16] = halfTextures && rg;
    f[17] = halfTextures;
    f[18] = f[19] = floatTextures && rg;
    f[20] = floatTextures;
    f[22] = !es2;
    f[24] = f[25] = inRange(9, 12) || (!clamped && ext("GL_ARB_texture_compression_bptc"));
    f[26] = f[27] =
        desktop || (!clamped && (ext("GL_ARB_texture_compression_rgtc") || ext("GL_EXT_texture_compression_rgtc")));
    f[30] = f[31] = f[32] = f[33] =
        !clamped && (ext("GL_IMG_texture_compression_pvrtc") || ext("WEBGL_compressed_texture_pvrtc"));
    f[35] = f[36] = !clamped && (ext("GL_AMD_compressed_ATC_texture") || ext("GL_ATI_texture_compression_atitc") ||
                                 ext("WEBGL_compressed_texture_atc"));
    const bool etc2 = inRange(10, 12) || es3 ||
                      (!clamped && (ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3")));
    for (int i = 41; i <= 47; ++i)
        f[i] = etc2;
    f[34] = etc2 || (!clamped && (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1")));
    const bool astc = !(clamped && level < 4) &&
                      (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"));
    for (int i = 48; i <= 59; ++i)
        f[i] = astc;
}

bool CanAttachRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat)
{
    const GLEnumTablesGLES& tables = gl.Tables();
    const int row = tables.GetRenderTextureFormatRow(renderTextureFormat, false);
    if (row == 0)
        return false;
    uint32_t texture = gl.CreateTexture(GL_TEXTURE_2D, row, 1, 16, 16, 1);
    const GLObjectHandle previous = gl.GetBoundFramebuffer(0);
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    const uint32_t target =
        gl.Caps().glesHasMSAAResolve && gl.Caps().glesIsVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gl.gl.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(framebuffer);
    gl.BindFramebuffer(0, previous);
    gl.DeleteFramebuffer(framebuffer, previous);
    gl.DeleteTexture(texture);
    return complete;
}

void ProbeRenderTextureFormatsGLES(GLWrapperGLES& gl, GLESCaps& caps)
{
    const int level = gl.GetLevel();
    bool* f = caps.supportsRenderTextureFormat;
    auto probe = [&gl](int format) { return CanAttachRenderTextureFormat(gl, format); };
    for (int i = 0; i < 26; ++i)
        f[i] = false;
    f[0] = true;
    f[1] = caps.hasDepthTextures;
    f[2] = caps.hasHalfColorBuffers && probe(2);
    f[3] = caps.hasShadowMapFormat;
    f[4] = probe(4);
    f[5] = probe(5);
    f[6] = probe(6);
    f[8] = caps.has2101010Textures && probe(8);
    f[10] = f[23] = caps.hasNorm16Textures;
    f[11] = caps.hasFloatColorBuffers && probe(11);
    f[12] = caps.hasRGTextures && caps.hasFloatColorBuffers && probe(12);
    f[14] = caps.hasRGTextures && caps.hasFloatColorBuffers && probe(14);
    f[13] = caps.hasRGTextures && caps.hasHalfColorBuffers && probe(13);
    f[15] = caps.hasRGTextures && caps.hasHalfColorBuffers && probe(15);
    f[16] = caps.hasRGTextures;
    for (int format = 17; format <= 19; ++format)
        f[format] = level != kGLContextLevelES2 && probe(format);
    f[22] = caps.hasPackedFloatColorBuffers && probe(22);
    f[24] = level != kGLContextLevelES2;
    // Format 25 follows the attach test of format 19.
    f[25] = caps.hasRGTextures && (level != kGLContextLevelES2 ? f[19] : probe(19));
    // Storage calls for formats the context cannot take leave errors behind; they belong to the
    // probe, not to whatever checks the queue next (a native plug-in's report).
    if (gl.gl.glGetError != nullptr)
    {
        for (int i = 0; i < 64 && gl.gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
    }
}
