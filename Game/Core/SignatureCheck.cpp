/*
 * Decides whether downloaded bytes match a detached RSA signature. Verify turns the key XML into a
 * SignatureKey, decodes its two Base64 numbers, hashes the content into MD5 hex text and gives
 * that text, not the raw bytes, to the RSA check. DigestText returns the same text, since both go
 * through DigestTextOf. A faulty key is logged through RefuseKey; null content, a null signature
 * or a mismatch just returns false.
 */
#include "Game/Core/SignatureCheck.h"

#include "Game/Core/GameNames.h"
#include "Managed/TarvoEngine/Debug.h"
#include "Platform/ClassLibrary/System/Math.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Hashes/Checksums.h"
#include "Runtime/Core/Hashes/Signatures.h"

#include <string>
#include <vector>

QV_DEFINE_TYPE(Game::SignatureKey, "", "SignatureKey") {}
QV_DEFINE_TYPE(Game::SignatureCheck, "", "SignatureCheck") {}

namespace Game
{
namespace
{
const System::Xml::Serialization::XmlSerializer& KeySerializer()
{
    // Built on the first call and then reused, because the type, root name and depth limit are the
    // same for each key.
    static const System::Xml::Serialization::XmlSerializer s(qv::TypeOf<SignatureKey>(), {}, Names::kSignatureKeyRoot,
                                                             SignatureCheck::kMaxKeyDepth);
    return s;
}

void RefuseKey(const std::string& why)
{
    TarvoEngine::Debug::LogError(System::String::FromUtf8(std::string(Names::kSignatureKeyRefused) + why));
}

std::string DigestTextOf(const uint8_t* data, size_t size)
{
    unsigned char digest[16];
    ComputeMD5(data, size, digest);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(32);
    for (unsigned char b : digest)
    {
        // High half first, in the usual hex order: 0x3C gives '3' (0x3C >> 4 is 3), then 'C' (0x3C
        // & 15 is 12).
        text.push_back(kDigits[b >> 4]);
        text.push_back(kDigits[b & 15]);
    }
    return text;
}
} // namespace

qv::Ref<System::String> SignatureCheck::DigestText(qv::Ref<qv::Array<uint8_t>> content)
{
    // Null is hashed as an empty array here, whereas Verify refuses null content outright.
    if (content.IsNull())
        return DigestText(qv::Array<uint8_t>::New(0));
    return System::String::FromUtf8(DigestTextOf(content->Data(), size_t(content->Length())));
}

bool SignatureCheck::Verify(qv::Ref<qv::Array<uint8_t>> content, qv::Ref<qv::Array<uint8_t>> signature,
                            qv::Ref<System::String> keyXml)
{
    if (content.IsNull() || signature.IsNull())
        return false;
    const std::string xml = System::Utf8OrEmpty(keyXml);
    std::string error;
    qv::Ref<SignatureKey> key = qv::Cast<SignatureKey>(
        KeySerializer().Deserialize(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), error));
    if (key.IsNull())
    {
        RefuseKey(error.empty() ? "no key element" : error);
        return false;
    }
    std::vector<uint8_t> modulus, exponent;
    if (key->Modulus.IsNull() || key->Exponent.IsNull())
    {
        RefuseKey("the modulus or the exponent is missing");
        return false;
    }
    // The emptiness tests catch text that decodes without error but yields no bytes.
    if (!System::Convert::TryFromBase64String(key->Modulus, modulus) ||
        !System::Convert::TryFromBase64String(key->Exponent, exponent) || modulus.empty() || exponent.empty())
    {
        RefuseKey("the modulus or the exponent is not Base64");
        return false;
    }
    const std::string digest = DigestTextOf(content->Data(), size_t(content->Length()));
    core::string why;
    const SignatureCheckResult result =
        VerifyRsaSha1Signature({modulus.data(), modulus.size(), exponent.data(), exponent.size()}, digest.data(),
                               digest.size(), signature->Data(), size_t(signature->Length()), &why);
    // Only a key fault is logged here; a mismatch is left to the caller, and SignedDownload warns
    // about it.
    if (result == SignatureCheckResult::kBadKey)
        RefuseKey(why.c_str());
    return result == SignatureCheckResult::kValid;
}
} // namespace Game
