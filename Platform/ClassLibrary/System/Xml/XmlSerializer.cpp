/*
 * Writes an object graph as indented XML and builds such a graph back from XML, driven by the
 * runtime's type descriptions. Serialize has XmlWriterState walk the values recursively.
 * Deserialize first has XmlParser turn the text into a flat vector of nodes and then has
 * XmlReaderState fill objects from them. Both directions share the field selection, the type names
 * and the set of declared classes, so a change to the form on one side has to be matched on the
 * other. Failures travel up as false with an error text, and managed exceptions raised while
 * reading are caught in Deserialize.
 */
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"

#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Exception.h"
#include "Platform/Qorvex/New.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace System::Xml::Serialization
{
namespace
{
// Compared with attribute names as written. Prefixes are not resolved through xmlns declarations,
// so a document has to use the xsi prefix itself.
constexpr const char* kXsiType = "xsi:type";
constexpr const char* kXsiNil = "xsi:nil";

bool IsString(const qv::TypeInfo* t)
{
    return t == qv::TypeOf<System::String>();
}

bool IsList(const qv::TypeInfo* t)
{
    // Tests the generic definition of t itself, so a class derived from a list does not count as
    // one and is handled through its public fields.
    if (t->genericDef != &qv::g_ListDef)
        return false;
    qv::EnsureDescribed(t); // the element class is filled in by the description
    return t->genericArgs.count == 1;
}

// The element name of a class: its own name, for a generic instance without the arity mark and
// followed by "Of" and each argument's name ("Pair`1" over Int32: "PairOfInt32"), so that the
// name stays an XML name.
std::string ElementName(const qv::TypeInfo* t)
{
    std::string name = t->name;
    if (t->genericDef == nullptr)
        return name;
    qv::EnsureDescribed(t); // the arguments are filled in by the description
    if (size_t mark = name.find('`'); mark != std::string::npos)
        name.resize(mark);
    // Each argument adds its own "Of" and nested generics recurse: Pair`1 over List`1 over Int32
    // gives "PairOfListOfInt32", and a class with the arguments String and Int32 ends in
    // "OfStringOfInt32".
    for (uint32_t i = 0; i < t->genericArgs.count; ++i)
        name += "Of" + ElementName(t->genericArgs[i]);
    return name;
}

bool IsPrimitive(const qv::TypeInfo* t)
{
    return (t->flags & qv::kTypePrimitive) != 0 && t->IsValueType();
}

// The schema names of boxed primitives, as an `object` field marks them.
struct XsdName
{
    // The table is searched in both directions, by type in XsdNameOf and by name in
    // XmlReaderState::Value. A new entry also needs a case in PrimitiveOfKind, or neither search
    // can resolve it.
    uint8_t kind;
    const char* name;
};
constexpr XsdName kXsdNames[] = {
    {qv::kElemBoolean, "xsd:boolean"}, {qv::kElemI4, "xsd:int"},           {qv::kElemI8, "xsd:long"},
    {qv::kElemR4, "xsd:float"},        {qv::kElemR8, "xsd:double"},        {qv::kElemU1, "xsd:unsignedByte"},
    {qv::kElemI2, "xsd:short"},        {qv::kElemU2, "xsd:unsignedShort"}, {qv::kElemU4, "xsd:unsignedInt"},
    {qv::kElemU8, "xsd:unsignedLong"}, {qv::kElemI1, "xsd:byte"},          {qv::kElemString, "xsd:string"},
};

const qv::TypeInfo* PrimitiveOfKind(uint8_t kind)
{
    switch (kind)
    {
    case qv::kElemBoolean:
        return qv::TypeOf<bool>();
    case qv::kElemI4:
        return qv::TypeOf<int32_t>();
    case qv::kElemI8:
        return qv::TypeOf<int64_t>();
    case qv::kElemR4:
        return qv::TypeOf<float>();
    case qv::kElemR8:
        return qv::TypeOf<double>();
    case qv::kElemU1:
        return qv::TypeOf<uint8_t>();
    case qv::kElemI1:
        return qv::TypeOf<int8_t>();
    case qv::kElemI2:
        return qv::TypeOf<int16_t>();
    case qv::kElemU2:
        return qv::TypeOf<uint16_t>();
    case qv::kElemU4:
        return qv::TypeOf<uint32_t>();
    case qv::kElemU8:
        return qv::TypeOf<uint64_t>();
    case qv::kElemString:
        return qv::TypeOf<System::String>();
    default:
        return nullptr;
    }
}

// The type itself has to match and not just the kind, so a type that merely shares its elementKind
// with a primitive gets null.
const char* XsdNameOf(const qv::TypeInfo* t)
{
    for (const XsdName& x : kXsdNames)
        if (x.kind == t->elementKind && PrimitiveOfKind(x.kind) == t)
            return x.name;
    return nullptr;
}

// Public instance fields that are serialized, bases first (the standard order).
void CollectFields(const qv::TypeInfo* type, std::vector<const qv::FieldInfo*>& out)
{
    // Recursing before the type's own fields are added puts the topmost base first. A value type
    // contributes only its own fields.
    if (type->parent != nullptr && !type->IsValueType())
        CollectFields(type->parent, out);
    qv::EnsureDescribed(type);
    for (const qv::FieldInfo& f : type->fields)
    {
        if (f.IsStatic() || (f.flags & qv::kFieldAttrAccessMask) != qv::kFieldAttrPublic ||
            (f.flags & qv::kFieldAttrNotSerialized) != 0)
            continue;
        // The pointer goes into the type's own description, so the list holds no copies and must
        // not outlive it.
        out.push_back(&f);
    }
}

// Sign-extends a stored integer to 64 bits: a single byte 0xFF gives -1. Sizes other than 1, 2 and
// 8 are read as four bytes.
int64_t ReadSigned(const void* p, size_t size)
{
    switch (size)
    {
    case 1:
        return *static_cast<const int8_t*>(p);
    case 2:
        return *static_cast<const int16_t*>(p);
    case 8:
        return *static_cast<const int64_t*>(p);
    default:
        return *static_cast<const int32_t*>(p);
    }
}

// The counterpart of ReadSigned with the same choice of widths, so a value read and written back
// with one size is unchanged.
void WriteSigned(void* p, size_t size, int64_t v)
{
    switch (size)
    {
    case 1:
        *static_cast<int8_t*>(p) = int8_t(v);
        break;
    case 2:
        *static_cast<int16_t*>(p) = int16_t(v);
        break;
    case 8:
        *static_cast<int64_t*>(p) = v;
        break;
    default:
        *static_cast<int32_t*>(p) = int32_t(v);
        break;
    }
}

// Uses the XML Schema spellings for not-a-number and the infinities, which ParseFloat reads back.
// Without a precision, to_chars gives the shortest text that converts back to the same F and uses
// no locale: the float nearest to 0.1 becomes "0.1" and not the longer digits of its double value.
template <class F> std::string FloatText(F v)
{
    if (std::isnan(v))
        return "NaN";
    if (std::isinf(v))
        return v < 0 ? "-INF" : "INF";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The text has to be used up completely, so spaces before or after the number and letters behind
// it make it fail.
template <class F> bool ParseFloat(const std::string& s, F& out)
{
    if (s == "NaN")
        out = std::numeric_limits<F>::quiet_NaN();
    else if (s == "INF")
        out = std::numeric_limits<F>::infinity();
    else if (s == "-INF")
        out = -std::numeric_limits<F>::infinity();
    else
    {
        const char* b = s.data();
        // from_chars does not accept a leading plus sign, so it is stepped over here.
        if (!s.empty() && *b == '+')
            ++b;
        auto r = std::from_chars(b, s.data() + s.size(), out, std::chars_format::general);
        // Subnormal results come back as out of range, with the right value.
        if ((r.ec != std::errc() && r.ec != std::errc::result_out_of_range) || r.ptr != s.data() + s.size() ||
            b == s.data() + s.size())
            return false;
        if (r.ec == std::errc::result_out_of_range && std::isinf(out))
            return false;
    }
    return true;
}

// The C0 controls (but tab and line feed in text), U+0000 included, are written as hexadecimal
// references and read back; everything else a string holds, an unpaired surrogate and U+FFFE among
// them, is written as its (lenient) UTF-8 and read back as it was.
void AppendEscaped(std::string& out, const std::string& text, bool attribute)
{
    // Works on UTF-8 byte by byte. The bytes of a multi-byte character are 0x80 or higher, so they
    // match no case and pass through unchanged.
    for (char c : text)
    {
        // Where char is signed, a byte such as 0xC3 is negative and would pass for a control
        // character in the comparison with 0x20.
        unsigned char u = static_cast<unsigned char>(c);
        switch (c)
        {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        case '"':
            if (attribute)
                out += "&quot;";
            else
                out += c;
            break;
        default:
            // Tab and line feed stay as they are in element text and are escaped in attributes.
            // Carriage return is escaped in both.
            if (u < 0x20 && (c != '\n' || attribute) && (c != '\t' || attribute))
            {
                char buf[16];
                std::snprintf(buf, sizeof buf, "&#x%X;", unsigned(u));
                out += buf;
            }
            else
                out += c;
        }
    }
}
// State of one Serialize call. out holds incomplete XML once Value has failed, so it is of use
// only after success. depth counts the open elements around the current position and serves both
// the indentation and the depth limit.
struct XmlWriterState
{
    const XmlSerializer& s;
    std::string out;
    std::string error;
    int depth = 0;

    void Indent()
    {
        out += '\n';
        out.append(size_t(depth) * 2, ' ');
    }
    // Leaves the start tag unfinished, so the caller has to add the nil attribute, the closing
    // bracket or the empty-element ending. The namespace declarations go on the root alone and
    // cover the prefixes used below it.
    void Open(const std::string& name, const char* typeMark, bool root)
    {
        Indent();
        out += '<';
        out += name;
        if (root)
            out += " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\"";
        if (typeMark != nullptr)
        {
            out += " xsi:type=\"";
            AppendEscaped(out, typeMark, true);
            out += '"';
        }
    }

    // The text of a primitive, string or enum value at `p`; false when the class is not one.
    bool ScalarText(const qv::TypeInfo* t, const void* p, std::string& text)
    {
        // The memory at p holds a reference, which is copied out as bytes. It is not null here,
        // because Value writes a null string as nil before it asks for text.
        if (IsString(t))
        {
            qv::Ref<System::String> str;
            std::memcpy(static_cast<void*>(&str), p, sizeof str);
            text = str->ToUtf8();
            return true;
        }
        if (t->IsEnum())
        {
            int64_t v = ReadSigned(p, size_t(t->ArrayElementSize()));
            // If two names share a value, the first entry wins. A value with no entry, such as 3
            // where only 1 and 2 are named, is written as its number, and the reader accepts both
            // forms.
            for (const qv::EnumEntry& e : t->enumEntries)
                if (e.value == v)
                {
                    text = e.name;
                    return true;
                }
            text = std::to_string(v);
            return true;
        }
        if (!IsPrimitive(t))
            return false;
        switch (t->elementKind)
        {
        case qv::kElemBoolean:
            text = *static_cast<const bool*>(p) ? "true" : "false";
            return true;
        case qv::kElemR4:
            text = FloatText(*static_cast<const float*>(p));
            return true;
        case qv::kElemR8:
            text = FloatText(*static_cast<const double*>(p));
            return true;
        case qv::kElemU1:
            text = std::to_string(*static_cast<const uint8_t*>(p));
            return true;
        case qv::kElemU2:
            text = std::to_string(*static_cast<const uint16_t*>(p));
            return true;
        case qv::kElemU4:
            text = std::to_string(*static_cast<const uint32_t*>(p));
            return true;
        case qv::kElemU8:
            text = std::to_string(*static_cast<const uint64_t*>(p));
            return true;
        case qv::kElemI1:
        case qv::kElemI2:
        case qv::kElemI4:
        case qv::kElemI8:
            // The stored size selects the width, so the four signed kinds share this path.
            text = std::to_string(ReadSigned(p, size_t(t->ArrayElementSize())));
            return true;
        default:
            return false;
        }
    }

    // One element `name` for the value of declared class `declared` stored at `slot`.
    bool Value(const std::string& name, const qv::TypeInfo* declared, const void* slot, bool root = false)
    {
        // Objects already visited are not tracked, so a graph that refers back to itself nests
        // until this limit turns it into an error. An object reached by two paths is written
        // twice.
        if (depth > s.MaxDepth())
        {
            error = "object graph deeper than " + std::to_string(s.MaxDepth()) + " levels";
            return false;
        }
        const void* p = slot;
        const qv::TypeInfo* actual = declared;
        const char* mark = nullptr;
        // Owns the characters that mark may point to, so it has to live until Open has used mark.
        std::string markText;
        // A reference slot has to be resolved first. Null gives an element marked nil, a boxed
        // value is read from inside its box, and an object whose class differs from the declared
        // one gets a type mark for the reader. A value type stored in place keeps its declared
        // class and needs no mark.
        if (!declared->IsValueType())
        {
            qv::Ref<System::Object> o;
            std::memcpy(static_cast<void*>(&o), slot, sizeof o);
            if (o.IsNull())
            {
                Open(name, nullptr, root);
                out += " xsi:nil=\"true\" />";
                return true;
            }
            actual = o->GetClass();
            if (actual->IsValueType())
            {
                // A boxed value in an `object` field.
                p = static_cast<qv::Box*>(o.get())->Value();
                const char* xsd = XsdNameOf(actual);
                // Types with a schema name need no declaration. Any other boxed type must be
                // declared, because the reader resolves its mark through FindDeclared.
                if (xsd == nullptr && !s.IsDeclared(actual))
                {
                    error = "class " + XmlSerializer::XmlTypeName(actual) + " is not declared to the serializer";
                    return false;
                }
                mark = xsd;
                if (mark == nullptr)
                {
                    markText = XmlSerializer::XmlTypeName(actual);
                    mark = markText.c_str();
                }
            }
            else if (actual != declared)
            {
                if (IsString(actual))
                    mark = "xsd:string";
                else if (!s.IsDeclared(actual))
                {
                    error = "class " + XmlSerializer::XmlTypeName(actual) + " is not declared to the serializer";
                    return false;
                }
                else
                {
                    markText = XmlSerializer::XmlTypeName(actual);
                    mark = markText.c_str();
                }
            }
            if (IsString(actual))
                p = slot;
        }
        std::string text;
        // When this returns false nothing has been written yet, so the code for composite values
        // can start with its own call to Open.
        if (ScalarText(actual, p, text))
        {
            Open(name, mark, root);
            // An empty string becomes an empty element without the nil mark, which keeps it apart
            // from null.
            if (text.empty())
            {
                out += " />";
                return true;
            }
            out += '>';
            AppendEscaped(out, text, false);
            out += "</" + name + '>';
            return true;
        }
        if (actual->IsArray() || actual->IsInterface() || (actual->flags & qv::kTypeDelegate) != 0)
        {
            error = "class " + XmlSerializer::XmlTypeName(actual) + " is not serializable";
            return false;
        }
        Open(name, mark, root);
        out += '>';
        ++depth;
        if (IsList(actual))
        {
            const char* obj = static_cast<const char*>(actual->IsValueType() ? p : RefTarget(slot));
            const qv::TypeInfo* elem = actual->genericArgs[0];
            qv::Ref<System::Object> items;
            // Reads the list through its memory layout: the reference to the items array at offset
            // 16, the element count at 24, and the elements from 32 bytes into the array on.
            // ListContent relies on the same offsets, so the two must change together.
            std::memcpy(static_cast<void*>(&items), obj + 16, sizeof items);
            int32_t size = 0;
            std::memcpy(&size, obj + 24, sizeof size);
            const size_t elemSize = size_t(elem->ArrayElementSize());
            // Items are named after the declared element class and not after the class of each
            // object, which a type mark tells where it differs. The items of an Int32 list are
            // named "int".
            std::string itemName = elem->IsValueType() || IsString(elem) ? ItemName(elem) : ElementName(elem);
            for (int32_t i = 0; i < size; ++i)
            {
                const char* at = reinterpret_cast<const char*>(items.get()) + 32 + size_t(i) * elemSize;
                if (!Value(itemName, elem, at))
                    return false;
            }
        }
        else
        {
            // Field offsets count from the start of an object, header included. A value without a
            // box in front of it has no header of its own, so its address is moved back 16 bytes:
            // a field at offset 16 then lands on the first byte of the value.
            const char* obj =
                actual->IsValueType() ? static_cast<const char*>(p) - 16 : static_cast<const char*>(RefTarget(slot));
            std::vector<const qv::FieldInfo*> fields;
            CollectFields(actual, fields);
            // Every collected field gives an element, null ones included, so the document shows
            // which fields were null.
            for (const qv::FieldInfo* f : fields)
                if (!Value(f->name, f->type, obj + f->offset))
                    return false;
        }
        // Lowered before Indent so that the end tag lines up with its start tag.
        --depth;
        Indent();
        out += "</" + name + '>';
        return true;
    }
    // The object a reference slot holds (the slot keeps it alive).
    static const void* RefTarget(const void* slot)
    {
        qv::Ref<System::Object> o;
        std::memcpy(static_cast<void*>(&o), slot, sizeof o);
        return o.get();
    }
    static std::string ItemName(const qv::TypeInfo* t)
    {
        const char* xsd = XsdNameOf(t);
        // Skips the four characters of "xsd:". A class without a schema name, such as a struct,
        // falls back to its element name.
        return xsd != nullptr ? std::string(xsd + 4) : ElementName(t);
    }
};

// -- reading -------------------------------------------------------------------------------------

struct XmlNode
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> attributes;
    // Indexes into the parser's node vector. Pointers would not do, as the vector moves its
    // elements when it grows.
    std::vector<size_t> children;
    // The character data directly inside the element, in document order, including the line breaks
    // and indentation between child elements. The reader uses it only for scalars and strings, so
    // indentation does no harm elsewhere.
    std::string text;
    // Returns the first attribute of that name, or null. The pointer is valid while the node stays
    // where it is.
    const std::string* Attribute(const char* n) const
    {
        for (const auto& a : attributes)
            if (a.first == n)
                return &a.second;
        return nullptr;
    }
};

// A string from the text of a node: UTF-8 whose three-byte forms of U+D800-U+DFFF stand for
// unpaired surrogates (the form String::ToUtf8 writes them in). Any other illegal sequence gives
// what String::FromUtf8 gives.
qv::Ref<System::String> StringFromText(const std::string& text)
{
    const unsigned char* s = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    std::u16string units;
    // No sequence gives more UTF-16 units than it has bytes, so n is an upper bound for the
    // result.
    units.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        const unsigned char lead = s[i];
        // The sequence length follows from the lead byte, with 0 for a byte that cannot start one:
        // 0x80 to 0xBF are continuation bytes, 0xC0 and 0xC1 could only begin overlong forms, and
        // from 0xF5 on the value would exceed U+10FFFF.
        const size_t length = lead < 0x80   ? 1
                              : lead < 0xC2 ? 0
                              : lead < 0xE0 ? 2
                              : lead < 0xF0 ? 3
                              : lead < 0xF5 ? 4
                                            : 0;
        if (length == 0)
            return System::String::FromUtf8(text);
        if (i + length > n)
            break; // cut off at the end: the lenient converter stops there too
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F and 0x07 for two, three
        // and four bytes. For E2 82 AC the value starts as 2, becomes 0x82 and ends as 0x20AC.
        uint32_t cp = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k)
        {
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return System::String::FromUtf8(text);
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // The smallest code point that needs each length, indexed by length. A lower value is an
        // overlong form: E0 80 80 decodes to 0, below 0x800, and is left to FromUtf8.
        const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[length] || cp > 0x10FFFF)
            return System::String::FromUtf8(text);
        // Code points above U+FFFF take a surrogate pair. U+1F600 leaves 0xF600 after the
        // subtraction; its upper bits give 0xD83D and its lower ten bits 0xDE00.
        if (cp >= 0x10000)
        {
            units += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            units += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        }
        else
            units += char16_t(cp);
        i += length;
    }
    return System::String::FromUtf16(units);
}

