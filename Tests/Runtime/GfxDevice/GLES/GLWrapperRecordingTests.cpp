// The lower layer against a recording GL: entry points and fallbacks, extension tests, capability
// rules on faked drivers, state-cache edge cases, error reports and GLSL failure handling.
#include "GLESTestSupport.h"
#include "Platform/Settings/PlatformSettings.h"
#include "Runtime/GfxDevice/GLES/TextureBlitProgramGLES.h"
#include "Tests/Common/ScopedGlobal.h"

#include <cstring>

namespace
{
// Builds the text of one expected call in the form the recording GL keeps. Call("glBindTexture",
// {GL_TEXTURE_2D, 0}) gives "glBindTexture(3553,0)": enums are plain decimal numbers. The long
// long arguments keep a name such as 0xFFFFFFFF positive, as 4294967295.
std::string Call(const char* name, std::initializer_list<long long> arguments)
{
    std::string text = name;
    text += '(';
    bool first = true;
    for (long long a : arguments)
    {
        // Commas stand between arguments without a space. The comparison with the recorded text is
        // exact, so this must stay in step with the recorder.
        if (!first)
            text += ',';
        text += std::to_string(a);
        first = false;
    }
    return text + ')';
}
} // namespace

// At level 1 the extensions are one long string, where a plain substring search would accept a
// name that is merely the start of a longer one.
TEST(GLESExtensions, Level1MatchesWholeNamesOnly)
{
    FakeGL fake;
    GLWrapperGLES gl;
    // Sets the level and loads the entry points without Init, which is all that an extension query
    // needs.
    gl.SetLevel(kGLContextLevelES2);
    gl.LoadEntryPoints(kGLContextLevelES2);
    // The longer name comes first, so the search must go on after a partial hit and still find the
    // whole name at the end.
    fake.extensionString = "GL_OVR_multiview_multisampled_render_to_texture GL_OVR_multiview";
    EXPECT_TRUE(gl.HasExtension("GL_OVR_multiview"));
    // The string can be swapped under a living wrapper because HasExtension reads it again on each
    // call at this level.
    fake.extensionString = "GL_OVR_multiview_multisampled_render_to_texture";
    EXPECT_FALSE(gl.HasExtension("GL_OVR_multiview"));
    EXPECT_TRUE(gl.HasExtension("GL_OVR_multiview_multisampled_render_to_texture"));
    fake.extensionString = "GL_OVR_multiview_x GL_A GL_OVR_multiview";
    EXPECT_TRUE(gl.HasExtension("GL_OVR_multiview"));
}

// Level 1 reads the extension string and the higher levels read the list, so the fake offers the
// name in both places.
TEST(GLESExtensions, NoExtensionsSwitchInAnyCaseAnswersFalseAtEveryLevel)
{
    FakeGL fake;
    fake.extensionString = "GL_EXT_discard_framebuffer";
    fake.extensions = {"GL_EXT_discard_framebuffer"};
    GLWrapperGLES gl;
    gl.LoadEntryPoints(kGLContextLevelES3);
    for (int level : {1, 2, 3})
    {
        gl.SetLevel(level);
        EXPECT_TRUE(gl.HasExtension("GL_EXT_discard_framebuffer"));
        // Lives for one pass of the loop, so the next level starts without the switch and its
        // first check can be true.
        ScopedCommandLine commandLine({"-NO-EXTENSIONS"});
        EXPECT_FALSE(gl.HasExtension("GL_EXT_discard_framebuffer")) << "level " << level;
    }
}

