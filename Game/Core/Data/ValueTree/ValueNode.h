#pragma once
// The value tree: data in the JSON model (arrays, insertion-ordered objects, texts, numbers,
// booleans, null) read by index and key without ever failing. A missing child reads as a
// `PendingNode` placeholder that attaches itself, as the right container or value, on the first
// write through it, so `r.Get("a").Get("b").SetInt(5)` builds both levels. Text form in
// ValueTreeText.cpp, binary form in ValueTreeBinary.cpp, engine values in ValueTreeEngineValues.cpp.
// Every reader and writer refuses trees nested deeper than `ValueTreeLiterals::kMaxDepth`; numbers
// read and write with invariant conventions whatever the process locale. Nodes are not
// synchronised: one thread at a time works on a tree.
#include "Managed/TarvoEngine/MathTypes.h"
#include "Platform/ClassLibrary/System/Collections/Generic/Dictionary.h"
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/IO/Streams.h"
#include "Platform/Qorvex/Primitives.h"
#include "Platform/Qorvex/Statics.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace System::Text
{
class StringBuilder;
}
namespace TarvoEngine
{
class RectOffset;
}

namespace Game
{
// The numbers also tag the binary form.
enum class NodeKind : int32_t
{
    Array = 1,
    Object = 2,
    String = 3,
    Number = 4,
    Null = 5,
    Bool = 6,
    Pending = 7,
};
enum class TextLayout : int32_t
{
    Compact = 0,
    Indented = 1,
};
// Which container the conversions from engine values make.
enum class ContainerKind : int32_t
{
    Array = 0,
    Object = 1,
};
} // namespace Game
QV_ENUM(Game::NodeKind, "", "NodeKind")
QV_ENUM(Game::TextLayout, "", "TextLayout")
QV_ENUM(Game::ContainerKind, "", "ContainerKind")

namespace Game
{
class ValueNode;
class ArrayNode;
class ObjectNode;
class PairSequence;
using ValueNodeList = System::Collections::Generic::List<qv::Ref<ValueNode>>;
using ValueNodeMap = System::Collections::Generic::Dictionary<qv::Ref<System::String>, qv::Ref<ValueNode>>;
using ValuePair = System::Collections::Generic::KeyValuePair<qv::Ref<System::String>, qv::Ref<ValueNode>>;

// A cursor over a container's children (value type; nothing is allocated per step). Kind 0 walks
// nothing, 1 an array's list, 2 an object's entries; a container changed during the walk raises
// InvalidOperationException at the next step.
class Enumerator
{
  public:
    static constexpr int32_t kNone = 0;
    static constexpr int32_t kArray = 1;
    static constexpr int32_t kObject = 2;
    Enumerator();
    explicit Enumerator(qv::Ref<ValueNodeList> items);
    explicit Enumerator(qv::Ref<ValueNodeMap> entries);
    bool MoveNext();
    // Object: the current entry; array: (empty text, child); none: (empty text, absent).
    ValuePair get_Current() const;
    bool IsValid() const { return m_Kind != kNone; }

  private:
    int32_t m_Kind;
    ValueNodeMap::Enumerator m_Object;
    ValueNodeList::Enumerator m_Items;
};

// Range-for support for the two cursor wrappers below.
template <class Cursor> class CursorIterator
{
  public:
    explicit CursorIterator(Cursor c) : m_Cursor(c) { m_Live = m_Cursor.MoveNext(); }
    bool operator!=(const CursorIterator&) const { return m_Live; }
    void operator++() { m_Live = m_Cursor.MoveNext(); }
    auto operator*() const { return m_Cursor.get_Current(); }

  private:
    Cursor m_Cursor;
    bool m_Live;
};

// The current pair's key as a new StringNode (the empty text for arrays).
class KeyEnumerator
{
  public:
    explicit KeyEnumerator(Enumerator e) : m_Enumerator(e) {}
    bool MoveNext() { return m_Enumerator.MoveNext(); }
    qv::Ref<ValueNode> get_Current() const;
    KeyEnumerator GetEnumerator() const { return *this; }
    CursorIterator<KeyEnumerator> begin() const { return CursorIterator<KeyEnumerator>(*this); }
    CursorIterator<KeyEnumerator> end() const { return begin(); }