// Expects a code point of at most U+10FFFF, which Reference has checked. U+00E9 falls in the
// two-byte range and gives C3 A9.
void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80)
        out += char(cp);
    else if (cp < 0x800)
    {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    }
    else if (cp < 0x10000)
    {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
    else
    {
        out += char(0xF0 | (cp >> 18));
        out += char(0x80 | ((cp >> 12) & 0x3F));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// A small non-validating parser: elements, attributes, text, comments and the XML declaration.
class XmlParser
{
  public:
    // Reads the caller's bytes in place, so they have to stay valid until Parse returns. The nodes
    // hold their own copies of names and text.
    XmlParser(const char* data, size_t size, int maxDepth) : m_P(data), m_End(data + size), m_MaxDepth(maxDepth) {}
    // Filled in document order, each element before its children, so after a successful Parse the
    // root is at index 0.
    std::vector<XmlNode> nodes;
    std::string error;

    // Accepts an optional byte order mark, whatever Misc skips, exactly one root element, and
    // again what Misc skips. Text or a second element behind the root fails.
    bool Parse()
    {
        if (m_End - m_P >= 3 && std::memcmp(m_P, "\xEF\xBB\xBF", 3) == 0)
            m_P += 3;
        if (!Misc())
            return false;
        if (m_P >= m_End || *m_P != '<')
            return Fail("no root element");
        if (!Element(1))
            return false;
        if (!Misc())
            return false;
        if (m_P != m_End)
            return Fail("content after the root element");
        return true;
    }

  private:
    // The input need not end in a zero, so a read through m_P has to follow a comparison with
    // m_End.
    const char* m_P;
    const char* m_End;
    int m_MaxDepth;

    // Keeps the first message, which comes from the place where parsing stopped; the calls further
    // out just pass false on. Returning false here lets callers report and leave in one statement.
    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return false;
    }
    bool StartsWith(const char* s) const
    {
        size_t n = std::strlen(s);
        return size_t(m_End - m_P) >= n && std::memcmp(m_P, s, n) == 0;
    }
    void Space()
    {
        while (m_P < m_End && (*m_P == ' ' || *m_P == '\t' || *m_P == '\n' || *m_P == '\r'))
            ++m_P;
    }
    // On success m_P is behind the terminator, which the CDATA code relies on to work out where
    // the text ended.
    bool SkipPast(const char* terminator)
    {
        size_t n = std::strlen(terminator);
        for (; size_t(m_End - m_P) >= n; ++m_P)
            if (std::memcmp(m_P, terminator, n) == 0)
            {
                m_P += n;
                return true;
            }
        return Fail(std::string("unterminated markup (no ") + terminator + ")");
    }
    // Whitespace, comments and processing instructions (the declaration) outside the root.
    bool Misc()
    {
        // Stops at the first thing that is neither skipped nor refused, the end of the input
        // included, and leaves it to Parse to judge.
        for (;;)
        {
            Space();
            if (StartsWith("<?"))
            {
                if (!SkipPast("?>"))
                    return false;
            }
            else if (StartsWith("<!--"))
            {
                if (!SkipPast("-->"))
                    return false;
            }
            else if (StartsWith("<!"))
                return Fail("document type declarations are refused");
            else
                return true;
        }
    }
    static bool NameChar(char c)
    {
        // Bytes from 0x80 on are accepted without decoding, so names with characters outside ASCII
        // pass as raw UTF-8.
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == ':' ||
               c == '-' || c == '.' || (static_cast<unsigned char>(c) >= 0x80);
    }
    bool Name(std::string& out)
    {
        const char* b = m_P;
        while (m_P < m_End && NameChar(*m_P))
            ++m_P;
        if (m_P == b)
            return Fail("malformed name");
        out.assign(b, m_P);
        return true;
    }
    // Decodes one reference and leaves m_P behind its semicolon. The semicolon is looked for
    // within 12 bytes counted from the ampersand, which leaves at most ten characters between
    // them, enough for "#x10FFFF".
    bool Reference(std::string& out)
    {
        // At '&'.
        const char* semi =
            static_cast<const char*>(std::memchr(m_P, ';', size_t(std::min<ptrdiff_t>(m_End - m_P, 12))));
        if (semi == nullptr)
            return Fail("malformed reference");
        std::string ref(m_P + 1, semi);
        m_P = semi + 1;
        if (ref == "lt")
            out += '<';
        else if (ref == "gt")
            out += '>';
        else if (ref == "amp")
            out += '&';
        else if (ref == "quot")
            out += '"';
        else if (ref == "apos")
            out += '\'';
        else if (ref.size() >= 2 && ref[0] == '#')
        {
            uint32_t cp = 0;
            // Only a lower-case x marks a hexadecimal reference: "#x41" and "#65" both give 'A'.
            const bool hex = ref[1] == 'x';
            const char* b = ref.data() + (hex ? 2 : 1);
            auto r = std::from_chars(b, ref.data() + ref.size(), cp, hex ? 16 : 10);
            // U+0000 too: the writer refers to every control character it meets.
            if (r.ec != std::errc() || r.ptr != ref.data() + ref.size() || b == r.ptr || cp > 0x10FFFF ||
                (cp >= 0xD800 && cp <= 0xDFFF))
                return Fail("malformed character reference");
            AppendUtf8(out, cp);
        }
        else
            return Fail("entity '" + ref + "' is refused");
        return true;
    }
    // Called with m_P at the opening bracket; parses one element and recurses for its children.
    // depth is 1 for the root, and the limit on it bounds the recursion and with it the stack
    // used.
    bool Element(int depth)
    {
        if (depth > m_MaxDepth)
            return Fail("elements nest deeper than " + std::to_string(m_MaxDepth) + " levels");
        ++m_P; // '<'
        if (nodes.size() >= XmlSerializer::kMaxElements)
            return Fail("more than " + std::to_string(XmlSerializer::kMaxElements) + " elements");
        // From here on the element is reached by index. A reference into nodes would dangle as
        // soon as a child is added and the vector reallocates.
        size_t index = nodes.size();
        nodes.emplace_back();
        if (!Name(nodes[index].name))
            return false;
        for (;;)
        {
            Space();
            if (m_P >= m_End)
                return Fail("unterminated start tag");
            if (*m_P == '/')
            {
                if (m_End - m_P < 2 || m_P[1] != '>')
                    return Fail("malformed empty-element tag");
                m_P += 2;
                return true;
            }
            if (*m_P == '>')
            {
                ++m_P;
                break;
            }
            if (nodes[index].attributes.size() >= XmlSerializer::kMaxAttributes)
                return Fail("more than " + std::to_string(XmlSerializer::kMaxAttributes) + " attributes on <" +
                            nodes[index].name + ">");
            std::pair<std::string, std::string> attr;
            if (!Name(attr.first))
                return false;
            Space();
            if (m_P >= m_End || *m_P != '=')
                return Fail("attribute without a value");
            ++m_P;
            Space();
            if (m_P >= m_End || (*m_P != '"' && *m_P != '\''))
                return Fail("unquoted attribute value");
            const char quote = *m_P++;
            while (m_P < m_End && *m_P != quote)
            {
                if (*m_P == '<')
                    return Fail("'<' in an attribute value");
                if (*m_P == '&')
                {
                    if (!Reference(attr.second))
                        return false;
                }
                else
                    attr.second += *m_P++;
            }
            if (m_P >= m_End)
                return Fail("unterminated attribute value");
            ++m_P;
            nodes[index].attributes.push_back(std::move(attr));
        }
        // Content.
        for (;;)
        {
            if (m_P >= m_End)
                return Fail("element <" + nodes[index].name + "> is not closed");
            if (*m_P == '<')
            {
                if (StartsWith("</"))
                {
                    m_P += 2;
                    std::string close;
                    if (!Name(close))
                        return false;
                    Space();
                    if (m_P >= m_End || *m_P != '>')
                        return Fail("malformed end tag");
                    ++m_P;
                    if (close != nodes[index].name)
                        return Fail("end tag </" + close + "> does not match <" + nodes[index].name + ">");
                    return true;
                }
                if (StartsWith("<!--"))
                {
                    if (!SkipPast("-->"))
                        return false;
                    continue;
                }
                if (StartsWith("<![CDATA["))
                {
                    m_P += 9;
                    const char* b = m_P;
                    if (!SkipPast("]]>"))
                        return false;
                    // m_P is behind the three-byte terminator, which is cut off again here. The
                    // bytes in between are taken as they stand, with no references decoded.
                    nodes[index].text.append(b, m_P - 3);
                    continue;
                }
                // Comments and CDATA sections were handled above, so whatever else begins this way
                // is refused.
                if (StartsWith("<!") || StartsWith("<?"))
                    return Fail("declarations are refused inside the document");
                // The child will take the next free index. It is noted before the call because the
                // child's own descendants take the ones after it.
                size_t child = nodes.size();
                if (!Element(depth + 1))
                    return false;
                nodes[index].children.push_back(child);
            }
            else if (*m_P == '&')
            {
                if (!Reference(nodes[index].text))
                    return false;
            }
            else
                nodes[index].text += *m_P++;
        }
    }
};
// State of one Deserialize call. It refers to the serializer and to the parser's nodes without
// copying them, so both have to outlive it.
struct XmlReaderState
{
    const XmlSerializer& s;
    const std::vector<XmlNode>& nodes;
    std::string error;

    bool Fail(const std::string& what)
    {
        if (error.empty())
            error = what;
        return false;
    }

    // Converts the text of the node into the memory at p, which must have room for a t. The text
    // has to match as a whole, so spaces around a number or a boolean are refused.
    bool Scalar(const XmlNode& n, const qv::TypeInfo* t, void* p)
    {
        const std::string& text = n.text;
        if (t->IsEnum())
        {
            const size_t size = size_t(t->ArrayElementSize());
            // Names are tried first and a decimal number second, which is the form the writer uses
            // for a value without a name.
            for (const qv::EnumEntry& e : t->enumEntries)
                if (text == e.name)
                {
                    WriteSigned(p, size, e.value);
                    return true;
                }
            int64_t v = 0;
            auto r = std::from_chars(text.data(), text.data() + text.size(), v);
            if (r.ec != std::errc() || r.ptr != text.data() + text.size())
                return Fail("<" + n.name + ">: '" + text + "' is no value of " + XmlSerializer::XmlTypeName(t));
            WriteSigned(p, size, v);
            return true;
        }
        switch (t->elementKind)
        {
        case qv::kElemBoolean:
            if (text == "true" || text == "1")
                *static_cast<bool*>(p) = true;
            else if (text == "false" || text == "0")
                *static_cast<bool*>(p) = false;
            else
                return Fail("<" + n.name + ">: '" + text + "' is not a boolean");
            return true;
        case qv::kElemR4:
            if (!ParseFloat(text, *static_cast<float*>(p)))
                return Fail("<" + n.name + ">: '" + text + "' is not a number");
            return true;
        case qv::kElemR8:
            if (!ParseFloat(text, *static_cast<double*>(p)))
                return Fail("<" + n.name + ">: '" + text + "' is not a number");
            return true;
        default:
            break;
        }
        const bool isUnsigned = t->elementKind == qv::kElemU1 || t->elementKind == qv::kElemU2 ||
                                t->elementKind == qv::kElemU4 || t->elementKind == qv::kElemU8;
        const size_t size = size_t(t->ArrayElementSize());
        const char* b = text.data();
        const char* e = text.data() + text.size();
        if (isUnsigned)
        {
            uint64_t v = 0;
            auto r = std::from_chars(b, e, v);
            // The largest value of the type, 255 for one byte. Size 8 is handled apart because
            // shifting a 64-bit value by 64 is undefined. The text is parsed at 64 bits first, so
            // 256 for a byte is seen as too large instead of being cut to 0.
            const uint64_t max = size == 8 ? ~uint64_t(0) : (uint64_t(1) << (size * 8)) - 1;
            if (r.ec != std::errc() || r.ptr != e || v > max)
                return Fail("<" + n.name + ">: '" + text + "' is not a value of " + XmlSerializer::XmlTypeName(t));
            std::memcpy(p, &v, size); // little-endian: the low bytes
            return true;
        }
        int64_t v = 0;
        auto r = std::from_chars(b, e, v);
        // For one byte max is 127, and the lower bound, -max - 1, is -128.
        const int64_t max = size == 8 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (size * 8 - 1)) - 1;
        if (r.ec != std::errc() || r.ptr != e || v > max || v < -max - 1)
            return Fail("<" + n.name + ">: '" + text + "' is not a value of " + XmlSerializer::XmlTypeName(t));
        WriteSigned(p, size, v);
        return true;
    }

    // Reads node `n` as a value of declared class `declared` into `slot` (a field or array slot).
    bool Value(const XmlNode& n, const qv::TypeInfo* declared, void* slot)
    {
        const qv::TypeInfo* actual = declared;
        // A mark replaces the declared class. It is looked up among the schema names first and
        // then among the declared classes, and a name found in neither is an error.
        if (const std::string* mark = n.Attribute(kXsiType))
        {
            actual = nullptr;
            for (const XsdName& x : kXsdNames)
                if (*mark == x.name)
                    actual = PrimitiveOfKind(x.kind);
            if (actual == nullptr)
                actual = s.FindDeclared(*mark);
            if (actual == nullptr)
                return Fail("<" + n.name + ">: class '" + *mark + "' is not declared");
            // A value type stored in place takes exactly its declared class, as its slot has that
            // class's size and layout. A boxed value fits only a slot declared as Object, and a
            // reference class has to count as derived from the declared one.
            const bool fits =
                declared->IsValueType()
                    ? actual == declared
                    : (actual->IsValueType() ? declared == qv::TypeOf<System::Object>() : actual->HasParent(declared));
            if (!fits)
                return Fail("<" + n.name + ">: class '" + *mark + "' does not fit " +
                            XmlSerializer::XmlTypeName(declared));
        }
        if (!declared->IsValueType())
        {
            const std::string* nil = n.Attribute(kXsiNil);
            // Only reference slots can hold null, so the attribute is not looked at for a declared
            // value type. The text and children of a nil element are not read.
            if (nil != nullptr && *nil == "true")
            {
                qv::Ref<System::Object> none;
                std::memcpy(slot, static_cast<const void*>(&none), sizeof none);
                return true;
            }
        }
        if (actual->IsValueType() && !declared->IsValueType())
        {
            // A boxed value in an `object` field.
            std::vector<char> value(size_t(actual->ArrayElementSize()) + 16, 0);
            // For a struct, ValueContent steps back 16 bytes from the pointer it is given, so the
            // buffer begins with room for a header. It starts zeroed, so a field without an
            // element stays zero in the box.
            if (!ValueContent(n, actual, value.data() + 16))
                return false;
            qv::Ref<System::Object> box = qv::BoxValue(actual, value.data() + 16);
            std::memcpy(slot, static_cast<const void*>(&box), sizeof box);
            return true;
        }
        if (actual->IsValueType())
            return ValueContent(n, actual, slot);
        if (IsString(actual))
        {
            // The text is kept with its spaces and line breaks. An element without content gives
            // an empty string, as null was dealt with above.
            qv::Ref<System::Object> str = StringFromText(n.text);
            std::memcpy(slot, static_cast<const void*>(&str), sizeof str);
            return true;
        }
        // These tests come before NewUninit, so for a refused class no object is allocated and no
        // constructor runs.
        if (actual->IsAbstract() || actual->IsInterface() || actual->IsArray() || actual->construct == nullptr ||
            (actual->flags & qv::kTypeDelegate) != 0 || actual->HasParent(qv::TypeOf<System::Exception>()))
            return Fail("<" + n.name + ">: class " + XmlSerializer::XmlTypeName(actual) + " cannot be made");
        // Engine objects have a native side that a file cannot make.
        if ((actual->flags & qv::kTypeEngineObject) != 0)
            return Fail("<" + n.name + ">: class " + XmlSerializer::XmlTypeName(actual) + " cannot be made");
        // The constructor runs before the fields are filled, so a field that has no element in the
        // document keeps the value the constructor gave it.
        qv::Ref<System::Object> o = qv::NewUninit(actual);
        qv::RunConstructor(o);
        if (IsList(actual))
        {
            if (!ListContent(n, actual, o))
                return false;
        }
        else
        {
            std::vector<const qv::FieldInfo*> fields;
            CollectFields(actual, fields);
            // Goes by the elements of the document and looks up the field for each, so their order
            // does not matter and a repeated element overwrites the earlier value.
            for (size_t c : n.children)
            {
                const XmlNode& child = nodes[c];
                // Unknown elements are skipped, as the standard reader does.
                for (const qv::FieldInfo* f : fields)
                    if (child.name == f->name)
                    {
                        if (!Value(child, f->type, reinterpret_cast<char*>(o.get()) + f->offset))
                            return false;
                        break;
                    }
            }
        }
        // The new object is stored only once its whole content has been read, so a failure leaves
        // the slot as it was.
        std::memcpy(slot, static_cast<const void*>(&o), sizeof o);
        return true;
    }

    // Fills memory that already exists: a field, an array element or the buffer for a box. Scalars
    // are converted from the text, and other value types are filled field by field from the child
    // elements.
    bool ValueContent(const XmlNode& n, const qv::TypeInfo* t, void* p)
    {
        if (IsPrimitive(t) || t->IsEnum())
            return Scalar(n, t, p);
        if (IsList(t))
            return Fail("<" + n.name + ">: value lists are not read");
        std::vector<const qv::FieldInfo*> fields;
        CollectFields(t, fields);
        char* obj = static_cast<char*>(p) - 16; // field offsets count the boxed header
        for (size_t c : n.children)
            for (const qv::FieldInfo* f : fields)
                if (nodes[c].name == f->name)
                {
                    if (!Value(nodes[c], f->type, obj + f->offset))
                        return false;
                    break;
                }
        return true;
    }

    bool ListContent(const XmlNode& n, const qv::TypeInfo* listType, qv::Ref<System::Object> list)
    {
        const qv::TypeInfo* elem = listType->genericArgs[0];
        int32_t count = int32_t(n.children.size());
        // An empty list needs no items array of a given size and stays as its constructor left it.
        if (count == 0)
            return true;
        // The list is sized through its own setter, looked up by name and by its one parameter, so
        // that there is room for every child before elements are written directly into the array.
        const qv::MethodInfo* setCapacity = qv::FindMethod(listType, "set_Capacity", 1);
        if (setCapacity == nullptr)
            return Fail("list class without set_Capacity");
        void* args[] = {&count};
        System::Exception* ex = nullptr; // lint: allow (the boundary's out parameter)
        qv::Invoke(setCapacity, list.get(), args, &ex);
        if (ex != nullptr)
            return Fail("<" + n.name + ">: the list could not be sized");
        char* obj = reinterpret_cast<char*>(list.get());
        qv::Ref<System::Object> items;
        // Fetched only after the setter has run, since that may put a new array into the list.
        std::memcpy(static_cast<void*>(&items), obj + 16, sizeof items);
        const size_t elemSize = size_t(elem->ArrayElementSize());
        for (int32_t i = 0; i < count; ++i)
        {
            char* at = reinterpret_cast<char*>(items.get()) + 32 + size_t(i) * elemSize;
            // The names of the child elements are not compared with anything: each child, in
            // order, is one item.
            if (!Value(nodes[n.children[size_t(i)]], elem, at))
                return false;
            // The count is raised after each finished item, so the list does not count a slot that
            // has yet to be read.
            int32_t size = i + 1;
            std::memcpy(obj + 24, &size, sizeof size);
        }
        return true;
    }
};

} // namespace