// A member of the entry point table can be filled from a second name when the driver lacks the
// first, or stay null when neither is there. Callers have to test such a member before calling
// through it.
TEST(GLESEntryPoints, FallbacksFollowTheDriver)
{
    {
        // No extensions on level 2: every fallback stays empty.
        FakeGL fake;
        // Makes the fake driver answer as if it did not know this name.
        fake.notExported = {"glInvalidateFramebuffer"};
        GLWrapperGLES gl;
        gl.SetLevel(kGLContextLevelES3);
        gl.LoadEntryPoints(kGLContextLevelES3);
        EXPECT_EQ(gl.gl.glInvalidateFramebuffer, nullptr);
        EXPECT_EQ(gl.gl.glTexPageCommitment, nullptr);
    }
    {
        // The discard extension fills the invalidate member when the core name is missing.
        FakeGL fake;
        fake.notExported = {"glInvalidateFramebuffer"};
        // The one difference from the block above, so the extension alone decides whether the
        // second name is tried.
        fake.extensions = {"GL_EXT_discard_framebuffer"};
        GLWrapperGLES gl;
        gl.SetLevel(kGLContextLevelES3);
        gl.LoadEntryPoints(kGLContextLevelES3);
        // The two function types differ in name, so the addresses are compared as plain pointers.
        EXPECT_EQ(reinterpret_cast<void*>(gl.gl.glInvalidateFramebuffer),
                  ResolveGLEntryPoint("glDiscardFramebufferEXT"));
        // Both multisample names exported: the EXT one wins.
        EXPECT_EQ(reinterpret_cast<void*>(gl.gl.glRenderbufferStorageMultisample),
                  ResolveGLEntryPoint("glRenderbufferStorageMultisampleEXT"));
    }
}

TEST(GLESEntryPoints, SubmitAndContextRecord)
{
    FakeWrapper f(kGLContextLevelES3);
    // A submit of this kind must not reach GL at all.
    f.wrapper.Submit(2);
    EXPECT_TRUE(f.fake.calls.empty());
    const PlatformContextGLES before = f.wrapper.GetContext();
    // Having no context is refused, and the refusal must leave the earlier context in place, since
    // framebuffer handles are tagged with it.
    EXPECT_FALSE(f.wrapper.SetContext(kNoPlatformContext));
    EXPECT_EQ(f.wrapper.GetContext(), before);
}

// An ES 2.0 driver has multisampling, framebuffer discard and 3D textures just as extensions, so
// the capabilities must be derived from the extension string.
TEST(GLESCapsFaked, ES2DriverGivesLevel1AndExtensionCapabilities)
{
    FakeGL fake;
    fake.version = "OpenGL ES 2.0 Fake 7";
    fake.extensionString = "GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample GL_OES_texture_3D";
    fake.integers[GL_MAX_SAMPLES] = 4;
    fake.integers[GL_MAX_VERTEX_ATTRIBS] = 8;
    GLWrapperGLES gl;
    int level = kGLContextLevelES2;
    {
        ConsoleCapture console;
        gl.Init(level);
        // The log gives the ES version while the level is a separate count: ES 2.0 is logged as 2
        // and is level 1.
        EXPECT_TRUE(console.Contains("GLES:     2\n"));
    }
    const GraphicsCaps& caps = gl.Caps();
    EXPECT_EQ(level, 1);
    EXPECT_EQ(caps.shaderLevel, 30);
    ASSERT_EQ(caps.supportedGpuProgramTypeCount, 1);
    EXPECT_EQ(caps.supportedGpuProgramTypes[0], 5);
    EXPECT_TRUE(caps.hasMultiSample);
    EXPECT_TRUE(caps.glesHasInvalidateFramebuffer);
    EXPECT_TRUE(caps.has3DTextures);
    // Below the ceiling of 15, so the driver's own number is kept.
    EXPECT_EQ(caps.glesMaxVertexAttributes, 8);
    // Clears the global pointer before the local wrapper goes out of scope. The tests without
    // FakeWrapper have to do this by hand after Init.
    GLWrapperGLES::SetCurrent(nullptr);
}

// The fake driver offers a generous set of extensions. Multisampling and framebuffer discard are
// found on a similar driver in the test above, so their absence here is due to the switch.
TEST(GLESCapsFaked, ForceClampedLeavesNoExtensionOnlyCapability)
{
    FakeGL fake;
    fake.version = "OpenGL ES 2.0 Fake";
    fake.extensionString = "GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample GL_EXT_texture_storage "
                           "GL_EXT_texture_filter_anisotropic GL_IMG_texture_compression_pvrtc GL_EXT_map_buffer_range "
                           "GL_EXT_texture_format_BGRA8888 GL_OES_depth24";
    fake.integers[GL_MAX_SAMPLES] = 4;
    fake.integers[GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT] = 16;
    // Has to be in place before Init, which is where the capabilities are worked out.
    ScopedCommandLine commandLine({"-force-clamped"});
    GLWrapperGLES gl;
    int level = kGLContextLevelES2;
    {
        ConsoleCapture quiet;
        gl.Init(level);
    }
    const GraphicsCaps& caps = gl.Caps();
    EXPECT_TRUE(caps.glesForceClamped);
    EXPECT_FALSE(caps.hasMultiSample);
    EXPECT_FALSE(caps.glesHasInvalidateFramebuffer);
    EXPECT_FALSE(caps.glesHasTextureStorage);
    EXPECT_FALSE(caps.hasAnisotropicFiltering);
    // The driver reports 16, but without the capability the value falls back to 1, which means no
    // anisotropy.
    EXPECT_EQ(caps.maxAnisotropy, 1);
    EXPECT_FALSE(caps.glesHasMapBufferRange);
    EXPECT_EQ(caps.glesTextureSwizzleMode, 0);
    EXPECT_FALSE(caps.supportsTextureFormat[32]);
    // Extension tests that are not marked clamped still count.
    EXPECT_TRUE(caps.glesHasDepth24);
    GLWrapperGLES::SetCurrent(nullptr);
}

