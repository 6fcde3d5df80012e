// The XML object serializer: the written form (names, type marks, exact float texts), round trips of
// fields, lists and polymorphic values, and the reader's refusals of hostile documents.
#include "Platform/ClassLibrary/System/Collections/Generic/List.h"
#include "Platform/ClassLibrary/System/Xml/XmlSerializer.h"
#include "Platform/Qorvex/Box.h"
#include "Platform/Qorvex/Reflection.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

namespace XmlTest
{
// Each entry gives access, type, name and a last argument that may stay empty. The access word
// matters to the serializer: id is public and gets written, hidden is private and must not show up
// in the XML.
#define XML_TEST_ITEM_FIELDS(F)                                                                                        \
    F(public, int32_t, id, )                                                                                           \
    F(private, int32_t, hidden, 5)
class Item : public System::Object
{
    QV_CLASS(Item, System::Object)
    QV_FIELDS(Item, XML_TEST_ITEM_FIELDS)
  public:
    int32_t get_Hidden() const { return hidden; }
    void set_Hidden(int32_t v) { hidden = v; }
};
#undef XML_TEST_ITEM_FIELDS

#define XML_TEST_SPECIAL_FIELDS(F) F(public, qv::Ref<System::String>, note, )
// Stored in fields and lists declared as Item, so that the writer has to mark the actual class and
// the reader has to create it from that mark.
class SpecialItem final : public Item
{
    QV_CLASS(SpecialItem, Item)
    QV_FIELDS(SpecialItem, XML_TEST_SPECIAL_FIELDS)
};
#undef XML_TEST_SPECIAL_FIELDS

// Covers the field kinds the serializer must handle: numbers of several widths, a string, a value
// typed only as Object, a reference that may hold a subclass, and lists of objects and of floats.
// The last entry is public but excluded from serialization.
#define XML_TEST_RECORD_FIELDS(F)                                                                                      \
    F(public, int32_t, count, )                                                                                        \
    F(public, int64_t, big, )                                                                                          \
    F(public, uint8_t, small, )                                                                                        \
    F(public, float, angle, )                                                                                          \
    F(public, double, ratio, )                                                                                         \
    F(public, bool, flag, )                                                                                            \
    F(public, qv::Ref<System::String>, text, )                                                                         \
    F(public, qv::Ref<System::Object>, anything, )                                                                     \
    F(public, qv::Ref<Item>, single, )                                                                                 \
    F(public, qv::Ref<System::Collections::Generic::List<qv::Ref<Item>>>, items, )                                     \
    F(public, qv::Ref<System::Collections::Generic::List<float>>, values, )                                            \
    F(public_nonserialized, int32_t, transient, )
class Record final : public System::Object
{
    QV_CLASS(Record, System::Object)
    QV_FIELDS(Record, XML_TEST_RECORD_FIELDS)
};
#undef XML_TEST_RECORD_FIELDS
} // namespace XmlTest

// These definitions stand at global scope, outside the namespace of the classes. The two strings
// form the name seen in type marks and error texts, such as XmlTest.SpecialItem.
QV_DEFINE_TYPE(XmlTest::Item, "XmlTest", "Item") {}
QV_DEFINE_TYPE(XmlTest::SpecialItem, "XmlTest", "SpecialItem") {}
QV_DEFINE_TYPE(XmlTest::Record, "XmlTest", "Record") {}

namespace
{
using classlib_test::S;
using System::Xml::Serialization::XmlSerializer;
using XmlTest::Item;
using XmlTest::Record;
using XmlTest::SpecialItem;

// Compares floats by representation, since == treats 0 and -0 as equal. The copy through memcpy
// avoids reading a float through a pointer to another type.
uint32_t FloatBitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

// Record is the root class. SpecialItem is listed as well because it appears only as the actual
// class of values declared as Item, and a class not declared this way is refused.
XmlSerializer Serializer()
{
    return XmlSerializer(qv::TypeOf<Record>(), {qv::TypeOf<SpecialItem>()});
}

// Returns a null reference if the document is refused, with the reason left in error. The bytes go
// in with an explicit length, so no terminator is relied on.
qv::Ref<Record> ReadRecord(const std::string& xml, std::string& error)
{
    return qv::As<Record>(Serializer().Deserialize(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), error));
}

