// The font class joins the suite's class list (its init callback starts FreeType once), with the
// texture and material classes fonts draw through and the mesh class of text meshes. Before anything asks fontconfig,
// the suite points it at a folder of its own holding the two DejaVu Sans files the face tests expect.
#include "Classes/Shell/SystemFonts.h"
#include "FontTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Textures/Texture.h"
#include "Tests/Common/TemporaryFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
bool PointFontconfigAtTheSuiteFolder()
{
    static TemporaryFolder folder;
    if (folder.Path().empty())
        return false;
    for (const char* file : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
        if (symlink((std::string(kDejaVuFolder) + "/" + file).c_str(), folder.Path(file).c_str()) != 0)
            return false;
    std::ofstream config(folder.Path("fonts.conf"));
    config << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>" << folder.Path()
           << "</dir><cachedir>" << folder.Path("cache") << "</cachedir></fontconfig>\n";
    config.close();
    return setenv("FONTCONFIG_FILE", folder.Path("fonts.conf").c_str(), 1) == 0;
}

bool FindSuiteSystemFont(const char* family, bool bold, bool italic, SystemFontMatch* out)
{
    SystemFontInfo info;
    if (!FindSystemFont(family, bold, italic ? 1u : 0u, &info))
        return false;
    out->familyName = info.familyName;
    out->filePath = info.filePath;
    out->bold = info.bold;
    out->italic = info.italic;
    return true;
}

const bool s_Fontconfig = PointFontconfigAtTheSuiteFolder();
const bool s_TextureClasses = AddSuiteClassList(&RegisterTextureClasses);
const bool s_ShaderClasses = AddSuiteClassList(&RegisterShaderRuntimeClasses);
const bool s_TextRenderingClasses = AddSuiteClassList(&RegisterTextRenderingClasses);
const bool s_MeshClasses = AddSuiteClassList(&RegisterMeshClasses);
} // namespace

SystemFontHooks SuiteSystemFontHooks()
{
    EXPECT_TRUE(s_Fontconfig);
    return SystemFontHooks{&FindSuiteSystemFont, nullptr};
}