XmlSerializer::XmlSerializer(const qv::TypeInfo* rootType, std::vector<const qv::TypeInfo*> extraTypes)
    : m_Root(rootType), m_Extra(std::move(extraTypes)), m_RootName(ElementName(rootType))
{
}

// A depth outside 1 to kMaxDepth is moved to the nearer bound and not refused: 0 becomes 1.
XmlSerializer::XmlSerializer(const qv::TypeInfo* rootType, std::vector<const qv::TypeInfo*> extraTypes,
                             std::string rootName, int maxDepth)
    : m_Root(rootType), m_Extra(std::move(extraTypes)), m_RootName(std::move(rootName)),
      m_MaxDepth(std::clamp(maxDepth, 1, kMaxDepth))
{
}

// Gives the name used in type marks and messages. A plus sign in the full name becomes a dot, and
// a generic class that is not nested is named by its namespace and ElementName: Pair`1 over Int32
// in a namespace Game gives "Game.PairOfInt32". The writer and FindDeclared both use it, so marks
// can be found again.
std::string XmlSerializer::XmlTypeName(const qv::TypeInfo* type)
{
    std::string name = qv::FullNameOf(type);
    if (type->genericDef != nullptr && type->declaringType == nullptr)
        name =
            (type->ns != nullptr && type->ns[0] != 0 ? std::string(type->ns) + "." : std::string()) + ElementName(type);
    for (char& c : name)
        if (c == '+')
            c = '.';
    return name;
}

