#pragma once
// Shared pieces of the font suite: fonts made through the class factory and destroyed with the
// fixture, DejaVu font files read from the system, FreeType's own bitmaps of their glyphs, and a
// static glyph table filler.
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/SystemFontHooks.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ConsoleCapture.h"
#include "Tests/Common/ObjectTestSupport.h"

#include <fstream>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

inline const char* kDejaVuFolder = "/usr/share/fonts/truetype/dejavu";

// The shell's fontconfig lookup over the suite's font folder.
SystemFontHooks SuiteSystemFontHooks();

inline std::vector<char> ReadFontFile(const std::string& name)
{
    std::ifstream in(std::string(kDejaVuFolder) + "/" + name, std::ios::binary);
    return std::vector<char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// System font hooks that match nothing, so only the suite's own font bytes are used.
inline SystemFontHooks NoSystemFontHooks()
{
    return SystemFontHooks{[](const char*, bool, bool, SystemFontMatch*) { return false; }, nullptr};
}

// FreeType's own unhinted bitmap of a character from a DejaVu file (rows tight), as a font's mode 0.
inline std::vector<uint8_t> DejaVuBitmap(const char* file, uint32_t character, int size, int& width, int& rows)
{
    std::vector<uint8_t> out;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    width = rows = 0;
    if (FT_Init_FreeType(&library) != 0)
        return out;
    if (FT_New_Face(library, (std::string(kDejaVuFolder) + "/" + file).c_str(), 0, &face) == 0)
    {
        FT_Set_Char_Size(face, 0, size * 64, 72, 72);
        if (FT_Load_Char(face, character, FT_LOAD_NO_HINTING | FT_LOAD_RENDER) == 0)
        {
            const FT_Bitmap& b = face->glyph->bitmap;
            width = static_cast<int>(b.width);
            rows = static_cast<int>(b.rows);
            for (unsigned r = 0; r < b.rows; ++r)
                out.insert(out.end(), b.buffer + r * b.pitch, b.buffer + r * b.pitch + b.width);
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return out;
}

class FontTest : public ::testing::Test
{
  protected:
    ~FontTest() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
    }

    Font* NewFont()
    {
        Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetDefaults();
        m_Objects.push_back(font);
        return font;
    }
    // A dynamic font over the bytes of a DejaVu file.
    Font* NewDynamicFont(const std::string& file, int size)
    {
        Font* font = NewFont();
        FontImpl& d = font->GetImpl();
        d.m_ConvertCase = kFontConvertCaseDynamic;
        font->m_FontSize = size;
        const std::vector<char> bytes = ReadFontFile(file);
        EXPECT_FALSE(bytes.empty()) << file;
        d.m_FontData.assign(bytes.begin(), bytes.end());
        return font;
    }
    // A texture of that width (0: one without data) as the font's m_Texture.
    Texture2D* AttachTexture(Font& font, int width)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        m_Objects.insert(m_Objects.begin(), texture);
        if (width > 0)
        {
            EXPECT_TRUE(texture->InitTexture(width, 16, kTexFormatAlpha8, 0, 1, -1, 0));
        }
        font.m_Texture = PPtr<Texture>(texture);
        return texture;
    }
    template <typename T> T* Track(T* object)
    {
        m_Objects.push_back(object);
        return object;
    }

    std::vector<Object*> m_Objects;
};
