/*
 * Builds text with StringBuilder through chained appends, single edits, length changes and
 * formatting, and compares the result with exact strings. The first test registers the class
 * library before creating anything. It then runs a table in which each edit gets its own builder,
 * but the later checks share one builder: the padding checks leave it four characters long, and
 * the failure checks depend on that length. The second test mixes growth with forced collections.
 */
#include "Platform/ClassLibrary/System/ClassLibrary.h"
#include "Platform/ClassLibrary/System/Text/StringBuilder.h"
#include "Tests/Platform/ClassLibrary/ClassLibraryTestSupport.h"

#include <gtest/gtest.h>
#include <string>

using qv::New;
using qv::Ref;
using System::String;
using System::Text::StringBuilder;
using namespace std::string_literals;

namespace
{
using namespace classlib_test;

TEST(StringBuilder, AppendInsertRemoveReplaceAsTheClassLibraryDoes)
{
    qv::RegisterClassLibrary();
    Ref<StringBuilder> b = New<StringBuilder>(2);
    // The requested capacity of 2 is exceeded by the first append, so the text must survive growth
    // from the start. Append returns the builder, which makes the chaining possible.
    b->Append(S("Score: "))->Append(int32_t(-42))->Append(u' ')->Append(1.5f)->Append(u'!', 3);
    // The typed nulls pick the String and Object overloads; both add nothing, so "True" is
    // followed directly by "0.1" and then by 2 to the power 40.
    b->Append(true)->Append(Ref<String>(nullptr))->Append(Ref<System::Object>(nullptr));
    b->Append(0.1)->Append(int64_t(1) << 40);
    EXPECT_EQ(U(b->ToString()), "Score: -42 1.5!!!True0.11099511627776");
    EXPECT_GE(b->get_Capacity(), b->Length());

    // Replace scans from left to right without reusing characters, so "aaaa" has two matches for
    // "aa" and becomes "bb". The range version covers indexes 2 to 4 and leaves the dot at 1
    // alone.
    struct Case
    {
        const char* start;
        const char* op;
        const char* expected;
    } cases[] = {
        {"hello world", "insert0", "<<hello world"},
        {"hello world", "insertEnd", "hello world<<"},
        {"hello world", "remove", "helloworld"},
        {"a.b.c", "replace", "a::b::c"},
        {"aaaa", "replaceOverlap", "bb"},
        {"a.b.c", "replaceRange", "a.b::c"},
        {"a.b.c", "replaceNull", "abc"},
        {"abc", "replaceChar", "xbc"},
        {"abc", "shorten", "a"},
        {"abc", "clear", ""},
    };
    for (const Case& c : cases)
    {
        Ref<StringBuilder> s = New<StringBuilder>(S(c.start));
        std::string op = c.op;
        if (op == "insert0")
            s->Insert(0, S("<"), 2);
        else if (op == "insertEnd")
            s->Insert(s->Length(), S("<<"));
        else if (op == "remove")
            s->Remove(5, 1);
        else if (op == "replace")
            s->Replace(S("."), S("::"));
        else if (op == "replaceOverlap")
            s->Replace(S("aa"), S("b"));
        else if (op == "replaceRange")
            s->Replace(S("."), S("::"), 2, 3);
        else if (op == "replaceNull")
            s->Replace(S("."), nullptr);
        else if (op == "replaceChar")
            s->Replace(u'a', u'x');
        else if (op == "shorten")
            s->set_Length(1);
        else
            s->Clear();
        EXPECT_EQ(U(s->ToString()), c.expected) << c.op;
    }

    Ref<StringBuilder> p = New<StringBuilder>(S("ab"));
    p->set_Length(4);
    EXPECT_EQ(p->ToString()->Length(), 4);
    EXPECT_EQ(p->get_Chars(3), u'\0') << "growing the length pads with NUL";
    p->set_Chars(0, u'z');
    EXPECT_EQ(U(p->ToString(0, 2)), "zb");

    const qv::TypeInfo* range = &System::ArgumentOutOfRangeException::s_Type;
    EXPECT_EQ(ThrownClass([&] { New<StringBuilder>(-1); }), range);
    // Reading past the end throws a different class from writing past it, so the two checks are
    // not interchangeable.
    EXPECT_EQ(ThrownClass([&] { p->get_Chars(4); }), &System::IndexOutOfRangeException::s_Type);
    EXPECT_EQ(ThrownClass([&] { p->set_Chars(4, u'x'); }), range);
    // The length is 4, so inserting at 5, removing 3 to 5 and reading 1 to 5 each go one past the
    // end.
    EXPECT_EQ(ThrownClass([&] { p->Insert(5, S("x")); }), range);
    EXPECT_EQ(ThrownClass([&] { p->Remove(3, 2); }), range);
    EXPECT_EQ(ThrownClass([&] { p->Append(u'x', -1); }), range);
    EXPECT_EQ(ThrownClass([&] { p->set_Length(-1); }), range);
    EXPECT_EQ(ThrownClass([&] { p->ToString(1, 4); }), range);
    EXPECT_EQ(ThrownClass([&] { p->Append(S("abc"), 2, 2); }), range);
    EXPECT_EQ(ThrownClass([&] { p->Replace(nullptr, S("x")); }), &System::ArgumentNullException::s_Type);
    EXPECT_EQ(ThrownClass([&] { p->Replace(S(""), S("x")); }), &System::ArgumentException::s_Type);
    EXPECT_EQ(ThrownClass([&] { p->set_Capacity(1); }), range) << "capacity below the length";
    // The s suffix keeps the two trailing NULs in the expected string; a plain literal would be
    // cut off at "zb".
    EXPECT_EQ(U(p->ToString()), "zb\0\0"s) << "failed calls change nothing";

    Ref<qv::Array<Ref<System::Object>>> args = qv::Array<Ref<System::Object>>::New(2);
    args->Data()[0] = qv::BoxOf(int32_t(7));
    args->Data()[1] = S("x").get();
    Ref<StringBuilder> f = New<StringBuilder>();
    // D3 pads 7 to three digits, and each AppendLine ends with a single newline.
    f->AppendFormat(S("{0:D3}-{1}"), args)->AppendLine()->AppendLine(S("end"));
    EXPECT_EQ(U(f->ToString()), "007-x\nend\n");
}

TEST(StringBuilder, ContentSurvivesCollectionsWhileGrowing)
{
    Ref<StringBuilder> b = New<StringBuilder>();
    std::string expected;
    for (int32_t i = 0; i < 300; ++i)
    {
        b->Append(S("item"))->Append(i)->Append(u',');
        expected += "item" + std::to_string(i) + ",";
        // Collects at 0, 50 and so on up to 250, so the buffer is tested at several sizes.
        if (i % 50 == 0)
            qv::Heap::Collect();
    }
    // Inserting at the front moves the whole text, about 2,300 characters, before the last
    // collection.
    b->Insert(0, S("["))->Append(u']');
    qv::Heap::Collect();
    EXPECT_EQ(U(b->ToString()), "[" + expected + "]");
}
} // namespace
