/*
 * Runs a download as a coroutine on a component: Start and StartOn both go through Begin, which
 * adds the component and starts Run. Run passes its gates in order (addresses, key, signature
 * request, content request, signature check), and the first that fails ends it through Complete
 * with null. Complete fires the callback, then Finish destroys the host or the component. The
 * finished flag, shared by Complete and OnDestroy, limits the callback to one call at most.
 */
#include "Game/Core/SignedDownload.h"

#include "Game/Core/GameNames.h"
#include "Game/Core/SignatureCheck.h"
#include "Game/Objects/GameDebug.h"
#include "Managed/TarvoEngine/Application.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/Resources.h"
#include "Platform/Qorvex/Reflection.h"

#include <string>

QV_DEFINE_NESTED_DELEGATE(Game::SignedDownloadCallback, "", "Callback", Game::SignedDownload)
QV_DEFINE_TYPE(Game::SignedDownload, "", "SignedDownload")
{
    t.Method<&SignedDownload::OnDestroy>("OnDestroy", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
using TarvoEngine::WWW;

bool IsHttps(const qv::Ref<System::String>& url)
{
    return !url.IsNull() && url->ToUtf8().rfind("https://", 0) == 0;
}

bool Failed(const qv::Ref<WWW>& request)
{
    return !System::String::IsNullOrEmpty(request->get_error());
}

// A server that answered with an error (a file missing there) is a fault of the served data, one
// warning; an unreachable one is the ordinary offline case and stays quiet.
void NoteFailure(const qv::Ref<WWW>& request, const qv::Ref<System::String>& url, SignedDownload* download)
{
    if (System::String::IsNullOrEmpty(request->get_responseHeadersString()))
        return;
    GameDebug::Warn(System::String::FromUtf8(std::string(Names::kDownloadNotServed) + System::Utf8OrEmpty(url) + " (" +
                                             System::Utf8OrEmpty(request->get_error()) + ")"),
                    download);
}

qv::Ref<System::String> Named(const char* text, const qv::Ref<System::String>& url)
{
    return System::String::Concat(System::String::FromUtf8(text), url.IsNull() ? System::String::Empty() : url);
}
} // namespace

qv::Ref<TarvoEngine::Coroutine> SignedDownload::Start(qv::Ref<System::String> contentUrl,
                                                      qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback)
{
    qv::Ref<TarvoEngine::GameObject> host =
        TarvoEngine::GameObject::Create(Named(Names::kDownloadHostPrefix, contentUrl));
    return Begin(contentUrl, signatureUrl, callback, host, true);
}

qv::Ref<TarvoEngine::Coroutine> SignedDownload::StartOn(qv::Ref<System::String> contentUrl,
                                                        qv::Ref<System::String> signatureUrl,
                                                        qv::Ref<Callback> callback,
                                                        qv::Ref<TarvoEngine::GameObject> host)
{
    return Begin(contentUrl, signatureUrl, callback, host, false);
}

qv::Ref<TarvoEngine::Coroutine> SignedDownload::Begin(qv::Ref<System::String> contentUrl,
                                                      qv::Ref<System::String> signatureUrl, qv::Ref<Callback> callback,
                                                      qv::Ref<TarvoEngine::GameObject> host, bool ownHost)
{
    ++S().s_RequestCount;
    qv::Ref<SignedDownload> download = host->AddComponent<SignedDownload>();
    // Set before the coroutine starts, because a refused download can reach Finish, which reads
    // this flag, without a single yield.
    download->destroyHost = ownHost;
    return download->StartCoroutine(download->Run(contentUrl, signatureUrl, callback));
}

qv::Ref<System::Collections::IEnumerator>
SignedDownload::Run(qv::Ref<System::String> contentUrl, qv::Ref<System::String> signature, qv::Ref<Callback> callback)
{
    signatureUrl = signature;
    if (!IsHttps(contentUrl) || !IsHttps(signature))
    {
        // Names the address at fault: the signature's if the content's passes, otherwise the
        // content's, even when both fail.
        TarvoEngine::Debug::LogError(Named(Names::kDownloadRefused, IsHttps(contentUrl) ? signature : contentUrl));
        Complete(callback, nullptr);
        co_return;
    }
    // The key is read before any request: without one nothing could be used, so nothing is fetched.
    qv::Ref<System::String> key = LoadKey(contentUrl);
    if (key.IsNull())
    {
        Complete(callback, nullptr);
        co_return;
    }
    // Held in a field rather than a local so that OnDestroy can dispose of it if the component
    // goes away during the wait.
    signatureRequest = qv::New<WWW>(signature);
    qv::Ref<System::Object> wait = signatureRequest;
    co_yield wait;
    if (Failed(signatureRequest))
    {
        NoteFailure(signatureRequest, signature, this);
        Complete(callback, nullptr);
        co_return;
    }
    contentRequest = qv::New<WWW>(contentUrl);
    wait = contentRequest;
    co_yield wait;
    if (Failed(contentRequest))
    {
        NoteFailure(contentRequest, contentUrl, this);
        Complete(callback, nullptr);
        co_return;
    }
    const bool verified = SignatureCheck::Verify(contentRequest->get_bytes(), signatureRequest->get_bytes(), key);
    // Warned before Complete, which may destroy this component, the object passed along with the
    // warning.
    if (!verified)
        GameDebug::Warn(Named(Names::kDownloadSignatureRefused, contentUrl), this);
    Complete(callback, verified ? contentRequest : nullptr);
}

qv::Ref<System::String> SignedDownload::LoadKey(qv::Ref<System::String> contentUrl)
{
    qv::Ref<TarvoEngine::TextAsset> key =
        TarvoEngine::Resources::Load<TarvoEngine::TextAsset>(System::String::FromUtf8(Names::kDownloadKeyResource));
    // No key ships by default: a plain note, not a fault of the data.
    if (!qv::IsLive(key.get()))
    {
        TarvoEngine::Debug::Log(Named(Names::kDownloadKeyMissing, contentUrl));
        return nullptr;
    }
    qv::Ref<System::String> text = key->get_text();
    if (System::String::IsNullOrEmpty(text))
    {
        // Unlike a missing asset, an empty one is reported as an assertion; null is still
        // returned, so Run ends the same way in both cases.
        GameDebug::Assert(false, System::String::FromUtf8(Names::kDownloadKeyEmpty));
        return nullptr;
    }
    return text;
}

void SignedDownload::Complete(qv::Ref<Callback> callback, qv::Ref<TarvoEngine::WWW> result)
{
    if (finished)
        return;
    // Set before the callback runs, so a callback that leads back into Complete is not invoked a
    // second time.
    finished = true;
    if (!callback.IsNull())
        callback->Invoke(result);
    // The callback may have destroyed the host already.
    if (qv::IsLive(this))
        Finish();
}

void SignedDownload::Finish()
{
    // True after Start, whose game object exists only for this download; false after StartOn,
    // where the host belongs to the caller.
    if (destroyHost)
        TarvoEngine::Object::Destroy(get_gameObject());
    else
        TarvoEngine::Object::Destroy(this);
}

void SignedDownload::OnDestroy()
{
    // Makes a later Complete return early, so a download cut short by destruction does not call
    // back.
    finished = true;
    // Pointers to the fields let the loop clear the members themselves, not copies. Either may be
    // null: a refused address leaves both unset, a failed signature request leaves contentRequest
    // unset.
    for (qv::Ref<WWW>* request : {&signatureRequest, &contentRequest})
    {
        if (!request->IsNull())
            (*request)->Dispose();
        *request = nullptr;
    }
}
} // namespace Game
