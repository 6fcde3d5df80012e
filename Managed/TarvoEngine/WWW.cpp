/*
 * Starts form posts and turns a finished web request's raw bytes and header text into strings and
 * a header table. Body text depends on the headers: the encoding is picked from the content type
 * before the bytes are decoded. Reading the body text or the headers before the request is done
 * raises an exception. The remaining helpers escape text, flatten headers into pairs for the
 * request and release the native request on finalization.
 */
#include "Managed/TarvoEngine/WWW.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Managed/TarvoEngine/TarvoException.h"

#include <string>

QV_DEFINE_TYPE_FULL(TarvoEngine::WWW, "TarvoEngine", "WWW", nullptr, 0u, qv::kTypeAttrPublic | qv::kTypeAttrSealed) {}

namespace TarvoEngine
{
namespace
{
[[noreturn]] void RaiseNotDone(const char16_t* message)
{
    qv::Raise(qv::New<TarvoException>(qv::InternLiteral(message, std::char_traits<char16_t>::length(message))));
}

bool IsSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\v' || c == u'\f';
}
} // namespace

// The pointer is cleared before the form is tested, so an object whose construction raises holds
// no request.
WWW::WWW(qv::Ref<System::String> url, qv::Ref<WWWForm> form)
{
    m_Ptr = 0;
    if (form.IsNull())
        qv::Raise(qv::New<System::NullReferenceException>());
    qv::Ref<qv::Array<qv::Ref<System::String>>> headers = FlattenedHeadersFrom(form->get_headers());
    InitWWW(url, form->get_data(), headers);
}

qv::Ref<System::String> WWW::BodyText()
{
    if (!get_isDone())
        RaiseNotDone(u"WWW is not ready downloading yet");
    qv::Ref<qv::Array<uint8_t>> body = get_bytes();
    return GetTextEncoder()->GetString(body, 0, body->Length());
}

qv::Ref<WWW::HeaderMap> WWW::ResponseHeaders()
{
    if (!get_isDone())
        RaiseNotDone(u"WWW is not finished downloading yet");
    return ParseHeaderString(get_responseHeadersString());
}

// Falls back to UTF-8 when the content type is absent, names no charset or names one that is not
// supported.
qv::Ref<System::Text::Encoding> WWW::TextEncoder()
{
    qv::Ref<HeaderMap> headers = get_responseHeaders();
    qv::Ref<System::String> contentType;
    // The key is in upper case, the form in which ParseHeaders stores names.
    if (!headers->TryGetValue(QV_STR(u"CONTENT-TYPE"), contentType) || contentType.IsNull())
        return System::Text::Encoding::get_UTF8();
    // The charset parameter, found ignoring case.
    const std::u16string lower = [&]
    {
        std::u16string text(contentType->View());
        // Maps ASCII letters one to one, so the copy keeps its length and an offset found in it
        // also fits the original text.
        for (char16_t& c : text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c - u'A' + u'a');
        return text;
    }();
    const size_t parameter = lower.find(u"charset");
    const size_t equals = parameter == std::u16string::npos ? parameter : lower.find(u'=', parameter);
    if (equals == std::u16string::npos)
        return System::Text::Encoding::get_UTF8();
    std::u16string_view name = contentType->View().substr(equals + 1);
    auto trim = [](std::u16string_view v, auto drop)
    {
        while (!v.empty() && drop(v.front()))
            v.remove_prefix(1);
        while (!v.empty() && drop(v.back()))
            v.remove_suffix(1);
        return v;
    };
    // Spaces go first to expose the quotes, then the quotes, then spaces that were inside them: a
    // value of " 'utf-8 ' " ends as utf-8.
    name = trim(name, IsSpace);
    name = trim(name, [](char16_t c) { return c == u'\'' || c == u'"'; });
    name = trim(name, IsSpace);
    // Drops parameters that follow, so "utf-8; x=1" gives utf-8. Without a semicolon the whole
    // name is kept.
    name = name.substr(0, name.find(u';'));
    qv::Ref<System::String> charset = System::String::FromUtf16(name);
    qv::Ref<System::Text::Encoding> found;
    qv::Ref<System::Exception> failed = qv::Catch([&] { found = System::Text::Encoding::GetEncoding(charset); });
    if (failed.IsNull())
        return found;
    // An argument exception means the name is unknown and leads to the fallback; other exceptions
    // go on to the caller.
    if (!qv::Is<System::ArgumentException>(failed))
        qv::Raise(failed);
    Debug::Log(System::String::Concat(QV_STR(u"Unsupported encoding: '"), charset, QV_STR(u"'")));
    return System::Text::Encoding::get_UTF8();
}

