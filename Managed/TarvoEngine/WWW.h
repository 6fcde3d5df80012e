#pragma once
// A script's web request: starts on construction, is polled (isDone, or a coroutine yields it) and
// then gives the body, the error text and the response headers. Holds one reference of the native
// request from construction to Dispose (which cancels) or finalization; after either, every
// accessor raises "WWW class has already been disposed.". Natives: Runtime/Bindings/WebBindings.cpp.
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/WWW.api.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Platform/Qorvex/Runtime.h"

#include <cstdint>

namespace TarvoEngine
{
#define TARVO_WWW_FIELDS(F) F(private, intptr_t, m_Ptr, )
class WWW final : public System::Object
{
    QV_CLASS(WWW, System::Object)
    QV_FIELDS(WWW, TARVO_WWW_FIELDS)
  public:
    static constexpr bool kHasFinalizer = true;
    using HeaderMapType = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<System::String>>;
    explicit WWW(qv::Ref<System::String> url)
    {
        m_Ptr = 0;
        InitWWW(url, nullptr, nullptr);
    }
    // A POST of the body with its headers (name, value pairs).
    WWW(qv::Ref<System::String> url, qv::Ref<qv::Array<uint8_t>> postData,
        qv::Ref<qv::Array<qv::Ref<System::String>>> headers)
    {
        m_Ptr = 0;
        InitWWW(url, postData, headers);
    }
    // A download the download cache keeps under the URL and `version`: a bundle it finds there is
    // opened from the cache, otherwise the download is converted into it. A CRC of 0 is not checked.
    WWW(qv::Ref<System::String> url, int32_t version, uint32_t crc)
    {
        m_Ptr = 0;
        InitCachedWWW(url, version, crc);
    }
    // A POST of the form's body with its headers; a null form raises NullReferenceException before
    // anything starts.
    WWW(qv::Ref<System::String> url, qv::Ref<WWWForm> form);
    void Dispose() { DestroyWWW(true); }
    void Finalize() override;

    // For the natives only.
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t request) { m_Ptr = request; }

    QV_API_TarvoEngine_WWW

        private : using HeaderMap = HeaderMapType;
    qv::Ref<System::String> BodyText();
    qv::Ref<HeaderMap> ResponseHeaders();
    qv::Ref<System::Text::Encoding> TextEncoder();
    static qv::Ref<System::String> EscapeText(qv::Ref<System::String> s, qv::Ref<System::Text::Encoding> e);
    static qv::Ref<System::String> UnEscapeText(qv::Ref<System::String> s, qv::Ref<System::Text::Encoding> e);
    static qv::Ref<qv::Array<qv::Ref<System::String>>> Flatten(qv::Ref<HeaderMap> headers);
    static qv::Ref<HeaderMap> ParseHeaders(qv::Ref<System::String> input);
};
#undef TARVO_WWW_FIELDS
} // namespace TarvoEngine
