// GLSL programs built, reflected and fed on the machine's OpenGL ES driver through a live device.
#include "GLESTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/GfxDevice/GLES/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/GLES/GlslGpuProgramGLES.h"
#include "Runtime/GfxDevice/GLES/UniformBufferSetGLES.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/ShaderPropertySheet.h"
#include "Tests/Common/ScopedGlobal.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The device with its texture binding recorded (the texture slots are not this suite's subject).
class TextureRecordingDeviceGLES : public GfxDeviceGLES
{
  public:
    // Copies the array, since the pointer is the caller's and the test looks at the bindings after
    // the upload has returned. The base class is not called, so made-up texture ids such as 77
    // never reach GL.
    void SetTextures(int stage, int count, const GfxTextureBinding* bindings) override
    {
        textureStage = stage;
        textures.assign(bindings, bindings + count);
    }
    // Stays -1 until the first SetTextures call, so a check for the fragment stage fails if the
    // upload never passed its textures on.
    int textureStage = -1;
    std::vector<GfxTextureBinding> textures;
};

// Counts calls of one GL entry point of the wrapper's table for a scope, forwarding them.
struct Uniform4fvCounter
{
    // The replacement is a plain function pointer without user data, so the real entry and the
    // call list have to be static. s_Real is set before the table entry changes, so Record has a
    // target from its first call. Counters must not overlap: a second one would save Record as the
    // real entry, and Record would then call itself without end.
    explicit Uniform4fvCounter(GLWrapperGLES& gl) : m_GL(gl), m_Saved(gl.gl.glUniform4fv)
    {
        s_Real = m_Saved;
        s_Calls.clear();
        gl.gl.glUniform4fv = &Record;
    }
    // Puts the saved entry back but leaves s_Calls filled; the list is cleared by the next
    // counter's constructor.
    ~Uniform4fvCounter() { m_GL.gl.glUniform4fv = m_Saved; }
    // Has the signature and calling convention of the GL entry, because code that goes through the
    // function table calls it in the driver's place. The call is forwarded, so uniform values can
    // still be read back from the program afterwards.
    static void GL_APIENTRY Record(GLint location, GLsizei count, const GLfloat* values)
    {
        s_Calls.push_back({location, count});
        s_Real(location, count, values);
    }
    // Location and count tell which uniform was uploaded and how many vec4 it took; the values are
    // left out because ReadUniform gets them from the driver.
    struct Call
    {
        GLint location;
        GLsizei count;
    };
    static inline std::vector<Call> s_Calls;
    static inline decltype(GLFunctionTable::glUniform4fv) s_Real = nullptr;

  private:
    GLWrapperGLES& m_GL;
    decltype(GLFunctionTable::glUniform4fv) m_Saved;
};

// Restores one capability field at the end of a scope.
template <typename T> struct ScopedCapsField
{
    // The initialiser list reads the old value before the body overwrites the field. The field is
    // held by reference, so it has to outlive this object; the tests use it on the device's
    // capabilities, which live until TearDown.
    ScopedCapsField(T& field, T value) : m_Field(field), m_Saved(field) { field = value; }
    ~ScopedCapsField() { m_Field = m_Saved; }
    T& m_Field;
    T m_Saved;
};

// One text holds both stages, each inside its own #ifdef section. The two attributes lie apart in
// the channel numbering (channels 0 and 3), which lets a test tell channel numbers from GL
// locations.
const char kTwoAttributeProgram[] = R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
in vec4 _glesMultiTexCoord0;
out vec2 uv;
void main() { uv = _glesMultiTexCoord0.xy; gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
in vec2 uv;
out vec4 color;
void main() { color = vec4(uv, 0.0, 1.0); }
#endif
)";

// Uniforms of every form reflection knows; each is used so that the linker keeps it.
const char kReflectedProgram[] = R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
uniform vec4 hlslcc_mtx4x4tarvo_ObjectToWorld[4];
uniform vec4 hlslcc_mtx4x4tarvo_MatrixVP[4];
uniform vec4 hlslcc_mtx4x4_Pair[8];
uniform mat4 _Plain;
uniform vec4 hlslcc_mtx4x4;
uniform vec4 _Arr[3];
void main()
{
    vec4 p = hlslcc_mtx4x4tarvo_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4tarvo_ObjectToWorld[1] * in_POSITION0.y
        + hlslcc_mtx4x4tarvo_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4tarvo_ObjectToWorld[3];
    p = hlslcc_mtx4x4tarvo_MatrixVP[0] * p.x + hlslcc_mtx4x4tarvo_MatrixVP[1] * p.y
        + hlslcc_mtx4x4tarvo_MatrixVP[2] * p.z + hlslcc_mtx4x4tarvo_MatrixVP[3] * p.w;
    gl_Position = p + hlslcc_mtx4x4_Pair[7] + _Plain * p + hlslcc_mtx4x4 + _Arr[2];
}
#endif
#ifdef FRAGMENT
uniform vec4 _Color;
uniform float _Scale;
uniform ivec2 _IntVec;
uniform sampler2D _MainTex;
uniform mediump sampler2DShadow hlslcc_zcmp_Shadow;
layout(std140) uniform Props { vec4 _BlockColor; mat4 _BlockMat; float _BlockScale; };
layout(std140) uniform TarvoInstancingProps { vec4 _InstColor; };
out vec4 color;
void main()
{
    color = _Color * _Scale + vec4(_IntVec, 0.0, 0.0) + texture(_MainTex, vec2(0.5))
        + texture(hlslcc_zcmp_Shadow, vec3(0.5)) + _BlockColor + _BlockMat[1] + _BlockScale + _InstColor;
}
#endif
)";

// Reflected parameters carry name indices instead of strings, so the tests turn their literals
// into the same indices before comparing.
int32_t IdOf(const char* name)
{
    return FastPropertyName(name).index;
}

// Linear search that returns null when the name is absent. Tests rely on the null both ways: to
// find a parameter, and to prove that a name was kept out of the list. The pointer refers into the
// group and is valid only as long as its value list is unchanged.
const GpuValueParameter* FindValue(const GpuValueGroup& group, const char* name)
{
    for (const GpuValueParameter& v : group.values)
        if (v.nameID == IdOf(name))
            return &v;
    return nullptr;
}

