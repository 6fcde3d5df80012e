#pragma once
// The check of downloaded content against its detached signature: an RSA PKCS #1 v1.5 signature
// over SHA-1 of the content's digest text (its MD5 as upper-case hexadecimal, US-ASCII), with the
// server operator's public key in the XML key form (a key value element holding the modulus and
// exponent in Base64). The key text is outside data: read by the bounded XML reader, any fault is
// one logged error and a refusal.
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/String.h"

namespace Game
{
#define GAME_SIGNATURE_KEY_FIELDS(F)                                                                                   \
    F(public, qv::Ref<System::String>, Modulus, )                                                                      \
    F(public, qv::Ref<System::String>, Exponent, )
// The key element's two parts; the private parts of a full key are skipped when read.
class SignatureKey final : public System::Object
{
    QV_CLASS(SignatureKey, System::Object)
    QV_FIELDS(SignatureKey, GAME_SIGNATURE_KEY_FIELDS)
};
#undef GAME_SIGNATURE_KEY_FIELDS

class SignatureCheck final : public System::Object
{
    QV_CLASS(SignatureCheck, System::Object)
  public:
    static constexpr int kMaxKeyDepth = 2;

    // True only for a signature made with the key over DigestText(content).
    static bool Verify(qv::Ref<qv::Array<uint8_t>> content, qv::Ref<qv::Array<uint8_t>> signature,
                       qv::Ref<System::String> keyXml);
    // The 32 upper-case hexadecimal digits of the content's MD5, no separators.
    static qv::Ref<System::String> DigestText(qv::Ref<qv::Array<uint8_t>> content);
};
} // namespace Game
