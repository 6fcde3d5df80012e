#pragma once
// The node metadata records: what the graph designer and the generator read about node classes,
// event components and sockets. Each is built once and then only read; the node and graph code
// never reads them. MetaDefaultValue alone has behaviour: it builds vector, colour and rectangle
// defaults from numbers.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Attribute.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/Type.h"

namespace Game
{
// The kind of asset an "Asset Path" socket names (1 AudioClip ... 14 Texture2D); -1 when not given.
#define GAME_META_ASSET_KIND_FIELDS(F) F(private, int32_t, kind, )
class MetaAssetKind final : public System::Attribute
{
    QV_CLASS(MetaAssetKind, System::Attribute)
    QV_FIELDS(MetaAssetKind, GAME_META_ASSET_KIND_FIELDS)
  public:
    explicit MetaAssetKind(int32_t kindValue) : MetaAssetKind() { kind = kindValue; }
    int32_t get_Kind() const { return kind; }
};
#undef GAME_META_ASSET_KIND_FIELDS

// The variable type an input socket takes.
#define GAME_META_SOCKET_TYPE_FIELDS(F) F(private, qv::Ref<System::Type>, type, )
class MetaSocketType final : public System::Attribute
{
    QV_CLASS(MetaSocketType, System::Attribute)
    QV_FIELDS(MetaSocketType, GAME_META_SOCKET_TYPE_FIELDS)
  public:
    explicit MetaSocketType(qv::Ref<System::Type> typeValue) : MetaSocketType() { type = typeValue; }
    qv::Ref<System::Type> get_Type() const { return type; }
};
#undef GAME_META_SOCKET_TYPE_FIELDS

// Marks a node's driven update.
class MetaDrivenUpdate final : public System::Attribute
{
    QV_CLASS(MetaDrivenUpdate, System::Attribute)
  public:
    MetaDrivenUpdate() = default;
};

// The designer-facing name and its longer description (empty when not given).
#define GAME_META_FRIENDLY_NAME_FIELDS(F)                                                                              \
    F(private, qv::Ref<System::String>, name, ) F(private, qv::Ref<System::String>, description, )
class MetaFriendlyName final : public System::Attribute
{
    QV_CLASS(MetaFriendlyName, System::Attribute)
    QV_FIELDS(MetaFriendlyName, GAME_META_FRIENDLY_NAME_FIELDS)
  public:
    MetaFriendlyName(qv::Ref<System::String> nameValue, qv::Ref<System::String> descriptionValue) : MetaFriendlyName()
    {
        name = nameValue;
        description = descriptionValue;
    }
    // Arguments are made before the object: the empty text is set in the body.
    explicit MetaFriendlyName(qv::Ref<System::String> nameValue) : MetaFriendlyName()
    {
        name = nameValue;
        description = System::String::Empty();
    }
    qv::Ref<System::String> get_Name() const { return name; }
    qv::Ref<System::String> get_Description() const { return description; }
};
#undef GAME_META_FRIENDLY_NAME_FIELDS

// Who wrote the node.
#define GAME_META_AUTHOR_FIELDS(F)                                                                                     \
    F(private, qv::Ref<System::String>, author, ) F(private, qv::Ref<System::String>, link, )
class MetaAuthor final : public System::Attribute
{
    QV_CLASS(MetaAuthor, System::Attribute)
    QV_FIELDS(MetaAuthor, GAME_META_AUTHOR_FIELDS)
  public:
    MetaAuthor(qv::Ref<System::String> authorValue, qv::Ref<System::String> linkValue) : MetaAuthor()
    {
        author = authorValue;
        link = linkValue;
    }
    qv::Ref<System::String> get_Author() const { return author; }
    qv::Ref<System::String> get_Link() const { return link; }
};
#undef GAME_META_AUTHOR_FIELDS

// True when the graphs place the event component on the master object.
#define GAME_META_MASTER_EVENT_FIELDS(F) F(private, bool, flag, )
class MetaMasterEvent final : public System::Attribute
{
    QV_CLASS(MetaMasterEvent, System::Attribute)
    QV_FIELDS(MetaMasterEvent, GAME_META_MASTER_EVENT_FIELDS)
  public:
    explicit MetaMasterEvent(bool flagValue) : MetaMasterEvent() { flag = flagValue; }
    bool get_Flag() const { return flag; }
};
#undef GAME_META_MASTER_EVENT_FIELDS

// Names the arguments record of an event component's event (stores nothing).
class MetaEventArgsType final : public System::Attribute
{
    QV_CLASS(MetaEventArgsType, System::Attribute)
  public:
    MetaEventArgsType() = default;
    explicit MetaEventArgsType(qv::Ref<System::Type>) {}
};

// A notice line shown with the node's author.
#define GAME_META_NOTICE_FIELDS(F) F(private, qv::Ref<System::String>, text, )
class MetaNotice final : public System::Attribute
{
    QV_CLASS(MetaNotice, System::Attribute)
    QV_FIELDS(MetaNotice, GAME_META_NOTICE_FIELDS)
  public:
    explicit MetaNotice(qv::Ref<System::String> textValue) : MetaNotice() { text = textValue; }
    qv::Ref<System::String> get_Text() const { return text; }
};
#undef GAME_META_NOTICE_FIELDS

// The node is superseded, by the given node class when one is named.
#define GAME_META_DEPRECATED_FIELDS(F) F(private, qv::Ref<System::Type>, replacement, )
class MetaDeprecated final : public System::Attribute
{
    QV_CLASS(MetaDeprecated, System::Attribute)
    QV_FIELDS(MetaDeprecated, GAME_META_DEPRECATED_FIELDS)
  public:
    explicit MetaDeprecated(qv::Ref<System::Type> replacementValue) : MetaDeprecated()
    {
        replacement = replacementValue;
    }
    qv::Ref<System::Type> get_Replacement() const { return replacement; }
};
#undef GAME_META_DEPRECATED_FIELDS

// A short description beside the friendly name's.
#define GAME_META_DESCRIPTION_FIELDS(F) F(private, qv::Ref<System::String>, text, )
class MetaDescription final : public System::Attribute
{
    QV_CLASS(MetaDescription, System::Attribute)
    QV_FIELDS(MetaDescription, GAME_META_DESCRIPTION_FIELDS)
  public:
    explicit MetaDescription(qv::Ref<System::String> textValue) : MetaDescription() { text = textValue; }
    qv::Ref<System::String> get_Text() const { return text; }
};
#undef GAME_META_DESCRIPTION_FIELDS

// The help page.
#define GAME_META_HELP_LINK_FIELDS(F) F(private, qv::Ref<System::String>, link, )
class MetaHelpLink final : public System::Attribute
{
    QV_CLASS(MetaHelpLink, System::Attribute)
    QV_FIELDS(MetaHelpLink, GAME_META_HELP_LINK_FIELDS)
  public:
    explicit MetaHelpLink(qv::Ref<System::String> linkValue) : MetaHelpLink() { link = linkValue; }
    qv::Ref<System::String> get_Link() const { return link; }
};
#undef GAME_META_HELP_LINK_FIELDS

// The path in the designer's node menu, segments separated by "/".
#define GAME_META_NODE_PATH_FIELDS(F) F(private, qv::Ref<System::String>, path, )
class MetaNodePath final : public System::Attribute
{
    QV_CLASS(MetaNodePath, System::Attribute)
    QV_FIELDS(MetaNodePath, GAME_META_NODE_PATH_FIELDS)
  public:
    explicit MetaNodePath(qv::Ref<System::String> pathValue) : MetaNodePath() { path = pathValue; }
    qv::Ref<System::String> get_Path() const { return path; }
};
#undef GAME_META_NODE_PATH_FIELDS

// The properties page of an event component, under "Properties/".
#define GAME_META_PROPERTIES_PATH_FIELDS(F) F(private, qv::Ref<System::String>, path, )
class MetaPropertiesPath final : public System::Attribute
{
    QV_CLASS(MetaPropertiesPath, System::Attribute)
    QV_FIELDS(MetaPropertiesPath, GAME_META_PROPERTIES_PATH_FIELDS)
  public:
    explicit MetaPropertiesPath(qv::Ref<System::String> pathValue) : MetaPropertiesPath() { path = pathValue; }
    qv::Ref<System::String> get_Path() const { return path; }
};
#undef GAME_META_PROPERTIES_PATH_FIELDS

// The short help text.
#define GAME_META_TOOL_TIP_FIELDS(F) F(private, qv::Ref<System::String>, text, )
class MetaToolTip final : public System::Attribute
{
    QV_CLASS(MetaToolTip, System::Attribute)
    QV_FIELDS(MetaToolTip, GAME_META_TOOL_TIP_FIELDS)
  public:
    explicit MetaToolTip(qv::Ref<System::String> textValue) : MetaToolTip() { text = textValue; }
    qv::Ref<System::String> get_Text() const { return text; }
};
#undef GAME_META_TOOL_TIP_FIELDS

// The socket holds an object reference rather than a scene-object link.
class MetaObjectReference final : public System::Attribute
{
    QV_CLASS(MetaObjectReference, System::Attribute)
  public:
    MetaObjectReference() = default;
};

// Shown: the socket is visible when the node is placed; the second flag marks the password field's "Mask Character"
// socket.
#define GAME_META_SOCKET_STATE_FIELDS(F) F(private, bool, shown, ) F(private, bool, second, )
class MetaSocketState final : public System::Attribute
{
    QV_CLASS(MetaSocketState, System::Attribute)
    QV_FIELDS(MetaSocketState, GAME_META_SOCKET_STATE_FIELDS)
  public:
    MetaSocketState(bool shownValue, bool secondValue) : MetaSocketState()
    {
        shown = shownValue;
        second = secondValue;
    }
    bool get_Shown() const { return shown; }
    bool get_Second() const { return second; }
};
#undef GAME_META_SOCKET_STATE_FIELDS

// A socket's default value: given as it is, or built from a managed type and numbers (a Rect from
// 4; a Color from 3, alpha 1, or 4; a Vector2 from 2; a Vector3 from 2 or 3; a Vector4 from 2, 3 or 4;
// missing components are 0). Any other type or count logs an error and leaves no value; a null
// numbers array raises NullReferenceException.
#define GAME_META_DEFAULT_VALUE_FIELDS(F) F(private, qv::Ref<System::Object>, value, )
class MetaDefaultValue final : public System::Attribute
{
    QV_CLASS(MetaDefaultValue, System::Attribute)
    QV_FIELDS(MetaDefaultValue, GAME_META_DEFAULT_VALUE_FIELDS)
  public:
    explicit MetaDefaultValue(qv::Ref<System::Object> given) : MetaDefaultValue() { value = given; }
    MetaDefaultValue(qv::Ref<System::Type> type, qv::Ref<qv::Array<float>> numbers);
    qv::Ref<System::Object> get_Value() const { return value; }
};
#undef GAME_META_DEFAULT_VALUE_FIELDS

// Every metadata record class, for the assembly's list.
// clang-format off
#define GAME_NODE_METADATA_CLASSES(X) \
    X(MetaAssetKind) \
    X(MetaSocketType) \
    X(MetaDrivenUpdate) \
    X(MetaFriendlyName) \
    X(MetaAuthor) \
    X(MetaMasterEvent) \
    X(MetaEventArgsType) \
    X(MetaNotice) \
    X(MetaDeprecated) \
    X(MetaDescription) \
    X(MetaHelpLink) \
    X(MetaNodePath) \
    X(MetaPropertiesPath) \
    X(MetaToolTip) \
    X(MetaObjectReference) \
    X(MetaSocketState) \
    X(MetaDefaultValue)
// clang-format on

// A node class's designer name and menu path, in a describe body (on the class itself: the
// builder's Attr goes to the last field or method, and a class's fields are described first).
template <class B> void DescribeNode(B& t, const char* friendlyName, const char* nodePath)
{
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaFriendlyName::s_Type, friendlyName});
    qv::AppendMeta(t.Type().attributes, qv::AttributeUse{&MetaNodePath::s_Type, nodePath});
}
} // namespace Game
