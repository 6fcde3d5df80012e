#include "Managed/TarvoEngine/WWW.h"

QV_DEFINE_TYPE_FULL(TarvoEngine::WWW, "TarvoEngine", "WWW", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSealed) {}

namespace TarvoEngine
{
void WWW::Finalize()
{
    // The base finalizer runs whatever the release raised; the exception goes on afterwards.
    qv::Ref<System::Exception> thrown = qv::Catch([this] { DestroyWWW(false); });
    System::Object::Finalize();
    if (!thrown.IsNull())
        qv::Raise(thrown);
}
} // namespace TarvoEngine

// The forwarding methods generated from WWW.api.
#include "Managed/TarvoEngine/WWW.api.inc"
