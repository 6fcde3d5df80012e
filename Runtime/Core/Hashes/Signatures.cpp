#include "Runtime/Core/Hashes/Signatures.h"

#include <nettle/rsa.h>
#include <nettle/sha1.h>

namespace
{
// The nettle key and the signature number, cleared on every path.
struct Numbers
{
    Numbers()
    {
        rsa_public_key_init(&key);
        mpz_init(signature);
    }
    ~Numbers()
    {
        rsa_public_key_clear(&key);
        mpz_clear(signature);
    }
    Numbers(const Numbers&) = delete;
    Numbers& operator=(const Numbers&) = delete;
    rsa_public_key key;
    mpz_t signature;
};

size_t SignificantBytes(const uint8_t* data, size_t size)
{
    size_t skip = 0;
    while (skip < size && data[skip] == 0)
        ++skip;
    return size - skip;
}

SignatureCheckResult BadKey(core::string* error, const char* why)
{
    if (error != nullptr)
        *error = why;
    return SignatureCheckResult::kBadKey;
}
} // namespace

SignatureCheckResult VerifyRsaSha1Signature(const RsaPublicKeyBytes& key, const void* message, size_t messageSize,
                                            const uint8_t* signature, size_t signatureSize, core::string* error)
{
    const size_t modulusBytes = SignificantBytes(key.modulus, key.modulusSize);
    if (modulusBytes == 0 || (key.modulus[key.modulusSize - 1] & 1u) == 0)
        return BadKey(error, "the modulus is zero or even");
    if (SignificantBytes(key.exponent, key.exponentSize) == 0 || (key.exponent[key.exponentSize - 1] & 1u) == 0)
        return BadKey(error, "the exponent is zero or even");
    Numbers n;
    mpz_import(n.key.n, modulusBytes, 1, 1, 1, 0, key.modulus + (key.modulusSize - modulusBytes));
    mpz_import(n.key.e, key.exponentSize, 1, 1, 1, 0, key.exponent);
    // Refuses a modulus too small to hold the encoded SHA-1 block.
    if (rsa_public_key_prepare(&n.key) == 0)
        return BadKey(error, "the modulus is too short for the signature block");
    // A signature is exactly as long as the modulus: a leading zero added or one dropped is a
    // different signature, never the same number.
    if (signatureSize != n.key.size)
        return SignatureCheckResult::kInvalid;
    mpz_import(n.signature, signatureSize, 1, 1, 1, 0, signature);
    if (mpz_cmp(n.signature, n.key.n) >= 0)
        return SignatureCheckResult::kInvalid;
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, messageSize, static_cast<const uint8_t*>(message));
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    // Nettle rebuilds 00 01 FF..FF 00 DigestInfo digest and compares it with s^e mod n as a whole.
    return rsa_sha1_verify_digest(&n.key, digest, n.signature) != 0 ? SignatureCheckResult::kValid
                                                                    : SignatureCheckResult::kInvalid;
}
