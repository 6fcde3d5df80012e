#pragma once
// A program that draws a texture times a colour: "_MainTex" sampled at texture coordinate 0, times
// "_Color". Shared by the device and texture tests that draw textured quads.
inline const char* const kTintedTextureGLSL =
    "#ifdef VERTEX\n"
    "#version 300 es\n"
    "in highp vec4 _glesVertex;\n"
    "in highp vec4 _glesMultiTexCoord0;\n"
    "out highp vec2 uv;\n"
    "void main() { gl_Position = _glesVertex; uv = _glesMultiTexCoord0.xy; }\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "#version 300 es\n"
    "uniform lowp sampler2D _MainTex;\n"
    "uniform mediump vec4 _Color;\n"
    "in highp vec2 uv;\n"
    "out mediump vec4 fragColor;\n"
    "void main() { fragColor = texture(_MainTex, uv) * _Color; }\n"
    "#endif\n";
