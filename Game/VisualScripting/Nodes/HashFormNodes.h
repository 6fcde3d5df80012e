#pragma once
// Text nodes for the web: MD5 and SHA-1 digests of a text's UTF-8 bytes in lowercase hexadecimal, a
// text escaped for a URL, and a field added to a web form (made when the form variable holds none).
#include "Game/VisualScripting/Nodes/SetterNodes.h"

namespace TarvoEngine
{
class WWWForm;
}

namespace Game
{
inline constexpr const char kEmptyDigestKey[] = "Generate Hash: the key is empty, so the digest is too";

class GenerateMD5HashNode final : public OutNode
{
    QV_CLASS(GenerateMD5HashNode, OutNode)
  public:
    GenerateMD5HashNode() = default;
    void In(qv::Ref<System::String> key, qv::Ref<System::String>& md5Hash);
};

class GenerateSHA1HashNode final : public OutNode
{
    QV_CLASS(GenerateSHA1HashNode, OutNode)
  public:
    GenerateSHA1HashNode() = default;
    void In(qv::Ref<System::String> key, qv::Ref<System::String>& sha1Hash);
};

class EscapeStringNode final : public OutNode
{
    QV_CLASS(EscapeStringNode, OutNode)
  public:
    EscapeStringNode() = default;
    void In(qv::Ref<System::String> target, qv::Ref<System::String>& result);
};

// A null Value raises NullReferenceException after the form was made.
class FormUpdateFieldNode final : public OutNode
{
    QV_CLASS(FormUpdateFieldNode, OutNode)
  public:
    FormUpdateFieldNode() = default;
    void In(qv::Ref<TarvoEngine::WWWForm>& form, qv::Ref<System::String> fieldName, qv::Ref<System::Object> value);
};

#define GAME_HASH_FORM_NODE_CLASSES(X)                                                                                 \
    X(GenerateMD5HashNode) X(GenerateSHA1HashNode) X(EscapeStringNode) X(FormUpdateFieldNode)
} // namespace Game
