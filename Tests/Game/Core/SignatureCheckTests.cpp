// The signature check of downloaded content, with key pairs the test makes: the digest text's form,
// then a table of signatures that must be refused (a changed byte, another digest text form, a
// short or long signature, s = n, another key, e = 3 forgeries of a block with garbage after the
// digest) and of malformed keys (one error each).
#include "Game/Core/SignatureCheck.h"
#include "Tests/Game/Core/SigningKeys.h"
#include "Tests/Game/GameTestWorld.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace GameTest
{
namespace
{
using Game::SignatureCheck;
using Bytes = std::vector<uint8_t>;

qv::Ref<qv::Array<uint8_t>> Managed(const Bytes& bytes)
{
    qv::Ref<qv::Array<uint8_t>> array = qv::Array<uint8_t>::New(int32_t(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), array->Data());
    return array;
}
Bytes Of(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}
std::string Lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
std::string Dashed(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); i += 2)
        out += (i ? "-" : "") + s.substr(i, 2);
    return out;
}
// 00 01, `pad` FF bytes, 00, the SHA-1 DigestInfo and digest of `text`, then garbage to fill `size`.
Bytes Block(const std::string& text, size_t pad, size_t size)
{
    static const uint8_t kInfo[] = {0x30, 0x21, 0x30, 0x09, 0x06, 0x05, 0x2b, 0x0e,
                                    0x03, 0x02, 0x1a, 0x05, 0x00, 0x04, 0x14};
    sha1_ctx context;
    sha1_init(&context);
    sha1_update(&context, text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    uint8_t digest[SHA1_DIGEST_SIZE];
    sha1_digest(&context, SHA1_DIGEST_SIZE, digest);
    Bytes block = {0x00, 0x01};
    block.insert(block.end(), pad, 0xFF);
    block.push_back(0x00);
    block.insert(block.end(), std::begin(kInfo), std::end(kInfo));
    block.insert(block.end(), std::begin(digest), std::end(digest));
    for (uint8_t g = 0x5A; block.size() < size; ++g)
        block.push_back(g);
    return block;
}

class SignatureCheckTest : public GameFixture
{
  protected:
    static const SigningKey& Key()
    {
        static const SigningKey key(1024, 65537, 1);
        return key;
    }
    static const SigningKey& OtherKey()
    {
        static const SigningKey key(1024, 65537, 2);
        return key;
    }
    static const SigningKey& CubeKey()
    {
        static const SigningKey key(1024, 3, 3);
        return key;
    }
    static bool Check(const Bytes& content, const Bytes& signature, const std::string& xml)
    {
        return SignatureCheck::Verify(Managed(content), Managed(signature), Text(xml.c_str()));
    }
    static std::vector<std::string> Errors()
    {
        std::vector<std::string> errors;
        for (const std::string& line : LogLines())
            if (line.rfind("0 ", 0) == 0)
                errors.push_back(line);
        return errors;
    }
};

TEST_F(SignatureCheckTest, TheDigestTextIsTheUpperCaseMd5WithoutSeparators)
{
    EXPECT_EQ(SignatureCheck::DigestText(Managed({}))->ToUtf8(), "D41D8CD98F00B204E9800998ECF8427E");
    EXPECT_EQ(SignatureCheck::DigestText(Managed(Of("abc")))->ToUtf8(), "900150983CD24FB0D6963F7D28E17F72");
}

TEST_F(SignatureCheckTest, OnlyASignatureOverTheUpperCaseDigestTextWithTheRightKeyIsAccepted)
{
    ASSERT_TRUE(Key().Ready() && OtherKey().Ready() && CubeKey().Ready());
    const Bytes content = Of("<DeviceProfiles>profile bytes</DeviceProfiles>");
    const std::string digest = SignatureCheck::DigestText(Managed(content))->ToUtf8();
    const Bytes good = Key().Sign(digest);
    ASSERT_TRUE(Check(content, good, Key().Xml()));

    const size_t k = Key().Size();
    Bytes changed = content;
    changed[3] ^= 1;
    Bytes truncated(good.begin(), good.end() - 1);
    Bytes appended = good;
    appended.push_back(0x00);
    Bytes leadingZero = good;
    leadingZero.insert(leadingZero.begin(), 0x00);
    const std::string cubeDigest = digest;
    struct Case
    {
        const char* name;
        Bytes content, signature;
        std::string key;
    };
    const Case refused[] = {
        {"one content byte changed", changed, good, Key().Xml()},
        {"over the lower-case digest text", content, Key().Sign(Lower(digest)), Key().Xml()},
        {"over the dash-separated digest text", content, Key().Sign(Dashed(digest)), Key().Xml()},
        {"over the content itself", content, Key().Sign(std::string(content.begin(), content.end())), Key().Xml()},
        {"truncated by one byte", content, truncated, Key().Xml()},
        {"garbage appended", content, appended, Key().Xml()},
        {"a zero byte prepended", content, leadingZero, Key().Xml()},
        {"s = n", content, Key().Modulus(), Key().Xml()},
        {"empty", content, {}, Key().Xml()},
        {"from another key", content, OtherKey().Sign(digest), Key().Xml()},
        // e = 3: a block whose padding is cut short to leave garbage after the digest, a check that
        // parses the padding instead of rebuilding the block would take it.
        {"e = 3, garbage after the digest", content, CubeKey().SignRaw(Block(digest, 8, k)), CubeKey().Xml()},
        {"e = 3, no padding, garbage after the digest", content, CubeKey().SignRaw(Block(digest, 0, k)),
         CubeKey().Xml()},
    };
    for (const Case& c : refused)
    {
        LogLines().clear();
        EXPECT_FALSE(Check(c.content, c.signature, c.key)) << c.name;
        EXPECT_TRUE(Errors().empty()) << c.name << ": a mismatch is no key fault";
    }
    // The forger's own tool makes good signatures from the full block: the refusals above are the
    // check's, not the tool's.
    EXPECT_TRUE(Check(content, CubeKey().SignRaw(Block(digest, k - 3 - 15 - 20, k)), CubeKey().Xml()));
}

TEST_F(SignatureCheckTest, AMalformedKeyIsRefusedWithOneError)
{
    const Bytes content = Of("content");
    const Bytes signature = Key().Sign(SignatureCheck::DigestText(Managed(content))->ToUtf8());
    const std::string n = SigningKey::Base64(Key().Modulus());
    const auto key = [](const std::string& modulus, const std::string& exponent)
    { return "<RSAKeyValue><Modulus>" + modulus + "</Modulus><Exponent>" + exponent + "</Exponent></RSAKeyValue>"; };
    const std::pair<const char*, std::string> malformed[] = {
        {"empty text", ""},
        {"not XML", "RSAKeyValue"},
        {"another root", "<Key><Modulus>" + n + "</Modulus><Exponent>AQAB</Exponent></Key>"},
        {"no exponent", "<RSAKeyValue><Modulus>" + n + "</Modulus></RSAKeyValue>"},
        {"no modulus", "<RSAKeyValue><Exponent>AQAB</Exponent></RSAKeyValue>"},
        {"a modulus not in Base64", key("not*base64", "AQAB")},
        {"an exponent not in Base64", key(n, "AQ!B")},
        {"an exponent of 0", key(n, "AA==")},
        {"an even exponent", key(n, "AQAA")},
        {"an even modulus", key(SigningKey::Base64(Bytes(128, 0x42)), "AQAB")},
        {"a modulus too short for the block", key("AQAB", "AQAB")},
        {"a document type", "<!DOCTYPE x [<!ENTITY a 'b'>]>" + key(n, "AQAB")},
    };
    for (const auto& [name, xml] : malformed)
    {
        LogLines().clear();
        EXPECT_FALSE(Check(content, signature, xml)) << name;
        EXPECT_EQ(Errors().size(), 1u) << name;
    }
    // Surrounding white space and the private parts of a full key are fine.
    LogLines().clear();
    EXPECT_TRUE(Check(content, signature,
                      "<RSAKeyValue>\n  <Modulus>\n" + n +
                          "\n</Modulus>\n  <Exponent>AQAB</Exponent>\n  <P>AQAB</P>\n"
                          "</RSAKeyValue>\n"));
    EXPECT_TRUE(Errors().empty());
}
} // namespace
} // namespace GameTest
