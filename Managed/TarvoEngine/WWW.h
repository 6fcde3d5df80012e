#pragma once
// A script's web request: starts on construction, is polled (isDone, or a coroutine yields it) and
// then gives the body, the error text and the response headers. Holds one reference of the native
// request from construction to Dispose (which cancels) or finalization; after either, every
// accessor raises "WWW class has already been disposed.". Natives: Runtime/Bindings/WebBindings.cpp.
#include "Managed/TarvoEngine/Texture.h"
#include "Managed/TarvoEngine/WWW.api.h"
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
    void Dispose() { DestroyWWW(true); }
    void Finalize() override;

    // For the natives only.
    intptr_t GetNativeOperation() const { return m_Ptr; }
    void SetNativeOperation(intptr_t request) { m_Ptr = request; }

    QV_API_TarvoEngine_WWW
};
#undef TARVO_WWW_FIELDS
} // namespace TarvoEngine
