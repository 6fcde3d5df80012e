#include "Managed/TarvoEngine/TarvoException.h"

QV_DEFINE_TYPE(TarvoEngine::TarvoException, "TarvoEngine", "TarvoException") {}

namespace
{
constexpr int32_t kTarvoExceptionResult = int32_t(0x80004003);
} // namespace

TarvoEngine::TarvoException::TarvoException()
{
    // In the body: the base must be in place before another managed object is made.
    m_Message = QV_STR(u"An engine call failed.");
    m_HResult = kTarvoExceptionResult;
}

TarvoEngine::TarvoException::TarvoException(qv::Ref<System::String> message) : SystemException(message)
{
    m_HResult = kTarvoExceptionResult;
}

TarvoEngine::TarvoException::TarvoException(qv::Ref<System::String> message, qv::Ref<System::Exception> innerException)
    : SystemException(message, innerException)
{
    m_HResult = kTarvoExceptionResult;
}
