// The natives of WWW (WWW.api): a native web request per managed WWW, held in its m_Ptr field (WWW
// is not an engine object). Main thread.
#include "Managed/TarvoEngine/WWW.h"
#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleLoadOperation.h"
#include "Runtime/Assets/StreamedBundleRequest.h"
#include "Runtime/Bindings/BindingAdaptors.h"
#include "Runtime/Core/Logging/Log.h"
#include "Runtime/Scripting/ScriptingChecks.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Textures/ImageFileLoading.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/TextureScriptNatives.h"
#include "Runtime/Web/WebRequestBase.h"

#include <cstring>

namespace
{
// Raised by RequestOf for each call that needs a live request.
const char kDisposedMessage[] = "WWW class has already been disposed.";
// Logged, not raised, by the bytes and texture calls, which then return null for a cached request.
const char kCachedDataMessage[] = "WWWCached data can only be accessed using the assetBundle property!";

// Turns the integer held by the managed object back into the native request. Zero means that there
// is none, whether self is null or WWW_DestroyWWW has cleared the field, and both raise the same
// message.
WWW& RequestOf(const qv::Ref<TarvoEngine::WWW>& self)
{
    const intptr_t address = self.IsNull() ? 0 : self->GetNativeOperation();
    if (address == 0)
        RaiseNullReferenceExceptionFormat("%s", kDisposedMessage);
    return *reinterpret_cast<WWW*>(address);
}

// Null becomes an empty string, so callers need no test of their own. The length is passed
// explicitly, so a zero character inside the text does not cut it short.
core::string CoreStringOf(const qv::Ref<System::String>& text)
{
    if (text.IsNull())
        return core::string();
    const std::string utf8 = text->ToUtf8();
    return core::string(utf8.data(), utf8.size());
}
} // namespace

void WWW_InitWWW(qv::Ref<TarvoEngine::WWW> self, qv::Ref<System::String> url, qv::Ref<qv::Array<uint8_t>> postData,
                 qv::Ref<qv::Array<qv::Ref<System::String>>> iHeaders)
{
    WWWHeaders headers;
    // The headers come as one flat array of names and values in turn. The bound i + 1 drops an
    // unpaired last entry: A, 1, B gives only A with the value 1. A name that occurs again
    // overwrites the earlier value.
    if (!iHeaders.IsNull())
        for (int32_t i = 0; i + 1 < iHeaders->Length(); i += 2)
            headers[CoreStringOf((*iHeaders)[i])] = CoreStringOf((*iHeaders)[i + 1]);
    const core::string address = CoreStringOf(url);
    const void* body = postData.IsNull() ? nullptr : postData->Data();
    // The length tells no body from an empty one: -1 for a null array, 0 for an array without
    // bytes.
    const int32_t length = postData.IsNull() ? -1 : postData->Length();
    WWW* request = WWW::Create(address.c_str(), body, length, headers, false, 0, 0, 0);
    // From now on the managed object holds the request's address, and WWW_DestroyWWW is what gives
    // the request back.
    self->SetNativeOperation(reinterpret_cast<intptr_t>(request));
}

// The version goes through uint32_t before it is widened, so that a negative one is not
// sign-extended: -1 becomes 4294967295 and leaves the upper 32 bits zero.
void WWW_InitCachedWWW(qv::Ref<TarvoEngine::WWW> self, qv::Ref<System::String> url, int32_t version, uint32_t crc)
{
    const core::string address = CoreStringOf(url);
    // The version is the low word of the cache's 128-bit version hash.
    WWW* request = WWW::Create(address.c_str(), nullptr, -1, WWWHeaders(), true,
                               static_cast<uint64_t>(static_cast<uint32_t>(version)), 0, crc);
    self->SetNativeOperation(reinterpret_cast<intptr_t>(request));
}

void WWW_DestroyWWW(qv::Ref<TarvoEngine::WWW> self, bool cancel)
{
    // The field is read directly instead of through RequestOf, so destroying twice does not raise:
    // the second call finds 0 and does nothing.
    const intptr_t address = self->GetNativeOperation();
    // Cleared before the request is destroyed, so that no later call can reach it through a stale
    // address.
    self->SetNativeOperation(0);
    if (address != 0)
        WWW::Destroy(reinterpret_cast<WWW*>(address), cancel);
}

