/*
 * Turns the driver's version, strings, extensions and limits into GraphicsCaps values.
 * FillGraphicsCapsGLES comes first: it settles the context level, sets it on the wrapper and
 * derives flags from level ranges, extensions and the clamped switch.
 * ProbeRenderTextureFormatsGLES must follow, because it reads those flags and that level before it
 * tests formats by attaching small textures and fills the sample count masks. Many values build on
 * ones set earlier in the same function, so the order of the statements matters.
 */
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"

#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/GfxDevice/GLES/GLWrapperGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace
{
bool Contains(const core::string& text, const char* word)
{
    return strstr(text.c_str(), word) != nullptr;
}

// A null driver string becomes an empty one, so the searches and the parsing that follow have text
// to work on.
void SetString(core::string& out, const char* text)
{
    out.assign(text != nullptr ? text : "", text != nullptr ? strlen(text) : 0);
}

// Returns the level to use, which is the requested one or a lower one, never a higher one. Levels
// are ordered numbers: ES levels run up to 4 and desktop levels from 5 (OpenGL 3.2) to 12 (OpenGL
// 4.5), and the range tests throughout rely on that order.
int DetectLevel(GLWrapperGLES& gl, int requested, GraphicsCaps& caps)
{
    // An OpenGL ES 2 context does not know GL_MAJOR_VERSION, so the version is written without
    // asking.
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
    // 12 is the highest level and therefore lowers nothing. It stays in force for versions not
    // matched below, such as an ES 3.1 context.
    int detected = 12;
    if (IsGLDesktopLevel(requested))
    {
        // OpenGL 4.3 gives 10, so a request for 12 drops to 10. OpenGL 4.6 gives 13, and the
        // minimum then keeps the request.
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

// GL_VERSION split into at most four space-separated words, the last holding the rest.
void ParseVersionString(const core::string& version, GraphicsCaps& caps)
{
    // These point into the text of version and are not copies, so version must not be one of the
    // strings assigned below.
    const char* words[4] = {};
    size_t lengths[4] = {};
    int count = 0;
    const char* at = version.c_str();
    while (*at != '\0' && count < 4)
    {
        while (*at == ' ')
            ++at;
        if (*at == '\0')
            break;
        words[count] = at;
        // The fourth word runs to the end of the text with its spaces, since driver descriptions
        // often contain several words.
        if (count == 3)
        {
            lengths[count++] = strlen(at);
            break;
        }
        const char* end = strchr(at, ' ');
        lengths[count++] = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
        at += lengths[count - 1];
    }
    const bool openGL = count >= 1 && lengths[0] == 6 && strncmp(words[0], "OpenGL", 6) == 0;
    if (openGL)
        caps.deviceVersion = version;
    else
    {
        caps.deviceVersion.assign("OpenGL ", 7);
        caps.deviceVersion.append(version.c_str(), version.size());
    }
    caps.driverVersion.assign("n/a", 3);
    caps.glesVersionFromString = 0;
    // "OpenGL ES 3.2 build 7" gives version 3, because atoi stops at the point, and driver version
    // "build 7". A desktop string such as "4.6.0 Mesa" has no such prefix and keeps 0 and "n/a".
    if (count >= 3 && openGL && lengths[1] == 2 && strncmp(words[1], "ES", 2) == 0)
    {
        caps.glesVersionFromString = atoi(words[2]);
        if (count == 4)
            caps.driverVersion.assign(words[3], lengths[3]);
    }
}

// Texture storage is core from OpenGL 4.2 (level 9) and OpenGL ES 3 (level 2); elsewhere an
// extension has to provide it, which the clamped switch rules out.
bool HasTextureStorageRule(GLWrapperGLES& gl, const GraphicsCaps& caps, int level, bool clamped)
{
    if ((level >= 9 && level <= 12) || (level >= 2 && level <= 4))
        return true;
    if (clamped)
        return false;
    if (gl.HasExtension("GL_ARB_texture_storage"))
        return true;
    if (!gl.HasExtension("GL_EXT_texture_storage"))
        return false;
    // On ES 2 the EXT extension alone is not enough. The version parsed from the driver string is
    // read here, so ParseVersionString must have run before.
    return level != kGLContextLevelES2 || gl.HasExtension("GL_APPLE_texture_max_level") ||
           caps.glesVersionFromString > 2;
}

// What the level and the extensions promise for colour buffers. ProbeRenderTextureFormatsGLES
// combines most of these flags with a real attach test.
struct ColorBufferSupport
{
    bool rg, floatBuffers, halfBuffers, packedFloat, rgb10a2, norm16;
};

// Desktop and ES 3 levels are taken to support everything here except norm16, which ES gets only
// through its extension. The rgb10a2 and norm16 tests look at extensions even when clamped.
ColorBufferSupport GetColorBufferSupport(GLWrapperGLES& gl, int level, bool clamped)
{
    const bool desktop = IsGLDesktopLevel(level);
    const bool es3 = level >= 2 && level <= 4;
    auto ext = [&gl](const char* name) { return gl.HasExtension(name); };
    ColorBufferSupport support;
    support.rg = HasRGTexturesGLES(gl, level, clamped);
    support.floatBuffers = desktop || es3 ||
                           (!clamped && (ext("GL_EXT_color_buffer_float") || ext("GL_ARB_texture_float") ||
                                         ext("WEBGL_color_buffer_float")));
    support.halfBuffers =
        desktop || es3 || (!clamped && (ext("GL_EXT_color_buffer_half_float") || ext("GL_ARB_texture_float")));
    if (desktop || es3)
        support.packedFloat = true;
    else if (clamped)
        support.packedFloat = false;
    else
        support.packedFloat = (ext("GL_APPLE_color_buffer_packed_float") && ext("GL_APPLE_texture_packed_float")) ||
                              ext("GL_EXT_packed_float");
    support.rgb10a2 = level != kGLContextLevelES2 || ext("GL_EXT_texture_type_2_10_10_10_REV");
    support.norm16 = desktop || ext("GL_EXT_texture_norm16");
    return support;
}
} // namespace

// Shared by the texture format table and the render texture probe, so both follow the same rule
// for one- and two-channel formats.
bool HasRGTexturesGLES(GLWrapperGLES& gl, int level, bool clamped)
{
    if (IsGLDesktopLevel(level) || (level >= 2 && level <= 4))
        return true;
    if (clamped)
        return false;
    return gl.HasExtension("GL_EXT_texture_rg") || gl.HasExtension("GL_ARB_texture_rg");
}

bool HasMultisampledRenderToTextureGLES(GLWrapperGLES& gl, bool clamped)
{
    return !clamped && (gl.HasExtension("GL_EXT_multisampled_render_to_texture") ||
                        gl.HasExtension("GL_IMG_multisampled_render_to_texture"));
}

// ES 2 has no multiple render targets of its own. It needs the WebGL extension, or both NV ones
// together: one for choosing draw buffers, one for the extra attachments.
bool HasMRTGLES(GLWrapperGLES& gl, int level)
{
    if (level >= 2 && level <= 12)
        return true;
    return gl.HasExtension("WEBGL_draw_buffers") ||
           (gl.HasExtension("GL_NV_draw_buffers") && gl.HasExtension("GL_NV_fbo_color_attachments"));
}

// The GPU family flags are read here, so they have to be filled in first. The listed families
// report no support even when the extension is present.
bool HasDisjointTimerQueryGLES(GLWrapperGLES& gl, const GraphicsCaps& caps, bool clamped)
{
    if (clamped || caps.glesIsNVIDIA || caps.glesIsTegra || caps.glesIsAdreno)
        return false;
    return gl.HasExtension("GL_EXT_disjoint_timer_query");
}

// level is the requested level on entry and the effective one on return. The driver is queried
// throughout, so the context must be current on the calling thread.
void FillGraphicsCapsGLES(GLWrapperGLES& gl, GraphicsCaps& caps, int& level)
{
    // When set, many of the extension tests below are skipped and the caps stay close to what the
    // level itself guarantees. Some tests still run, such as the one for 3D textures on ES 2.
    const bool clamped = HasCommandLineArgument("force-clamped");
    caps.glesForceClamped = clamped;
    // Comes before everything else because the flags that follow are derived from the effective
    // level, not the requested one.
    level = DetectLevel(gl, level, caps);
    caps.glesLevel = level;
    gl.SetLevel(level);
    const bool desktop = IsGLDesktopLevel(level);
    const bool es = IsGLESLevel(level);
    const bool es3 = level >= kGLContextLevelES3 && level <= kGLContextLevelES31AEP;
    const bool es2 = level == kGLContextLevelES2;
    auto ext = [&gl](const char* name) { return gl.HasExtension(name); };
    auto inRange = [level](int low, int high) { return level >= low && level <= high; };

    // Strings and identity.
    SetString(caps.deviceName, gl.GetDriverString(1));
    SetString(caps.deviceVendor, gl.GetDriverString(0));
    SetString(caps.apiVersionString, gl.GetDriverString(2));
    ParseVersionString(caps.apiVersionString, caps);
    caps.vendorID = 0;
    caps.deviceID = 0;
    // Indexed by level, with slot 0 unused by the lookup: level 2 gives 40, level 3 gives 50 and
    // level 8 gives 41. A level outside 1 to 12 gives 0.
    static const int kShaderLevels[13] = {0, 30, 40, 50, 50, 40, 40, 40, 41, 41, 50, 50, 50};
    caps.shaderLevel = level >= 1 && level <= 12 ? kShaderLevels[level] : 0;
    // No device generation is known on this platform: the lower tier.
    caps.activeTier = 0;
    caps.defaultVertexChannelMask = 134;
    // An estimate from system memory; the driver is not asked.
    caps.videoMemoryMB = VideoMemoryMBForSystemMemory(GetGraphicsCapsSystemMemoryMB());
    caps.usesOpenGLConventions = true;

    PrintToConsole("Renderer: %s\n", caps.deviceName.c_str());
    PrintToConsole("Vendor:   %s\n", caps.deviceVendor.c_str());
    PrintToConsole("Version:  %s\n", caps.apiVersionString.c_str());
    PrintToConsole("GLES:     %d\n", caps.glesVersionFromString);
    // The list belongs to the caller and is freed below, also when it is empty. A missing list is
    // only logged: the feature tests go through HasExtension and carry on.
    char* extensions = gl.GetExtensionList();
    if (extensions == nullptr || extensions[0] == '\0')
        ErrorFormat("glGetString(GL_EXTENSIONS) - failure");
    else if (HasCommandLineArgument("verbose"))
        PrintLinesToConsole(extensions, -1); // a few kilobytes a run: only when asked
    if (extensions != nullptr)
        TARVO_FREE(kMemGfxDevice, extensions);

    // GPU families.
    caps.glesIsVideoCore = Contains(caps.deviceName, "VideoCore");
    caps.glesIsPowerVR = Contains(caps.deviceName, "PowerVR");
    caps.glesIsMali = Contains(caps.deviceName, "Mali");
    caps.glesIsAdreno = Contains(caps.deviceName, "Adreno");
    caps.glesIsTegra = Contains(caps.deviceName, "Tegra");
    caps.glesIsIntel = Contains(caps.deviceName, "Intel");
    caps.glesIsNVIDIA = Contains(caps.deviceName, "NVIDIA");
    caps.glesIsAMD = Contains(caps.deviceName, "AMD") || Contains(caps.deviceName, "ATI");
    caps.glesIsVivante = Contains(caps.deviceVendor, "Vivante");
    // Load actions follow the tile-based rules on every driver.
    caps.glesIsPowerVR = true;
    caps.glesIsLegacyES2GPU = false;
    // Looked up for ES 2 contexts only, so the same GPU running at a higher level is not marked.
    // Entries match as parts of the name: "Adreno (TM) 2" covers "Adreno (TM) 225".
    if (es2)
    {
        static const char* const kLegacy[] = {"Mali-200", "Mali-300",       "Mali-400",      "Mali-450",
                                              "Mali-470", "PowerVR SGX",    "Adreno (TM) 2", "Tegra 3",
                                              "Tegra 4",  "Vivante GC1000", "VideoCore IV",  "Bluestacks"};
        for (const char* name : kLegacy)
            caps.glesIsLegacyES2GPU = caps.glesIsLegacyES2GPU || Contains(caps.deviceName, name);
    }
    caps.glesUsesMaliWorkarounds = caps.glesIsMali;

    // Shaders and programs.
    caps.supportedGpuProgramTypeCount = 0;
    // Appends without a bounds check, so the array must have room for the longest list, which is
    // three. Level 10 yields 6, 7, 8 and level 3 yields 4, 3.
    auto addProgramType = [&caps](int type)
    { caps.supportedGpuProgramTypes[caps.supportedGpuProgramTypeCount++] = type; };
    if (desktop)
    {
        addProgramType(6);
        if (inRange(8, 12))
            addProgramType(7);
        if (inRange(10, 12))
            addProgramType(8);
    }
    else if (es2)
        addProgramType(5);
    else
    {
        addProgramType(4);
        if (inRange(3, 4))
            addProgramType(3);
        if (level == 4)
            addProgramType(2);
    }
    // Level 4 is exempt from clamping here and for tessellation, so its extensions still count
    // when the switch is set.
    caps.glesHasGeometryShaders =
        desktop || ((!clamped || level == 4) &&
                    (ext("GL_ARB_geometry_shader4") || ext("GL_OES_geometry_shader") || ext("GL_EXT_geometry_shader")));
    caps.glesHasTessellation =
        inRange(7, 12) ||
        ((!clamped || level == 4) &&
         (ext("GL_ARB_tessellation_shader") || ext("GL_OES_tessellation_shader") || ext("GL_EXT_tessellation_shader")));
    // Core from OpenGL 4.3 (level 10) and ES 3.1 (level 3). Lower desktop levels need all three
    // extensions, since shaders without image and storage buffer access could not return results.
    caps.hasComputeShaders = inRange(10, 12) || inRange(3, 4) ||
                             (desktop && !clamped && ext("GL_ARB_compute_shader") &&
                              ext("GL_ARB_shader_image_load_store") && ext("GL_ARB_shader_storage_buffer_object"));
    caps.glesMaxStorageBufferBindings = caps.glesMaxAtomicCounterBufferBindings = caps.maxRandomWriteTargets = 0;
    // The limits are asked for only when compute exists, because an older context answers unknown
    // names with GL_INVALID_ENUM. Without compute they stay 0.
    if (caps.hasComputeShaders)
    {
        caps.glesMaxStorageBufferBindings = std::min(gl.GetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
        caps.glesMaxAtomicCounterBufferBindings = std::min(gl.GetInteger(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), 8);
        caps.maxRandomWriteTargets = std::min(caps.glesMaxStorageBufferBindings, gl.GetInteger(GL_MAX_IMAGE_UNITS));
    }
    caps.glesHasUniformBuffers = desktop || es3 || (es2 && !clamped && ext("GL_ARB_uniform_buffer_object"));
    caps.glesMaxUniformBlockSize = caps.glesMaxUniformBufferBindings = 0;
    if (caps.glesHasUniformBuffers)
    {
        caps.glesMaxUniformBlockSize = gl.GetInteger(GL_MAX_UNIFORM_BLOCK_SIZE);
        caps.glesMaxUniformBufferBindings = std::min(gl.GetInteger(GL_MAX_UNIFORM_BUFFER_BINDINGS), 64);
    }
    // Uniform buffers are a condition in every case; being able to issue instanced draws is not
    // enough.
    caps.hasInstancing =
        caps.glesHasUniformBuffers && (inRange(8, 12) || es3 ||
                                       (es2 && !clamped &&
                                        (ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") ||
                                         ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays"))));
    // ES 2 states this limit in vec4 vectors, the others in single components: 128 vectors become
    // 512 components.
    caps.glesMaxVertexUniformComponents =
        es2 ? 4 * gl.GetInteger(GL_MAX_VERTEX_UNIFORM_VECTORS) : gl.GetInteger(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    // The buffer limit can be queried only from OpenGL 4.0 or with GL_ARB_transform_feedback3.
    // Other levels above ES 2 report one buffer and ES 2 none.
    if (es2)
        caps.glesMaxTransformFeedbackBuffers = 0;
    else if (inRange(7, 12) || (inRange(5, 6) && !clamped && ext("GL_ARB_transform_feedback3")))
        caps.glesMaxTransformFeedbackBuffers = std::min(gl.GetInteger(GL_MAX_TRANSFORM_FEEDBACK_BUFFERS), 4);
    else
        caps.glesMaxTransformFeedbackBuffers = 1;
    caps.glesHasHighpFragment = true;
    // High precision is optional in ES 2 fragment shaders, and a driver without it reports zero
    // range and precision. The variables start at zero, so a query that writes nothing also counts
    // as unsupported. PatchFragmentShaderSource picks its default precision from this flag.
    if (es2 && gl.gl.glGetShaderPrecisionFormat != nullptr)
    {
        GLint range[2] = {0, 0};
        GLint precision = 0;
        gl.gl.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        caps.glesHasHighpFragment = precision != 0 || range[0] != 0 || range[1] != 0;
    }
    caps.glesHasShaderTextureLod = !es2 || ext("GL_EXT_shader_texture_lod");
    caps.glesHasClipDistance = desktop || (!clamped && ext("GL_EXT_clip_cull_distance"));
    // A driver may report 0 units on ES 2. PatchVertexShaderSource reads this flag.
    caps.glesHasVertexTextures = gl.GetInteger(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    caps.glesMaxVertexAttributes = std::min(gl.GetInteger(GL_MAX_VERTEX_ATTRIBS), kGLMaxVertexAttributes);
    caps.glesHasES3Compatibility = desktop && ext("GL_ARB_ES3_compatibility");
    caps.glesHasES31Compatibility = desktop && ext("GL_ARB_ES3_1_compatibility");
    caps.hasTransformFeedbackSkinning = false;

    // Buffers and draws.
    caps.glesHasMapBuffer = desktop || (!clamped && (ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object")));
    caps.glesHasMapBufferRange =
        desktop || es3 || (es2 && !clamped && (ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range")));
    caps.glesHasCopyBuffer = desktop || es3 || (es2 && !clamped && ext("GL_ARB_copy_buffer"));
    caps.glesBufferCopyMode = caps.glesHasCopyBuffer ? 2 : 1;
    caps.hasHalfFloatVertexFormat = desktop || es3 || (es2 && !clamped && ext("GL_OES_vertex_half_float"));
    caps.glesHasDrawIndirect = inRange(7, 12) || inRange(3, 4) || (!clamped && ext("GL_ARB_draw_indirect"));
    caps.glesHasBaseVertex =
        desktop || (!clamped && (ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex") ||
                                 ext("GL_ARB_draw_elements_base_vertex")));
    caps.glesAtLeastES31 = inRange(3, 12);
    caps.glesAtLeastES3 = caps.glesAtLeastES3Draw = inRange(2, 12);

    // Textures.
    caps.maxTextureUnits = std::min(gl.GetInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), kGLMaxTextureUnits);
    caps.maxTextureSize = gl.GetInteger(GL_MAX_TEXTURE_SIZE);
    caps.maxCubeMapSize = gl.GetInteger(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // Render textures are textures or renderbuffers: both limits hold.
    caps.maxRenderTextureSize = std::min(caps.maxTextureSize, gl.GetInteger(GL_MAX_RENDERBUFFER_SIZE));
    caps.has3DTextures = !es2 || ext("GL_OES_texture_3D");
    // Vivante GPUs are treated as having no array textures at any level, which also limits them to
    // one slice and turns off rendering to 3D textures.
    caps.has2DArrayTextures = inRange(2, 12) && !caps.glesIsVivante;
    caps.maxTextureArraySlices = caps.has2DArrayTextures ? gl.GetInteger(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.hasRenderTo3DTextures = caps.has3DTextures && caps.has2DArrayTextures;
    caps.hasCubeArrayTextures = inRange(7, 12) || (!clamped && ext("GL_ARB_texture_cube_map_array"));
    // ES 2 by itself takes other sizes only with clamped addressing and without mipmaps, so it
    // needs an extension to reach the higher value.
    const bool fullNPOT =
        desktop || es3 || (es2 && !clamped && (ext("GL_OES_texture_npot") || ext("GL_ARB_texture_non_power_of_two")));
    caps.npotTextures = caps.npotRenderTextures = fullNPOT ? 2 : 1;
    caps.maxAnisotropy = 1;
    // The limit's name exists only with the extension. Without it the value stays 1, which reads
    // as no anisotropic filtering.
    if (!clamped && (ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic")))
        caps.maxAnisotropy = gl.GetInteger(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    caps.hasAnisotropicFiltering = caps.maxAnisotropy > 1;
    caps.hasMipLevelBias = desktop;
    caps.hasMipMaxLevel = caps.glesHasTextureMaxLevel = !es2 || ext("GL_APPLE_texture_max_level");
    caps.hasSRGBReadWrite = desktop || es3 || (es2 && !clamped && ext("GL_EXT_sRGB") && ext("GL_EXT_pvrtc_sRGB"));
    caps.glesHasSRGBDecode = !clamped && ext("GL_EXT_texture_sRGB_decode");
    // Tested before the level, so these GPUs get mode 0 even on contexts where swizzling is core.
    // Core swizzling starts with OpenGL 3.3 and ES 3, which is why level 5 gets only mode 1.
    // Texture format slots 9 and 14 below depend on the result.
    if (Contains(caps.deviceName, "Radeon HD 2") || Contains(caps.deviceName, "Radeon HD 3") ||
        Contains(caps.deviceName, "Radeon HD 4"))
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
    else
        caps.glesTextureSwizzleMode = 0;
    caps.glesHasTextureStorage = HasTextureStorageRule(gl, caps, level, clamped);
    caps.glesHasES2TextureStorage = es2 && caps.glesHasTextureStorage;
    caps.glesHasTextureBuffer = inRange(10, 12) || (inRange(3, 4) && !clamped && ext("GL_EXT_texture_buffer"));
    caps.glesHasCopyImage =
        inRange(10, 12) || level == 4 ||
        (!clamped && (ext("GL_ARB_copy_image") || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image")));
    caps.copyTextureSupport = caps.glesHasCopyImage ? 31 : 0;
    caps.glesHasDirectStateAccess =
        level == 12 || (!clamped && (ext("GL_EXT_direct_state_access") || ext("GL_ARB_direct_state_access")));
    // Core from ES 3 and OpenGL 3.3; levels 1 and 5 lie just below and need the extension.
    caps.glesHasSamplerObjects =
        inRange(2, 4) || inRange(6, 12) || ((level == 1 || level == 5) && !clamped && ext("GL_ARB_sampler_objects"));
    caps.glesHasInternalFormatQuery = inRange(10, 12) || (!clamped && ext("GL_ARB_internalformat_query2"));
    caps.hasSparseTextures = !clamped && (ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture"));
    caps.hasHalfFloatFiltering = !es2 || ext("GL_OES_texture_half_float_linear") || ext("GL_ARB_texture_float");
    caps.hasFloatFiltering = desktop || ext("GL_OES_texture_float_linear") || ext("GL_ARB_texture_float");
    caps.hasDepthTextures = !es2 || ext("GL_OES_depth_texture") || ext("GL_GOOGLE_depth_texture") ||
                            ext("WEBGL_depth_texture") || ext("GL_WEBGL_depth_texture") || ext("GL_ARB_depth_texture");
    // Without cube map support for depth textures an ES 2 Adreno is also denied the depth buffer
    // as a texture, a few lines further on.
    caps.glesAdrenoDepthCubeBug = es2 && caps.glesIsAdreno && !ext("GL_OES_depth_texture_cube_map");
    caps.glesHasPackedDepthStencil =
        inRange(2, 12) || ext("GL_OES_packed_depth_stencil") || ext("GL_EXT_packed_depth_stencil");
    caps.hasDepthBufferAsTexture =
        caps.hasDepthTextures && !caps.glesAdrenoDepthCubeBug && caps.glesHasPackedDepthStencil;
    // Depth-compare textures and shadow samplers are core from OpenGL ES 3.
    caps.hasNativeShadowMaps = caps.reportedShadowFlag = caps.hasShadowMapFormat =
        !es2 || ext("GL_EXT_shadow_samplers");
    caps.glesHasDepth24 = !es2 || ext("GL_OES_depth24");

    // Framebuffers, blending and queries.
    caps.glesHasMRT = HasMRTGLES(gl, level);
    // The result lies between 1 and 8: a driver answering 0 still gets one target, and one
    // answering 16 gets 8. Without multiple targets the limit is not queried.
    caps.maxRenderTargets = caps.glesHasMRT ? std::max(1, std::min(gl.GetInteger(GL_MAX_COLOR_ATTACHMENTS), 8)) : 1;
    caps.hasMultiSampleAutoResolve = HasMultisampledRenderToTextureGLES(gl, clamped);
    if (inRange(2, 12))
        caps.hasMultiSample = true;
    else if (clamped)
        caps.hasMultiSample = false;
    else if (caps.hasMultiSampleAutoResolve)
        caps.hasMultiSample = true;
    else if (ext("GL_ARB_framebuffer_object") || ext("GL_APPLE_framebuffer_multisample"))
        caps.hasMultiSample = true;
    else
        caps.hasMultiSample = ext("GL_NV_framebuffer_multisample") && ext("GL_NV_framebuffer_blit");
    caps.glesMaxSamples = 1;
    if (caps.hasMultiSample || caps.hasMultiSampleAutoResolve)
    {
        // The IMG extension has its own name for the limit. An answer of 0 withdraws both
        // multisample flags while the maximum stays 1, so code using it as a count never sees
        // zero.
        const int samples =
            gl.GetInteger(ext("GL_IMG_multisampled_render_to_texture") ? GL_MAX_SAMPLES_IMG : GL_MAX_SAMPLES);
        if (samples == 0)
            caps.hasMultiSample = caps.hasMultiSampleAutoResolve = false;
        caps.glesMaxSamples = samples == 0 ? 1 : samples;
    }
    if (desktop)
        caps.glesHasFramebufferBlit = caps.glesHasMSAAResolve = true;
    else if (es3 || clamped)
    {
        // This branch also serves a clamped ES 2 context, which gets no blit but can still resolve
        // through the APPLE extension.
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
    // CanAttachRenderTextureFormat attaches its test texture to this target.
    caps.glesBlitFramebufferTarget =
        caps.glesHasMSAAResolve && caps.glesIsVivante ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    caps.glesHasBlitScaled = !clamped && ext("GL_EXT_framebuffer_multisample_blit_scaled");
    caps.glesHasInvalidateFramebuffer =
        inRange(10, 12) || es3 || (!clamped && (ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer")));
    caps.glesDefaultRenderTextureFormat = 0;
    // A 5-6-5 window selects format 4 as the default. These queries describe the framebuffer bound
    // at the moment, so the window's own has to be bound when this runs.
    if (es && gl.GetInteger(GL_RED_BITS) == 5 && gl.GetInteger(GL_GREEN_BITS) == 6 && gl.GetInteger(GL_BLUE_BITS) == 5)
        caps.glesDefaultRenderTextureFormat = 4;
    caps.glesHasRenderToMipmaps = !es2 || ext("GL_OES_fbo_render_mipmap");
    caps.glesHasStereo = false; // desktop levels only
    caps.glesNeedsDepthClearWorkaround =
        desktop && (!ext("GL_ARB_ES2_compatibility") || caps.glesIsIntel || caps.glesIsAMD);
    caps.glesHasES2Compatibility =
        es || inRange(8, 12) || (inRange(5, 7) && !clamped && ext("GL_ARB_ES2_compatibility"));
    caps.glesHasES2CompatibilityNonIntel =
        es || ((inRange(8, 12) || (!clamped && ext("GL_ARB_ES2_compatibility"))) && !caps.glesIsIntel);
    caps.hasPerRenderTargetBlend = inRange(7, 12) || (inRange(5, 6) && ext("GL_ARB_draw_buffers_blend"));
    caps.hasBlendMinMax = !es2 || ext("GL_EXT_blend_minmax");
    // Clamping disables this only below level 4; from there on the extensions are still consulted.
    caps.hasBlendAdvanced =
        !(clamped && level < 4) && (ext("GL_KHR_blend_equation_advanced") || ext("GL_NV_blend_equation_advanced"));
    caps.hasBlendAdvancedCoherent =
        !clamped && (ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent"));
    // Relies on the GPU families found above and feeds hasTimerQuery just below, so it has to stay
    // between them.
    caps.glesHasDisjointTimerQuery = HasDisjointTimerQueryGLES(gl, caps, clamped);
    caps.hasTimerQuery =
        inRange(6, 12) ||
        (!clamped && (ext("GL_ARB_timer_query") || ext("GL_NV_timer_query") || caps.glesHasDisjointTimerQuery));
    caps.glesHasDebugLabel = ext("GL_EXT_debug_label");
    caps.glesHasNVDepthNonlinear = !clamped && ext("GL_NV_depth_nonlinear");
    caps.glesHasCoverageSample = !clamped && ext("GL_NV_coverage_sample");
    caps.glesHasMultiview = es3 && !clamped && ext("GL_OVR_multiview");
    caps.hasMultiviewMultiSample = es3 && !clamped && ext("GL_OVR_multiview_multisampled_render_to_texture");
    caps.glesIsDesktop = caps.isDesktopClass = caps.hasDepthTextureFiltering = desktop;
    caps.pointShadowsUseColorFormat = es;
    caps.glesIsNotDesktop = !desktop;
    caps.glesAboveES2 = !es2;
    caps.isOpenGLES2 = es2;
    caps.glesDesktopContext = desktop || HasCommandLineArgument("force-desktop-glcontext");

    caps.hasSeparateAlphaBlend = caps.hasBlendSubtract = caps.hasMipmappedRenderTextures = true;
    caps.clearsRenderTargetOnBind = caps.defaultsCameraOptionOff = true;
    caps.skipsCopyRegionCheck = false;

    // Texture formats.
    bool* f = caps.supportsTextureFormat;
    // Everything starts as unsupported, so slots not assigned below stay off and nothing survives
    // from an earlier fill.
    for (int i = 0; i < kTextureFormatSlotCount; ++i)
        f[i] = false;
    f[1] = f[3] = f[4] = f[7] = f[13] = f[21] = true;
    f[8] = desktop;
    // The texture type alone is not enough: swizzle mode 2 is required as well, so this line has
    // to come after the mode is chosen.
    f[9] = (desktop || ext("GL_EXT_texture_norm16")) && caps.glesTextureSwizzleMode == 2;
    f[10] = f[11] = f[12] =
        desktop || (!clamped && (ext("GL_EXT_texture_compression_s3tc") || ext("WEBGL_compressed_texture_s3tc") ||
                                 ext("WEBKIT_WEBGL_compressed_texture_s3tc")));
    f[14] = caps.glesTextureSwizzleMode != 0;
    const bool rg = HasRGTexturesGLES(gl, level, clamped);
    const bool halfTextures =
        desktop || es3 || (es2 && !clamped && (ext("GL_OES_texture_half_float") || ext("GL_ARB_texture_float")));
    const bool floatTextures =
        desktop || es3 || (es2 && !clamped && (ext("GL_OES_texture_float") || ext("GL_ARB_texture_float")));
    // Slots 15, 16, 18 and 19 need RG textures in addition to the half or full float type; slots
    // 17 and 20 need the type alone.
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
    // AMD GPUs report no ETC2 even at levels where the format is core.
    const bool etc2 =
        !caps.glesIsAMD && (inRange(10, 12) || es3 ||
                            (!clamped && (ext("GL_ARB_ES3_compatibility") || ext("WEBGL_compressed_texture_es3"))));
    for (int i = 41; i <= 47; ++i)
        f[i] = etc2;
    // ETC2 decoders also read ETC1 data, so ETC2 support is enough without an ETC1 extension.
    f[34] = etc2 || (!clamped && (ext("GL_OES_compressed_ETC1_RGB8_texture") || ext("WEBGL_compressed_texture_etc1")));
    const bool astc = !(clamped && level < 4) &&
                      (ext("GL_KHR_texture_compression_astc_ldr") || ext("WEBGL_compressed_texture_astc_ldr"));
    for (int i = 48; i <= 59; ++i)
        f[i] = astc;

    for (int i = 0; i < kRenderTextureFormatSlotCount; ++i)
        caps.supportsRandomWriteFormat[i] = false;
    // A fixed list for each kind of context, not a query: every compute-capable level gets the
    // first six formats and desktop levels six more.
    if (caps.hasComputeShaders)
    {
        for (int format : {0, 2, 11, 14, 17, 19})
            caps.supportsRandomWriteFormat[format] = true;
        if (desktop)
        {
            for (int format : {8, 12, 13, 15, 16, 18})
                caps.supportsRandomWriteFormat[format] = true;
        }
    }
}

// Finds out whether a format can be rendered to by attaching a 16x16 texture of it to a temporary
// framebuffer and checking that for completeness. Both objects are deleted again and the earlier
// framebuffer binding is restored. A format the tables map to row 0 fails without any object being
// created.
bool CanAttachRenderTextureFormat(GLWrapperGLES& gl, int renderTextureFormat)
{
    const GLEnumTablesGLES& tables = gl.Tables();
    const int row = tables.GetRenderTextureFormatRow(renderTextureFormat, false);
    if (row == 0)
        return false;
    uint32_t texture = gl.CreateTexture(GL_TEXTURE_2D, row, 1, 16, 16, 1);
    // Remembered because the attach call works on the bound framebuffer, so the temporary one has
    // to take its place for the test.
    const GLObjectHandle previous = gl.GetBoundFramebuffer(0);
    GLObjectHandle framebuffer = gl.GenFramebuffer();
    gl.BindFramebuffer(0, framebuffer);
    gl.gl.glFramebufferTexture2D(static_cast<GLenum>(gl.Caps().glesBlitFramebufferTarget != 0
                                                         ? gl.Caps().glesBlitFramebufferTarget
                                                         : GL_FRAMEBUFFER),
                                 GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = gl.CheckFramebufferStatus(framebuffer);
    // The earlier framebuffer goes back before the temporary one is deleted, so the caller's
    // binding is not lost with it.
    gl.BindFramebuffer(0, previous);
    gl.DeleteFramebuffer(framebuffer, previous);
    gl.DeleteTexture(texture);
    return complete;
}

namespace
{
// The sample counts (bit value = count: 1, 2, 4, 8) a renderbuffer of the internal format takes,
// as the driver lists them; every count up to the maximum where it cannot be asked.
int32_t QuerySampleCountMaskGLES(GLWrapperGLES& gl, const GraphicsCaps& caps, uint32_t internalFormat)
{
    // One sample is possible in every case, so bit 1 is set from the start. It is the whole answer
    // without multisampling or for a format that has no internal format.
    int32_t mask = 1;
    if (!caps.hasMultiSample || internalFormat == 0)
        return mask;
    const int maximum = caps.glesMaxSamples;
    // ES 2 has no such query. With a maximum of 4 the loop adds 2 and 4, which gives a mask of 7.
    if (gl.gl.glGetInternalformativ == nullptr || gl.GetLevel() == kGLContextLevelES2)
    {
        for (int samples = 2; samples <= 8 && samples <= maximum; samples *= 2)
            mask |= samples;
        return mask;
    }
    // Starts at 0 so that a query the driver rejects leaves only the single-sample bit.
    GLint count = 0;
    gl.gl.glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_NUM_SAMPLE_COUNTS, 1, &count);
    GLint counts[16] = {};
    // Limited to the size of the counts array, which the second query fills.
    count = std::clamp(count, 0, 16);
    if (count > 0)
        gl.gl.glGetInternalformativ(GL_RENDERBUFFER, internalFormat, GL_SAMPLES, count, counts);
    // Other counts are dropped because the value itself is the bit: 6 would read as both 2 and 4.
    // A driver listing 8, 4, 2 with a maximum of 4 gives 1 + 4 + 2 = 7.
    for (int i = 0; i < count; ++i)
        if ((counts[i] == 2 || counts[i] == 4 || counts[i] == 8) && counts[i] <= maximum)
            mask |= counts[i];
    return mask;
}

// Reads supportsRenderTextureFormat, so that table must be final. An unsupported format is given
// row 0, hence internal format 0 and a mask of 1. Linear and sRGB variants are queried separately
// because they have different internal formats.
void FillSampleCountMasksGLES(GLWrapperGLES& gl, GraphicsCaps& caps)
{
    const GLEnumTablesGLES& tables = gl.Tables();
    for (int format = 0; format < kRenderTextureFormatSlotCount; ++format)
    {
        const bool supported = caps.supportsRenderTextureFormat[format];
        const int row = supported ? tables.GetRenderTextureFormatRow(format, false) : 0;
        const int srgbRow = supported ? tables.GetRenderTextureFormatRow(format, true) : 0;
        caps.msaaSampleCountMask[format] =
            QuerySampleCountMaskGLES(gl, caps, row > 0 ? tables.GetFormatDesc(row).internalFormat : 0);
        caps.msaaSampleCountMaskSRGB[format] =
            QuerySampleCountMaskGLES(gl, caps, srgbRow > 0 ? tables.GetFormatDesc(srgbRow).internalFormat : 0);
    }
    // No depth buffer takes any count.
    caps.msaaDepthSampleCountMask[0] = -1;
    // Starts at 1, as entry 0 has just been set to all bits.
    for (int depth = 1; depth < kDepthBufferKindCount; ++depth)
    {
        const int row = tables.GetDepthFormatRow(depth);
        caps.msaaDepthSampleCountMask[depth] =
            QuerySampleCountMaskGLES(gl, caps, row > 0 ? tables.GetFormatDesc(row).internalFormat : 0);
    }
}
} // namespace

// Decides which render texture formats work, then the values that depend on them. Creates and
// deletes GL objects, so it needs a working context and the caps and level set by
// FillGraphicsCapsGLES.
void ProbeRenderTextureFormatsGLES(GLWrapperGLES& gl, GraphicsCaps& caps)
{
    const int level = gl.GetLevel();
    const ColorBufferSupport support = GetColorBufferSupport(gl, level, caps.glesForceClamped);
    bool* f = caps.supportsRenderTextureFormat;
    auto probe = [&gl](int format) { return CanAttachRenderTextureFormat(gl, format); };
    for (int i = 0; i < kRenderTextureFormatSlotCount; ++i)
        f[i] = false;
    // Slot 0 is accepted without a test. Below, each probe stands last in its condition, so no
    // texture is created for a format already ruled out. Slots 1, 3, 10, 16, 23 and 24 rest on
    // flags or the level alone, and 7, 9, 20 and 21 stay off.
    f[0] = true;
    f[1] = caps.hasDepthTextures;
    f[2] = support.halfBuffers && probe(2);
    f[3] = caps.hasShadowMapFormat;
    f[4] = probe(4);
    f[5] = probe(5);
    f[6] = probe(6);
    f[8] = support.rgb10a2 && probe(8);
    f[10] = f[23] = support.norm16;
    f[11] = support.floatBuffers && probe(11);
    f[12] = support.rg && support.floatBuffers && probe(12);
    f[14] = support.rg && support.floatBuffers && probe(14);
    f[13] = support.rg && support.halfBuffers && probe(13);
    f[15] = support.rg && support.halfBuffers && probe(15);
    f[16] = support.rg;
    // Runs before slot 25 is set, which reuses the result for 19. On ES 2 the loop leaves 19 off
    // without testing, so slot 25 probes it there itself.
    for (int format = 17; format <= 19; ++format)
        f[format] = level != kGLContextLevelES2 && probe(format);
    f[22] = support.packedFloat && probe(22);
    f[24] = level != kGLContextLevelES2;
    // Format 25 follows the attach test of format 19.
    f[25] = support.rg && (level != kGLContextLevelES2 ? f[19] : probe(19));
    // The deferred path only where the stand-in setting offers it: four targets, 10-bit normals,
    // depth textures and a packed depth-stencil buffer for the light volumes' stencil marks.
    caps.offersDeferredPath = GetPlatformSettings().deferredShading && caps.maxRenderTargets >= 4 && f[8] &&
                              caps.hasDepthTextures && caps.glesHasPackedDepthStencil;
    caps.hasDeferredPath = caps.offersDeferredPath;
    // Needs the finished format table, so it follows the last slot assignment.
    FillSampleCountMasksGLES(gl, caps);
    // Storage calls for formats the context cannot take leave errors behind; they belong to the
    // probe, not to whatever checks the queue next (a native plug-in's report).
    if (gl.gl.glGetError != nullptr)
    {
        // Each call returns one error and removes it. The limit of 64 ends the loop even when the
        // driver never reports an empty queue, as can happen without a usable context.
        for (int i = 0; i < 64 && gl.gl.glGetError() != GL_NO_ERROR; ++i)
        {
        }
    }
}
