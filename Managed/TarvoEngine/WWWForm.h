#pragma once
// WWWForm builds a URL-encoded POST body from named fields ("a=1&b=x+y") and the content-type
// header that goes with it; WWWTextCodec does the URL and quoted-printable escaping for both (and
// for WWW.EscapeURL). Managed logic only.
#include "Managed/TarvoEngine/WWWForm.api.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Text/Encoding.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
class WWWTextCodec final : public System::Object
{
    QV_CLASS(WWWTextCodec, System::Object)
  public:
    static constexpr uint8_t kUrlEscape = 37; // '%'
    static constexpr uint8_t kUrlSpace = 43;  // '+'
    static constexpr uint8_t kQpEscape = 61;  // '='
    static constexpr uint8_t kQpSpace = 95;   // '_'

    QV_API_TarvoEngine_WWWTextCodec

        private : static qv::Ref<qv::Array<uint8_t>>
                  UrlForbidden();
    static qv::Ref<qv::Array<uint8_t>> QpForbidden();
    static qv::Ref<System::String> AsciiText(qv::Ref<qv::Array<uint8_t>> bytes);
};

#define TARVO_WWWFORM_FIELDS(F)                                                                                        \
    F(private, qv::Ref<System::Collections::Generic::List<qv::Ref<qv::Array<uint8_t>>>>, formData, )                   \
    F(private, qv::Ref<System::Collections::Generic::List<qv::Ref<System::String>>>, fieldNames, )                     \
    F(private, qv::Ref<qv::Array<uint8_t>>, boundary, )
class WWWForm final : public System::Object
{
    QV_CLASS(WWWForm, System::Object)
    QV_FIELDS(WWWForm, TARVO_WWWFORM_FIELDS)
  public:
    // Two empty lists and a boundary of 40 random letters and digits (drawn from Random.Range).
    void QvAfterNew();
    // The content type of a URL-encoded form.
    static constexpr char16_t kContentType[] = u"application/x-www-form-urlencoded";
    qv::Ref<qv::Array<uint8_t>> GetBoundary() const { return boundary; }

    QV_API_TarvoEngine_WWWForm

        private : void
                  AppendField(qv::Ref<System::String> name, qv::Ref<qv::Array<uint8_t>> value);
    qv::Ref<System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>> FormHeaders();
    qv::Ref<qv::Array<uint8_t>> FormBody();
};
#undef TARVO_WWWFORM_FIELDS
} // namespace TarvoEngine
