// Rewrites of GLSL stage texts before compilation (no GL needed).
#include "Runtime/GfxDevice/GLES/GlslSourcePatchingGLES.h"
#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <string>

namespace
{
// Runs the GLSL rewrites on short literal texts and compares whole results, so a lost line break
// or an insertion in another place fails as surely as a missing one. The patching tests start from
// PatchCaps, which describes a context with highp fragment floats and vertex textures and neither
// vendor flag, and then change the field whose effect they check. The record is passed on each
// call, so one test can alter it between calls.
GraphicsCaps PatchCaps(int level)
{
    GraphicsCaps caps;
    caps.glesLevel = level;
    caps.glesHasHighpFragment = true;
    caps.glesHasVertexTextures = true;
    caps.glesIsAdreno = false;
    caps.glesIsNVIDIA = false;
    return caps;
}

// Built from pointer and size, so the comparison covers the string's full length, and gtest can
// print both sides.
std::string Str(const core::string& s)
{
    return std::string(s.c_str(), s.size());
}
} // namespace

TEST(GlslSourcePatching, SplitsTheLeadingVersionAndExtensionLines)
{
    struct Case
    {
        const char* text;
        const char* prefix;
    };
    // Blank lines ahead of the version stay in the prefix, but a comment ends it at once. A last
    // directive without a line break still belongs to it.
    const Case cases[] = {
        {"#version 300 es\n#extension GL_EXT_foo : enable\nuniform vec4 a;\n",
         "#version 300 es\n#extension GL_EXT_foo : enable\n"},
        {"\t \n#version 300 es\r\n#define X 1\n", "\t \n#version 300 es\r\n"},
        {"// comment\n#version 300 es\n", ""},
        {"#version 300 es", "#version 300 es"},
        {"#ifdef VERTEX\n", ""},
        {"#ve", ""},
    };
    for (const Case& c : cases)
    {
        // Preset text shows that an empty prefix is really written, not just left alone.
        core::string prefix("untouched"), body("untouched");
        SplitLeadingDirectives(core::string(c.text), prefix, body);
        EXPECT_EQ(Str(prefix), c.prefix) << c.text;
        // Joined again, the two parts must give the input, so no character is dropped or doubled.
        EXPECT_EQ(Str(prefix) + Str(body), c.text);
    }
    // Empty input writes neither output, so strings passed in with old text keep it.
    core::string prefix("untouched"), body("untouched");
    SplitLeadingDirectives(core::string(), prefix, body);
    EXPECT_EQ(Str(prefix), "untouched");
    EXPECT_EQ(Str(body), "untouched");
}

TEST(GlslSourcePatching, FragmentTextsGetADefaultFloatPrecisionAfterTheirDirectives)
{
    GraphicsCaps caps = PatchCaps(kGLContextLevelES3);
    EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("#version 300 es\nout vec4 c;\n"), caps)),
              "#version 300 es\nprecision highp float;\nout vec4 c;\n");
    // A lowp statement is not a highp or mediump one.
    EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("precision lowp float;\n"), caps)),
              "precision highp float;\nprecision lowp float;\n");
    // Text without a line break after its version: the insertion is appended.
    EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("#version 300 es"), caps)),
              "#version 300 esprecision highp float;\n");
    // An existing mediump statement is enough to suppress the insertion, even though this context
    // has highp.
    const core::string already("#version 300 es\nprecision mediump float;\n");
    EXPECT_EQ(Str(PatchFragmentShaderSource(already, caps)), Str(already));

    caps.glesHasHighpFragment = false;
    EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("// c\n"), caps)), "precision mediump float;\n// c\n");

    // Desktop levels, both ends of the range included, get no precision statement.
    for (int level = kGLContextLevelDesktopFirst; level <= kGLContextLevelDesktopLast; ++level)
    {
        caps.glesLevel = level;
        EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("#version 150\n"), caps)), "#version 150\n");
    }
}

TEST(GlslSourcePatching, AdrenoDefineFollowsTheInsertedPrecision)
{
    GraphicsCaps caps = PatchCaps(kGLContextLevelES3);
    caps.glesIsAdreno = true;
    EXPECT_EQ(Str(PatchFragmentShaderSource(core::string("#version 300 es\nvoid main(){}\n"), caps)),
              "#version 300 es\nprecision highp float;\n#define TARVO_ADRENO_ES3 1\nvoid main(){}\n");
    EXPECT_EQ(Str(PatchVertexShaderSource(core::string("#version 300 es\nvoid main(){}\n"), caps)),
              "#version 300 es\n#define TARVO_ADRENO_ES3 1\nvoid main(){}\n");
}

TEST(GlslSourcePatching, ExternalImageExtensionLineIsEmptiedOnlyWhereNeeded)
{
    const core::string text("#version 300 es\n#extension GL_OES_EGL_image_external : require\nvoid main(){}\n");
    GraphicsCaps caps = PatchCaps(kGLContextLevelES3);
    EXPECT_EQ(Str(PatchVertexShaderSource(text, caps)), Str(text));
    // Three things must coincide before the line is emptied: no vertex textures, NVIDIA, and a
    // real #extension directive. A mention in a comment, as in the last text below, changes
    // nothing.
    caps.glesHasVertexTextures = false;
    EXPECT_EQ(Str(PatchVertexShaderSource(text, caps)), Str(text)); // not NVIDIA
    caps.glesIsNVIDIA = true;
    // The line break stays: compiler messages keep their line numbers.
    EXPECT_EQ(Str(PatchVertexShaderSource(text, caps)), "#version 300 es\n\nvoid main(){}\n");
    const core::string last("#version 300 es\n#extension GL_OES_EGL_image_external : require");
    EXPECT_EQ(Str(PatchVertexShaderSource(last, caps)), "#version 300 es\n");
    const core::string noDirective("#version 300 es\n// GL_OES_EGL_image_external\n");
    EXPECT_EQ(Str(PatchVertexShaderSource(noDirective, caps)), Str(noDirective));
}
