/*
 * Serves culture data from a constant table and wraps its rows in CultureInfo objects. Name lookup
 * ignores ASCII case and yields a pointer into the table; ForData turns that pointer into an index
 * and returns the one object kept for the row. CultureOf goes straight from a format provider to a
 * row. Row positions matter: row 0 serves as the invariant culture and row 1 as the current one.
 */
#include "Platform/ClassLibrary/System/Globalization/CultureInfo.h"

#include "Platform/ClassLibrary/System/Exceptions.h"

#include <cstring>
#include <mutex>

namespace qv
{
namespace
{
// Values follow the field order of CultureData. The last two are currency digits, then number
// digits, so ja-JP shows no decimals for currency and two for plain numbers.
const CultureData kCultures[] = {
    {"", u".", u",", u"-", u"+", u"\u00A4", u"%", u"NaN", u"Infinity", u"-Infinity", 0, 0, 1, 0, 0, 2, 2},
    {"en-US", u".", u",", u"-", u"+", u"$", u"%", u"NaN", u"Infinity", u"-Infinity", 0, 0, 1, 1, 1, 2, 2},
    {"en-GB", u".", u",", u"-", u"+", u"\u00A3", u"%", u"NaN", u"Infinity", u"-Infinity", 0, 1, 1, 1, 1, 2, 2},
    {"de-DE", u",", u".", u"-", u"+", u"\u20AC", u"%", u"NaN", u"+unendlich", u"-unendlich", 3, 8, 1, 0, 0, 2, 2},
    {"fr-FR", u",", u"\u00A0", u"-", u"+", u"\u20AC", u"%", u"NaN", u"+Infini", u"-Infini", 3, 8, 1, 0, 0, 2, 2},
    {"es-ES", u",", u".", u"-", u"+", u"\u20AC", u"%", u"NaN", u"Infinito", u"-Infinito", 3, 8, 1, 0, 0, 2, 2},
    {"sv-SE", u",", u"\u00A0", u"-", u"+", u"kr", u"%", u"NaN", u"+\u221E", u"-\u221E", 3, 8, 1, 0, 0, 2, 2},
    {"ja-JP", u".", u",", u"-", u"+", u"\u00A5", u"%", u"NaN", u"Infinity", u"-Infinity", 0, 1, 1, 1, 1, 0, 2},
};

bool NamesEqualIgnoreCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
    {
        char x = (*a >= 'A' && *a <= 'Z') ? char(*a + 32) : *a;
        char y = (*b >= 'A' && *b <= 'Z') ? char(*b + 32) : *b;
        if (x != y)
            return false;
    }
    // Both names must end together, so "en" does not match "en-US".
    return *a == *b;
}
} // namespace

const CultureData& InvariantCultureData()
{
    return kCultures[0];
}

const CultureData* FindCultureData(const char* name)
{
    for (const CultureData& c : kCultures)
        if (NamesEqualIgnoreCase(c.name, name))
            return &c;
    return nullptr;
}

const CultureData& CultureOf(qv::Ref<System::Object> provider)
{
    // Only the exact CultureInfo class is recognised; null and providers of another class get row
    // 1.
    if (provider != nullptr && provider->GetClass() == &System::Globalization::CultureInfo::s_Type)
        return static_cast<System::Globalization::CultureInfo*>(provider.get())->Data();
    return kCultures[1];
}
} // namespace qv

QV_DEFINE_TYPE(System::Globalization::CultureInfo, "System.Globalization", "CultureInfo")
{
    t.Method<&System::Globalization::CultureInfo::get_Name>("get_Name");
}

namespace System::Globalization
{
qv::Ref<CultureInfo> CultureInfo::ForData(const qv::CultureData* data)
{
    // One object per culture, kept in scanned static storage.
    static qv::Ref<CultureInfo> s_Objects[sizeof(qv::kCultures) / sizeof(qv::kCultures[0])];
    static std::mutex lock;
    // Valid only for a pointer into kCultures; the de-DE row gives 3.
    size_t index = size_t(data - qv::kCultures);
    // Held across the test and the creation, so two threads cannot make two objects for one row.
    std::lock_guard<std::mutex> guard(lock);
    if (s_Objects[index] == nullptr)
    {
        qv::Ref<CultureInfo> c = qv::New<CultureInfo>(qv::Uninit{});
        // Set before the object is stored, because get_Name and Data dereference m_Data without a
        // check.
        c->m_Data = data;
        s_Objects[index] = c.get();
    }
    return s_Objects[index];
}

qv::Ref<CultureInfo> CultureInfo::get_InvariantCulture()
{
    return ForData(&qv::kCultures[0]);
}

qv::Ref<CultureInfo> CultureInfo::get_CurrentCulture()
{
    return ForData(&qv::kCultures[1]);
}

qv::Ref<CultureInfo> CultureInfo::GetCultureInfo(qv::Ref<String> name)
{
    if (name == nullptr)
        qv::ThrowArgumentNull("name");
    std::string n = name->ToUtf8();
    // An empty name matches row 0 and so gives the invariant culture.
    const qv::CultureData* data = qv::FindCultureData(n.c_str());
    if (data == nullptr)
        qv::Raise(
            qv::New<CultureNotFoundException>(String::FromUtf8("Culture is not supported."), String::FromUtf8("name")));
    return ForData(data);
}

qv::Ref<String> CultureInfo::get_Name()
{
    return String::FromUtf8(m_Data->name);
}
} // namespace System::Globalization
