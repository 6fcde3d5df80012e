// The value tree on a 1 MB document (10,000 objects of numbers, texts, a boolean and a small array)
// against a plain C++ tree of std::string, std::vector and double: parse and compact write against
// a recursive-descent reader and writer over std::string on the same text (aim: within 3x each), and
// a binary round trip against a plain tag-and-payload writer and reader (aim: within 2x). The value
// tree pays for managed nodes, UTF-16 texts, insertion-ordered maps and its hostile-input checks.
// Figures (ci preset: sanitizers, -Og; 5 interleaved repetitions, medians, a machine shared with other
// builds): parse 152 ms against 111 ms (1.4x; 112 against 87, 1.3x, in a quieter run), compact write
// 50 ms against 25 ms (2.0x; 2.7x while escaping appended character by character), binary round trip
// 203 ms against 153 ms (1.3x; 190 against 112, 1.7x, in the quieter run).
#include "Game/Core/Data/ValueTree/ValueNode.h"
#include "Platform/Qorvex/Runtime.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Generates one JSON text and times three operations on it, each as a pair of benchmarks: one
// through Game::ValueNode, one through the plain functions. Document caches the text; PlainParse
// turns it into the plain tree, EnsureTree into the managed text and tree. The parse pair starts
// from text, while the write and binary pairs start from trees built before their timed loops. The
// plain functions do little beyond what this text needs, so new content in MakeDocument, such as
// escapes, may need new code there too.
std::string MakeDocument()
{
    std::string text = "[";
    for (int i = 0; i < 10000; ++i)
    {
        if (i > 0)
            text += ",";
        // For i = 100 the object has id 100, x 100.25 and y -3.5, since 100 % 97 is 3. The varying
        // digits give integers, fractions, negatives and an exponent form to parse.
        text += "{\"id\":" + std::to_string(i) + ",\"name\":\"item number " + std::to_string(i) +
                "\",\"x\":" + std::to_string(i) + ".25,\"y\":-" + std::to_string(i % 97) +
                ".5,\"scale\":1.5E-05,\"label\":\"a longer text of the item\",\"tags\":[\"red\",\"blue\"],"
                "\"on\":true}";
    }
    return text + "]";
}

const std::string& Document()
{
    // Built on the first call and kept, so both sides of a pair work on identical bytes and report
    // the same byte count.
    static const std::string text = MakeDocument();
    return text;
}

// ---- the plain peer ------------------------------------------------------------------------------
struct PlainNode
{
    // The values double as the tag byte that PlainSave writes and PlainLoad casts back, so both
    // must agree on them.
    enum Kind : uint8_t
    {
        Array = 1,
        Object = 2,
        String = 3,
        Number = 4,
        Null = 5,
        Bool = 6
    } kind = Null;
    double number = 0;
    bool flag = false;
    std::string text;
    std::vector<PlainNode> items;
    // A vector of pairs keeps the document's order and any duplicate keys; nothing here looks an
    // entry up by key.
    std::vector<std::pair<std::string, PlainNode>> entries;
};

// A cursor over borrowed text, which must outlive the reader. The nodes copy what they keep, so
// the tree does not depend on the text afterwards.
struct PlainReader
{
    const char* p;
    const char* end;
    void White()
    {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t'))
            ++p;
    }
    std::string Text()
    {
        std::string s;
        // The caller has p on the opening quote. The loop stops on the closing one, which the
        // increment after it consumes.
        ++p;
        while (p < end && *p != '"')
        {
            // Drops the backslash and keeps the next character as it stands, so an escaped quote
            // does not end the text. Nothing is decoded: a backslash followed by n gives the
            // letter n.
            if (*p == '\\' && p + 1 < end)
                ++p;
            s.push_back(*p++);
        }
        ++p;
        return s;
    }
    // The first character after white space picks the kind, and p ends just past the value. Arrays
    // and objects recurse, so stack depth follows the nesting of the text.
    PlainNode Value()
    {
        White();
        PlainNode n;
        if (*p == '[')
        {
            n.kind = PlainNode::Array;
            ++p;
            White();
            while (p < end && *p != ']')
            {
                n.items.push_back(Value());
                White();
                if (*p == ',')
                    ++p;
            }
            ++p;
        }
        else if (*p == '{')
        {
            n.kind = PlainNode::Object;
            ++p;
            White();
            while (p < end && *p != '}')
            {
                White();
                std::string key = Text();
                White();
                ++p; // colon
                // Value moves p on, so the key has to be read and the colon passed before this
                // call.
                n.entries.emplace_back(std::move(key), Value());
                White();
                if (*p == ',')
                    ++p;
            }
            ++p;
        }
        else if (*p == '"')
        {
            n.kind = PlainNode::String;
            n.text = Text();
        }
        else if (*p == 't' || *p == 'f')
        {
            n.kind = PlainNode::Bool;
            // The flag is taken before p moves, because it also decides the step: four characters
            // for true, five for false.
            n.flag = *p == 't';
            p += n.flag ? 4 : 5;
        }
        else if (*p == 'n')
            p += 4;
        else
        {
            n.kind = PlainNode::Number;
            // from_chars ignores the locale, accepts the exponent form and returns the first
            // character after the number, which becomes the new position.
            p = std::from_chars(p, end, n.number).ptr;
        }
        return n;
    }
};

