#pragma once
// The game core's download service in least form: a request is checked (https only) and its callback
// answered once with no download, so the caller keeps what it has. Its own issue adds the fetch and
// the signature check.
#include "Platform/Qorvex/Delegate.h"
#include "Platform/Qorvex/Statics.h"
#include "Platform/Qorvex/String.h"

namespace Game
{
class SignedDownload;
struct SignedDownloadCallback final : qv::DelegateOf<void(qv::Ref<SignedDownload>)>
{
    QV_DELEGATE(SignedDownloadCallback, void(qv::Ref<SignedDownload>))
};

#define GAME_SIGNED_DOWNLOAD_FIELDS(F)                                                                                 \
    F(private_nonserialized, qv::Ref<System::String>, url, )                                                           \
    F(private_nonserialized, qv::Ref<System::String>, text, )
#define GAME_SIGNED_DOWNLOAD_STATICS(F) F(private, int32_t, s_RequestCount, )
class SignedDownload final : public System::Object
{
    QV_CLASS(SignedDownload, System::Object)
    QV_FIELDS(SignedDownload, GAME_SIGNED_DOWNLOAD_FIELDS)
    QV_STATICS(SignedDownload, GAME_SIGNED_DOWNLOAD_STATICS)
  public:
    using Callback = SignedDownloadCallback;
    SignedDownload(qv::Ref<System::String> address, qv::Ref<System::String> body) : SignedDownload()
    {
        url = address;
        text = body;
    }
    qv::Ref<System::String> get_Url() const { return url; }
    qv::Ref<System::String> get_Text() const { return text; }
    // Requests made this run, refused ones included.
    static int32_t get_RequestCount() { return S().s_RequestCount; }
    // Fetches `address`; `done` is called once, with the download or with null (refused, failed).
    // An address that is not https is refused with a logged error.
    static void Start(qv::Ref<System::String> address, qv::Ref<System::String> argument, qv::Ref<Callback> done);
};
#undef GAME_SIGNED_DOWNLOAD_FIELDS
#undef GAME_SIGNED_DOWNLOAD_STATICS
} // namespace Game