// Each test gets a fresh ES 3 device. Programs made through Create are recorded in m_Made, so
// TearDown can destroy them while the device still exists, even when an assertion ended the test
// early.
class GlslProgramLiveTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        const char* reason = nullptr;
        // A skip here keeps the test body from running, but googletest still calls TearDown, which
        // therefore has to cope with a null device.
        if (!EAGLContext::IsAvailable(&reason))
            GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
        ConsoleCapture quiet;
        m_Device = std::make_unique<TextureRecordingDeviceGLES>();
        ASSERT_TRUE(m_Device->Init(kGLContextLevelES3));
        // Installs the GLSL program maker; without it CreateGpuProgram returns null even for the
        // supported type.
        m_Device->InitPrograms();
    }
    void TearDown() override
    {
        // Runs first because destroying a program needs the live device. After a skipped SetUp the
        // list is empty, so the null device is not touched here.
        for (Made& made : m_Made)
        {
            m_Device->DestroyGpuProgram(made.program);
            // The reflected parameters belong to whoever passed the output in, not to the program.
            // They are null for programs that failed or had an empty source.
            if (made.output.parameters != nullptr)
                TARVO_DELETE(made.output.parameters, kMemGfxDevice);
        }
        if (m_Device != nullptr)
        {
            // The program maker is taken down while the device is still there, then the device
            // itself goes.
            m_Device->ShutdownPrograms();
            m_Device.reset();
        }
        // Reached through a static call and so not tied to the device's lifetime: it is torn down
        // separately, after the device and its programs are gone.
        DataBufferPoolGLES::Destroy();
        // The wrapper belonged to the device that was just destroyed, so no pointer to it may stay
        // behind for the next test.
        GLWrapperGLES::SetCurrent(nullptr);
    }

    // Keeps a program together with everything its creation wrote to. output.usedNames points at
    // the used member of the same object, so a Made must stay at its address once Create has
    // filled it in.
    struct Made
    {
        GpuProgram* program = nullptr;
        GpuProgramOutput output;
        UsedPropertyNames used{kMemGfxDevice};
    };
    // Returns the record without checking the program, so that tests of failing sources can look
    // at it too. The shader name may be null. The reference stays valid across later calls,
    // because m_Made is a deque that only grows at its end.
    Made& Create(const char* source, const char* shaderName = "Test/Shader")
    {
        m_Made.emplace_back();
        Made& made = m_Made.back();
        // Name and used-name list are inputs of the build: they have to be set before
        // CreateGpuProgram, which prints the first in its messages and fills the second.
        made.output.shaderName = shaderName;
        made.output.usedNames = &made.used;
        made.program = m_Device->CreateGpuProgram(4, source, &made.output);
        return made;
    }
    // Unchecked cast: use it only on a non-null program, which here comes from the GLSL maker.
    GlslGpuProgramGLES& Glsl(Made& made) { return *static_cast<GlslGpuProgramGLES*>(made.program); }
    GLWrapperGLES& GL() { return m_Device->GetApi(); }
    // Returns the capabilities the program builder itself reads, by reference, so a
    // ScopedCapsField on one of them changes how the next program is built.
    GraphicsCaps& Caps() { return GL().Caps(); }

    // Reads a float uniform back from the driver, which proves that the value arrived and not
    // merely that a GL call was made. An array element is named with its index, as in "_Arr[2]".
    // The result holds the first components floats.
    std::vector<float> ReadUniform(uint32_t program, const char* name, int components)
    {
        using GetUniformfv = void(GL_APIENTRY*)(GLuint, GLint, GLfloat*);
        // The query is resolved by name and called through a local pointer type instead of the
        // wrapper's function table.
        const auto get = reinterpret_cast<GetUniformfv>(ResolveGLEntryPoint("glGetUniformfv"));
        // Sixteen floats hold the largest float uniform, a mat4, however few components the test
        // asks for. The -1 fill shows up in a comparison if the driver wrote nothing.
        std::vector<float> values(16, -1.0f);
        const GLint location = GL().gl.glGetUniformLocation(program, name);
        EXPECT_GE(location, 0) << name;
        get(program, location, values.data());
        values.resize(static_cast<size_t>(components));
        return values;
    }

    std::unique_ptr<TextureRecordingDeviceGLES> m_Device;
    // A deque, not a vector: growing a vector would move the elements, breaking the references
    // Create returned and the usedNames pointers inside each element.
    std::deque<Made> m_Made;
};
} // namespace

// Channels and locations are two numberings. The attributes take GL locations 0 and 1 without a
// gap, although their channels are 0 and 3.
TEST_F(GlslProgramLiveTest, AttributesGetDenseLocationsInTableOrder)
{
    ConsoleCapture console;
    Made& made = Create(kTwoAttributeProgram);
    ASSERT_NE(made.program, nullptr);
    ASSERT_TRUE(made.program->IsSupported()) << console.Text();
    GlslGpuProgramGLES& program = Glsl(made);
    EXPECT_EQ(program.m_ImplementationKind, 6);
    EXPECT_TRUE(program.HasStage(kShaderVertex));
    EXPECT_TRUE(program.HasStage(kShaderFragment));
    EXPECT_FALSE(program.HasStage(3));
    EXPECT_EQ(GL().gl.glGetAttribLocation(program.GetGLProgram(), "_glesVertex"), 0);
    EXPECT_EQ(GL().gl.glGetAttribLocation(program.GetGLProgram(), "_glesMultiTexCoord0"), 1);
    // Bits 0 and 3 make 9: the mask is indexed by channel, not by GL location, which would have
    // given 3.
    EXPECT_EQ(made.output.channelMask, (1u << 0) | (1u << 3));
    ASSERT_NE(made.output.parameters, nullptr);
    // The fragment text has no precision statement: it compiled, so one was inserted.
    EXPECT_FALSE(console.Contains("error")) << console.Text();
}

