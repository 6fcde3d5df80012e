#pragma once
// RSA key pairs made by a test with nettle (a seeded generator: the same keys every run), their
// public halves in the XML key form the game reads, and signatures over a digest text, correct or
// forged from a raw block.
#include "Game/Core/SignatureCheck.h"
#include "Platform/ClassLibrary/System/Math.h"

#include <gmp.h>
#include <nettle/knuth-lfib.h>
#include <nettle/rsa.h>
#include <nettle/sha1.h>
#include <string>
#include <vector>

namespace GameTest
{
class SigningKey
{
  public:
    // `exponent` 65537 or 3 (the forgery tests).
    SigningKey(unsigned bits, unsigned long exponent, uint32_t seed)
    {
        rsa_public_key_init(&m_Public);
        rsa_private_key_init(&m_Private);
        mpz_set_ui(m_Public.e, exponent);
        knuth_lfib_ctx random;
        knuth_lfib_init(&random, seed);
        m_Ready = rsa_generate_keypair(&m_Public, &m_Private, &random,
                                       reinterpret_cast<nettle_random_func*>(&knuth_lfib_random), nullptr, nullptr,
                                       bits, 0) != 0;
    }
    ~SigningKey()
    {
        rsa_public_key_clear(&m_Public);
        rsa_private_key_clear(&m_Private);
    }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool Ready() const { return m_Ready; }
    size_t Size() const { return m_Public.size; }
    std::vector<uint8_t> Modulus() const { return Bytes(m_Public.n, m_Public.size); }
    std::string Xml() const
    {
        const std::vector<uint8_t> n = Modulus();
        const std::vector<uint8_t> e = Bytes(m_Public.e, 0);
        return "<RSAKeyValue><Modulus>" + Base64(n) + "</Modulus><Exponent>" + Base64(e) + "</Exponent></RSAKeyValue>";
    }
    // PKCS #1 v1.5 over SHA-1 of `text` (the game signs the digest text, not the content).
    std::vector<uint8_t> Sign(const std::string& text) const
    {
        sha1_ctx context;
        sha1_init(&context);
        sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
        uint8_t digest[SHA1_DIGEST_SIZE];
        sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
        mpz_t s;
        mpz_init(s);
        rsa_sha1_sign_digest(&m_Private, digest, s);
        std::vector<uint8_t> out = Bytes(s, m_Public.size);
        mpz_clear(s);
        return out;
    }
    // The private-key root of any block of the modulus's length: what a forger would send.
    std::vector<uint8_t> SignRaw(const std::vector<uint8_t>& block) const
    {
        mpz_t m, s;
        mpz_init(m);
        mpz_init(s);
        mpz_import(m, block.size(), 1, 1, 1, 0, block.data());
        rsa_compute_root(&m_Private, s, m);
        std::vector<uint8_t> out = Bytes(s, m_Public.size);
        mpz_clear(m);
        mpz_clear(s);
        return out;
    }
    static std::string Base64(const std::vector<uint8_t>& bytes)
    {
        return System::Convert::ToBase64String(bytes.data(), bytes.size())->ToUtf8();
    }
    // Big-endian bytes, left-padded to `size` (0: as few as the number needs).
    static std::vector<uint8_t> Bytes(const mpz_t value, size_t size)
    {
        size_t count = 0;
        std::vector<uint8_t> raw((mpz_sizeinbase(value, 2) + 7) / 8 + 1);
        mpz_export(raw.data(), &count, 1, 1, 1, 0, value);
        raw.resize(count);
        if (size > count)
            raw.insert(raw.begin(), size - count, 0);
        return raw;
    }

  private:
    rsa_public_key m_Public;
    rsa_private_key m_Private;
    bool m_Ready = false;
};
} // namespace GameTest