// The level asked for is an upper limit: Init goes down to what the context supports and does not
// go above the request.
TEST(GLESCapsFaked, RequestedLevelIsLoweredToTheContext)
{
    struct Case
    {
        int requested, major, minor, expected, shaderLevel;
    };
    // Read as requested, major, minor, expected level, shader level. Level 3 asked of ES 3.0 gives
    // 2, and of ES 2.0 gives 1. Level 4 is kept on ES 3.2, and level 2 on the same driver stays 2
    // although more would be possible.
    const Case cases[] = {{3, 3, 0, 2, 40}, {4, 3, 2, 4, 50}, {2, 3, 2, 2, 40}, {3, 2, 0, 1, 30}};
    for (const Case& c : cases)
    {
        FakeGL fake;
        fake.integers[GL_MAJOR_VERSION] = c.major;
        fake.integers[GL_MINOR_VERSION] = c.minor;
        fake.integers[GL_MAX_VERTEX_ATTRIBS] = 16;
        GLWrapperGLES gl;
        int level = c.requested;
        {
            ConsoleCapture quiet;
            gl.Init(level);
        }
        EXPECT_EQ(level, c.expected) << c.requested << " on " << c.major << "." << c.minor;
        EXPECT_EQ(gl.Caps().glesLevel, c.expected);
        EXPECT_EQ(gl.Caps().shaderLevel, c.shaderLevel);
        // 16 attributes are reported, one more than the wrapper accepts.
        EXPECT_EQ(gl.Caps().glesMaxVertexAttributes, 15);
        EXPECT_TRUE(gl.Caps().glesIsPowerVR);
        GLWrapperGLES::SetCurrent(nullptr);
    }
}

