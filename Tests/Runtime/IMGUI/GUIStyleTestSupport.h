/*
 * Supplies a fake text module, a recording graphics device and a fixture, so GUI style code can be
 * measured and drawn with predictable numbers. The device swaps in a vertex buffer that turns a
 * released chunk into one DrawnQuad, so a test draws first and reads Quads() afterwards. The
 * fixture creates the GUI states in its constructor, keeps the textures and fonts it hands out in
 * m_Objects, and destroys those after the states. A generator returned by the text module belongs
 * to that module and lives until ClearGenerators or the module's own end.
 */
#pragma once
// Shared pieces of the style and control suites: a text module whose generators measure 10 pixels
// a character and 16 a line (wrapping at the wrap width), textures and fonts made through the class
// factory, and a recording device whose dynamic vertex buffer keeps every quad's bounds, colour and
// the clip-texture matrix it was drawn under.
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/IMGUI/GUIContent.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Input/GUIEventQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/TextRenderingInterfaces.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/Textures/Texture2D.h"
#include "Tests/Common/ObjectTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/GfxDevice/GfxDeviceTestSupport.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Holds plain copies, so a recorded quad does not change when the chunk's memory or the device's
// matrices do.
struct DrawnQuad
{
    Rectf rect;
    ColorRGBA32 color;
    Matrix4x4f clipMatrix;
};

class QuadRecordingVBO : public TestDynamicVBO
{
  public:
    explicit QuadRecordingVBO(GfxDevice& device) : m_Device(device) {}
    void ReleaseChunk(DynamicVBOChunk& chunk, uint32_t verticesUsed, uint32_t indicesUsed) override
    {
        TestDynamicVBO::ReleaseChunk(chunk, verticesUsed, indicesUsed);
        const uint8_t* bytes = static_cast<const uint8_t*>(chunk.vertices);
        // The bounds start inside out, so the first vertex replaces all four limits.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (uint32_t i = 0; i < verticesUsed; ++i)
        {
            float xy[2];
            // The position is read as the first two floats of a vertex, stepping by the chunk's
            // own stride; memcpy avoids assuming alignment.
            std::memcpy(xy, bytes + i * chunk.stride, sizeof(xy));
            x0 = std::min(x0, xy[0]);
            x1 = std::max(x1, xy[0]);
            y0 = std::min(y0, xy[1]);
            y1 = std::max(y1, xy[1]);
        }
        DrawnQuad quad;
        quad.rect = Rectf{x0, y0, x1 - x0, y1 - y0};
        // The colour is taken from the first vertex alone, 12 bytes in, past three floats; a quad
        // with differing corner colours would be recorded with just one of them.
        std::memcpy(&quad.color, bytes + 12, sizeof(quad.color));
        // The matrix is copied at release time, so a clip change made after the release does not
        // alter quads already recorded.
        std::memcpy(&quad.clipMatrix, m_Device.GetBuiltinParamValues().matrices[14], sizeof(Matrix4x4f));
        quads.push_back(quad);
    }
    std::vector<DrawnQuad> quads;

  private:
    GfxDevice& m_Device;
};

class QuadRecordingDevice : public GfxDeviceRecording
{
  public:
    DynamicVBO* CreateDynamicVBO() override
    {
        // The base class may build its own buffer here; it is deleted at once because the
        // recording buffer takes its place and nothing else would free it.
        if (DynamicVBO* own = GfxDeviceRecording::CreateDynamicVBO())
            TARVO_DELETE(own, kMemGfxDevice);
        return TARVO_NEW(QuadRecordingVBO, kMemGfxDevice)(*this);
    }
    // The cast holds because CreateDynamicVBO above returns nothing but a QuadRecordingVBO.
    std::vector<DrawnQuad>& Quads() { return static_cast<QuadRecordingVBO*>(GetDynamicVBO())->quads; }
};