TEST(XmlSerializer, WritesNamesTypeMarksAndExactFloatsAndReadsThemBack)
{
    qv::Ref<Record> r = qv::New<Record>();
    r->count = -7;
    r->big = int64_t(1) << 40;
    r->small = 200;
    r->angle = -0.f;
    r->ratio = 0.1;
    r->flag = true;
    // Mixes characters that need escaping, a carriage return, a character that takes two UTF-16
    // units and a control character, which all have to survive the round trip.
    r->text = System::String::FromUtf16(u"a<b & \"c\"\r\n\U0001F600\x01");
    // 1e-45f rounds to the smallest positive float, so any loss in the text form would turn it
    // into zero or a neighbour. Being boxed in a field of type Object, it also needs a type mark.
    r->anything = qv::BoxOf(1e-45f);
    auto special = qv::New<SpecialItem>();
    special->id = 3;
    // An empty string, not null: it is written as an empty element and must come back as a string.
    special->note = S("");
    r->single = special;
    r->items = qv::New<System::Collections::Generic::List<qv::Ref<Item>>>();
    auto plain = qv::New<Item>();
    plain->id = 1;
    r->items->Add(plain);
    // The null in the middle is written as a nil element, which keeps the later items at their
    // positions.
    r->items->Add(nullptr);
    r->items->Add(special);
    r->values = qv::New<System::Collections::Generic::List<float>>();
    for (float v : {3.4e38f, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        r->values->Add(v);
    r->values->Add(std::nanf(""));
    // Set to a value other than the default, so that the 0 found after reading proves the field
    // was left out.
    r->transient = 9;

    std::string xml, error;
    ASSERT_TRUE(Serializer().Serialize(r, xml, error)) << error;
    // Looks for pieces, so neither the order of the fields nor the layout is fixed here. The
    // carriage return must appear as a character reference because an XML reader turns a literal
    // CR LF into a single LF.
    for (const char* piece :
         {"<Record xmlns:xsi=", "<count>-7</count>", "<angle>-0</angle>", "<ratio>0.1</ratio>",
          "<anything xsi:type=\"xsd:float\">1e-45</anything>", "<single xsi:type=\"XmlTest.SpecialItem\">", "<note />",
          "<Item xsi:nil=\"true\" />", "<float>3.4e+38</float>", "<float>INF</float>", "<float>-INF</float>",
          "<float>NaN</float>", "a&lt;b &amp; \"c\"&#xD;\n", "&#x1;"})
        EXPECT_NE(xml.find(piece), std::string::npos) << piece << "\n" << xml;
    EXPECT_EQ(xml.find("hidden"), std::string::npos) << "private fields are not written";
    EXPECT_EQ(xml.find("transient"), std::string::npos) << "non-serialized fields are not written";

    qv::Ref<Record> back = ReadRecord(xml, error);
    ASSERT_FALSE(back.IsNull()) << error;
    EXPECT_EQ(back->count, -7);
    EXPECT_EQ(back->big, int64_t(1) << 40);
    EXPECT_EQ(back->small, 200);
    // Compares bits, because a lost minus sign would pass an ordinary comparison.
    EXPECT_EQ(FloatBitsOf(back->angle), FloatBitsOf(-0.f));
    EXPECT_EQ(back->ratio, 0.1);
    EXPECT_TRUE(back->flag);
    EXPECT_EQ(back->text->View(), r->text->View());
    // The class has to be certain before the next statement reads the box's storage as a float, so
    // this stops the test on a mismatch. It also shows that the mark kept float apart from double.
    ASSERT_EQ(back->anything->GetClass(), qv::TypeOf<float>());
    EXPECT_EQ(FloatBitsOf(*static_cast<float*>(static_cast<qv::Box*>(back->anything.get())->Value())),
              FloatBitsOf(1e-45f));
    auto single = qv::As<SpecialItem>(back->single);
    ASSERT_FALSE(single.IsNull());
    EXPECT_EQ(single->id, 3);
    EXPECT_EQ(single->note->ToUtf8(), "");
    ASSERT_EQ(back->items->get_Count(), 3);
    // An item of exactly the declared class comes back as that class, while the third one comes
    // back as the subclass.
    EXPECT_EQ(back->items->get_Item(0)->GetClass(), qv::TypeOf<Item>());
    EXPECT_TRUE(back->items->get_Item(1).IsNull());
    EXPECT_EQ(back->items->get_Item(2)->GetClass(), qv::TypeOf<SpecialItem>());
    ASSERT_EQ(back->values->get_Count(), 4);
    EXPECT_EQ(back->values->get_Item(0), 3.4e38f);
    EXPECT_TRUE(std::isinf(back->values->get_Item(1)));
    EXPECT_TRUE(std::isnan(back->values->get_Item(3)));
    EXPECT_EQ(back->transient, 0);
}

TEST(XmlSerializer, AValueOfAnUndeclaredClassIsNotWritten)
{
    // Declares no class besides the root, so the subclass stored in single below is unknown to it,
    // although its base Item is a field type of Record.
    XmlSerializer narrow(qv::TypeOf<Record>(), {});
    qv::Ref<Record> r = qv::New<Record>();
    r->single = qv::New<SpecialItem>();
    std::string xml, error;
    EXPECT_FALSE(narrow.Serialize(r, xml, error));
    EXPECT_NE(error.find("XmlTest.SpecialItem"), std::string::npos) << error;
    EXPECT_FALSE(narrow.Serialize(qv::New<Item>(), xml, error)) << "not the root class";
}

TEST(XmlSerializer, TheReaderTakesWhatTheStandardFormAllows)
{
    std::string error;
    // The byte order mark, the declaration, the comment and the unknown nested element all come
    // before the bad number. An error that names count therefore shows that the reader got past
    // them.
    qv::Ref<Record> r = ReadRecord("\xEF\xBB\xBF<?xml version=\"1.0\"?><!-- c --><Record><unknown><deep/></unknown>"
                                   "<text><![CDATA[<raw>]]>&#x1F600;&#65;&apos;</text><count>\n 12</count></Record>",
                                   error);
    // Leading whitespace in a number is not a number: refused, naming the element.
    EXPECT_TRUE(r.IsNull());
    EXPECT_NE(error.find("<count>"), std::string::npos) << error;
    r = ReadRecord("<Record><unknown><deep/></unknown><text><![CDATA[<raw>]]>&#x1F600;&#65;&apos;</text>"
                   "<count>12</count><flag>1</flag><values><float>1.5</float></values></Record>",
                   error);
    ASSERT_FALSE(r.IsNull()) << error;
    // The CDATA section, where markup characters stand for themselves, and the references after it
    // join into one text value.
    EXPECT_EQ(r->text->View(), std::u16string_view(u"<raw>\U0001F600A'"));
    EXPECT_EQ(r->count, 12);
    EXPECT_TRUE(r->flag);
    EXPECT_EQ(r->values->get_Item(0), 1.5f);
}

TEST(XmlSerializer, HostileDocumentsAreRefusedWithAMessage)
{
    // Record is level 1 and unknown level 2, so the loop adds depth - 2 nested elements: nest(65)
    // holds 63 of them and reaches level 65.
    auto nest = [](int depth)
    {
        std::string open = "<Record><unknown>", close;
        // The comma joins both assignments into one loop body, which keeps opening and closing
        // tags balanced.
        for (int i = 2; i < depth; ++i)
            open += "<a>", close = "</a>" + close;
        return open + close + "</unknown></Record>";
    };
    struct Case
    {
        const char* what;
        std::string xml;
        // Matching a part of the message makes sure that a document is refused for the intended
        // reason and not for some other defect.
        const char* message; // a part of the error
    } cases[] = {
        {"a DTD", "<!DOCTYPE Record [<!ENTITY x \"y\">]><Record/>", "document type"},
        {"an undefined entity", "<Record><text>&x;</text></Record>", "entity"},
        {"a surrogate reference", "<Record><text>&#xD800;</text></Record>", "character reference"},
        {"65 levels", nest(65), "deeper than 64"},
        {"an undeclared class", "<Record><single xsi:type=\"Evil\"/></Record>", "not declared"},
        {"a class that does not fit", "<Record><single xsi:type=\"xsd:int\">1</single></Record>", "does not fit"},
        {"another root", "<Item/>", "root element"},
        {"an unclosed element", "<Record><count>1</count>", "not closed"},
        {"a mismatched end tag", "<Record><count>1</flag></Record>", "does not match"},
        {"an int out of range", "<Record><count>2147483648</count></Record>", "<count>"},
        {"a byte out of range", "<Record><small>256</small></Record>", "<small>"},
        {"a float that is not one", "<Record><angle>1.0.0</angle></Record>", "<angle>"},
        {"a bool that is not one", "<Record><flag>yes</flag></Record>", "<flag>"},
        {"content after the root", "<Record/><Record/>", "after the root"},
        {"a declaration inside", "<Record><!ELEMENT x ANY></Record>", "refused"},
        {"too many elements",
         "<Record><unknown>" +
             []
             {
                 // With the two enclosing elements, the total exceeds the limit by two.
                 std::string many;
                 for (size_t i = 0; i < XmlSerializer::kMaxElements; ++i)
                     many += "<a/>";
                 return many;
             }() +
             "</unknown></Record>",
         "elements"},
        {"too many attributes",
         "<Record " +
             []
             {
                 // The number in each name keeps the attributes distinct, so a repeated name
                 // cannot be the cause of the refusal.
                 std::string many;
                 for (int i = 0; i < 33; ++i)
                     many += "a" + std::to_string(i) + "=\"1\" ";
                 return many;
             }() +
             "/>",
         "attributes"},
    };
    for (const Case& c : cases)
    {
        std::string error;
        EXPECT_TRUE(ReadRecord(c.xml, error).IsNull()) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // The other side of the bound: 64 levels must still be read, so the limit is inclusive.
    std::string error;
    EXPECT_FALSE(ReadRecord(nest(64), error).IsNull()) << "64 levels are allowed: " << error;
}
} // namespace

namespace
{
using ItemList = System::Collections::Generic::List<qv::Ref<XmlTest::Item>>;

// A list root under a fixed element name, read back, and a tighter nesting bound that refuses one
// level more and takes exactly its own.
TEST(XmlSerializer, AListRootTakesItsNameAndTheTighterNestingBound)
{
    // A depth of 3 is just enough for the list: Items is level 1, Item level 2 and its id level 3.
    const XmlSerializer s(qv::TypeOf<ItemList>(), {}, "Items", 3);
    EXPECT_EQ(s.RootName(), "Items");
    EXPECT_EQ(s.MaxDepth(), 3);
    qv::Ref<ItemList> list = qv::New<ItemList>();
    list->Add(qv::New<Item>());
    list->get_Item(0)->id = 7;
    std::string xml;
    std::string error;
    ASSERT_TRUE(s.Serialize(list, xml, error)) << error;
    EXPECT_NE(xml.find("<Items "), std::string::npos) << xml;
    auto read = [&](const std::string& text)
    {
        // The error string is shared by all reads, so it is emptied first and cannot carry a
        // message over from an earlier one.
        error.clear();
        return qv::As<ItemList>(s.Deserialize(reinterpret_cast<const uint8_t*>(text.data()), text.size(), error));
    };
    qv::Ref<ItemList> back = read(xml);
    ASSERT_FALSE(back.IsNull()) << error;
    ASSERT_EQ(back->get_Count(), 1);
    EXPECT_EQ(back->get_Item(0)->id, 7);
    // The x element inside id would be level 4.
    EXPECT_TRUE(read("<Items><Item><id><x/></id></Item></Items>").IsNull());
    EXPECT_NE(error.find("deeper than 3"), std::string::npos) << error;
    EXPECT_TRUE(read("<List><Item/></List>").IsNull()) << "the class name is not the root name";
    // A requested depth above the general maximum is cut down to it, so callers can tighten the
    // bound but not loosen it.
    EXPECT_EQ(XmlSerializer(qv::TypeOf<Item>(), {}, "Item", 1000).MaxDepth(), XmlSerializer::kMaxDepth);
}
} // namespace

namespace
{
using IntRow = System::Collections::Generic::List<int32_t>;
using IntRows = System::Collections::Generic::List<qv::Ref<IntRow>>;

// Items of a generic class are named after the class and its argument (no arity mark, which no XML
// name may hold), so they read back; type marks of generic classes take the same form.
TEST(XmlSerializer, ItemsOfAGenericClassHaveAnXmlNameAndReadBack)
{
    // The type name carries the namespace, while the element written for an item below is just
    // ListOfInt32.
    EXPECT_EQ(XmlSerializer::XmlTypeName(qv::TypeOf<IntRow>()), "System.Collections.Generic.ListOfInt32");
    const XmlSerializer s(qv::TypeOf<IntRows>(), {}, "Rows", 8);
    qv::Ref<IntRows> rows = qv::New<IntRows>();
    // Builds one row with 10 and 11 and one empty row. The empty one must come back as a list of
    // length 0, not as null or a missing item.
    for (int32_t n : {2, 0})
    {
        rows->Add(qv::New<IntRow>());
        for (int32_t i = 0; i < n; ++i)
            rows->get_Item(rows->get_Count() - 1)->Add(10 + i);
    }
    std::string xml;
    std::string error;
    ASSERT_TRUE(s.Serialize(rows, xml, error)) << error;
    EXPECT_NE(xml.find("<ListOfInt32>"), std::string::npos) << xml;
    // The backtick introduces the arity in the runtime name of a generic class and would make the
    // document malformed if it got into an element name.
    EXPECT_EQ(xml.find('`'), std::string::npos) << xml;
    qv::Ref<IntRows> back =
        qv::As<IntRows>(s.Deserialize(reinterpret_cast<const uint8_t*>(xml.data()), xml.size(), error));
    ASSERT_FALSE(back.IsNull()) << error << "\n" << xml;
    ASSERT_EQ(back->get_Count(), 2);
    ASSERT_EQ(back->get_Item(0)->get_Count(), 2);
    EXPECT_EQ(back->get_Item(0)->get_Item(1), 11);
    EXPECT_EQ(back->get_Item(1)->get_Count(), 0);
}
} // namespace