// The wrapper remembers what is bound on each unit and leaves out repeated binds. That is valid
// just as long as deletion also clears the record, which the second half checks.
TEST(GLESStateCache, TextureBindingsAndDeletion)
{
    FakeWrapper f(kGLContextLevelES3);
    f.fake.integers[GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS] = 8;
    GLWrapperGLES& gl = f.wrapper;
    // FakeWrapper has already run Init, so a new number in the fake comes too late for the
    // capabilities. The limit is written into them directly as well.
    gl.Caps().maxTextureUnits = 8;

    // Same name, another target, same unit: one bind.
    gl.BindTextureOnUnit(0, 7, GL_TEXTURE_2D);
    // The cache compares the name on the unit and not the target, so this call sends nothing.
    gl.BindTexture(7, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(f.fake.Count("glBindTexture("), 1u);

    // Deleting a texture bound on units 0 and 3 while unit 5 is active.
    gl.BindTextureOnUnit(3, 7, GL_TEXTURE_2D);
    // Neither of the units that hold the texture is active, so the deletion has to switch units
    // and come back.
    gl.ActiveTexture(5);
    f.fake.ClearCalls();
    uint32_t name = 7;
    gl.DeleteTexture(name);
    EXPECT_EQ(name, kInvalidGLName);
    // Each unit holding the texture is made active and unbound in turn, then unit 5 is active
    // again, and the delete comes last. The whole list is compared, so an extra call or another
    // order fails.
    const std::vector<std::string> expected = {Call("glActiveTexture", {0}), Call("glBindTexture", {GL_TEXTURE_2D, 0}),
                                               Call("glActiveTexture", {3}), Call("glBindTexture", {GL_TEXTURE_2D, 0}),
                                               Call("glActiveTexture", {5}), Call("glDeleteTextures", {1, 7})};
    EXPECT_EQ(f.fake.calls, expected);
    // Name 0 and the invalid name are skipped without a GL call, so deleting something that was
    // not created, or deleting twice, does no harm.
    uint32_t none = 0, invalid = kInvalidGLName;
    f.fake.ClearCalls();
    gl.DeleteTexture(none);
    gl.DeleteTexture(invalid);
    EXPECT_TRUE(f.fake.calls.empty());
}

// Framebuffer objects are not shared between contexts, so a handle carries the context it was made
// in beside its name. The test moves between two pretended contexts, 0xA000 and 0xB000.
TEST(GLESStateCache, FramebufferHandlesKeepTheirContext)
{
    FakeGL fake;
    fake.currentContext = reinterpret_cast<void*>(0xA000);
    GLWrapperGLES gl;
    int level = kGLContextLevelES3;
    {
        ConsoleCapture quiet;
        gl.Init(level);
    }
    // Right after construction a bind of name 0 issues nothing.
    fake.ClearCalls();
    // Name 0 counts as bound from the start, and the foreign context in the handle does not change
    // that.
    gl.BindFramebuffer(0, GLObjectHandle{0, 0x1234});
    EXPECT_TRUE(fake.calls.empty());

    gl.ResetState();
    // ResetState takes up the context that is really current, so the handle for name 0 now carries
    // 0xA000.
    EXPECT_EQ(gl.GetBoundFramebuffer(0), (GLObjectHandle{0, 0xA000}));
    const GLObjectHandle ofA = gl.GenFramebuffer();
    gl.SetContext(0xB000);
    fake.ClearCalls();
    gl.BindFramebuffer(0, ofA);
    // The handle comes from context 0xA000 while 0xB000 is set. Its number could belong to a
    // different framebuffer there, so 0xFFFFFFFF is sent in its place.
    EXPECT_TRUE(fake.Has(Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0xFFFFFFFF})));

    // Deleting the bound framebuffer binds the fallback first; deleting the fallback itself binds 0.
    gl.SetContext(0xA000);
    const GLObjectHandle other = gl.GenFramebuffer();
    // A copy, because DeleteFramebuffer overwrites the handle it is given with the invalid one.
    GLObjectHandle doomed = ofA;
    gl.BindFramebuffer(0, doomed);
    fake.ClearCalls();
    gl.DeleteFramebuffer(doomed, other);
    // Exactly two calls: the bind of the fallback and then the delete.
    ASSERT_EQ(fake.calls.size(), 2u);
    EXPECT_EQ(fake.calls[0], Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, other.name}));
    EXPECT_EQ(doomed, GLObjectHandle::Invalid());
    // The fallback is the bound framebuffer after the first deletion. It cannot replace itself, so
    // name 0 is bound.
    GLObjectHandle fallback = other;
    fake.ClearCalls();
    gl.DeleteFramebuffer(fallback, other);
    EXPECT_EQ(fake.calls[0], Call("glBindFramebuffer", {GL_DRAW_FRAMEBUFFER, 0}));
    GLWrapperGLES::SetCurrent(nullptr);
}

