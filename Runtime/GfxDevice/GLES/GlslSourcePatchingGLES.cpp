/*
 * Builds the patched text of vertex and fragment shaders from the source and the device caps. New
 * lines go in through InsertAfterDirectives, which splits the text at the end of its leading
 * directives and joins the halves around them. GLSL wants #version first and #extension before
 * other code, so the place of that split keeps the result valid. The input text is left unchanged
 * and no state is kept between calls.
 */
#include "Runtime/GfxDevice/GLES/GlslSourcePatchingGLES.h"

#include "Runtime/GfxDevice/GLES/GraphicsCapsGLES.h"
#include "Runtime/ShaderData/GraphicsCaps.h"

#include <cstring>

namespace
{
const char kAdrenoDefine[] = "#define TARVO_ADRENO_ES3 1\n";

bool IsPatchSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns the offset of the first character that is neither white space nor part of a #version or
// #extension line. With "#version 100", a line break and "void main" that is 13, the v of void. A
// comment or a #define also ends the scan.
size_t LeadingDirectivesEnd(const core::string& text)
{
    const size_t size = text.size();
    size_t at = 0;
    while (at < size)
    {
        const char c = text[at];
        if (IsPatchSpace(c))
        {
            ++at;
            continue;
        }
        // Three letters decide the directive; the size test makes sure that three characters
        // follow the #.
        if (c == '#' && at + 3 < size &&
            (std::strncmp(text.c_str() + at + 1, "ext", 3) == 0 || std::strncmp(text.c_str() + at + 1, "ver", 3) == 0))
        {
            while (at < size && text[at] != '\n' && text[at] != '\r')
                ++at;
            continue;
        }
        break;
    }
    return at;
}

core::string InsertAfterDirectives(const core::string& text, const char* insertion)
{
    core::string prefix(text.get_memory_label()), body(text.get_memory_label());
    SplitLeadingDirectives(text, prefix, body);
    core::string result(text.get_memory_label());
    result.reserve(text.size() + std::strlen(insertion));
    result.append(prefix);
    result.append(insertion);
    result.append(body);
    return result;
}
} // namespace

void SplitLeadingDirectives(const core::string& text, core::string& prefix, core::string& body)
{
    // The outputs keep what they held. InsertAfterDirectives passes new strings, so for empty text
    // it returns the insertion alone.
    if (text.empty())
        return;
    const size_t end = LeadingDirectivesEnd(text);
    prefix.assign(text.c_str(), end);
    body.assign(text.c_str() + end, text.size() - end);
}

core::string PatchVertexShaderSource(const core::string& text, const GraphicsCaps& caps)
{
    core::string result = caps.glesIsAdreno ? InsertAfterDirectives(text, kAdrenoDefine) : text;
    if (!caps.glesHasVertexTextures && caps.glesIsNVIDIA)
    {
        const size_t found = result.find("GL_OES_EGL_image_external");
        if (found != core::string::npos)
        {
            // The last "#extension" at or before the name; its line is emptied, the break kept so
            // that compiler messages keep their line numbers.
            const size_t extension = result.rfind("#extension", found);
            if (extension != core::string::npos)
            {
                size_t lineEnd = result.find('\n', extension);
                if (lineEnd == core::string::npos)
                    lineEnd = result.size();
                result.erase(extension, lineEnd - extension);
            }
        }
    }
    return result;
}

core::string PatchFragmentShaderSource(const core::string& text, const GraphicsCaps& caps)
{
    // OpenGL ES gives fragment shaders no default float precision, so a shader without a statement
    // would fail to compile.
    const bool addPrecision = IsGLESLevel(caps.glesLevel) && text.find("precision highp float") == core::string::npos &&
                              text.find("precision mediump float") == core::string::npos;
    if (!addPrecision)
        return caps.glesIsAdreno ? InsertAfterDirectives(text, kAdrenoDefine) : text;
    // On Adreno the define follows the inserted precision statement, both right after the directives.
    core::string insertion(caps.glesHasHighpFragment ? "precision highp float;\n" : "precision mediump float;\n",
                           kMemTempAlloc);
    if (caps.glesIsAdreno)
        insertion.append(kAdrenoDefine);
    return InsertAfterDirectives(text, insertion.c_str());
}
