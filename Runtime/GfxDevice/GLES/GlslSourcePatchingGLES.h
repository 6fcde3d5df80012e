#pragma once
// Rewrites of a GLSL stage's text before compiling it for the device: a default float precision
// for ES fragment shaders without one, the Adreno define and, on NVIDIA without vertex textures,
// the external-image extension line removed from vertex shaders. Insertions go after the leading
// "#version" and "#extension" lines. Geometry and tessellation stages are compiled unchanged.
#include "Runtime/Core/Strings/String.h"

struct GraphicsCaps;

// prefix: the leading white space and "#version"/"#extension" lines; body: the rest. An empty
// text writes neither.
void SplitLeadingDirectives(const core::string& text, core::string& prefix, core::string& body);
core::string PatchVertexShaderSource(const core::string& text, const GraphicsCaps& caps);
core::string PatchFragmentShaderSource(const core::string& text, const GraphicsCaps& caps);