// Each part sends the same state twice or asks for something that has no effect, and counts the
// calls that get through to GL.
TEST(GLESStateCache, AttributesDrawsClearsCullAndStencil)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    gl.SetVertexAttrib(2, 9, 0, 4, 0, 16, nullptr);
    // The same attribute setup again: the enable, the buffer bind and the pointer call all have to
    // be left out.
    gl.SetVertexAttrib(2, 9, 0, 4, 0, 16, nullptr);
    EXPECT_EQ(f.fake.Count("glEnableVertexAttribArray"), 1u);
    EXPECT_EQ(f.fake.Count("glBindBuffer"), 1u);
    EXPECT_EQ(f.fake.Count("glVertexAttribPointer"), 1u);

    f.fake.ClearCalls();
    // Switched off by hand to reach the path for drivers without base-vertex draws.
    gl.Caps().glesHasBaseVertex = false;
    gl.DrawElements(0, 8, 6, 4, 1);
    // Six indices from byte offset 8. The 4 that was passed does not appear in the plain call, so
    // nothing of it reaches the driver here.
    EXPECT_EQ(f.fake.calls, std::vector<std::string>{Call("glDrawElements", {GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, 8})});
    f.fake.ClearCalls();
    gl.DrawArrays(0, 0, 3, 1);
    // The open bracket keeps glDrawArraysInstanced out of this count. One instance has to use the
    // plain call.
    EXPECT_EQ(f.fake.Count("glDrawArrays("), 1u);
    EXPECT_EQ(f.fake.Count("glDrawArraysInstanced"), 0u);

    f.fake.ClearCalls();
    const float color[4] = {0, 0, 0, 0};
    // With an empty mask there is nothing to clear, so not even the state that a clear depends on
    // may be touched.
    gl.Clear(0, color, true, 0, 1.0f);
    EXPECT_TRUE(f.fake.calls.empty());

    gl.SetCullMode(5);
    gl.SetCullMode(5);
    EXPECT_TRUE(f.fake.calls.empty());

    static const uint8_t stencil[12] = {1, 0xFF, 0xFF, 0, 8, 2, 0, 0, 8, 2, 0, 0};
    gl.SetStencilState(stencil, 1);
    // Remembers the number of calls after the first setting; an equal state must not add to it.
    const size_t first = f.fake.calls.size();
    gl.SetStencilState(stencil, 1);
    EXPECT_EQ(f.fake.calls.size(), first);
    // A reset forgets the cached state, so the same values have to be sent again. The count of 2
    // is one call for each face.
    gl.ResetState();
    f.fake.ClearCalls();
    gl.SetStencilState(stencil, 1);
    EXPECT_EQ(f.fake.Count("glStencilFuncSeparate"), 2u);
}

// Buffers are bound for upload on one common target, so that filling an index or vertex buffer
// does not disturb the bindings used for drawing.
TEST(GLESStateCache, BuffersFollowTheUploadTarget)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    // Not Mali, buffers copyable: every buffer goes through the copy-write target.
    EXPECT_EQ(gl.BindBuffer(5, kGLArrayBufferIndex), static_cast<uint32_t>(GL_COPY_WRITE_BUFFER));
    // Another buffer kind but the same real target and name, so the cache answers and the count
    // stays at one bind.
    EXPECT_EQ(gl.BindBuffer(5, kGLElementArrayBufferIndex), static_cast<uint32_t>(GL_COPY_WRITE_BUFFER));
    EXPECT_EQ(f.fake.Count("glBindBuffer"), 1u);
    gl.BindUniformBuffer(3, 5);
    f.fake.ClearCalls();
    uint32_t name = 5;
    // Both places where buffer 5 is bound have to be cleared before the delete: the upload target
    // and uniform slot 3. GL may give the number to a new buffer later, and a stale record would
    // then make the wrapper skip a bind it needs.
    gl.DeleteBuffer(name);
    EXPECT_TRUE(f.fake.Has(Call("glBindBuffer", {GL_COPY_WRITE_BUFFER, 0})));
    EXPECT_TRUE(f.fake.Has(Call("glBindBufferBase", {GL_UNIFORM_BUFFER, 3, 0})));
    EXPECT_EQ(f.fake.calls.back(), Call("glDeleteBuffers", {1, 5}));
    EXPECT_EQ(name, kInvalidGLName);
}

// CheckErrors empties GL's queue of errors and logs each one, but gives up after a limit so that a
// driver that keeps reporting errors cannot hold it in the loop.
TEST(GLESDiagnostics, ErrorReportsStopAfterEleven)
{
    FakeWrapper f(kGLContextLevelES3);
    {
        ConsoleCapture console;
        EXPECT_TRUE(f.wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "file.cpp", 10));
        EXPECT_EQ(console.Text(), "");
    }
    // Twelve errors are queued. Eleven are logged, the eleventh takes the count past 10 and ends
    // the loop, and one stays in the queue.
    for (int i = 0; i < 12; ++i)
        f.fake.errors.push_back(GL_INVALID_OPERATION);
    ConsoleCapture console;
    EXPECT_FALSE(f.wrapper.CheckErrors("OPENGL NATIVE PLUG-IN ERROR", "file.cpp", 10));
    EXPECT_EQ(console.Count("OPENGL NATIVE PLUG-IN ERROR: GL_INVALID_OPERATION: Operation illegal in current state"),
              11u);
    EXPECT_TRUE(console.Contains("GLES: error count exceeds 10, stop reporting errors\n"));
    EXPECT_EQ(f.fake.errors.size(), 1u);
    // Removes the error left behind, so that the next check sees just the one added for it.
    f.fake.errors.clear();

    console.Clear();
    // A code without a text of its own still makes the check fail. The earlier stop does not carry
    // over to this call, and a null label is accepted.
    f.fake.errors.push_back(0x507);
    EXPECT_FALSE(f.wrapper.CheckErrors(nullptr, "", 0));
    EXPECT_TRUE(console.Contains("Unknown error"));
}

