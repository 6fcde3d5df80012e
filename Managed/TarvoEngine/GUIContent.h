#pragma once
// The content of an immediate-mode GUI control: text, image and tooltip. The GUI natives read the
// three fields in place (Runtime/Bindings/IMGUIBindings.cpp). Controls that take a plain text or
// image borrow one shared content (Temp), valid until the next Temp of the same kind; the end of a
// GUI pass drops what the shared contents hold (ClearStaticCache). Main thread only.
#include "Managed/TarvoEngine/Texture.h"
#include "Platform/Qorvex/Runtime.h"

namespace TarvoEngine
{
class GUIContent;
} // namespace TarvoEngine

#include "Managed/TarvoEngine/GUIContent.api.h"

namespace TarvoEngine
{
#define TARVO_GUI_CONTENT_FIELDS(F)                                                                                    \
    F(private, qv::Ref<System::String>, m_Text, System::String::Empty())                                               \
    F(private, qv::Ref<Texture>, m_Image, )                                                                            \
    F(private, qv::Ref<System::String>, m_Tooltip, System::String::Empty())
class GUIContent : public System::Object
{
    QV_CLASS(GUIContent, System::Object)
    QV_FIELDS(GUIContent, TARVO_GUI_CONTENT_FIELDS)
  public:
    QV_API_TarvoEngine_GUIContent

        explicit GUIContent(qv::Ref<System::String> text)
        : GUIContent(text, nullptr, System::String::Empty())
    {
    }
    GUIContent(qv::Ref<System::String> text, qv::Ref<Texture> image) : GUIContent(text, image, System::String::Empty())
    {
    }
    // The three values as given, nulls included.
    GUIContent(qv::Ref<System::String> text, qv::Ref<Texture> image, qv::Ref<System::String> tooltip);
    // A copy of the source's three fields; a null source raises NullReferenceException.
    explicit GUIContent(qv::Ref<GUIContent> source);

    static void StaticConstructorBody(Statics& s);

    // The shared text content holding `text` (tooltip cleared, image kept).
    static qv::Ref<GUIContent> Temp(qv::Ref<System::String> text);
    // The shared image content holding `image` (tooltip cleared).
    static qv::Ref<GUIContent> Temp(qv::Ref<Texture> image);
    // A new content per text; a null array raises NullReferenceException.
    static qv::Ref<qv::Array<qv::Ref<GUIContent>>> Temp(qv::Ref<qv::Array<qv::Ref<System::String>>> texts);
    // The shared text content's text becomes null, the image content's image null, both tooltips "".
    static void ClearStaticCache();
};
#undef TARVO_GUI_CONTENT_FIELDS
} // namespace TarvoEngine
