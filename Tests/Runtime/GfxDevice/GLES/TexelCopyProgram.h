#pragma once
// A program that copies the texels of level 0 of a 2D texture into the bound framebuffer, texel for
// texel, with one triangle covering the viewport (no vertex buffers): how the tests and benchmarks
// read back what the driver made of an upload, compressed formats included.
constexpr const char* kTexelCopyVertexSource =
    "#version 300 es\n"
    "void main() {\n"
    "  vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));\n"
    "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
constexpr const char* kTexelCopyFragmentSource =
    "#version 300 es\n"
    "precision highp float;\n"
    "uniform highp sampler2D source;\n"
    "out vec4 color;\n"
    "void main() { color = texelFetch(source, ivec2(gl_FragCoord.xy), 0); }\n";
