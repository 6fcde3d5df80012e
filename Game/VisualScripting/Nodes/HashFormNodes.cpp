/*
 * Registers four text and web form nodes and implements their In methods. The two hash nodes share
 * one template that checks the key, encodes it and formats the digest, so they differ only in the
 * hash function passed in. The other two hand their inputs to the engine's web classes, and each
 * node has its own rule for null input.
 */
#include "Game/VisualScripting/Nodes/HashFormNodes.h"

#include "Game/VisualScripting/Runtime/GraphRuntime.h"
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Managed/TarvoEngine/WWW.h"
#include "Managed/TarvoEngine/WWWForm.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Hashes/Checksums.h"

#include <string>

#define GAME_HASH_FORM_NODE_META_(X)                                                                                   \
    X(GenerateMD5HashNode, "Generate MD5 Hash", "Actions/Security")                                                    \
    X(GenerateSHA1HashNode, "Generate SHA1 Hash", "Actions/Security")                                                  \
    X(EscapeStringNode, "Escape String", "Actions/Web/String")                                                         \
    X(FormUpdateFieldNode, "Form Update Field", "Actions/Web/Form")
#define GAME_DEFINE_HASH_FORM_NODE_(Name, Friendly, Path)                                                              \
    QV_DEFINE_TYPE(Game::Name, "", #Name)                                                                              \
    {                                                                                                                  \
        DescribeNode(t, Friendly, Path);                                                                               \
    }
GAME_HASH_FORM_NODE_META_(GAME_DEFINE_HASH_FORM_NODE_)
#undef GAME_DEFINE_HASH_FORM_NODE_
#undef GAME_HASH_FORM_NODE_META_

namespace Game
{
using System::String;

namespace
{
// The digest of the key's UTF-8 bytes; an empty key warns and gives the empty text (a null one
// fails in the encoder, as the managed encoder does).
template <core::string (*Hex)(const void*, size_t)> qv::Ref<String> DigestOf(const qv::Ref<String>& key)
{
    // Null has to be caught before Length dereferences the key, and it is an error, unlike the
    // empty key below, which only logs.
    if (key.IsNull())
        qv::ThrowArgumentNull("s");
    if (key->Length() == 0)
    {
        GraphRuntime::Log(String::FromUtf8(kEmptyDigestKey), 1);
        return String::Empty();
    }
    // The encoded bytes live in a named local because Hex receives a raw pointer into them. The
    // size is in bytes, not characters: "é" is one character but two bytes.
    const std::string bytes = key->ToUtf8();
    const core::string hex = Hex(bytes.data(), bytes.size());
    return String::FromUtf8(hex.c_str(), hex.size());
}
} // namespace

void GenerateMD5HashNode::In(qv::Ref<String> key, qv::Ref<String>& md5Hash)
{
    // The template argument picks the hash at compile time. An MD5 digest is 16 bytes, so its text
    // has 32 characters; SHA-1 below has 20 bytes and 40 characters.
    md5Hash = DigestOf<&HashMD5Hex>(key);
}

void GenerateSHA1HashNode::In(qv::Ref<String> key, qv::Ref<String>& sha1Hash)
{
    sha1Hash = DigestOf<&HashSHA1Hex>(key);
}

void EscapeStringNode::In(qv::Ref<String> target, qv::Ref<String>& result)
{
    // Null becomes the empty text here and never reaches EscapeURL.
    result = target.IsNull() ? String::Empty() : TarvoEngine::WWW::EscapeURL(target);
}

void FormUpdateFieldNode::In(qv::Ref<TarvoEngine::WWWForm>& form, qv::Ref<String> fieldName,
                             qv::Ref<System::Object> value)
{
    // The form is passed by reference, so a new one lands in the caller's variable and later calls
    // add to the same form.
    if (form.IsNull())
        form = qv::New<TarvoEngine::WWWForm>();
    if (value.IsNull())
        qv::ThrowNullReference();
    // The value is sent as its text, so an integer 5 is added as "5".
    form->AddField(fieldName, value->ToString());
}
} // namespace Game