  private:
    Enumerator m_Enumerator;
};

// The current pair's node.
class ValueEnumerator
{
  public:
    explicit ValueEnumerator(Enumerator e) : m_Enumerator(e) {}
    bool MoveNext() { return m_Enumerator.MoveNext(); }
    qv::Ref<ValueNode> get_Current() const { return m_Enumerator.get_Current().value; }
    ValueEnumerator GetEnumerator() const { return *this; }
    CursorIterator<ValueEnumerator> begin() const { return CursorIterator<ValueEnumerator>(*this); }
    CursorIterator<ValueEnumerator> end() const { return begin(); }

  private:
    Enumerator m_Enumerator;
};

#define GAME_VALUE_NODE_STATICS(F)                                                                                     \
    F(public, bool, AsciiOnly, false)                                                                                  \
    F(public, ContainerKind, VectorContainer, ContainerKind::Array)                                                    \
    F(public, ContainerKind, QuaternionContainer, ContainerKind::Array)                                                \
    F(public, ContainerKind, RectContainer, ContainerKind::Array)                                                      \
    F(private, qv::Ref<ValueNodeList>, s_NoItems, qv::New<ValueNodeList>())                                            \
    F(private, qv::Ref<ValueNodeMap>, s_NoEntries, qv::New<ValueNodeMap>())
class ValueNode : public System::Object
{
    QV_CLASS(ValueNode, System::Object)
    QV_STATICS(ValueNode, GAME_VALUE_NODE_STATICS)
  public:
    ValueNode() = default;

    virtual NodeKind Kind() = 0;
    virtual qv::Ref<ValueNode> Get(int32_t index);
    virtual void Set(int32_t index, qv::Ref<ValueNode> node);
    virtual qv::Ref<ValueNode> Get(qv::Ref<System::String> key);
    virtual void Set(qv::Ref<System::String> key, qv::Ref<ValueNode> node);
    virtual qv::Ref<System::String> Text();
    virtual void SetText(qv::Ref<System::String> text);
    virtual int32_t Count();
    virtual bool IsNumber();
    virtual bool IsString();
    virtual bool IsBool();
    virtual bool IsNull();
    virtual bool IsArray();
    virtual bool IsObject();
    virtual bool GetSingleLine();
    virtual void SetSingleLine(bool singleLine);
    virtual void Add(qv::Ref<System::String> key, qv::Ref<ValueNode> node);
    virtual void Add(qv::Ref<ValueNode> node);
    virtual qv::Ref<ValueNode> Remove(qv::Ref<System::String> key);
    virtual qv::Ref<ValueNode> Remove(int32_t index);
    virtual qv::Ref<ValueNode> Remove(qv::Ref<ValueNode> node);
    ValueEnumerator ChildNodes() { return ValueEnumerator(GetEnumerator()); }
    // Appends the node's text at `indent` blanks, `step` more per level (TextLayout::Indented).
    void WriteText(qv::Ref<System::Text::StringBuilder> builder, int32_t indent, int32_t step, TextLayout layout);
    virtual Enumerator GetEnumerator() = 0;
    virtual double GetDouble();
    virtual void SetDouble(double value);
    virtual int32_t GetInt();
    virtual void SetInt(int32_t value);
    virtual float GetFloat();
    virtual void SetFloat(float value);
    virtual bool GetBool();
    virtual void SetBool(bool value);
    virtual qv::Ref<ArrayNode> AsArrayNode();
    virtual qv::Ref<ObjectNode> AsObjectNode();
    // Tag and payload (children recursively); a placeholder writes nothing.
    void WriteBinary(System::IO::BinaryWriter& writer) { WriteBinaryAt(writer, 0); }