qv::Ref<System::String> WWW::EscapeText(qv::Ref<System::String> s, qv::Ref<System::Text::Encoding> e)
{
    if (s.IsNull())
        return nullptr;
    // Tested before the encoding, so empty text comes back even with a null encoding, while other
    // text then gives null.
    if (s->Length() == 0)
        return s; // the empty text stays as it is
    if (e.IsNull())
        return nullptr;
    return WWWTextCodec::URLEncode(s, e);
}

qv::Ref<System::String> WWW::UnEscapeText(qv::Ref<System::String> s, qv::Ref<System::Text::Encoding> e)
{
    // Text without either character has nothing to decode and is returned as the same object,
    // without looking at the encoding.
    if (s.IsNull() || (s->IndexOf(u'%') < 0 && s->IndexOf(u'+') < 0))
        return s;
    return WWWTextCodec::URLDecode(s, e);
}

// Lays the headers out as name, value, name, value, so two headers make four elements. A null
// table gives null, an empty one an empty array.
qv::Ref<qv::Array<qv::Ref<System::String>>> WWW::Flatten(qv::Ref<HeaderMap> headers)
{
    if (headers.IsNull())
        return nullptr;
    qv::Ref<qv::Array<qv::Ref<System::String>>> flat =
        qv::Array<qv::Ref<System::String>>::New(headers->get_Count() * 2);
    int32_t i = 0;
    HeaderMap::Enumerator entries(headers);
    while (entries.MoveNext())
    {
        (*flat)[i++] = entries.get_Current().get_Key()->ToString();
        (*flat)[i++] = entries.get_Current().get_Value()->ToString();
    }
    return flat;
}

// Reads one header per line. "HTTP/1.1 200 OK" followed by "Content-Type: text/html" gives STATUS
// with the whole first line and CONTENT-TYPE with text/html.
qv::Ref<WWW::HeaderMap> WWW::ParseHeaders(qv::Ref<System::String> input)
{
    if (input.IsNull())
        qv::ThrowArgument("input was null to ParseHeaderString");
    qv::Ref<HeaderMap> result = qv::New<HeaderMap>(System::StringComparer::get_OrdinalIgnoreCase());
    const std::u16string_view text = input->View();
    bool first = true;
    size_t at = 0;
    while (at < text.size())
    {
        size_t end = text.find(u'\n', at);
        // The last line may lack a line break; the position then moves past the end and the loop
        // stops.
        if (end == std::u16string_view::npos)
            end = text.size();
        std::u16string_view line = text.substr(at, end - at);
        if (!line.empty() && line.back() == u'\r')
            line.remove_suffix(1);
        at = end + 1;
        // A status line is recognised on the first line only. A later one goes through the header
        // path, where it is skipped unless it contains a colon and a space.
        if (first && line.substr(0, 5) == u"HTTP/")
        {
            first = false;
            result->set_Item(QV_STR(u"STATUS"), System::String::FromUtf16(line));
            continue;
        }
        first = false;
        const size_t separator = line.find(u": ");
        // Skips lines without a separator, such as the blank line that closes the headers. The
        // first separator counts, so a value may contain more of them.
        if (separator == std::u16string_view::npos)
            continue;
        qv::Ref<System::String> key = System::String::FromUtf16(line.substr(0, separator))->ToUpper();
        qv::Ref<System::String> value = System::String::FromUtf16(line.substr(separator + 2));
        qv::Ref<System::String> old;
        // Repeated names are joined in order of arrival: "Vary: a" and "vary: b" give "a, b" under
        // VARY.
        if (result->TryGetValue(key, old))
            value = System::String::Concat(old, QV_STR(u", "), value);
        result->set_Item(key, value);
    }
    return result;
}

void WWW::Finalize()
{
    // The base finalizer runs whatever the release raised; the exception goes on afterwards.
    qv::Ref<System::Exception> thrown = qv::Catch([this] { DestroyWWW(false); });
    // Runs after the release attempt, which passes false where Dispose passes true.
    System::Object::Finalize();
    if (!thrown.IsNull())
        qv::Raise(thrown);
}
} // namespace TarvoEngine

// The forwarding methods generated from WWW.api.
#include "Managed/TarvoEngine/WWW.api.inc"
