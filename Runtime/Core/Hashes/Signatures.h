#pragma once
// RSA signature checks (PKCS #1 v1.5 over SHA-1) through nettle's hogweed half (GMP underneath);
// MD5 and SHA-1 themselves are in Checksums.h. A check is strict: the signature must be exactly as
// long as the modulus and below it, and the whole rebuilt block is compared, so no padding is ever
// parsed.
#include "Runtime/Core/Strings/String.h"

#include <cstddef>
#include <cstdint>

// An RSA public key from its big-endian modulus and exponent (leading zero bytes allowed).
struct RsaPublicKeyBytes
{
    const uint8_t* modulus = nullptr;
    size_t modulusSize = 0;
    const uint8_t* exponent = nullptr;
    size_t exponentSize = 0;
};

enum class SignatureCheckResult
{
    kValid,
    kInvalid, // the signature does not match (any length, value or content fault)
    kBadKey,  // the key cannot check anything: `error` says why
};

// Verifies `signature` over the SHA-1 digest of `message`. Keys with an even or zero exponent, an
// even modulus or a modulus too short for the SHA-1 block are refused as kBadKey.
SignatureCheckResult VerifyRsaSha1Signature(const RsaPublicKeyBytes& key, const void* message, size_t messageSize,
                                            const uint8_t* signature, size_t signatureSize, core::string* error);