// Compares type descriptions by address, so a base or a subclass of a declared class does not
// count as declared.
bool XmlSerializer::IsDeclared(const qv::TypeInfo* type) const
{
    if (type == m_Root)
        return true;
    for (const qv::TypeInfo* t : m_Extra)
        if (t == type)
            return true;
    return false;
}

// The root is tried first and then the extra classes in the order given, so if two share a name
// the earlier one is found.
const qv::TypeInfo* XmlSerializer::FindDeclared(const std::string& name) const
{
    if (XmlTypeName(m_Root) == name)
        return m_Root;
    for (const qv::TypeInfo* t : m_Extra)
        if (XmlTypeName(t) == name)
            return t;
    return nullptr;
}

// The text is built in the writer and moved to out at the end, so out is empty after a failure.
// error is written only on failure.
bool XmlSerializer::Serialize(qv::Ref<System::Object> value, std::string& out, std::string& error) const
{
    out.clear();
    // An instance of a subclass passes this test, but Value then requires that subclass to be
    // declared.
    if (value.IsNull() || !qv::IsInstanceOf(value.get(), m_Root))
    {
        error = "the value is not a " + XmlTypeName(m_Root);
        return false;
    }
    XmlWriterState w{*this, "<?xml version=\"1.0\" encoding=\"utf-8\"?>", {}, 0};
    // The address of the local reference serves as the slot, so the root is written by the same
    // code as a field.
    if (!w.Value(m_RootName, m_Root, &value, true))
    {
        error = w.error;
        return false;
    }
    w.out += '\n';
    out = std::move(w.out);
    return true;
}

