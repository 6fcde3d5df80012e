// The classes styles draw with join the suite: textures, shaders and materials, fonts, meshes.
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_IMGUITextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_IMGUIShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_IMGUITextClasses = AddSuiteClassList(&RegisterTextRenderingClasses);
const bool s_IMGUIMeshClasses = AddSuiteClassList(&RegisterMeshClasses);
} // namespace