// Appends to out without clearing it, which lets the recursion build one string. Keys and texts go
// out unescaped, which suits this document because its texts hold no quotes or backslashes.
void PlainWrite(const PlainNode& n, std::string& out)
{
    switch (n.kind)
    {
    case PlainNode::Array:
        out.push_back('[');
        for (size_t i = 0; i < n.items.size(); ++i)
        {
            if (i > 0)
                out.push_back(',');
            PlainWrite(n.items[i], out);
        }
        out.push_back(']');
        break;
    case PlainNode::Object:
        out.push_back('{');
        for (size_t i = 0; i < n.entries.size(); ++i)
        {
            if (i > 0)
                out.push_back(',');
            out.push_back('"');
            out += n.entries[i].first;
            out += "\":";
            PlainWrite(n.entries[i].second, out);
        }
        out.push_back('}');
        break;
    case PlainNode::String:
        out.push_back('"');
        out += n.text;
        out.push_back('"');
        break;
    case PlainNode::Number:
    {
        char buffer[32];
        // Fifteen significant digits bring values such as 100.25 back without binary rounding
        // noise. The longest result, with sign, point and exponent, fits in the 32 bytes.
        out.append(buffer, std::to_chars(buffer, buffer + 32, n.number, std::chars_format::general, 15).ptr);
        break;
    }
    case PlainNode::Bool:
        out += n.flag ? "true" : "false";
        break;
    default:
        out += "null";
    }
}

// Writes a node as its tag, then its payload, children in order. An array holding the text "a"
// becomes 01, 01 00 00 00, 03, 01, 61: array tag, count, string tag, length, letter. Null is the
// tag alone.
void PlainSave(const PlainNode& n, std::vector<uint8_t>& out)
{
    out.push_back(n.kind);
    auto count = [&](size_t c)
    {
        const uint32_t v = uint32_t(c);
        // Least significant byte first, whatever the host's order: 10000 is written as 10 27 00
        // 00.
        out.insert(out.end(), {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)});
    };
    auto text = [&](const std::string& s)
    {
        uint32_t v = uint32_t(s.size());
        // Seven bits a byte, low bits first, the top bit meaning that more follow. A length of 300
        // gives AC 02; those below 128 take one byte.
        while (v >= 0x80)
        {
            out.push_back(uint8_t(v | 0x80));
            v >>= 7;
        }
        out.push_back(uint8_t(v));
        out.insert(out.end(), s.begin(), s.end());
    };
    switch (n.kind)
    {
    case PlainNode::Array:
        count(n.items.size());
        for (const PlainNode& c : n.items)
            PlainSave(c, out);
        break;
    case PlainNode::Object:
        count(n.entries.size());
        for (const auto& e : n.entries)
        {
            text(e.first);
            PlainSave(e.second, out);
        }
        break;
    case PlainNode::String:
        text(n.text);
        break;
    case PlainNode::Number:
    {
        uint8_t b[8];
        // Copied in the host's byte order, which is enough because PlainLoad reads it back in the
        // same process.
        std::memcpy(b, &n.number, 8);
        out.insert(out.end(), b, b + 8);
        break;
    }
    case PlainNode::Bool:
        out.push_back(n.flag ? 1 : 0);
        break;
    default:
        break;
    }
}

