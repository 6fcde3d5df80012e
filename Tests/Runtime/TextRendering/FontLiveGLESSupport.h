#pragma once
// The font suite on the machine's OpenGL ES driver: objects made through the class factory and
// destroyed before the device, and no system fonts.
#include "FontTestSupport.h"
#include "Tests/Common/ScopedGlobal.h"
#include "Tests/Runtime/GfxDevice/GLES/EngineDeviceFixture.h"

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
    std::vector<Object*> m_Objects;
    ScopedGlobal<SystemFontHooks> m_Fonts{&SetSystemFontHooks, NoSystemFontHooks(), GetSystemFontHooks()};
};