// The fake driver can fail on demand, which reaches cases a real compiler rarely gives, such as a
// failure without any message.
TEST(GLESShaders, FailedCompileAndLinkReportAndDelete)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    {
        f.fake.compileStatus = GL_FALSE;
        f.fake.infoLog = "0:1(1): error: syntax error";
        ConsoleCapture console;
        uint32_t shader = gl.CompileShader(0, "garbage");
        EXPECT_FALSE(gl.CheckShader(shader));
        EXPECT_EQ(shader, kInvalidGLName);
        EXPECT_TRUE(console.Contains("0:1(1): error: syntax error\n"));
        // The failed shader must be deleted exactly once.
        EXPECT_EQ(f.fake.Count("glDeleteShader"), 1u);
    }
    {
        // The compile status is still GL_FALSE from the block above; only the message is taken
        // away. A fixed text has to stand in for it, so that the log does not stay silent.
        f.fake.infoLog.clear();
        ConsoleCapture console;
        uint32_t shader = gl.CompileShader(4, "garbage");
        EXPECT_FALSE(gl.CheckShader(shader));
        EXPECT_TRUE(console.Contains("GLSL compilation failed, no infolog provided"));
    }
    {
        f.fake.linkStatus = GL_FALSE;
        f.fake.infoLog = "link failed here";
        ConsoleCapture console;
        // The stages can all be 0, because the recording GL answers with the link status set
        // above.
        uint32_t program = gl.CreateProgram(0, 0, 0, 0, 0);
        // Made current on purpose: GL merely marks a program in use for deletion and keeps it
        // alive until another one is used, so the wrapper has to unbind it first.
        gl.UseProgram(program, false);
        f.fake.ClearCalls();
        EXPECT_FALSE(gl.CheckProgram(program));
        EXPECT_EQ(program, kInvalidGLName);
        EXPECT_TRUE(console.Contains("-------- GLSL link error: link failed here\n\n"));
        // Deleting the current program unbinds it first.
        ASSERT_EQ(f.fake.calls.size(), 2u);
        EXPECT_EQ(f.fake.calls[0], Call("glUseProgram", {0}));
        EXPECT_EQ(gl.GetCurrentProgram(), 0u);
    }
}

// BuildSources writes text into the caller's buffers and needs no wrapper or context, so the
// shader variants can be checked without a driver.
TEST(GLESBlitProgram, SourcesPerLevelAndAlphaMode)
{
    char vertex[1024], fragment[1024];
    TextureBlitProgramGLES::BuildSources(kGLContextLevelES2, 1, true, vertex, sizeof(vertex), fragment,
                                         sizeof(fragment));
    // An empty first line where the version line would be. GLSL without that line is read as
    // version 1.00, which is what ES 2.0 understands.
    EXPECT_EQ(fragment[0], '\n');
    EXPECT_NE(strstr(fragment, "#define ATTRIBUTE_IN attribute"), nullptr);
    // Alpha mode 1 keeps the source alpha, and the flag adds the conversion of the colour to sRGB.
    // Mode 0 below writes 1.0 for alpha.
    EXPECT_NE(strstr(fragment, "FRAG_COLOR = vec4(LinearToSRGB(c.rgb), c.a);\n}\n"), nullptr);
    TextureBlitProgramGLES::BuildSources(kGLContextLevelES3, 0, false, vertex, sizeof(vertex), fragment,
                                         sizeof(fragment));
    // All 16 characters of the version line have to come first, since GLSL ES accepts nothing but
    // the version directive at the start of the source.
    EXPECT_EQ(strncmp(vertex, "#version 300 es\n", 16), 0);
    EXPECT_NE(strstr(fragment, "FRAG_COLOR = vec4(c.rgb, 1.0);"), nullptr);
}

