// A compute shader on the OpenGL ES 3.1 device the shell's API 5 gives: the ES 3.1 kernel of a
// level-3 variant runs on level 4 with its constant-buffer values, a loose uniform and its output
// buffer.
#include "Runtime/ShaderData/FastPropertyName.h"
#include "Runtime/ShaderData/GraphicsCaps.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"

#include <cstring>

namespace
{
// In std140 layout color takes bytes 0 to 15 and scale starts at 16; the block is rounded up to 32
// bytes. The bindings 0 and 1 and the location 3 must agree with the numbers in the kernel
// description below.
const char kScaleKernel[] = "#version 310 es\n"
                            "layout(local_size_x = 1) in;\n"
                            "layout(std140, binding = 0) uniform Params { vec4 color; float scale; };\n"
                            "layout(std430, binding = 1) buffer Output { float values[]; };\n"
                            "layout(location = 3) uniform float loose;\n"
                            "void main() { values[0] = color.y * scale + loose; }\n";

class ComputeShaderLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    int ShellApi() const override { return 5; }
};
} // namespace

TEST_F(ComputeShaderLiveGLESTest, AKernelRunsWithItsValuesUniformAndBuffer)
{
    ASSERT_TRUE(GetGraphicsCaps().hasComputeShaders);
    ComputeShaderVariant variant;
    variant.rendererKind = 11;
    variant.rendererLevel = 3; // ES 3.1: the fallback from level 4
    ComputeShaderConstantBuffer params;
    params.nameID = FastPropertyName("Params").index;
    // The padded std140 size, not the 20 bytes the two members use.
    params.size = 32;
    // The third number is the byte offset in the buffer and the last one the number of components:
    // color has four at 0, scale has one at 16.
    params.params = {{FastPropertyName("color").index, 0, 0, 0, 1, 4},
                     {FastPropertyName("scale").index, 0, 16, 0, 1, 1}};
    variant.constantBuffers = {params};
    ComputeShaderKernelDesc kernel;
    kernel.name = "Scale";
    // The code is the text without its terminating zero, hence the - 1.
    kernel.code.assign(reinterpret_cast<const uint8_t*>(kScaleKernel),
                       reinterpret_cast<const uint8_t*>(kScaleKernel) + sizeof kScaleKernel - 1);
    kernel.constantBuffers = {{params.nameID, 0}};
    kernel.buffers = {{FastPropertyName("Output").index, 1}};
    // A loose value lies in no buffer, so its offset field carries the uniform location, 3.
    kernel.looseParams = {{FastPropertyName("loose").index, 0, 3, 0, 1, 1}};
    variant.kernels = {kernel};

    ComputeShader shader("Test/Scale");
    shader.GetVariants().push_back(variant);
    ASSERT_TRUE(shader.CreateKernels());
    ASSERT_EQ(shader.FindKernel("Scale"), 0);
    ComputeBuffer output(1, 4, 0);
    // The kernel reads only y, so a color written at the wrong offset would change the result.
    const float color[4] = {0.0f, 2.0f, 0.0f, 0.0f};
    const float scale = 3.0f, loose = 0.5f;
    shader.SetValueParam(FastPropertyName("color").index, sizeof color, color);
    shader.SetValueParam(FastPropertyName("scale").index, sizeof scale, &scale);
    shader.SetValueParam(FastPropertyName("loose").index, sizeof loose, &loose);
    ASSERT_EQ(shader.SetBufferParam(0, FastPropertyName("Output").index, output.GetBufferHandle()), 1);
    ASSERT_EQ(shader.Dispatch(0, 1, 1, 1), 1);
    float value = 0.0f;
    // Reads back what the dispatch wrote; the initial 0 cannot pass for the expected value.
    output.GetData(&value, sizeof value);
    // 2 * 3 + 0.5 = 6.5, so the color, the scale and the loose value must all have arrived.
    EXPECT_EQ(value, 6.5f);
    shader.DestroyKernels();
}