TEST_F(GlslProgramLiveTest, AttributeNamesAreFoundAsPlainSubstrings)
{
    // "in_TEXCOORD10" contains "in_TEXCOORD1": channel 4 is bound.
    Made& made = Create(R"(#version 300 es
#ifdef VERTEX
in vec4 in_POSITION0;
in vec4 in_TEXCOORD10;
void main() { gl_Position = in_POSITION0 + in_TEXCOORD10; }
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(made.program->IsSupported());
    // The mask is 1 + 16 = 17: the position, plus the channel of the shorter name found inside the
    // longer one.
    EXPECT_EQ(made.output.channelMask, (1u << 0) | (1u << 4));
}

// The names stand in a comment of the vertex section, which is enough because the search works on
// text and not on declared attributes. The shader itself declares one attribute, so it still
// compiles and links.
TEST_F(GlslProgramLiveTest, TooManyAttributeNamesLogOnceAndLeaveEveryChannel)
{
    std::string source = "#version 300 es\n#ifdef VERTEX\n// ";
    // The space after each name keeps neighbours from running together into a text that matches
    // some other name.
    for (int row = 0; row < kGlslVertexAttributeCount; ++row)
        source += std::string(GetGlslVertexAttributeName(row)) + " ";
    source += "\nin vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
              "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    ConsoleCapture console;
    Made& made = Create(source.c_str());
    // The count must be exactly one: the message comes once per build, not once per name beyond
    // the limit.
    EXPECT_EQ(console.Count("Shader uses too many vertex attributes for this platform (max is 15)"), 1u)
        << console.Text();
    ASSERT_TRUE(made.program->IsSupported());
    // With the search given up, the mask has all 32 bits set instead of a partial set that would
    // leave out attributes the shader may read.
    EXPECT_EQ(made.output.channelMask, 0xFFFFFFFFu);
    EXPECT_EQ(GL().gl.glGetAttribLocation(Glsl(made).GetGLProgram(), "_glesVertex"), 0);
}

// Covers failures at different steps: compiling, linking, cutting the text into sections, and a
// stage the device lacks. In each case a program object still comes back, unsupported, with GL
// program 0 and no parameters.
TEST_F(GlslProgramLiveTest, BadGlslLeavesTheProgramUnsupported)
{
    struct Case
    {
        const char* what;
        const char* source;
        const char* name;
        const char* line;
    };
    // In the link case both stages compile alone; linking fails because the fragment stage reads
    // an input the vertex stage never writes. That case also passes a null shader name, which is
    // printed as '<unknown>'.
    const Case cases[] = {
        {"compile error", "#version 300 es\n#ifdef VERTEX\nvoid main() { this is not glsl; }\n#endif\n", "Broken",
         "Note: Creation of internal variant of shader 'Broken' failed.\n"},
        {"link error",
         "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\n"
         "in vec4 never;\nout vec4 c;\nvoid main() { c = never; }\n#endif\n",
         nullptr, "Note: Creation of internal variant of shader '<unknown>' failed.\n"},
        {"unterminated section", "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n", "Open",
         "Note: Creation of internal variant of shader 'Open' failed.\n"},
        {"geometry stage without geometry shaders",
         "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef GEOMETRY\n"
         "void main() {}\n#endif\n",
         "Geo", "Note: Creation of internal variant of shader 'Geo' failed.\n"},
    };
    // Forced off so that the geometry case fails on drivers that do have geometry shaders. The
    // other cases have no geometry section and are not affected.
    ScopedCapsField<bool> noGeometry(Caps().glesHasGeometryShaders, false);
    for (const Case& c : cases)
    {
        ConsoleCapture console;
        Made& made = Create(c.source, c.name);
        // A failed build is told by IsSupported, not by a null program, so the object has to exist
        // before it can be asked.
        ASSERT_NE(made.program, nullptr) << c.what;
        EXPECT_FALSE(made.program->IsSupported()) << c.what;
        EXPECT_EQ(Glsl(made).GetGLProgram(), 0u) << c.what;
        EXPECT_EQ(made.output.parameters, nullptr) << c.what;
        EXPECT_TRUE(console.Contains(c.line)) << c.what << ": " << console.Text();
    }
    // Failed compiles and links must not leave a GL error pending, or a later check would blame
    // unrelated code for it.
    EXPECT_TRUE(GL().CheckErrors("bad programs", "", 0));
}

// A second program from the same text takes the first's GL objects only when that build printed
// nothing: every request prints what a build of its own prints, and gets the same lists and names.
TEST_F(GlslProgramLiveTest, ASecondRequestPrintsAndGetsWhatABuildOfItsOwnWould)
{
    std::string tooManyAttributes = "#version 300 es\n#ifdef VERTEX\n// ";
    for (int row = 0; row < kGlslVertexAttributeCount; ++row)
        tooManyAttributes += std::string(GetGlslVertexAttributeName(row)) + " ";
    tooManyAttributes += "\nin vec4 _glesVertex;\nvoid main() { gl_Position = _glesVertex; }\n#endif\n"
                         "#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n";
    struct Case
    {
        const char* what;
        std::string source;
        // True when the second request is expected to take over the first one's GL program. The
        // loop also checks that this goes with an empty console.
        bool shared;
    };
    const Case cases[] = {
        {"quiet build", kReflectedProgram, true},
        {"compile error", "#version 300 es\n#ifdef VERTEX\nvoid main() { this is not glsl; }\n#endif\n", false},
        {"too many attributes", tooManyAttributes, false},
        {"refused parameter",
         "#version 300 es\n#ifdef VERTEX\nuniform vec4 _Big[1100];\nvoid main() { gl_Position = _Big[1099]; }\n"
         "#endif\n#ifdef FRAGMENT\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n#endif\n",
         false},
    };
    // Builds each source twice with separate captures, then compares text, support, mask, names
    // and parameters. Both Made pointers stay valid while the second is created, since the deque
    // does not move its elements.
    for (const Case& c : cases)
    {
        std::string printed[2];
        Made* made[2];
        for (int i = 0; i < 2; ++i)
        {
            ConsoleCapture console;
            made[i] = &Create(c.source.c_str(), "Twice");
            printed[i] = console.Text();
        }
        EXPECT_EQ(printed[1], printed[0]) << c.what;
        // Ties sharing to silence: the shared case must print nothing, and each of the others must
        // print something, so that the equality above does not pass on two empty strings by
        // accident.
        EXPECT_EQ(printed[0].empty(), c.shared) << c.what << ": " << printed[0];
        GlslGpuProgramGLES& first = Glsl(*made[0]);
        GlslGpuProgramGLES& second = Glsl(*made[1]);
        EXPECT_EQ(second.IsSupported(), first.IsSupported()) << c.what;
        // Two holders when the GL program is shared, otherwise one each. The count is 1 for a
        // failed build too.
        EXPECT_EQ(first.GetGLProgramHolderCount(), c.shared ? 2 : 1) << c.what;
        // Two failed builds both report program 0, which would compare as equal and look like
        // sharing, so the identity check is skipped for them.
        if (first.GetGLProgram() != 0)
        {
            EXPECT_EQ(second.GetGLProgram() == first.GetGLProgram(), c.shared) << c.what;
        }
        EXPECT_EQ(made[1]->output.channelMask, made[0]->output.channelMask) << c.what;
        EXPECT_EQ(std::vector<int32_t>(made[1]->used.begin(), made[1]->used.end()),
                  std::vector<int32_t>(made[0]->used.begin(), made[0]->used.end()))
            << c.what;
        // Has to stop the test on a mismatch, because the code below dereferences both pointers
        // after testing just the first.
        ASSERT_EQ(made[1]->output.parameters == nullptr, made[0]->output.parameters == nullptr) << c.what;
        if (made[0]->output.parameters == nullptr)
            continue;
        const GpuProgramParameters& a = *made[0]->output.parameters;
        const GpuProgramParameters& b = *made[1]->output.parameters;
        // Even when the GL program is shared, each request gets its own parameter object. TearDown
        // deletes one per Made, so a common object would be deleted twice.
        EXPECT_NE(&a, &b) << c.what;
        EXPECT_EQ(b.preparedSize, a.preparedSize) << c.what;
        EXPECT_EQ(b.defaultGroup.values.size(), a.defaultGroup.values.size()) << c.what;
        EXPECT_EQ(b.constantBuffers.size(), a.constantBuffers.size()) << c.what;
        EXPECT_EQ(b.textures.size(), a.textures.size()) << c.what;
        // The built-in matrix slots, locations included, must be the same byte for byte, since the
        // second request may not have reflected anything itself.
        EXPECT_EQ(std::memcmp(b.perDraw, a.perDraw, sizeof(a.perDraw)), 0) << c.what;
    }
    // Another capability set is another build.
    Made& plain = Create(kTwoAttributeProgram);
    // Eight attributes are still plenty for a shader that uses two, so nothing in the result
    // forces a new build; the changed capability alone must keep the two programs apart.
    ScopedCapsField<int32_t> fewerAttributes(Caps().glesMaxVertexAttributes, 8);
    Made& narrower = Create(kTwoAttributeProgram);
    EXPECT_NE(Glsl(narrower).GetGLProgram(), Glsl(plain).GetGLProgram());
    EXPECT_EQ(Glsl(plain).GetGLProgramHolderCount(), 1);
}

// With no GL program and nothing to upload, ApplyParameters hands back the very pointer it was
// given: no bytes of the value buffer were consumed.
TEST_F(GlslProgramLiveTest, EmptySourceIsASupportedProgramWithoutGLObjects)
{
    Made& made = Create("");
    ASSERT_TRUE(made.program->IsSupported());
    EXPECT_EQ(Glsl(made).GetGLProgram(), 0u);
    EXPECT_EQ(made.output.parameters, nullptr);
    GpuProgramParameters params;
    const uint8_t values[4] = {};
    GlslUploadTargetsGLES targets;
    targets.gl = &GL();
    EXPECT_EQ(Glsl(made).ApplyParameters(targets, params, values), values);
}

TEST_F(GlslProgramLiveTest, TwoCharacterStagePartIsAbsentAndVertexTexturesAreChecked)
{
    // Between "#ifdef GEOMETRY" and "#endif" stand just a newline and a space, two characters,
    // which counts as no geometry stage. The "// tex2D" comment in the vertex section serves the
    // second half of the test.
    const char* source = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n// tex2D\n"
                         "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nout vec4 c;\n"
                         "void main() { c = vec4(1.0); }\n#endif\n#ifdef GEOMETRY\n #endif\n";
    Made& supported = Create(source);
    EXPECT_TRUE(supported.program->IsSupported());
    EXPECT_FALSE(Glsl(supported).HasStage(3));

    // Without vertex texture units even a mention in a comment refuses the vertex stage.
    ScopedCapsField<bool> noVertexTextures(Caps().glesHasVertexTextures, false);
    ConsoleCapture console;
    // The text is the same as before, but the capability has changed, so this is a build of its
    // own and not the supported program handed out again.
    Made& refused = Create(source, "VertexFetch");
    EXPECT_FALSE(refused.program->IsSupported());
    EXPECT_TRUE(console.Contains("GLES20: vprog textures are used, but not supported.")) << console.Text();
    EXPECT_TRUE(console.Contains("Note: Creation of internal variant of shader 'VertexFetch' failed."));
}

// The shader samples two textures. A limit of 2 accepts it and a limit of 1 refuses it, which
// places the comparison at "more than the limit".
TEST_F(GlslProgramLiveTest, TextureUnitLimitAcceptsExactlyTheLimit)
{
    const char* source = "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                         "void main() { gl_Position = _glesVertex; }\n#endif\n#ifdef FRAGMENT\nuniform sampler2D _A;\n"
                         "uniform sampler2D _B;\nout vec4 c;\nvoid main() { c = texture(_A, vec2(0.0)) + "
                         "texture(_B, vec2(0.0)); }\n#endif\n";
    {
        // The inner scope ends before the second override starts, so that one saves the driver's
        // real limit and not the 2.
        ScopedCapsField<int32_t> units(Caps().maxTextureUnits, 2);
        EXPECT_TRUE(Create(source).program->IsSupported());
    }
    ScopedCapsField<int32_t> units(Caps().maxTextureUnits, 1);
    ConsoleCapture console;
    Made& made = Create(source, "Sampling");
    EXPECT_FALSE(made.program->IsSupported());
    EXPECT_TRUE(console.Contains(
        "Warning: Shader 'Sampling' exceeds the number of texture image units, marking as unsupported.\n"));
}

TEST_F(GlslProgramLiveTest, ReflectionFollowsTheNameRules)
{
    ConsoleCapture console;
    Made& made = Create(kReflectedProgram);
    // Stops here on failure, because the parameters dereferenced below would be null.
    ASSERT_TRUE(made.program->IsSupported()) << console.Text();
    EXPECT_FALSE(console.Contains("GLSL:")) << console.Text();
    const GpuProgramParameters& params = *made.output.parameters;
    const uint32_t program = Glsl(made).GetGLProgram();

    // The prefixed object-to-world matrix fills built-in slot 0 and stays out of the value list.
    const GpuPerDrawMatrixSlot& world = params.perDraw[0];
    // The slot holds the location of element 0; the remaining three vec4 follow from there in a
    // single upload.
    EXPECT_EQ(world.location, GL().gl.glGetUniformLocation(program, "hlslcc_mtx4x4tarvo_ObjectToWorld[0]"));
    EXPECT_EQ(world.rowCount, 4);
    EXPECT_EQ(world.colCount, 4);
    EXPECT_EQ(world.flag, 1);
    // Looked up without the "hlslcc_mtx4x4" prefix, since that is the form in which matrix names
    // appear in the value list.
    EXPECT_EQ(FindValue(params.defaultGroup, "tarvo_ObjectToWorld"), nullptr);
    EXPECT_GE(params.perDraw[5].location, 0);
    // A negative location marks a built-in matrix this program does not use.
    EXPECT_LT(params.perDraw[1].location, 0);

    // An arraySize of 0 means the uniform is no array, and rows of 1 mean a vector or scalar. The
    // last column holds the two flag bits that are compared.
    struct Expected
    {
        const char* name;
        int arraySize, dataType, rows, columns, flags;
    };
    // The array size of a prefixed matrix counts matrices, not vectors: "_Pair" has 8 vec4, 8 / 4
    // = 2 matrices, while the 4 vec4 of "tarvo_MatrixVP" are one matrix and give 0. A uniform
    // called just "hlslcc_mtx4x4" has no name left after the prefix, so it stays a plain vector
    // under its full name. The integer vector differs in data type.
    const Expected expected[] = {
        {"tarvo_MatrixVP", 0, 0, 4, 4, 3}, {"_Pair", 2, 0, 4, 4, 3},   {"_Plain", 0, 0, 4, 4, 1},
        {"hlslcc_mtx4x4", 0, 0, 1, 4, 0},  {"_Arr", 3, 0, 1, 4, 0},    {"_Color", 0, 0, 1, 4, 0},
        {"_Scale", 0, 0, 1, 1, 0},         {"_IntVec", 0, 1, 1, 2, 0},
    };
    for (const Expected& e : expected)
    {
        const GpuValueParameter* v = FindValue(params.defaultGroup, e.name);
        ASSERT_NE(v, nullptr) << e.name;
        EXPECT_EQ(v->arraySize, e.arraySize) << e.name;
        EXPECT_EQ(v->dataType, e.dataType) << e.name;
        EXPECT_EQ(v->rowCount, e.rows) << e.name;
        EXPECT_EQ(v->colCount, e.columns) << e.name;
        // Masked to the two low bits, so other flag bits may be set without failing the test.
        EXPECT_EQ(v->flags & 3, e.flags) << e.name;
        EXPECT_GE(v->index, 0) << e.name;
    }
    // The exact count catches strays: the object-to-world matrix, the samplers and the block
    // members must not show up in this group.
    EXPECT_EQ(params.defaultGroup.values.size(), std::size(expected));
    // Ordered scalars, vectors, matrices.
    EXPECT_EQ(params.defaultGroup.scalarCount, 1);
    // The vectors are "hlslcc_mtx4x4", "_Arr", "_Color" and "_IntVec"; with one scalar and three
    // matrices that gives the 8 expected entries.
    EXPECT_EQ(params.defaultGroup.vectorCount, 4);
    EXPECT_EQ(params.defaultGroup.matrixCount, 3);

    // Samplers: consecutive units in uniform order, set in the program.
    ASSERT_EQ(params.textures.size(), 2u);
    std::vector<int32_t> textureNames;
    for (const GpuTextureParameter& t : params.textures)
    {
        textureNames.push_back(t.nameID);
        EXPECT_EQ(t.dimension, 2);
        EXPECT_EQ(t.samplerIndex, -1);
        // Starts at -1, so a query that writes nothing cannot pass for unit 0.
        GLint unit = -1;
        // The shadow sampler is reflected as "_Shadow", but GL knows it under its prefixed name,
        // so the location query has to go back to that one.
        const char* glName = t.nameID == IdOf("_MainTex") ? "_MainTex" : "hlslcc_zcmp_Shadow";
        GL().gl.glGetUniformiv(program, GL().gl.glGetUniformLocation(program, glName), &unit);
        EXPECT_EQ(unit, t.index);
    }
    EXPECT_NE(std::find(textureNames.begin(), textureNames.end(), IdOf("_Shadow")), textureNames.end());
    EXPECT_NE(params.textures[0].index, params.textures[1].index);

    // Uniform blocks: one entry each, bound at its index; the instancing block contributes no values.
    ASSERT_EQ(params.constantBuffers.size(), 2u);
    for (size_t b = 0; b < 2; ++b)
    {
        const GpuValueGroup& group = params.constantBuffers[b];
        EXPECT_EQ(group.binding, static_cast<int>(b));
        // The order of the blocks is left to the driver, so the name and not the index decides
        // which expectations apply.
        if (group.nameID == IdOf("Props"))
        {
            EXPECT_EQ(group.mode, 0);
            // The float at offset 80 takes 4 bytes, but the std140 size is rounded up to a
            // multiple of 16: 84 becomes 96.
            EXPECT_EQ(group.size, 16 + 64 + 16);
            const GpuValueParameter* color = FindValue(group, "_BlockColor");
            const GpuValueParameter* matrix = FindValue(group, "_BlockMat");
            const GpuValueParameter* scale = FindValue(group, "_BlockScale");
            ASSERT_TRUE(color != nullptr && matrix != nullptr && scale != nullptr);
            EXPECT_EQ(color->index, 0);
            EXPECT_EQ(matrix->index, 16);
            // 16 bytes of colour and 64 of matrix come first, so the scale starts at 80.
            EXPECT_EQ(scale->index, 80);
        }
        else
        {
            EXPECT_EQ(group.nameID, IdOf("TarvoInstancingProps"));
            EXPECT_EQ(group.mode, 1);
        }
    }
    EXPECT_FALSE(params.invalid);
    // Used names: properties, not built-ins.
    EXPECT_NE(std::find(made.used.begin(), made.used.end(), IdOf("_Color")), made.used.end());
    EXPECT_EQ(std::find(made.used.begin(), made.used.end(), IdOf("tarvo_MatrixVP")), made.used.end());
}

TEST_F(GlslProgramLiveTest, ArrayWithoutFirstElementSuffixIsRefused)
{
    // The driver reports arrays with "[0]"; one that drops it is simulated by editing the answer.
    static decltype(GLFunctionTable::glGetActiveUniform) real = nullptr;
    real = GL().gl.glGetActiveUniform;
    GL().gl.glGetActiveUniform =
        [](GLuint program, GLuint index, GLsizei capacity, GLsizei* length, GLint* size, GLenum* type, GLchar* name)
    {
        real(program, index, capacity, length, size, type, name);
        if (std::strcmp(name, "_Arr[0]") == 0)
        {
            // Cuts "_Arr[0]" after its fourth character. Size and type stay as the driver gave
            // them, so reflection sees a three-element array whose name has no index.
            name[4] = '\0';
            *length = 4;
        }
    };
    ConsoleCapture console;
    Made& made = Create(kReflectedProgram);
    // Restored right after the build and before any assertion, since a failing ASSERT leaves the
    // function and would keep the edited entry in the table.
    GL().gl.glGetActiveUniform = real;
    ASSERT_TRUE(made.program->IsSupported());
    EXPECT_EQ(console.Count("GLSL: unsupported array parameter '_Arr'"), 1u) << console.Text();
    // Only the odd array is dropped; the program stays supported and its other uniforms are still
    // reflected.
    EXPECT_EQ(FindValue(made.output.parameters->defaultGroup, "_Arr"), nullptr);
    EXPECT_NE(FindValue(made.output.parameters->defaultGroup, "_Color"), nullptr);
}

// Follows values the whole way: from the property sheet through PrepareValues into a packed
// buffer, and from there through ApplyParameters into GL uniforms, the uniform block store and the
// device's texture bindings.
TEST_F(GlslProgramLiveTest, PreparedValuesReachTheProgramAndUnchangedOnesAreSkipped)
{
    Made& made = Create(kReflectedProgram);
    ASSERT_TRUE(made.program->IsSupported());
    const GpuProgramParameters& params = *made.output.parameters;
    GlslGpuProgramGLES& program = Glsl(made);
    const uint32_t glProgram = program.GetGLProgram();

    ShaderPropertySheet sheet(kMemShader);
    sheet.SetVector(IdOf("_Color"), Vector4f(0.25f, 0.5f, 0.75f, 1.0f), 0);
    sheet.SetFloat(IdOf("_Scale"), 0, 3.0f);
    // The fractions are chosen to tell truncation from rounding: rounding would give 3 and -4,
    // flooring 2 and -4.
    sheet.SetVector(IdOf("_IntVec"), Vector4f(2.7f, -3.9f, 0.0f, 0.0f), 0);
    sheet.SetVector(IdOf("_BlockColor"), Vector4f(9.0f, 8.0f, 7.0f, 6.0f), 0);
    sheet.SetFloat(IdOf("_BlockScale"), 0, 5.0f);
    const float arr[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    sheet.SetArray(IdOf("_Arr"), kShaderPropVector, arr, 3);
    // Two matrices of 16 floats, numbered 100 to 131, so any vec4 read back shows its place:
    // element 5 starts at float 5 * 4 = 20 and holds 120 to 123.
    float pair[32];
    for (int i = 0; i < 32; ++i)
        pair[i] = static_cast<float>(100 + i);
    sheet.SetArray(IdOf("_Pair"), kShaderPropMatrix, pair, 2);
    sheet.SetTextureID(IdOf("_MainTex"), 77, 2, 0);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    ASSERT_TRUE(PrepareValues(params, &sheet, nullptr, values));

    UniformBufferSetGLES store;
    const GpuValueGroup* props = nullptr;
    for (const GpuValueGroup& group : params.constantBuffers)
        if (group.nameID == IdOf("Props"))
            props = &group;
    ASSERT_NE(props, nullptr);
    // Registers the block at its reflected size without contents, which yields the index the
    // checks below use to look into the store.
    const int storeIndex = store.SetData(props->nameID, props->size, nullptr);

    GlslUploadTargetsGLES targets;
    targets.gl = &GL();
    targets.constantBuffers = &store;
    targets.textureDevice = m_Device.get();
    {
        Uniform4fvCounter counter(GL());
        // The returned pointer must be the end of the buffer. ApplyParameters walks what
        // PrepareValues packed, so any disagreement about sizes or order between the two would end
        // somewhere else.
        EXPECT_EQ(program.ApplyParameters(targets, params, values.data()), values.data() + values.size());
        const size_t first = Uniform4fvCounter::s_Calls.size();
        EXPECT_GT(first, 0u);
        // Same values again: vectors come from the cache, matrices (here the HLSLcc pair) always upload.
        EXPECT_EQ(program.ApplyParameters(targets, params, values.data()), values.data() + values.size());
        const GLint colorLocation = GL().gl.glGetUniformLocation(glProgram, "_Color");
        const GLint pairLocation = GL().gl.glGetUniformLocation(glProgram, "hlslcc_mtx4x4_Pair[0]");
        size_t colorCalls = 0, pairCalls = 0;
        // The list covers both applies, because the counter is not cleared between them. One entry
        // for a uniform therefore means that its second upload was skipped.
        for (const Uniform4fvCounter::Call& call : Uniform4fvCounter::s_Calls)
        {
            colorCalls += call.location == colorLocation;
            if (call.location == pairLocation)
            {
                ++pairCalls;
                // Both matrices go up in one call: 2 matrices of 4 vec4 each.
                EXPECT_EQ(call.count, 8);
            }
        }
        EXPECT_EQ(colorCalls, 1u);
        EXPECT_EQ(pairCalls, 2u);
    }
    EXPECT_EQ(GL().GetCurrentProgram(), glProgram);

    EXPECT_EQ(ReadUniform(glProgram, "_Color", 4), (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(ReadUniform(glProgram, "_Scale", 1), (std::vector<float>{3.0f}));
    EXPECT_EQ(ReadUniform(glProgram, "_Arr[2]", 4), (std::vector<float>{9, 10, 11, 12}));
    EXPECT_EQ(ReadUniform(glProgram, "hlslcc_mtx4x4_Pair[5]", 4), (std::vector<float>{120, 121, 122, 123}));
    GLint ints[2] = {};
    GL().gl.glGetUniformiv(glProgram, GL().gl.glGetUniformLocation(glProgram, "_IntVec"), ints);
    EXPECT_EQ(ints[0], 2); // truncated toward zero
    EXPECT_EQ(ints[1], -3);

    // Block members land in the store's copy at their offsets; the buffer is bound at its binding.
    float blockColor[4], blockScale;
    // Offset 0 is the block colour and offset 80 the scale, as reflection reported them for this
    // block.
    std::memcpy(blockColor, store.GetData(storeIndex), 16);
    std::memcpy(&blockScale, store.GetData(storeIndex) + 80, 4);
    EXPECT_EQ(blockColor[0], 9.0f);
    EXPECT_EQ(blockColor[3], 6.0f);
    EXPECT_EQ(blockScale, 5.0f);
    EXPECT_EQ(store.GetBindPoint(storeIndex), props->binding);

    // The texture section goes to the device's fragment stage.
    EXPECT_EQ(m_Device->textureStage, kShaderFragment);
    // Both samplers get a binding, including "_Shadow", for which the sheet has no texture.
    ASSERT_EQ(m_Device->textures.size(), 2u);
    bool sawMainTex = false;
    for (size_t t = 0; t < params.textures.size(); ++t)
    {
        // The bindings come in the order of the reflected texture list, so the two can be compared
        // by index.
        EXPECT_EQ(m_Device->textures[t].unit, params.textures[t].index);
        if (params.textures[t].nameID == IdOf("_MainTex"))
        {
            sawMainTex = true;
            EXPECT_EQ(m_Device->textures[t].textureID, 77);
        }
    }
    // Without this the loop above would also pass if no entry carried the "_MainTex" name and the
    // id was never compared.
    EXPECT_TRUE(sawMainTex);
    EXPECT_TRUE(GL().CheckErrors("uniform upload", "", 0));
}

TEST_F(GlslProgramLiveTest, IntegerUniformsTakeClampedValues)
{
    Made& made = Create(kReflectedProgram);
    ASSERT_TRUE(made.program->IsSupported());
    const GpuProgramParameters& params = *made.output.parameters;
    ShaderPropertySheet sheet(kMemShader);
    // Neither value fits an int, and a plain C++ cast of them would be undefined. The upload turns
    // NaN into 0 and 1e20 into the largest int, 2147483647.
    sheet.SetVector(IdOf("_IntVec"), Vector4f(std::numeric_limits<float>::quiet_NaN(), 1e20f, 0.0f, 0.0f), 0);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    ASSERT_TRUE(PrepareValues(params, &sheet, nullptr, values));
    GlslUploadTargetsGLES targets;
    targets.gl = &GL();
    Glsl(made).ApplyParameters(targets, params, values.data());
    GLint ints[2] = {};
    const uint32_t program = Glsl(made).GetGLProgram();
    GL().gl.glGetUniformiv(program, GL().gl.glGetUniformLocation(program, "_IntVec"), ints);
    EXPECT_EQ(ints[0], 0);
    EXPECT_EQ(ints[1], std::numeric_limits<int32_t>::max());
}

TEST_F(GlslProgramLiveTest, PerDrawMatrixUploadsAsFourVectors)
{
    Made& made = Create(kReflectedProgram);
    ASSERT_TRUE(made.program->IsSupported());
    const GpuProgramParameters& params = *made.output.parameters;
    const uint32_t program = Glsl(made).GetGLProgram();
    // glUniform4fv writes to the program in use, so the program has to be bound before the matrix
    // is uploaded directly.
    Glsl(made).Bind(GL());
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    Uniform4fvCounter counter(GL());
    // The slot is a plain uniform, so there is no store to write to: the store is null and its
    // index -1.
    UploadPerDrawMatrixGLES(GL(), nullptr, -1, params.perDraw[0], matrix);
    ASSERT_EQ(Uniform4fvCounter::s_Calls.size(), 1u);
    EXPECT_EQ(Uniform4fvCounter::s_Calls[0].location, params.perDraw[0].location);
    EXPECT_EQ(Uniform4fvCounter::s_Calls[0].count, 4);
    // Element 2 starts at float 2 * 4 = 8 of a matrix filled with 1 to 16, hence 9 to 12.
    EXPECT_EQ(ReadUniform(program, "hlslcc_mtx4x4tarvo_ObjectToWorld[2]", 4), (std::vector<float>{9, 10, 11, 12}));
    // A slot the program does not use uploads nothing.
    UploadPerDrawMatrixGLES(GL(), nullptr, -1, params.perDraw[1], matrix);
    // Still the one call from the first upload.
    EXPECT_EQ(Uniform4fvCounter::s_Calls.size(), 1u);
}

TEST_F(GlslProgramLiveTest, ProgramTypesReachTheMakerOnlyWhileInstalled)
{
    GpuProgramOutput output;
    GpuProgram* unsupportedType = m_Device->CreateGpuProgram(5, kTwoAttributeProgram, &output);
    EXPECT_EQ(unsupportedType, nullptr); // the ES 3 device lists only type 4
    // Removes the maker, after which even type 4, which this device supports, yields null.
    m_Device->ShutdownPrograms();
    EXPECT_EQ(GetGlslGpuProgramFactory(), nullptr);
    EXPECT_EQ(m_Device->CreateGpuProgram(4, kTwoAttributeProgram, &output), nullptr);
    // Installed again so that TearDown finds the device as SetUp left it.
    m_Device->InitPrograms();
    EXPECT_EQ(GetGlslGpuProgramFactory(), &CreateGlslGpuProgramGLES);
}

// Needs neither the fixture nor a GL context: the device is never initialised, since the call just
// passes the pointer on to the installed deleter.
TEST(GlslProgramDevice, DestroySubProgramGoesToTheInstalledDeleter)
{
    // Static so that the deleter, a lambda without captures, can reach it. It is cleared first
    // because it keeps its contents when the test is repeated in one process.
    static std::vector<Pallastre::SubProgram*> deleted;
    deleted.clear();
    GfxDeviceGLES device;
    // Any distinct non-null address will do: the pointer is recorded and compared, never
    // dereferenced.
    Pallastre::SubProgram* fake = reinterpret_cast<Pallastre::SubProgram*>(&deleted);
    {
        const ScopedGlobal<SubProgramDeleter> deleter(
            &SetSubProgramDeleter, [](Pallastre::SubProgram* subProgram) { deleted.push_back(subProgram); }, nullptr);
        device.DestroySubProgram(nullptr);
        device.DestroySubProgram(fake);
    }
    // The scope has reset the deleter to null, so this call must do nothing. Of the three calls
    // just the one with a non-null pointer and an installed deleter is recorded.
    device.DestroySubProgram(fake);
    ASSERT_EQ(deleted.size(), 1u);
    EXPECT_EQ(deleted[0], fake);
}

// Feeds one 4x4 matrix to four uniforms of different shape, to show how many floats of each column
// each form takes.
TEST_F(GlslProgramLiveTest, ThreeByThreeMatricesTakeTheUpperLeftOfTheirValues)
{
    Made& made = Create(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
uniform mat3 _Rot;
uniform vec4 hlslcc_mtx3x3_Basis[3];
layout(std140) uniform Frame { vec4 _Pad; mat3 _BlockRot; mat4 _BlockFull; };
void main()
{
    vec3 p = _Rot * _glesVertex.xyz + hlslcc_mtx3x3_Basis[0].xyz * _glesVertex.x + hlslcc_mtx3x3_Basis[2].xyz
        + _BlockRot[2] + _Pad.xyz + _BlockFull[3].xyz;
    gl_Position = vec4(p, 1.0);
}
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(made.program->IsSupported());
    const GpuProgramParameters& params = *made.output.parameters;
    ASSERT_EQ(params.constantBuffers.size(), 1u);
    // By the std140 rules "_Pad" fills bytes 0 to 15, "_BlockRot" has three 16-byte columns from
    // 16, and "_BlockFull" starts at 64.
    const GpuValueGroup& frame = params.constantBuffers[0];
    ShaderPropertySheet sheet(kMemShader);
    float m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = static_cast<float>(i); // column-major: column c holds 4c .. 4c + 3
    Matrix4x4f matrix;
    // Copied as raw memory, so the numbering of m follows the matrix's own storage order.
    std::memcpy(&matrix, m, sizeof(m));
    for (const char* name : {"_Rot", "_Basis", "_BlockRot", "_BlockFull"})
        sheet.SetMatrix(IdOf(name), matrix, 0);
    dynamic_array<uint8_t> values(kMemTempAlloc);
    ASSERT_TRUE(PrepareValues(params, &sheet, nullptr, values));
    // A store that has not seen the block gets it at the first upload.
    UniformBufferSetGLES store;
    GlslUploadTargetsGLES targets;
    targets.gl = &GL();
    targets.constantBuffers = &store;
    ASSERT_NE(Glsl(made).ApplyParameters(targets, params, values.data()), nullptr);
    // The test never registered the block, so a valid index here proves that ApplyParameters did,
    // under the block's name and size.
    const int storeIndex = store.Find(frame.nameID, frame.size);
    ASSERT_GE(storeIndex, 0);
    EXPECT_EQ(store.GetBindPoint(storeIndex), frame.binding);
    EXPECT_TRUE(GL().CheckErrors("3x3 upload", "", 0));

    const uint32_t program = Glsl(made).GetGLProgram();
    // The fourth float of each column, 3, 7 and 11, is left out, as is the whole last column.
    EXPECT_EQ(ReadUniform(program, "_Rot", 9), (std::vector<float>{0, 1, 2, 4, 5, 6, 8, 9, 10}));
    // The HLSLcc form is an array of vec4: each column whole.
    EXPECT_EQ(ReadUniform(program, "hlslcc_mtx3x3_Basis[2]", 4), (std::vector<float>{8, 9, 10, 11}));
    // In a block a 3x3 matrix has 16-byte columns; a 4x4 takes its 64 bytes.
    const GpuValueParameter* rot = FindValue(frame, "_BlockRot");
    const GpuValueParameter* full = FindValue(frame, "_BlockFull");
    ASSERT_TRUE(rot != nullptr && full != nullptr);
    float column[3], last[4];
    // Column 2 starts 2 * 16 = 32 bytes into the matrix. Three floats are read, because the last 4
    // bytes of the column are padding.
    std::memcpy(column, store.GetData(storeIndex) + rot->index + 32, sizeof(column));
    // Column 3 of the 4x4 starts at 3 * 16 = 48 and holds 12 to 15.
    std::memcpy(last, store.GetData(storeIndex) + full->index + 48, sizeof(last));
    EXPECT_EQ(std::vector<float>(column, column + 3), (std::vector<float>{8, 9, 10}));
    EXPECT_EQ(std::vector<float>(last, last + 4), (std::vector<float>{12, 13, 14, 15}));
}

TEST(GlslProgramCompute, StorageBlocksImagesAndCountersAreReflectedOnES31)
{
    const char* reason = nullptr;
    if (!EAGLContext::IsAvailable(&reason))
        GTEST_SKIP() << "No OpenGL ES context: " << (reason != nullptr ? reason : "unknown");
    std::unique_ptr<GfxDeviceGLES> device;
    {
        ConsoleCapture quiet;
        device = std::make_unique<GfxDeviceGLES>();
        // The result is not checked here; the level and capability test below decides whether the
        // driver gave enough.
        device->Init(kGLContextLevelES31);
    }
    GLWrapperGLES& gl = device->GetApi();
    if (gl.GetLevel() < kGLContextLevelES31 || !gl.Caps().hasComputeShaders)
        GTEST_SKIP() << "The driver offers no OpenGL ES 3.1";
    // "hits_counter" matches the storage block "hits", while "lonely_counter" has no block to go
    // with. The storage blocks sit at bindings 2 and 0, declared in that order, so both sorting
    // and the gap at 1 are exercised.
    const char* source = R"(#version 310 es
#ifdef VERTEX
in vec4 _glesVertex;
void main() { gl_Position = _glesVertex; }
#endif
#ifdef FRAGMENT
layout(std430, binding = 2) buffer Data { vec4 d[]; };
layout(std430, binding = 0) buffer hits { uint h[]; };
layout(binding = 0, offset = 4) uniform atomic_uint hits_counter;
layout(binding = 1, offset = 0) uniform atomic_uint lonely_counter;
layout(binding = 3, rgba8) uniform readonly highp image2D _Img;
out vec4 c;
void main()
{
    uint n = atomicCounterIncrement(hits_counter) + atomicCounterIncrement(lonely_counter);
    c = d[n] + imageLoad(_Img, ivec2(0)) + vec4(h[0]);
}
#endif
)";
    GpuProgramOutput output;
    ConsoleCapture console;
    // Built directly on the wrapper and not through CreateGpuProgram, so no program maker has to
    // be installed on this device.
    auto program = std::make_unique<GlslGpuProgramGLES>(gl, source, &output);
    ASSERT_TRUE(program->IsSupported()) << console.Text();
    ASSERT_NE(output.parameters, nullptr);
    const GpuProgramParameters& params = *output.parameters;

    ASSERT_EQ(params.uavs.size(), 1u);
    EXPECT_EQ(params.uavs[0].nameID, IdOf("_Img"));
    EXPECT_EQ(params.uavs[0].index, 3);
    // One for each counter buffer binding the shader uses, 0 and 1.
    ASSERT_EQ(params.atomicCounterBindings.size(), 2u);

    // Storage blocks by binding (the gap at 1 is a default entry), then the counter without a block.
    ASSERT_EQ(params.buffers.size(), 4u);
    EXPECT_EQ(params.buffers[0].nameID, IdOf("hits"));
    EXPECT_EQ(params.buffers[0].value0, 0); // counter binding
    EXPECT_EQ(params.buffers[0].value1, 4); // counter offset
    EXPECT_EQ(params.buffers[1].nameID, -1);
    EXPECT_EQ(params.buffers[2].nameID, IdOf("Data"));
    EXPECT_EQ(params.buffers[2].index, 2);
    // No counter belongs to this block, which -1 in place of a counter binding tells.
    EXPECT_EQ(params.buffers[2].value0, -1);
    EXPECT_EQ(params.buffers[3].nameID, IdOf("lonely"));
    // There is no storage block behind this entry, so it has no block index, just the counter's
    // binding 1 and offset 0.
    EXPECT_EQ(params.buffers[3].index, -1);
    EXPECT_EQ(params.buffers[3].value0, 1);
    EXPECT_EQ(params.buffers[3].value1, 0);
    // Without the fixture the test cleans up itself, in the same order as TearDown: the parameters
    // and the program go while the device still exists, the buffer pool last.
    TARVO_DELETE(output.parameters, kMemGfxDevice);
    program.reset();
    device.reset();
    DataBufferPoolGLES::Destroy();
}

TEST_F(GlslProgramLiveTest, PerDrawMatrixInABlockGoesToTheStore)
{
    Made& made = Create(R"(#version 300 es
#ifdef VERTEX
in vec4 _glesVertex;
layout(std140) uniform PerDraw { vec4 _Tint; vec4 hlslcc_mtx4x4tarvo_ObjectToWorld[4]; };
void main()
{
    gl_Position = hlslcc_mtx4x4tarvo_ObjectToWorld[0] * _glesVertex.x + hlslcc_mtx4x4tarvo_ObjectToWorld[3] + _Tint;
}
#endif
#ifdef FRAGMENT
out vec4 c;
void main() { c = vec4(1.0); }
#endif
)");
    ASSERT_TRUE(made.program->IsSupported());
    const GpuProgramParameters& params = *made.output.parameters;
    const GpuPerDrawMatrixSlot& slot = params.perDraw[0];
    // For a matrix in a block this field is no uniform location: "_Tint" takes the first 16 bytes,
    // so the matrix starts at 16.
    EXPECT_EQ(slot.location, 16); // the byte offset inside the block
    EXPECT_EQ(slot.cbBinding, 0);
    EXPECT_EQ(FindValue(params.constantBuffers[0], "tarvo_ObjectToWorld"), nullptr);

    UniformBufferSetGLES store;
    // The store is still empty, so the first call has to register the block. The second must find
    // that same buffer instead of adding another.
    const int storeIndex = FindPerDrawMatrixBufferGLES(store, params, slot);
    ASSERT_GE(storeIndex, 0);
    EXPECT_EQ(FindPerDrawMatrixBufferGLES(store, params, slot), storeIndex);
    // A matrix the program does not use has no buffer, and asking for it gives -1.
    EXPECT_EQ(FindPerDrawMatrixBufferGLES(store, params, params.perDraw[1]), -1);
    float matrix[16];
    for (int i = 0; i < 16; ++i)
        matrix[i] = static_cast<float>(i + 1);
    Uniform4fvCounter counter(GL());
    UploadPerDrawMatrixGLES(GL(), &store, storeIndex, slot, matrix);
    // The matrix goes to the store's memory, so no uniform call may be made for it.
    EXPECT_TRUE(Uniform4fvCounter::s_Calls.empty());
    EXPECT_EQ(std::memcmp(store.GetData(storeIndex) + 16, matrix, sizeof(matrix)), 0);
    // The write changes the store's copy and marks it; the dirty flag is what shows that the GL
    // buffer does not have the new bytes yet.
    EXPECT_TRUE(store.IsDirty(storeIndex));
}