// Some block formats cannot use the smallest levels of a chain. The function is not given the
// texture's size, so the number of levels to drop follows from the format row, the flags and the
// dimension.
TEST(GLESTextures, UsableMipCounts)
{
    struct Case
    {
        int row;
        uint32_t flags;
        int dimension, mips, expected;
    };
    // Row 52 keeps 6 of 9 levels in 2D, which for 256 x 256 ends at 8 x 8, and 5 as a cube. The 4
    // x 4 block formats lose two levels, so 9 become 7, ending at 4 x 4; with 2 the result is held
    // at 1. Uncompressed formats keep them all.
    const Case cases[] = {{52, kGLFormatCompressed, kTexDim2D, 9, 6},
                          {52, kGLFormatCompressed, kTexDimCUBE, 9, 5},
                          {50, kGLFormatCompressed, kTexDim2D, 9, 5},
                          {62, kGLFormatCompressed | kGLFormatBlock4x4MipChain, 2, 2, 1},
                          {62, kGLFormatCompressed | kGLFormatBlock4x4MipChain, 2, 9, 7},
                          {3, 0, kTexDim2D, 9, 9},
                          {3, 0, kTexDim2D, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GLWrapperGLES::GetUsableMipCount(c.row, c.flags, c.dimension, c.mips), c.expected) << c.row;
}

TEST(GLESTextures, StorageCreationRules)
{
    FakeWrapper f(kGLContextLevelES3);
    GLWrapperGLES& gl = f.wrapper;
    // PVRTC 4 bpp 256 x 256 with 9 mips: storage of 9 levels, max level 5.
    EXPECT_EQ(gl.CreateTextureStorage(1, GL_TEXTURE_2D, 52, 9, 256, 256, 1), 6);
    EXPECT_TRUE(f.fake.Has(Call("glTexParameteri", {GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5})));
    EXPECT_TRUE(f.fake.Has(Call("glTexStorage2D", {GL_TEXTURE_2D, 9, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, 256, 256})));

    // Immutable storage already there: no storage and no parameter call.
    f.fake.immutableFormat = 1;
    f.fake.ClearCalls();
    EXPECT_EQ(gl.CreateTextureStorage(1, GL_TEXTURE_2D, 3, 4, 64, 64, 1), 4);
    EXPECT_EQ(f.fake.Count("glTexParameteri"), 0u);
    EXPECT_EQ(f.fake.Count("glTexStorage2D"), 0u);

    // Sparse: a size that is no multiple of the page size is refused with the message.
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_X_ARB] = 256;
    f.fake.integers[GL_VIRTUAL_PAGE_SIZE_Y_ARB] = 256;
    int tw = 0, th = 0, tail = 0;
    ConsoleCapture console;
    EXPECT_FALSE(gl.CreateSparseTexture(GL_TEXTURE_2D, 3, 1, 1000, 512, &tw, &th, &tail));
    EXPECT_TRUE(console.Contains("Tile size for this format is 256x256; trying to create texture of size 1000x512"));
}

// ES 2.0 demands that the internal format equals the pixel format, so the sized format used at
// higher levels would be an error here. This fake offers no storage extension, which leaves
// glTexImage2D as the way to allocate.
TEST(GLESTextures, ES2StorageUsesThePixelFormatAsInternalFormat)
{
    FakeGL fake;
    fake.version = "OpenGL ES 2.0 Fake";
    GLWrapperGLES gl;
    int level = kGLContextLevelES2;
    {
        ConsoleCapture quiet;
        gl.Init(level);
    }
    fake.ClearCalls();
    gl.CreateTextureStorage(1, GL_TEXTURE_2D, 3, 1, 8, 8, 1);
    EXPECT_TRUE(fake.Has(Call("glTexImage2D", {GL_TEXTURE_2D, 0, GL_RGBA, 8, 8, GL_RGBA, GL_UNSIGNED_BYTE})));
    GLWrapperGLES::SetCurrent(nullptr);
}