bool WWW_get_isDone(qv::Ref<TarvoEngine::WWW> self)
{
    return RequestOf(self).IsDone();
}

qv::Ref<System::String> WWW_get_error(qv::Ref<TarvoEngine::WWW> self)
{
    const char* error = RequestOf(self).GetError();
    // No error is reported to the script as a null string, not as an empty one.
    return error != nullptr ? System::String::FromUtf8(std::string_view(error)) : nullptr;
}

qv::Ref<System::String> WWW_get_responseHeadersString(qv::Ref<TarvoEngine::WWW> self)
{
    // The local string keeps the characters alive while the managed string is made from them.
    const core::string headers = RequestOf(self).GetResponseHeaders();
    return System::String::FromUtf8(std::string_view(headers.c_str(), headers.size()));
}

qv::Ref<qv::Array<uint8_t>> WWW_get_bytes(qv::Ref<TarvoEngine::WWW> self)
{
    WWW& request = RequestOf(self);
    if (request.GetType() == WWW::kTypeCached)
    {
        ErrorString(kCachedDataMessage);
        return nullptr;
    }
    // A request still under way without an error gives an empty array. One with an error goes on
    // to the copy, so a script can read the body that came with it.
    if (request.GetError() == nullptr && !request.IsContentComplete())
        return qv::Array<uint8_t>::New(0);
    // Copied under the data lock: an error status's body may still be arriving.
    const std::vector<uint8_t> data = request.CopyData();
    qv::Ref<qv::Array<uint8_t>> bytes = qv::Array<uint8_t>::New(static_cast<int32_t>(data.size()));
    // An empty vector may have a null data pointer, which memcpy must not be given.
    if (!data.empty())
        std::memcpy(bytes->Data(), data.data(), data.size());
    return bytes;
}

// The bundle a response turned out to be: waits for the download and the bundle's load (the preload
// queue run here); null for any other response and for a bundle that failed.
qv::Ref<TarvoEngine::Object> WWW_get_assetBundle(qv::Ref<TarvoEngine::WWW> self)
{
    WWW& request = RequestOf(self);
    // This call can hold up the script until the download ends; the stream record is looked up
    // only after that.
    if (!request.IsDone())
        request.BlockUntilDone();
    StreamedBundleRequest* record = request.GetStreamRecord();
    // The record and its operation are tested before use, so that a response without a bundle ends
    // here with null.
    if (record == nullptr || record->operation == nullptr || !StreamedBundleRequestHasBundle(record))
        return nullptr;
    // Finishes the load on the spot; a null bundle is turned into a null result below instead of
    // being wrapped.
    Object* bundle = record->operation->CompleteAndGetAssetBundle();
    return qv::AsObject<TarvoEngine::Object>(bundle != nullptr ? GetOrCreateScriptingWrapper(bundle) : nullptr);
}

qv::Ref<TarvoEngine::Texture2D> WWW_GetTexture(qv::Ref<TarvoEngine::WWW> self, bool markNonReadable)
{
    WWW& request = RequestOf(self);
    if (request.GetType() == WWW::kTypeCached)
    {
        ErrorString(kCachedDataMessage);
        return nullptr;
    }
    // Each call makes a new texture, so asking twice gives two separate objects. It starts as 2 by
    // 2 texels and is then handed to the image loader.
    Texture2D* texture =
        CreateTexture2DFromScript(2, 2, static_cast<int>(TarvoEngine::TextureFormat::RGBA32), true, false, 0);
    if (texture == nullptr)
        return nullptr;
    // Without complete content the loader still runs, with no data and a size of 0, so the script
    // gets a texture and not null, and markNonReadable is passed on in both cases.
    if (request.IsContentComplete())
    {
        const std::vector<uint8_t> data = request.CopyData();
        LoadImageIntoTexture(*texture, data.data(), data.size(), markNonReadable);
    }
    else
        LoadImageIntoTexture(*texture, nullptr, 0, markNonReadable);
    return WrapperOf<TarvoEngine::Texture2D>(texture);
}

// The table generated from WWW.api.
#include "Managed/TarvoEngine/WWW.natives.inc"