// Generators measuring 10 pixels a character and 16 a line; the last request is kept.
class MeasuringTextModule : public TextRendering::ITextRendering
{
  public:
    struct Request
    {
        int anchor;
        float wrapWidth;
        float scale;
        ColorRGBA32 color;
    };
    TextMeshGenerator* GetGenerator(const UTF16String& text, Font* font, int anchor, int, bool, bool pixelCorrect,
                                    ColorRGBA32 color, float wrapWidth, float, float, float scale, int, int) override
    {
        last = Request{anchor, wrapWidth, scale, color};
        auto g = std::make_unique<TextMeshGenerator>();
        g->font = font != nullptr ? font->GetInstanceID() : 0;
        g->anchor = anchor;
        g->pixelCorrect = pixelCorrect;
        // The division truncates and the result is at least 1: a width of 103 gives 10 characters
        // a line, a width of 5 still gives 1, and a width of 0 means no wrapping.
        const int perLine = wrapWidth > 0 ? std::max(1, static_cast<int>(wrapWidth / 10.0f)) : 1 << 30;
        int col = 0, row = 0, widest = 0;
        // The loop runs one step past the text, so there is one cursor position more than
        // characters. Empty text gets one position and bounds of 0 x 16.
        for (int i = 0; i <= text.length; ++i)
        {
            // The wrap waits for the next character, so a line that is exactly full opens no empty
            // row: 20 characters at 10 a line end in row 1 and measure 32 high.
            if (i < text.length && text.data[i] != '\n' && col == perLine)
            {
                col = 0;
                ++row;
            }
            g->cursorPositions.push_back(Vector2f(10.0f * static_cast<float>(col), 16.0f * static_cast<float>(row)));
            if (i == text.length)
                break;
            if (text.data[i] == '\n')
            {
                col = 0;
                ++row;
            }
            else
                widest = std::max(widest, ++col);
        }
        g->bounds = Rectf{0, 0, 10.0f * static_cast<float>(widest), 16.0f * static_cast<float>(row + 1)};
        // The vector owns the generator through a pointer, so later requests can grow the vector
        // without moving objects already returned.
        generators.push_back(std::move(g));
        return generators.back().get();
    }
    Vector2f GetCursorPosition(const TextMeshGenerator& g, const Rectf& rect, int index) override
    {
        // An index outside the text is pulled to the first or last position; GetGenerator stores
        // at least one, so the upper limit is not negative.
        const int at = std::clamp(index, 0, static_cast<int>(g.cursorPositions.size()) - 1);
        return Vector2f(rect.x + g.cursorPositions[at].x, rect.y + g.cursorPositions[at].y);
    }
    int GetCursorIndex(const TextMeshGenerator&, const Rectf&, Vector2f) override { return 0; }
    void ClearGenerators() override { generators.clear(); }
    int GetCharactersThatFit(Font&, const UTF16String& text, int, int, float width) override
    {
        return std::min(text.length, static_cast<int>(width / 10.0f));
    }

    Request last{};
    std::vector<std::unique_ptr<TextMeshGenerator>> generators;
};

class GUIStyleFixture : public ::testing::Test
{
  protected:
    GUIStyleFixture()
    {
        CreateGUIStates();
        GUIState& s = State();
        s.event->type = kInputEventRepaint;
        s.clip.visibleRect = Rectf{0, 0, 320, 240};
    }
    ~GUIStyleFixture() override
    {
        DestroyGUIStates();
        // Objects go newest first, after the GUI states have been destroyed.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        // The default font may name an object just destroyed, so it is cleared before the next
        // test.
        SetGUIDefaultFont(0);
    }

    static GUIState& State() { return GetGUIState(0); }

    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture =
            static_cast<Texture2D*>(Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kCreateObjectDefault));
        texture->ResetDefaults();
        EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGBA32, 0, 1, -1, 0));
        m_Objects.push_back(texture);
        return texture;
    }
    Font* NewFont(int size, float lineSpacing)
    {
        Font* font = static_cast<Font*>(Object::Produce(TypeOf<Font>(), 0, kMemBaseObject, kCreateObjectDefault));
        font->ResetDefaults();
        font->m_FontSize = size;
        font->m_LineSpacing = lineSpacing;
        m_Objects.push_back(font);
        return font;
    }
    GUIContent Content(const char* text, int32_t image = 0)
    {
        GUIContent c;
        c.text = UTF16String(text, kMemEditorGui);
        c.image = image;
        return c;
    }

    std::vector<Object*> m_Objects;
};
