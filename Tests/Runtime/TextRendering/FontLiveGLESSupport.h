#pragma once
// The font suite on the machine's OpenGL ES driver: objects made through the class factory and
// destroyed before the device, no system fonts, and a colour target of a given size to draw into.
#include "FontTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"

#include <cstring>

class FontLiveGLESTest : public EngineGLESDeviceTest
{
  protected:
    void SetUp() override
    {
        EngineGLESDeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Texture::InitializeClass();
    }
    void TearDown() override
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroySingleObject(*it);
        EngineGLESDeviceTest::TearDown();
    }
    template <typename T> T* New()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        object->ResetDefaults();
        m_Objects.push_back(object);
        return object;
    }
    // A dynamic DejaVu Sans font of that size with its own point-sampled, clamped texture, reset once;
    // null when the font file is missing or the reset fails.
    Font* NewLiveFont(int size, Texture2D*& texture)
    {
        Font* font = New<Font>();
        FontImpl& d = font->GetImpl();
        d.m_ConvertCase = kFontConvertCaseDynamic;
        font->m_FontSize = size;
        const std::vector<char> bytes = ReadFontFile("DejaVuSans.ttf");
        if (bytes.empty())
            return nullptr;
        d.m_FontData.assign(bytes.data(), bytes.data() + bytes.size());
        texture = New<Texture2D>();
        font->m_Texture = PPtr<Texture>(texture);
        font->SetupDynamicFont();
        if (!font->ResetTexture())
            return nullptr;
        texture->SetFilterMode(0);
        texture->SetWrapMode(1);
        return font;
    }
    // A new colour target of that size, made the device's render target.
    void SetColorTarget(int width, int height)
    {
        GfxDeviceGLES& device = D();
        m_Surfaces.push_back(
            device.CreateRenderColorSurface(device.AllocateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0));
        RenderTargetSetup setup;
        std::memset(&setup, 0, sizeof(setup));
        setup.color[0] = m_Surfaces.back();
        setup.colorCount = 1;
        setup.cubemapFace = -1;
        device.SetRenderTargets(setup);
    }

    std::vector<Object*> m_Objects;
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, NoSystemFontHooks(), GetSystemFontHooks()};
};
