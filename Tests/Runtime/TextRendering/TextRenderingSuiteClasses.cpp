// The font class joins the suite's class list (its init callback starts FreeType once), with the
// texture and material classes fonts draw through.
#include "Runtime/Shaders/Runtime/Shader.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Runtime/Texture.h"
#include "Tests/Common/ObjectTestSupport.h"

namespace
{
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_TextRenderingClasses = AddSuiteClassList(&RegisterTextRenderingClasses);
} // namespace
