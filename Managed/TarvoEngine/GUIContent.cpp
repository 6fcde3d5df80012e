/*
 * Builds GUI contents and looks after the shared ones, which the static constructor creates once.
 * Temp for a single text or image overwrites a shared content and returns it without allocating,
 * while the array form allocates a content per text because its results exist side by side.
 * ClearStaticCache resets fields and keeps the shared objects themselves.
 */
#include "Managed/TarvoEngine/GUIContent.h"

#include "Platform/Qorvex/Exception.h"

QV_DEFINE_TYPE_FULL(TarvoEngine::GUIContent, "TarvoEngine", "GUIContent", nullptr, 0u,
                    qv::kTypeAttrPublic | qv::kTypeAttrSerializable)
{
}

namespace TarvoEngine
{
GUIContent::GUIContent(qv::Ref<System::String> text, qv::Ref<Texture> image, qv::Ref<System::String> tooltip)
    : GUIContent(qv::Uninit{})
{
    m_Text = text;
    m_Image = image;
    m_Tooltip = tooltip;
}

GUIContent::GUIContent(qv::Ref<GUIContent> source) : GUIContent(qv::Uninit{})
{
    if (source.IsNull())
        qv::ThrowNullReference();
    m_Text = source->m_Text;
    m_Image = source->m_Image;
    m_Tooltip = source->m_Tooltip;
}

void GUIContent::StaticConstructorBody(Statics& s)
{
    s.s_Text = qv::New<GUIContent>();
    s.s_Image = qv::New<GUIContent>();
    s.s_TextImage = qv::New<GUIContent>();
    // Drawn by sliders and scroll buttons and compared by identity in GUI::BeginGroup, so its
    // fields must stay empty.
    s.none = qv::New<GUIContent>(System::String::Empty());
}

qv::Ref<GUIContent> GUIContent::Temp(qv::Ref<System::String> text)
{
    qv::Ref<GUIContent> shared = S().s_Text;
    shared->m_Text = text;
    shared->m_Tooltip = System::String::Empty();
    return shared;
}

qv::Ref<GUIContent> GUIContent::Temp(qv::Ref<Texture> image)
{
    qv::Ref<GUIContent> shared = S().s_Image;
    shared->m_Image = image;
    shared->m_Tooltip = System::String::Empty();
    return shared;
}

qv::Ref<qv::Array<qv::Ref<GUIContent>>> GUIContent::Temp(qv::Ref<qv::Array<qv::Ref<System::String>>> texts)
{
    if (texts.IsNull())
        qv::ThrowNullReference();
    const int32_t count = texts->Length();
    qv::Ref<qv::Array<qv::Ref<GUIContent>>> contents = qv::Array<qv::Ref<GUIContent>>::New(count);
    // A null element still gets a content, with a null text; an empty array gives an empty result.
    for (int32_t i = 0; i < count; ++i)
        (*contents)[i] = qv::New<GUIContent>((*texts)[i]);
    return contents;
}

void GUIContent::ClearStaticCache()
{
    Statics& s = S();
    // A reference still held from an earlier Temp sees these cleared values too.
    s.s_Text->m_Text = nullptr;
    s.s_Text->m_Tooltip = System::String::Empty();
    s.s_Image->m_Image = nullptr;
    s.s_Image->m_Tooltip = System::String::Empty();
    s.s_TextImage->m_Text = nullptr;
    s.s_TextImage->m_Image = nullptr;
}
} // namespace TarvoEngine

// The members generated from GUIContent.api.
#include "Managed/TarvoEngine/GUIContent.api.inc"
