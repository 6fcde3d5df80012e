#include "Managed/TarvoEngine/TarvoException.h"

QV_DEFINE_TYPE(TarvoEngine::TarvoException, "TarvoEngine", "TarvoException") {}

TarvoEngine::TarvoException::TarvoException()
{
    m_HResult = int32_t(0x80004003);
}