// Two tables for the values Init takes from the driver: the first for reading the version string,
// the second for limits that are held within a range.
TEST(GLESCapsFaked, VersionStringsLimitsAndFamilies)
{
    struct Case
    {
        const char* version;
        int fromString;
        const char* driver;
        const char* deviceVersion;
    };
    // What follows the version number is the driver version, or "n/a" when nothing follows. A
    // string that does not begin like an ES version gives 0, and its device version gets "OpenGL "
    // in front.
    const Case cases[] = {{"OpenGL ES 3.0 V@1 build", 3, "V@1 build", "OpenGL ES 3.0 V@1 build"},
                          {"OpenGL ES 3.0", 3, "n/a", "OpenGL ES 3.0"},
                          {"WebGL 2.0", 0, "n/a", "OpenGL WebGL 2.0"}};
    for (const Case& c : cases)
    {
        FakeGL fake;
        fake.version = c.version;
        GraphicsCaps caps;
        GLWrapperGLES gl;
        int level = kGLContextLevelES3;
        {
            ConsoleCapture quiet;
            gl.Init(level, &caps);
        }
        // Capabilities passed to Init are filled in place and used from then on, so the caller's
        // object has to stay alive as long as the wrapper uses it.
        EXPECT_EQ(&gl.Caps(), &caps);
        EXPECT_EQ(caps.glesVersionFromString, c.fromString) << c.version;
        EXPECT_STREQ(caps.driverVersion.c_str(), c.driver) << c.version;
        EXPECT_STREQ(caps.deviceVersion.c_str(), c.deviceVersion) << c.version;
        GLWrapperGLES::SetCurrent(nullptr);
    }

    struct Limits
    {
        int colorAttachments, samples, expectedTargets, expectedSamples;
        bool multisample;
    };
    // Render targets are held between 1 and 8: 0 becomes 1, 16 becomes 8, and 3 stays. No samples
    // at all becomes 1, which does not count as multisampling.
    const Limits limits[] = {{0, 0, 1, 1, false}, {16, 4, 8, 4, true}, {3, 8, 3, 8, true}};
    for (const Limits& l : limits)
    {
        FakeGL fake;
        // This renderer name is what sets glesIsAMD, and with it the exceptions checked below.
        fake.renderer = "ATI Radeon HD 4850";
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = l.colorAttachments;
        fake.integers[GL_MAX_SAMPLES] = l.samples;
        GraphicsCaps caps;
        GLWrapperGLES gl;
        int level = kGLContextLevelES3;
        {
            ConsoleCapture quiet;
            gl.Init(level, &caps);
        }
        EXPECT_EQ(caps.maxRenderTargets, l.expectedTargets);
        EXPECT_EQ(caps.glesMaxSamples, l.expectedSamples);
        EXPECT_EQ(caps.hasMultiSample, l.multisample);
        EXPECT_TRUE(caps.glesIsAMD);
        EXPECT_EQ(caps.glesTextureSwizzleMode, 0);
        // ETC2 is refused on AMD drivers.
        EXPECT_FALSE(caps.supportsTextureFormat[45]);
        // The same tie between the two formats that the live driver has to show.
        EXPECT_EQ(caps.supportsRenderTextureFormat[25], caps.supportsRenderTextureFormat[19]);
        EXPECT_FALSE(caps.supportsRenderTextureFormat[7]);
        GLWrapperGLES::SetCurrent(nullptr);
    }
}

// The deferred path needs both the setting and at least four colour attachments. The cases try
// each condition without the other, and 3 and 4 attachments on either side of the limit.
TEST(GLESCapsFaked, TheDeferredPathOnlyUnderItsSettingWithFourTargets)
{
    const PlatformSettings saved = GetPlatformSettings();
    // Puts the saved settings back when the test ends, on an early exit as well, because the
    // settings are global and other tests read them.
    const ScopedGlobal<PlatformSettings> restore(SetPlatformSettings, saved, saved);
    const struct
    {
        bool setting;
        int colorAttachments;
        bool deferred;
    } cases[] = {{false, 8, false}, {true, 8, true}, {true, 4, true}, {true, 3, false}};
    for (const auto& c : cases)
    {
        PlatformSettings settings = saved;
        settings.deferredShading = c.setting;
        // Has to come before Init, which reads the setting while it works out the capabilities.
        SetPlatformSettings(settings);
        FakeGL fake;
        fake.integers[GL_MAX_COLOR_ATTACHMENTS] = c.colorAttachments;
        GraphicsCaps caps;
        GLWrapperGLES gl;
        int level = kGLContextLevelES3;
        {
            ConsoleCapture quiet;
            gl.Init(level, &caps);
        }
        EXPECT_EQ(caps.hasDeferredPath, c.deferred)
            << "setting " << c.setting << ", " << c.colorAttachments << " targets";
        GLWrapperGLES::SetCurrent(nullptr);
    }
}
