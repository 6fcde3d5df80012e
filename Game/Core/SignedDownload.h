#pragma once
// The game's one path for remote content: a content file fetched with its detached signature and
// handed on only when the signature checks out against the server operator's public key (the key
// text asset of the game's resources; none ships by default, and without it every download fails at
// once, before any request).
// Each download is a coroutine on a short-lived component: the signature first (a failed one costs
// no content transfer), then the content, then the check, then the callback, once, with the content
// request or null, and the component (or its host, when made for the download) is removed. A host
// destroyed mid-flight ends the download without a callback. Only https addresses are fetched.
// A file the server answers with an error is warned about once; an unreachable server is not.
// Both requests are disposed with the component: the callback reads the request, not later.
#include "Managed/TarvoEngine/GameObject.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"
#include "Platform/Qorvex/String.h"

namespace Game
{
struct SignedDownloadCallback final : qv::DelegateOf<void(qv::Ref<TarvoEngine::WWW>)>
{
    QV_DELEGATE(SignedDownloadCallback, void(qv::Ref<TarvoEngine::WWW>))
};

#define GAME_SIGNED_DOWNLOAD_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, signatureUrl, )                                                  \
    F(private_nonserialized, qv::Ref<TarvoEngine::WWW>, contentRequest, )                                              \
    F(private_nonserialized, qv::Ref<TarvoEngine::WWW>, signatureRequest, )                                            \
    F(private_nonserialized, bool, destroyHost, )                                                                      \
    F(private_nonserialized, bool, finished, )
#define GAME_SIGNED_DOWNLOAD_STATICS(F) F(private, int32_t, s_RequestCount, )
class SignedDownload final : public TarvoEngine::GameBehaviour
{
    QV_CLASS(SignedDownload, TarvoEngine::GameBehaviour)
    QV_FIELDS(SignedDownload, GAME_SIGNED_DOWNLOAD_FIELDS)
    QV_STATICS(SignedDownload, GAME_SIGNED_DOWNLOAD_STATICS)
  public:
    using Callback = SignedDownloadCallback;
    // Downloads started this run, refused ones included.
    static int32_t get_RequestCount() { return S().s_RequestCount; }
    bool get_DestroyHost() const { return destroyHost; }

    // On a new game object named after the content URL, destroyed after the callback.
    static qv::Ref<TarvoEngine::Coroutine> Start(qv::Ref<System::String> contentUrl,
                                                 qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback);
    // On `host`, which stays; only the added component is removed.
    static qv::Ref<TarvoEngine::Coroutine> StartOn(qv::Ref<System::String> contentUrl,
                                                   qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback,
                                                   qv::Ref<TarvoEngine::GameObject> host);
    qv::Ref<System::Collections::IEnumerator> Run(qv::Ref<System::String> contentUrl,
                                                  qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback);
    // Removes the host (made for the download) or the component.
    void Finish();
    void OnDestroy();

  private:
    static qv::Ref<TarvoEngine::Coroutine> Begin(qv::Ref<System::String> contentUrl,
                                                 qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback,
                                                 qv::Ref<TarvoEngine::GameObject> host, bool ownHost);
    // The key asset's text, or null (missing: a note; empty: an assertion report).
    qv::Ref<System::String> LoadKey(qv::Ref<System::String> contentUrl);
    void Complete(qv::Ref<Callback> callback, qv::Ref<TarvoEngine::WWW> result);
};
#undef GAME_SIGNED_DOWNLOAD_FIELDS
#undef GAME_SIGNED_DOWNLOAD_STATICS
} // namespace Game