    bool Equals(qv::Ref<System::Object> other) override;
    int32_t GetHashCode() override { return HashCode(); }
    virtual int32_t HashCode();
    // Compact text.
    qv::Ref<System::String> ToString() override { return ToText(); }
    qv::Ref<System::String> ToText();
    // Indented text, `step` blanks per level.
    qv::Ref<System::String> ToText(int32_t step);

    KeyEnumerator Keys() { return KeyEnumerator(GetEnumerator()); }
    ValueEnumerator Values() { return ValueEnumerator(GetEnumerator()); }
    qv::Ref<PairSequence> Pairs();
    // Every node below this one, each child before its own descendants.
    qv::Ref<ValueNodeList> Descendants();

    // ---- plain values -------------------------------------------------------------------------
    static qv::Ref<ValueNode> Of(qv::Ref<System::String> text);
    static qv::Ref<ValueNode> Of(double value);
    static qv::Ref<ValueNode> Of(float value) { return Of(double(value)); }
    static qv::Ref<ValueNode> Of(int32_t value) { return Of(double(value)); }
    static qv::Ref<ValueNode> Of(bool value);
    static qv::Ref<ValueNode> Of(const ValuePair& pair) { return pair.value; }
    // Absent for a null-like node, else Text().
    static qv::Ref<System::String> TextOf(qv::Ref<ValueNode> node);
    static double DoubleOf(qv::Ref<ValueNode> node);
    static float FloatOf(qv::Ref<ValueNode> node);
    static int32_t IntOf(qv::Ref<ValueNode> node);
    static bool BoolOf(qv::Ref<ValueNode> node);
    // An absent reference, a NullNode or a PendingNode.
    static bool IsNullLike(qv::Ref<System::Object> o);
    // The tree comparison: the same reference; both null-like; else the left node's Equals.
    static bool TreeEquals(qv::Ref<ValueNode> left, qv::Ref<System::Object> right);

    // ---- text form (ValueTreeText.cpp) ----------------------------------------------------------
    // The tree the text stands for; absent when it opens no container. Malformed text, nesting past
    // the bound and an absent text raise FormatException (ArgumentNullException for absent), and
    // nothing of the partly read tree is kept.
    static qv::Ref<ValueNode> Parse(qv::Ref<System::String> text);
    static qv::Ref<System::String> EscapeText(qv::Ref<System::String> text);
    static void AddToken(qv::Ref<ValueNode> container, qv::Ref<System::String> token, qv::Ref<System::String> name,
                         bool quoted);
    // Number text: at most 15 significant digits, plain for decimal exponents -4 to 14, else
    // 1E+15 / 1E-05; decimal point; "NaN", "Infinity", "-Infinity".
    static void AppendNumberText(std::u16string& out, double value);
    static qv::Ref<System::String> NumberText(double value);
    // Lenient reading: white space, signs, parentheses, decimal point, exponent, the currency sign;
    // the number words in any letter case. False when the text does not read.
    static bool ReadNumber(std::u16string_view text, double& value);
    // true / false in any letter case, white space around ignored.
    static bool ReadBoolWord(std::u16string_view text, bool& value);