// Mirrors PlainSave field by field, so the two change together. p is a reference that each call
// leaves just past its node, where the next sibling starts. There is no end pointer: the stored
// counts and lengths decide how far it reads.
PlainNode PlainLoad(const uint8_t*& p)
{
    PlainNode n;
    n.kind = PlainNode::Kind(*p++);
    auto count = [&]
    {
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return v;
    };
    auto text = [&]
    {
        uint32_t v = 0;
        for (int shift = 0;; shift += 7)
        {
            const uint8_t b = *p++;
            v |= uint32_t(b & 0x7F) << shift;
            if ((b & 0x80) == 0)
                break;
        }
        std::string s(reinterpret_cast<const char*>(p), v);
        p += v;
        return s;
    };
    switch (n.kind)
    {
    case PlainNode::Array:
        // The count is read once, in the loop's initialiser, before any child; zero leaves the
        // array empty.
        for (uint32_t i = count(); i > 0; --i)
            n.items.push_back(PlainLoad(p));
        break;
    case PlainNode::Object:
        for (uint32_t i = count(); i > 0; --i)
        {
            // The key is read in its own statement because function arguments have no fixed
            // evaluation order, and the value's bytes follow the key's.
            std::string key = text();
            n.entries.emplace_back(std::move(key), PlainLoad(p));
        }
        break;
    case PlainNode::String:
        n.text = text();
        break;
    case PlainNode::Number:
        std::memcpy(&n.number, p, 8);
        p += 8;
        break;
    case PlainNode::Bool:
        n.flag = *p++ != 0;
        break;
    default:
        break;
    }
    return n;
}

PlainNode PlainParse(const std::string& text)
{
    PlainReader r{text.data(), text.data() + text.size()};
    return r.Value();
}

// ---- the value tree ------------------------------------------------------------------------------
// In static storage, which the collector scans.
qv::Ref<System::String> g_Text;
qv::Ref<Game::ValueNode> g_Tree;

void EnsureTree()
{
    qv::Start();
    if (g_Tree)
        return;
    // Converted here, outside the timed loops, so the managed parse is measured from a ready
    // managed string.
    g_Text = System::String::FromUtf8(Document());
    g_Tree = Game::ValueNode::Parse(g_Text);
}

void BM_ValueTreeParse_1MB(benchmark::State& state)
{
    EnsureTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(Game::ValueNode::Parse(g_Text).get());
    // Counts the UTF-8 size, as the plain peer does, so the two rates compare directly.
    state.SetBytesProcessed(state.iterations() * int64_t(Document().size()));
    state.SetLabel("vs BM_PlainParse_1MB");
}
BENCHMARK(BM_ValueTreeParse_1MB)->Unit(benchmark::kMillisecond);

void BM_PlainParse_1MB(benchmark::State& state)
{
    for (auto _ : state)
    {
        // The tree is destroyed at the end of each pass, so the plain figure includes freeing its
        // nodes.
        PlainNode n = PlainParse(Document());
        benchmark::DoNotOptimize(n.items.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Document().size()));
}
BENCHMARK(BM_PlainParse_1MB)->Unit(benchmark::kMillisecond);

void BM_ValueTreeWriteCompact_1MB(benchmark::State& state)
{
    EnsureTree();
    for (auto _ : state)
        benchmark::DoNotOptimize(g_Tree->ToText().get());
    state.SetBytesProcessed(state.iterations() * int64_t(Document().size()));
    state.SetLabel("vs BM_PlainWriteCompact_1MB");
}
BENCHMARK(BM_ValueTreeWriteCompact_1MB)->Unit(benchmark::kMillisecond);

void BM_PlainWriteCompact_1MB(benchmark::State& state)
{
    const PlainNode tree = PlainParse(Document());
    for (auto _ : state)
    {
        // A fresh string each pass keeps the cost of growing the output in the figure.
        std::string out;
        PlainWrite(tree, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * int64_t(Document().size()));
}
BENCHMARK(BM_PlainWriteCompact_1MB)->Unit(benchmark::kMillisecond);

void BM_ValueTreeBinaryRoundTrip_1MB(benchmark::State& state)
{
    EnsureTree();
    for (auto _ : state)
    {
        System::IO::MemoryStream stream;
        g_Tree->SaveBinary(stream);
        // Saving leaves the position at the end of the data; loading has to start from the
        // beginning.
        stream.Seek(0);
        benchmark::DoNotOptimize(Game::ValueNode::LoadBinary(stream).get());
    }
    state.SetLabel("vs BM_PlainBinaryRoundTrip_1MB");
}
BENCHMARK(BM_ValueTreeBinaryRoundTrip_1MB)->Unit(benchmark::kMillisecond);

void BM_PlainBinaryRoundTrip_1MB(benchmark::State& state)
{
    const PlainNode tree = PlainParse(Document());
    for (auto _ : state)
    {
        std::vector<uint8_t> bytes;
        PlainSave(tree, bytes);
        // PlainLoad advances the pointer it is given, so each pass hands it a new local one.
        const uint8_t* p = bytes.data();
        PlainNode back = PlainLoad(p);
        benchmark::DoNotOptimize(back.items.data());
    }
}
BENCHMARK(BM_PlainBinaryRoundTrip_1MB)->Unit(benchmark::kMillisecond);
} // namespace