// The whole document is parsed before an object is made, so malformed XML runs no constructor. A
// failure gives null with error set. A root marked nil gives null as well but leaves error
// untouched, so null alone does not tell the two apart.
qv::Ref<System::Object> XmlSerializer::Deserialize(const uint8_t* data, size_t size, std::string& error) const
{
    XmlParser parser(reinterpret_cast<const char*>(data), size, m_MaxDepth);
    if (!parser.Parse())
    {
        error = "malformed XML: " + parser.error;
        return nullptr;
    }
    const XmlNode& root = parser.nodes[0];
    if (root.name != m_RootName)
    {
        error = "root element <" + root.name + "> is not <" + m_RootName + ">";
        return nullptr;
    }
    XmlReaderState r{*this, parser.nodes, {}};
    qv::Ref<System::Object> result;
    // Value runs the constructors of the classes it builds. A managed exception from one ends the
    // read and is turned into error text, so it does not reach the caller.
    try
    {
        if (!r.Value(root, m_Root, &result))
        {
            error = r.error;
            return nullptr;
        }
    }
    catch (System::Exception* e)
    {
        qv::Ref<System::String> m = qv::Ref<System::Exception>(e)->get_Message();
        error = "a constructor raised: " + (m.IsNull() ? std::string() : m->ToUtf8());
        return nullptr;
    }
    return result;
}
} // namespace System::Xml::Serialization