    // ---- binary form (ValueTreeBinary.cpp) ------------------------------------------------------
    void SaveBinary(System::IO::MemoryStream& stream);
    // Writes a temporary file beside the target and renames it over the target (folders made as
    // needed): the file holds exactly this tree, and a failed write leaves the old file whole.
    // IOException with the platform's error.
    void SaveBinaryFile(const std::string& path);
    qv::Ref<System::String> ToBase64();
    // One node; FormatException for an undefined tag, bad UTF-8 or nesting past the bound,
    // EndOfStreamException for a stream that ends inside a node or a count past its end.
    static qv::Ref<ValueNode> ReadBinary(System::IO::BinaryReader& reader);
    static qv::Ref<ValueNode> LoadBinary(System::IO::MemoryStream& stream);
    static qv::Ref<ValueNode> LoadBinaryFile(const std::string& path);
    static qv::Ref<ValueNode> FromBase64(qv::Ref<System::String> text);
    // Compression is not available: NotSupportedException, at once.
    void SaveBinaryCompressed(System::IO::MemoryStream& stream);
    void SaveBinaryCompressedFile(const std::string& path);
    qv::Ref<System::String> ToCompressedBase64();
    static qv::Ref<ValueNode> LoadBinaryCompressed(System::IO::MemoryStream& stream);
    static qv::Ref<ValueNode> LoadBinaryCompressedFile(const std::string& path);
    static qv::Ref<ValueNode> FromCompressedBase64(qv::Ref<System::String> text);

    // ---- engine values (ValueTreeEngineValues.cpp) ----------------------------------------------
    static qv::Ref<ValueNode> NewContainer(ContainerKind kind);
    static qv::Ref<ValueNode> Of(TarvoEngine::Vector2 v);
    static qv::Ref<ValueNode> Of(TarvoEngine::Vector3 v);
    static qv::Ref<ValueNode> Of(TarvoEngine::Vector4 v);
    static qv::Ref<ValueNode> Of(TarvoEngine::Quaternion q);
    static qv::Ref<ValueNode> Of(TarvoEngine::Rect r);
    static qv::Ref<ValueNode> Of(qv::Ref<TarvoEngine::RectOffset> o);
    qv::Ref<ValueNode> PutVector2(TarvoEngine::Vector2 v, qv::Ref<System::String> xKey, qv::Ref<System::String> yKey);
    qv::Ref<ValueNode> PutVector3(TarvoEngine::Vector3 v, qv::Ref<System::String> xKey, qv::Ref<System::String> yKey,
                                  qv::Ref<System::String> zKey);
    qv::Ref<ValueNode> PutVector4(TarvoEngine::Vector4 v);
    qv::Ref<ValueNode> PutQuaternion(TarvoEngine::Quaternion q);
    qv::Ref<ValueNode> PutRect(TarvoEngine::Rect r);
    qv::Ref<ValueNode> PutRectOffset(qv::Ref<TarvoEngine::RectOffset> o);
    // Only into an array node.
    qv::Ref<ValueNode> PutMatrix(const TarvoEngine::Matrix4x4& m);
    TarvoEngine::Vector2 GetVector2(TarvoEngine::Vector2 fallback);
    // Objects only, with the given keys; the zero vector for any other node.
    TarvoEngine::Vector2 GetVector2(qv::Ref<System::String> xKey, qv::Ref<System::String> yKey);
    TarvoEngine::Vector2 GetVector2() { return GetVector2(TarvoEngine::Vector2{0, 0}); }
    TarvoEngine::Vector3 GetVector3(TarvoEngine::Vector3 fallback);
    TarvoEngine::Vector3 GetVector3(qv::Ref<System::String> xKey, qv::Ref<System::String> yKey,
                                    qv::Ref<System::String> zKey);
    TarvoEngine::Vector3 GetVector3() { return GetVector3(TarvoEngine::Vector3{0, 0, 0}); }
    TarvoEngine::Vector4 GetVector4(TarvoEngine::Vector4 fallback);
    TarvoEngine::Vector4 GetVector4() { return GetVector4(TarvoEngine::Vector4{0, 0, 0, 0}); }
    TarvoEngine::Quaternion GetQuaternion(TarvoEngine::Quaternion fallback);
    TarvoEngine::Quaternion GetQuaternion() { return GetQuaternion(TarvoEngine::Quaternion{0, 0, 0, 1}); }
    TarvoEngine::Rect GetRect(TarvoEngine::Rect fallback);
    TarvoEngine::Rect GetRect() { return GetRect(TarvoEngine::Rect{0, 0, 0, 0}); }
    qv::Ref<TarvoEngine::RectOffset> GetRectOffset(qv::Ref<TarvoEngine::RectOffset> fallback);
    qv::Ref<TarvoEngine::RectOffset> GetRectOffset();
    // The identity unless this is an array.
    TarvoEngine::Matrix4x4 GetMatrix();
    // The static conversions out of nodes; an absent node raises ArgumentNullException.
    static TarvoEngine::Vector2 Vector2Of(qv::Ref<ValueNode> node);
    static TarvoEngine::Vector3 Vector3Of(qv::Ref<ValueNode> node);
    static TarvoEngine::Vector4 Vector4Of(qv::Ref<ValueNode> node);
    static TarvoEngine::Quaternion QuaternionOf(qv::Ref<ValueNode> node);
    static TarvoEngine::Rect RectOf(qv::Ref<ValueNode> node);
    static qv::Ref<TarvoEngine::RectOffset> RectOffsetOf(qv::Ref<ValueNode> node);

    // ---- per kind, with the depth below the root (the bound) ------------------------------------
    virtual void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) = 0;
    virtual void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) = 0;

  protected:
    // A null-like node becomes the shared null node.
    static qv::Ref<ValueNode> Storable(qv::Ref<ValueNode> node);
    static Enumerator NoEnumerator() { return Enumerator(); }
    friend class Enumerator;
};
#undef GAME_VALUE_NODE_STATICS

#define GAME_ARRAY_NODE_FIELDS(F)                                                                                      \
    F(private, qv::Ref<ValueNodeList>, m_Nodes, qv::New<ValueNodeList>())                                              \
    F(private, bool, m_SingleLine, false)
class ArrayNode final : public ValueNode
{
    QV_CLASS(ArrayNode, ValueNode)
    QV_FIELDS(ArrayNode, GAME_ARRAY_NODE_FIELDS)
  public:
    NodeKind Kind() override { return NodeKind::Array; }
    bool IsArray() override { return true; }
    int32_t Count() override { return m_Nodes->get_Count(); }
    bool GetSingleLine() override { return m_SingleLine; }
    void SetSingleLine(bool singleLine) override { m_SingleLine = singleLine; }
    qv::Ref<ValueNode> Get(int32_t index) override;
    void Set(int32_t index, qv::Ref<ValueNode> node) override;
    qv::Ref<ValueNode> Get(qv::Ref<System::String> key) override;
    void Set(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    void Add(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    using ValueNode::Add;
    qv::Ref<ValueNode> Remove(int32_t index) override;
    qv::Ref<ValueNode> Remove(qv::Ref<ValueNode> node) override;
    using ValueNode::Remove;
    Enumerator GetEnumerator() override { return Enumerator(m_Nodes); }
    qv::Ref<ArrayNode> AsArrayNode() override { return this; }
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
};
#undef GAME_ARRAY_NODE_FIELDS

#define GAME_OBJECT_NODE_FIELDS(F)                                                                                     \
    F(private, qv::Ref<ValueNodeMap>, m_Entries, qv::New<ValueNodeMap>())                                              \
    F(private, bool, m_SingleLine, false)
class ObjectNode final : public ValueNode
{
    QV_CLASS(ObjectNode, ValueNode)
    QV_FIELDS(ObjectNode, GAME_OBJECT_NODE_FIELDS)
  public:
    NodeKind Kind() override { return NodeKind::Object; }
    bool IsObject() override { return true; }
    int32_t Count() override { return m_Entries->get_Count(); }
    bool GetSingleLine() override { return m_SingleLine; }
    void SetSingleLine(bool singleLine) override { m_SingleLine = singleLine; }
    qv::Ref<ValueNode> Get(qv::Ref<System::String> key) override;
    void Set(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    qv::Ref<ValueNode> Get(int32_t index) override;
    void Set(int32_t index, qv::Ref<ValueNode> node) override;
    // An absent or empty key stores under a new random GUID key.
    void Add(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    using ValueNode::Add;
    qv::Ref<ValueNode> Remove(qv::Ref<System::String> key) override;
    qv::Ref<ValueNode> Remove(int32_t index) override;
    qv::Ref<ValueNode> Remove(qv::Ref<ValueNode> node) override;
    Enumerator GetEnumerator() override { return Enumerator(m_Entries); }
    qv::Ref<ObjectNode> AsObjectNode() override { return this; }
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
    // The 36-character lower-case hyphenated form of a random GUID.
    static qv::Ref<System::String> NewRandomKey();

  private:
    // The index-th entry's key in enumeration order; absent outside 0..Count-1.
    qv::Ref<System::String> KeyAt(int32_t index);
};
#undef GAME_OBJECT_NODE_FIELDS

#define GAME_STRING_NODE_FIELDS(F) F(private, qv::Ref<System::String>, m_Text, )
class StringNode final : public ValueNode
{
    QV_CLASS(StringNode, ValueNode)
    QV_FIELDS(StringNode, GAME_STRING_NODE_FIELDS)
  public:
    explicit StringNode(qv::Ref<System::String> text) : StringNode() { m_Text = text; }
    NodeKind Kind() override { return NodeKind::String; }
    bool IsString() override { return true; }
    qv::Ref<System::String> Text() override { return m_Text; }
    void SetText(qv::Ref<System::String> text) override { m_Text = text; }
    Enumerator GetEnumerator() override { return NoEnumerator(); }
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t HashCode() override;
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
};
#undef GAME_STRING_NODE_FIELDS

#define GAME_NUMBER_NODE_FIELDS(F) F(private, double, m_Number, 0.0)
class NumberNode final : public ValueNode
{
    QV_CLASS(NumberNode, ValueNode)
    QV_FIELDS(NumberNode, GAME_NUMBER_NODE_FIELDS)
  public:
    explicit NumberNode(double number) : NumberNode() { m_Number = number; }
    NodeKind Kind() override { return NodeKind::Number; }
    bool IsNumber() override { return true; }
    qv::Ref<System::String> Text() override { return NumberText(m_Number); }
    // Keeps the number when the text does not read as one.
    void SetText(qv::Ref<System::String> text) override;
    double GetDouble() override { return m_Number; }
    void SetDouble(double value) override { m_Number = value; }
    Enumerator GetEnumerator() override { return NoEnumerator(); }
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t HashCode() override;
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
};
#undef GAME_NUMBER_NODE_FIELDS

#define GAME_BOOL_NODE_FIELDS(F) F(private, bool, m_Flag, false)
class BoolNode final : public ValueNode
{
    QV_CLASS(BoolNode, ValueNode)
    QV_FIELDS(BoolNode, GAME_BOOL_NODE_FIELDS)
  public:
    explicit BoolNode(bool flag) : BoolNode() { m_Flag = flag; }
    NodeKind Kind() override { return NodeKind::Bool; }
    bool IsBool() override { return true; }
    // "True" or "False".
    qv::Ref<System::String> Text() override;
    // Keeps the flag when the text is no boolean word.
    void SetText(qv::Ref<System::String> text) override;
    bool GetBool() override { return m_Flag; }
    void SetBool(bool value) override { m_Flag = value; }
    Enumerator GetEnumerator() override { return NoEnumerator(); }
    // Only a plain boolean of the same value is equal: no node is, this one included.
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t HashCode() override { return m_Flag ? 1 : 0; }
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
};
#undef GAME_BOOL_NODE_FIELDS

#define GAME_NULL_NODE_STATICS(F)                                                                                      \
    F(public, bool, ShareNullNode, true)                                                                               \
    F(private, qv::Ref<NullNode>, s_Shared, )
class NullNode final : public ValueNode
{
    QV_CLASS(NullNode, ValueNode)
    QV_STATICS(NullNode, GAME_NULL_NODE_STATICS)
  public:
    NullNode() = default;
    static void StaticConstructorBody(Statics& s) { s.s_Shared = qv::New<NullNode>(); }
    // The shared null node while ShareNullNode is on, else a new one.
    static qv::Ref<NullNode> Get();
    using ValueNode::Get;
    NodeKind Kind() override { return NodeKind::Null; }
    bool IsNull() override { return true; }
    qv::Ref<System::String> Text() override;
    void SetText(qv::Ref<System::String>) override {}
    bool GetBool() override { return false; }
    void SetBool(bool) override {}
    Enumerator GetEnumerator() override { return NoEnumerator(); }
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t HashCode() override { return 0; }
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter& writer, int32_t depth) override;
};
#undef GAME_NULL_NODE_STATICS

#define GAME_PENDING_NODE_FIELDS(F)                                                                                    \
    F(private, qv::Ref<ValueNode>, m_Parent, )                                                                         \
    F(private, qv::Ref<System::String>, m_Key, )
class PendingNode final : public ValueNode
{
    QV_CLASS(PendingNode, ValueNode)
    QV_FIELDS(PendingNode, GAME_PENDING_NODE_FIELDS)
  public:
    PendingNode(qv::Ref<ValueNode> parent, qv::Ref<System::String> key) : PendingNode()
    {
        m_Parent = parent;
        m_Key = key;
    }
    NodeKind Kind() override { return NodeKind::Pending; }
    // Adds `node` to the parent (under the key when there is one) and forgets the parent;
    // InvalidOperationException once attached.
    void Attach(qv::Ref<ValueNode> node);
    bool IsAttached() const { return m_Parent.IsNull(); }
    qv::Ref<ValueNode> Get(int32_t index) override;
    qv::Ref<ValueNode> Get(qv::Ref<System::String> key) override;
    void Set(int32_t index, qv::Ref<ValueNode> node) override;
    void Set(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    void Add(qv::Ref<System::String> key, qv::Ref<ValueNode> node) override;
    void Add(qv::Ref<ValueNode> node) override;
    double GetDouble() override;
    void SetDouble(double value) override;
    int32_t GetInt() override;
    void SetInt(int32_t value) override;
    float GetFloat() override;
    void SetFloat(float value) override;
    bool GetBool() override;
    void SetBool(bool value) override;
    qv::Ref<ArrayNode> AsArrayNode() override;
    qv::Ref<ObjectNode> AsObjectNode() override;
    Enumerator GetEnumerator() override { return NoEnumerator(); }
    // Equal to an absent reference, else only to itself.
    bool Equals(qv::Ref<System::Object> other) override;
    int32_t HashCode() override { return 0; }
    void WriteTextTo(std::u16string& out, int32_t indent, int32_t step, TextLayout layout, int32_t depth) override;
    void WriteBinaryAt(System::IO::BinaryWriter&, int32_t) override {}
};
#undef GAME_PENDING_NODE_FIELDS

// The (key, node) pairs of a node, as a reference object; disposing it ends the walk.
class PairSequence final : public System::Object
{
    QV_CLASS(PairSequence, System::Object)
  public:
    explicit PairSequence(qv::Ref<ValueNode> source);
    bool MoveNext() { return m_Cursor.MoveNext(); }
    ValuePair get_Current() const { return m_Cursor.get_Current(); }
    void Reset();
    void Dispose();
    qv::Ref<PairSequence> GetEnumerator() { return qv::New<PairSequence>(m_Source); }

  private:
    qv::Ref<ValueNode> m_Source;
    Enumerator m_Cursor;
};

// The entry point scripts use for text.
class ValueTree final : public System::Object
{
    QV_CLASS(ValueTree, System::Object)
  public:
    static qv::Ref<ValueNode> Parse(qv::Ref<System::String> text) { return ValueNode::Parse(text); }
};
} // namespace Game
