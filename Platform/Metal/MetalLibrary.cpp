#include "Platform/Metal/MetalLibrary.h"

#include "Platform/Metal/MetalDraw.h"
#include "Runtime/Core/Logging/Log.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

// The checker and the kernel interpreter share the tokens and the functions' records.
namespace MetalShading
{
enum class Tok
{
    Name,
    Number,
    Punct,
    End,
};

struct Token
{
    Tok kind;
    std::string text;
    int line;
};

// Thrown inside the checker only; newLibraryWithSource turns it into the error object.
struct SubsetError
{
    int line;
    std::string what;
};

const char* const kPunct3[] = {"<<=", ">>="};
const char* const kPunct2[] = {"==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "++",
                               "--", "->", "[[", "]]", "::", "<<", ">>", "%=", "&=", "|="};

std::vector<Token> Lex(const std::string& source)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    const size_t n = source.size();
    bool lineStart = true;
    while (i < n)
    {
        const char c = source[i];
        if (c == '\n')
        {
            ++line;
            ++i;
            lineStart = true;
            continue;
        }
        if (std::isspace(static_cast<unsigned char>(c)))
        {
            ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '/')
        {
            while (i < n && source[i] != '\n')
                ++i;
            continue;
        }
        if (c == '/' && i + 1 < n && source[i + 1] == '*')
        {
            const size_t close = source.find("*/", i + 2);
            if (close == std::string::npos)
                throw SubsetError{line, "unterminated comment"};
            for (size_t k = i; k < close; ++k)
                line += source[k] == '\n' ? 1 : 0;
            i = close + 2;
            continue;
        }
        if (c == '#')
        {
            if (!lineStart)
                throw SubsetError{line, "'#' inside a line"};
            const size_t end = source.find('\n', i);
            std::string directive = source.substr(i, end == std::string::npos ? std::string::npos : end - i);
            while (!directive.empty() && std::isspace(static_cast<unsigned char>(directive.back())))
                directive.pop_back();
            if (directive != "#include <metal_stdlib>")
                throw SubsetError{line, "directive '" + directive + "' is not in the subset"};
            i = end == std::string::npos ? n : end;
            continue;
        }
        lineStart = false;
        if (std::isalpha(static_cast<unsigned char>(c)) || c == '_')
        {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '_'))
                ++j;
            out.push_back({Tok::Name, source.substr(i, j - i), line});
            i = j;
            continue;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(source[i + 1])))
        {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '.'))
                ++j;
            // An exponent's sign belongs to the number.
            while (j + 1 < n && (source[j - 1] == 'e' || source[j - 1] == 'E') &&
                   (source[j] == '-' || source[j] == '+'))
            {
                ++j;
                while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '.'))
                    ++j;
            }
            out.push_back({Tok::Number, source.substr(i, j - i), line});
            i = j;
            continue;
        }
        if (c == '"' || c == '\'')
            throw SubsetError{line, "string and character literals are not in the subset"};
        std::string punct(1, c);
        for (const char* p : kPunct3)
            if (source.compare(i, 3, p) == 0)
                punct = p;
        if (punct.size() == 1)
            for (const char* p : kPunct2)
                if (source.compare(i, 2, p) == 0)
                    punct = p;
        if (punct.size() == 1 && std::strchr("+-*/%=<>!&|^~?:;,.(){}[]", c) == nullptr)
            throw SubsetError{line, std::string("character '") + c + "' is not in the subset"};
        out.push_back({Tok::Punct, punct, line});
        i += punct.size();
    }
    out.push_back({Tok::End, "", line});
    return out;
}

const std::set<std::string>& ScalarNames()
{
    static const std::set<std::string> names = {"float", "half", "int", "uint", "bool"};
    return names;
}

// float, float2..4, float2x2..4x4 (and the same of the other scalars; matrices of float and half).
bool IsBuiltinType(const std::string& name)
{
    if (name == "void" || name == "sampler")
        return true;
    for (const std::string& scalar : ScalarNames())
    {
        if (name.compare(0, scalar.size(), scalar) != 0)
            continue;
        const std::string rest = name.substr(scalar.size());
        if (rest.empty())
            return true;
        if (rest.size() == 1 && rest[0] >= '2' && rest[0] <= '4')
            return true;
        if (rest.size() == 3 && rest[1] == 'x' && (scalar == "float" || scalar == "half") && rest[0] >= '2' &&
            rest[0] <= '4' && rest[2] >= '2' && rest[2] <= '4')
            return true;
    }
    return false;
}

bool IsTextureTemplate(const std::string& name)
{
    return name == "texture2d" || name == "texturecube" || name == "texture2d_array" || name == "texture3d";
}

const std::set<std::string>& MathFunctions()
{
    static const std::set<std::string> names = {"abs",
                                                "min",
                                                "max",
                                                "clamp",
                                                "mix",
                                                "saturate",
                                                "dot",
                                                "cross",
                                                "normalize",
                                                "length",
                                                "sqrt",
                                                "rsqrt",
                                                "pow",
                                                "exp",
                                                "exp2",
                                                "log",
                                                "log2",
                                                "sin",
                                                "cos",
                                                "tan",
                                                "asin",
                                                "acos",
                                                "atan",
                                                "atan2",
                                                "floor",
                                                "ceil",
                                                "fract",
                                                "step",
                                                "smoothstep",
                                                "fma",
                                                "sign",
                                                "reflect",
                                                "fmod",
                                                "round",
                                                "trunc",
                                                "distance",
                                                "select",
                                                "any",
                                                "all",
                                                "transpose",
                                                "discard_fragment"};
    return names;
}

const std::set<std::string>& TextureMethods()
{
    static const std::set<std::string> names = {"sample", "read", "write", "get_width", "get_height"};
    return names;
}

bool IsSwizzle(const std::string& name)
{
    if (name.empty() || name.size() > 4)
        return false;
    const bool xyzw = name.find_first_not_of("xyzw") == std::string::npos;
    const bool rgba = name.find_first_not_of("rgba") == std::string::npos;
    return xyzw || rgba;
}

struct KernelParam
{
    std::string type, name, attribute;
    bool indirect = false;
    int index = -1;
};
struct KernelFunction
{
    std::string name;
    std::vector<KernelParam> params;
    size_t bodyStart = 0;
};

class Checker
{
  public:
    explicit Checker(std::vector<Token> tokens) : m_T(std::move(tokens)) {}

    std::vector<MTLLibrary::Entry> Run()
    {
        while (Peek().kind != Tok::End)
            TopLevel();
        return m_Entries;
    }
    std::vector<KernelFunction> TakeFunctions() { return std::move(m_Kernels); }
    std::vector<Token> TakeTokens() { return std::move(m_T); }

  private:
    const Token& Peek(size_t ahead = 0) const { return m_T[std::min(m_At + ahead, m_T.size() - 1)]; }
    bool Is(const char* text, size_t ahead = 0) const
    {
        return Peek(ahead).text == text && Peek(ahead).kind != Tok::End;
    }
    Token Next()
    {
        Token t = Peek();
        if (m_At < m_T.size() - 1)
            ++m_At;
        return t;
    }
    [[noreturn]] void Fail(const std::string& what) const { throw SubsetError{Peek().line, what}; }
    void Expect(const char* text)
    {
        if (!Is(text))
            Fail(std::string("expected '") + text + "' before '" + (Peek().kind == Tok::End ? "end" : Peek().text) +
                 "'");
        Next();
    }
    bool Accept(const char* text)
    {
        if (!Is(text))
            return false;
        Next();
        return true;
    }
    std::string Name()
    {
        if (Peek().kind != Tok::Name)
            Fail("expected a name before '" + Peek().text + "'");
        return Next().text;
    }

    bool IsTypeName(const std::string& name) const
    {
        return IsBuiltinType(name) || IsTextureTemplate(name) || m_Structs.count(name) != 0;
    }
    bool StartsType() const
    {
        const Token& t = Peek();
        if (t.kind != Tok::Name)
            return false;
        return IsTypeName(t.text) || t.text == "constant" || t.text == "device" || t.text == "thread" ||
               t.text == "const";
    }

    // [address space] [const] type [< args >] [& or *]
    std::string Type()
    {
        while (Accept("constant") || Accept("device") || Accept("thread") || Accept("const"))
        {
        }
        const std::string name = Name();
        if (!IsTypeName(name))
            throw SubsetError{m_T[m_At - 1].line, "unknown type '" + name + "'"};
        if (IsTextureTemplate(name))
        {
            Expect("<");
            const std::string element = Name();
            if (ScalarNames().count(element) == 0)
                Fail("texture element type '" + element + "' is not in the subset");
            if (Accept(","))
            {
                Expect("access");
                Expect("::");
                const std::string access = Name();
                if (access != "sample" && access != "read" && access != "write" && access != "read_write")
                    Fail("access '" + access + "' is not in the subset");
            }
            Expect(">");
        }
        m_LastIndirect = false;
        while (Is("&") || Is("*"))
        {
            m_LastIndirect = true;
            Next();
        }
        return name;
    }

    void Attributes()
    {
        while (Accept("[["))
        {
            const std::string name = Name();
            static const std::set<std::string> numbered = {"attribute", "buffer", "texture", "sampler", "color"};
            static const std::set<std::string> plain = {"position", "thread_position_in_grid", "stage_in"};
            m_LastAttribute = name;
            m_LastAttributeIndex = -1;
            if (numbered.count(name) != 0)
            {
                Expect("(");
                if (Peek().kind != Tok::Number)
                    Fail("attribute '" + name + "' needs an index");
                m_LastAttributeIndex = std::atoi(Next().text.c_str());
                Expect(")");
            }
            else if (plain.count(name) == 0)
                Fail("attribute '" + name + "' is not in the subset");
            Expect("]]");
        }
    }

    void TopLevel()
    {
        if (Accept("using"))
        {
            Expect("namespace");
            if (Name() != "metal")
                Fail("only namespace metal is in the subset");
            Expect(";");
            return;
        }
        if (Accept("struct"))
        {
            const std::string name = Name();
            Expect("{");
            std::set<std::string>& fields = m_Structs[name];
            while (!Accept("}"))
            {
                Type();
                fields.insert(Name());
                if (Accept("["))
                {
                    Expression();
                    Expect("]");
                }
                Attributes();
                Expect(";");
            }
            Expect(";");
            return;
        }
        if (Is("constexpr"))
        {
            m_Scopes.assign(1, {});
            ConstexprSampler();
            m_Globals.insert(m_Scopes.back().begin(), m_Scopes.back().end());
            m_Scopes.clear();
            return;
        }
        if (Is("constant") || Is("device") || Is("thread"))
            Fail("'" + Peek().text + "' is not in the subset at program scope");
        MTLFunctionType type = MTLFunctionType(0);
        if (Accept("vertex"))
            type = MTLFunctionTypeVertex;
        else if (Accept("fragment"))
            type = MTLFunctionTypeFragment;
        else if (Accept("kernel"))
            type = MTLFunctionTypeKernel;
        if (!StartsType())
            Fail("'" + Peek().text + "' is not in the subset");
        Type();
        const std::string name = Name();
        Expect("(");
        m_Scopes.assign(1, {});
        KernelFunction function;
        function.name = name;
        if (!Accept(")"))
        {
            do
            {
                KernelParam param;
                param.type = Type();
                param.indirect = m_LastIndirect;
                param.name = Name();
                m_Scopes.back().insert(param.name);
                m_LastAttribute.clear();
                m_LastAttributeIndex = -1;
                Attributes();
                param.attribute = m_LastAttribute;
                param.index = m_LastAttributeIndex;
                function.params.push_back(param);
            } while (Accept(","));
            Expect(")");
        }
        m_Functions.insert(name);
        if (type != MTLFunctionType(0))
            m_Entries.push_back({name, type});
        function.bodyStart = m_At;
        Block();
        m_Kernels.push_back(function);
        m_Scopes.clear();
    }

    // constexpr sampler NAME(group::value, ...);
    void ConstexprSampler()
    {
        Expect("constexpr");
        if (!Is("sampler"))
            Fail("only constexpr samplers are in the subset");
        Next();
        m_Scopes.back().insert(Name());
        Expect("(");
        static const std::map<std::string, std::set<std::string>> settings = {
            {"coord", {"normalized", "pixel"}},
            {"address", {"clamp_to_edge", "repeat"}},
            {"filter", {"nearest", "linear"}},
            {"mip_filter", {"none", "nearest", "linear"}}};
        do
        {
            const std::string group = Name();
            Expect("::");
            const std::string value = Name();
            auto found = settings.find(group);
            if (found == settings.end() || found->second.count(value) == 0)
                Fail("sampler setting '" + group + "::" + value + "' is not in the subset");
        } while (Accept(","));
        Expect(")");
        Expect(";");
    }

    void Block()
    {
        Expect("{");
        m_Scopes.emplace_back();
        while (!Accept("}"))
        {
            if (Peek().kind == Tok::End)
                Fail("missing '}'");
            Statement();
        }
        m_Scopes.pop_back();
    }

    void Declaration()
    {
        Type();
        do
        {
            m_Scopes.back().insert(Name());
            if (Accept("["))
            {
                Expression();
                Expect("]");
            }
            if (Accept("="))
                Assignment();
        } while (Accept(","));
    }

    void Statement()
    {
        if (Is("{"))
            return Block();
        if (Accept("if"))
        {
            Expect("(");
            Expression();
            Expect(")");
            Statement();
            if (Accept("else"))
                Statement();
            return;
        }
        if (Accept("for"))
        {
            Expect("(");
            m_Scopes.emplace_back();
            if (!Accept(";"))
            {
                if (StartsType())
                    Declaration();
                else
                    Expression();
                Expect(";");
            }
            if (!Accept(";"))
            {
                Expression();
                Expect(";");
            }
            if (!Is(")"))
                Expression();
            Expect(")");
            Statement();
            m_Scopes.pop_back();
            return;
        }
        if (Accept("return"))
        {
            if (!Accept(";"))
            {
                Expression();
                Expect(";");
            }
            return;
        }
        if (Is("constexpr"))
            return ConstexprSampler();
        if (Is("while") || Is("do") || Is("switch") || Is("goto"))
            Fail("'" + Peek().text + "' is not in the subset");
        // Two names in a row declare a variable: the first must be a type.
        if (Peek().kind == Tok::Name && Peek(1).kind == Tok::Name && !StartsType())
            Fail("unknown type '" + Peek().text + "'");
        if (StartsType() && !(Peek(1).kind == Tok::Punct && Peek(1).text == "("))
            Declaration();
        else
            Expression();
        Expect(";");
    }

    void Expression()
    {
        Assignment();
        while (Accept(","))
            Assignment();
    }
    void Assignment()
    {
        Conditional();
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/="};
        for (const char* op : ops)
            if (Accept(op))
                return Assignment();
    }
    void Conditional()
    {
        Binary(0);
        if (Accept("?"))
        {
            Assignment();
            Expect(":");
            Conditional();
        }
    }
    void Binary(int level)
    {
        static const std::vector<std::vector<std::string>> levels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
        if (level == int(levels.size()))
            return Unary();
        Binary(level + 1);
        for (;;)
        {
            bool matched = false;
            for (const std::string& op : levels[size_t(level)])
                if (Peek().kind == Tok::Punct && Peek().text == op)
                {
                    Next();
                    Binary(level + 1);
                    matched = true;
                    break;
                }
            if (!matched)
                return;
        }
    }
    void Unary()
    {
        if (Accept("-") || Accept("!") || Accept("+") || Accept("++") || Accept("--"))
            return Unary();
        Postfix();
    }
    void Arguments()
    {
        if (!Accept(")"))
        {
            do
                Assignment();
            while (Accept(","));
            Expect(")");
        }
    }
    bool Declared(const std::string& name) const
    {
        if (m_Globals.count(name) != 0)
            return true;
        for (const std::set<std::string>& scope : m_Scopes)
            if (scope.count(name) != 0)
                return true;
        return false;
    }
    void Primary()
    {
        const Token t = Peek();
        if (t.kind == Tok::Number)
        {
            Next();
            return;
        }
        if (Accept("("))
        {
            Expression();
            Expect(")");
            return;
        }
        if (t.kind != Tok::Name)
            Fail("'" + t.text + "' where a value belongs");
        Next();
        if (t.text == "true" || t.text == "false")
            return;
        if (IsBuiltinType(t.text) || m_Structs.count(t.text) != 0 || MathFunctions().count(t.text) != 0 ||
            m_Functions.count(t.text) != 0)
        {
            if (Is("{") && m_Structs.count(t.text) != 0)
                Fail("brace initialisers are not in the subset");
            Expect("(");
            Arguments();
            return;
        }
        if (!Declared(t.text))
            throw SubsetError{t.line, "unknown name '" + t.text + "'"};
    }
    void Postfix()
    {
        Primary();
        for (;;)
        {
            if (Accept("["))
            {
                Expression();
                Expect("]");
            }
            else if (Accept("."))
            {
                const std::string member = Name();
                if (Accept("("))
                {
                    if (TextureMethods().count(member) == 0)
                        throw SubsetError{m_T[m_At - 1].line, "method '" + member + "' is not in the subset"};
                    Arguments();
                    continue;
                }
                bool known = IsSwizzle(member);
                for (const auto& entry : m_Structs)
                    known = known || entry.second.count(member) != 0;
                if (!known)
                    throw SubsetError{m_T[m_At - 1].line, "unknown member '" + member + "'"};
            }
            else if (Accept("++") || Accept("--"))
            {
            }
            else
                return;
        }
    }

    std::vector<Token> m_T;
    size_t m_At = 0;
    std::map<std::string, std::set<std::string>> m_Structs;
    std::set<std::string> m_Functions;
    std::vector<std::set<std::string>> m_Scopes;
    std::set<std::string> m_Globals; // program-scope constexpr samplers
    std::vector<MTLLibrary::Entry> m_Entries;
    std::vector<KernelFunction> m_Kernels;
    bool m_LastIndirect = false;
    std::string m_LastAttribute;
    int m_LastAttributeIndex = -1;
};

std::string LineText(const std::string& source, int line)
{
    size_t start = 0;
    for (int l = 1; l < line && start != std::string::npos; ++l)
    {
        start = source.find('\n', start);
        if (start != std::string::npos)
            ++start;
    }
    if (start == std::string::npos)
        return "";
    const size_t end = source.find('\n', start);
    return source.substr(start, end == std::string::npos ? std::string::npos : end - start);
}
} // namespace MetalShading
using namespace MetalShading;

struct MetalStructField
{
    std::string type, name, attribute;
    int index = -1, count = 0; // attribute index; array length (0: not an array)
};
struct MetalProgramImage
{
    std::vector<Token> tokens;
    std::vector<KernelFunction> functions;
    // What render stages need besides the functions: structs by name, constexpr samplers.
    std::map<std::string, std::vector<MetalStructField>> structs;
    std::map<std::string, MTLSamplerDescriptor> samplers;
};

namespace
{
// Structs and constexpr samplers from checked tokens (the checker has refused anything else).
void ScanDeclarations(MetalProgramImage& image)
{
    const std::vector<Token>& t = image.tokens;
    for (size_t i = 0; i + 2 < t.size(); ++i)
    {
        if (t[i].text == "struct" && t[i + 2].text == "{")
        {
            std::vector<MetalStructField>& fields = image.structs[t[i + 1].text];
            size_t at = i + 3;
            while (at + 1 < t.size() && t[at].text != "}")
            {
                MetalStructField field;
                field.type = t[at++].text;
                field.name = t[at++].text;
                if (t[at].text == "[")
                {
                    field.count = std::atoi(t[at + 1].text.c_str());
                    at += 3;
                }
                while (t[at].text == "[[")
                {
                    field.attribute = t[at + 1].text;
                    at += 2;
                    if (t[at].text == "(")
                    {
                        field.index = std::atoi(t[at + 1].text.c_str());
                        at += 3;
                    }
                    ++at; // ]]
                }
                ++at; // ;
                fields.push_back(field);
            }
            i = at;
        }
        else if (t[i].text == "constexpr" && t[i + 1].text == "sampler" && i + 3 < t.size())
        {
            MTLSamplerDescriptor& desc = image.samplers[t[i + 2].text];
            for (size_t at = i + 4; at + 2 < t.size() && t[at].text != ")";)
            {
                const std::string &group = t[at].text, &value = t[at + 2].text;
                if (group == "address")
                    desc.sAddressMode = desc.tAddressMode = desc.rAddressMode =
                        value == "repeat" ? MTLSamplerAddressModeRepeat : MTLSamplerAddressModeClampToEdge;
                else if (group == "filter")
                    desc.minFilter = desc.magFilter =
                        value == "linear" ? MTLSamplerMinMagFilterLinear : MTLSamplerMinMagFilterNearest;
                else if (group == "mip_filter")
                    desc.mipFilter = value == "linear"    ? MTLSamplerMipFilterLinear
                                     : value == "nearest" ? MTLSamplerMipFilterNearest
                                                          : MTLSamplerMipFilterNotMipmapped;
                at += 3;
                if (t[at].text == ",")
                    ++at;
            }
        }
    }
}
} // namespace

MTLRef<MTLFunction> MTLLibrary::newFunctionWithName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            return std::make_shared<MTLFunction>(entry.name, entry.type, m_Image);
    return nullptr;
}

MTLRef<MTLLibrary> MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                                   MTLRef<NSError>* error)
{
    (void)options; // fast math changes no result the stand-in computes
    if (error != nullptr)
        error->reset();
    try
    {
        Checker checker(Lex(source));
        std::vector<MTLLibrary::Entry> entries = checker.Run();
        auto image = std::make_shared<MetalProgramImage>();
        image->functions = checker.TakeFunctions();
        image->tokens = checker.TakeTokens();
        ScanDeclarations(*image);
        return std::make_shared<MTLLibrary>(std::move(entries), std::move(image));
    }
    catch (const SubsetError& failure)
    {
        if (error != nullptr)
        {
            auto made = std::make_shared<NSError>();
            made->localizedDescription = "Compilation failed";
            made->localizedFailureReason =
                "line " + std::to_string(failure.line) + ": " + failure.what + "\n" + LineText(source, failure.line);
            made->line = failure.line;
            *error = made;
        }
        return nullptr;
    }
}

MTLRef<MTLSamplerState> MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor& descriptor)
{
    return std::make_shared<MTLSamplerState>(descriptor);
}

namespace
{
MTLRef<NSError> StateError(const std::string& reason)
{
    auto error = std::make_shared<NSError>();
    error->localizedDescription = "Pipeline state creation failed";
    error->localizedFailureReason = reason;
    return error;
}
} // namespace

MTLRef<MTLRenderPipelineState>
MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor& descriptor, MTLRef<NSError>* error)
{
    std::string reason;
    if (descriptor.vertexFunction == nullptr || descriptor.vertexFunction->functionType() != MTLFunctionTypeVertex)
        reason = "no vertex function";
    else if (descriptor.fragmentFunction == nullptr ||
             descriptor.fragmentFunction->functionType() != MTLFunctionTypeFragment)
        reason = "no fragment function";
    for (int i = 0; reason.empty() && i < 31; ++i)
        if (descriptor.vertexDescriptor.attributes[i].used &&
            descriptor.vertexDescriptor.attributes[i].format == MTLVertexFormatInvalid)
            reason = "vertex attribute " + std::to_string(i) + " has an invalid format";
    if (!reason.empty())
    {
        if (error != nullptr)
            *error = StateError(reason);
        return nullptr;
    }
    return std::make_shared<MTLRenderPipelineState>(descriptor);
}

MTLRef<MTLComputePipelineState>
MTLDevice::newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor& descriptor, MTLRef<NSError>* error)
{
    if (descriptor.computeFunction == nullptr || descriptor.computeFunction->functionType() != MTLFunctionTypeKernel)
    {
        if (error != nullptr)
            *error = StateError("no kernel function");
        return nullptr;
    }
    return std::make_shared<MTLComputePipelineState>(descriptor.computeFunction);
}

MTLRef<MTLDepthStencilState> MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor& descriptor)
{
    return std::make_shared<MTLDepthStencilState>(descriptor);
}

namespace
{
// Scalar kinds of the interpreter: values are held as doubles and stored by kind.
enum Kind
{
    kFloat,
    kInt,
    kUInt,
    kBool,
};

Kind KindOf(const std::string& typeName, int& width)
{
    width = 1;
    std::string base = typeName;
    if (!base.empty() && base.back() >= '2' && base.back() <= '4')
    {
        width = base.back() - '0';
        base.pop_back();
    }
    if (base == "int" || base == "short")
        return kInt;
    if (base == "uint" || base == "ushort")
        return kUInt;
    if (base == "bool")
        return kBool;
    return kFloat; // float, half
}

size_t KindBytes(Kind, const std::string& typeName)
{
    return typeName.compare(0, 4, "half") == 0 ? 2 : 4;
}

struct Value
{
    Kind kind = kFloat;
    int width = 1;
    double c[4] = {0, 0, 0, 0};
    // A pointer parameter: its bytes, element type and count.
    uint8_t* pointer = nullptr;
    std::string elementType;
    size_t elements = 0;
    // A texture or sampler parameter of a render stage (index into the stage's bindings).
    int texture = -1;
    const MTLSamplerDescriptor* sampler = nullptr;
};

// Where an assignment goes: a local's components, or a pointer's element.
struct Place
{
    std::string local;
    int components[4] = {0, 1, 2, 3};
    int count = 0;
    uint8_t* address = nullptr;
    std::string elementType;
};

struct RunError
{
    std::string what;
};

double Normalise(Kind kind, double v)
{
    switch (kind)
    {
    case kInt:
        return static_cast<double>(static_cast<int32_t>(static_cast<int64_t>(std::trunc(v))));
    case kUInt:
        return static_cast<double>(static_cast<uint32_t>(static_cast<int64_t>(std::trunc(v))));
    case kBool:
        return v != 0 ? 1 : 0;
    default:
        return v;
    }
}

// A kernel's textures: level 0 of each bound texture copied out when the dispatch starts, read
// and written texel by texel, written back when it ends. RGBA8 (either order), R32 and RGBA32
// float only; another format stops the dispatch naming it.
struct KernelTexture
{
    MTLRef<MTLTexture> texture;
    std::vector<uint8_t> bytes;
    bool written = false;
};

size_t KernelTexelBytes(uint32_t format)
{
    switch (format)
    {
    case MTLPixelFormatRGBA8Unorm:
    case MTLPixelFormatBGRA8Unorm:
    case MTLPixelFormatR32Float:
        return 4;
    case MTLPixelFormatRGBA32Float:
        return 16;
    default:
        return 0;
    }
}

class Interpreter
{
  public:
    Interpreter(const MetalProgramImage& image, std::map<std::string, Value> parameters)
        : m_T(image.tokens), m_Scopes{std::move(parameters)}
    {
    }

    void Run(size_t bodyStart)
    {
        m_At = bodyStart;
        m_Returned = false;
        Block(true);
    }

    // Render stages: struct locals are held member by member ("out.uv"), `return` keeps its value
    // (a struct's members in `resultFields`), and `sample` goes to the stage's hook.
    const std::map<std::string, std::vector<MetalStructField>>* structs = nullptr;
    std::function<Value(int texture, const MTLSamplerDescriptor& sampler, const Value& uv)> sample;
    // Kernels: the textures bound at each index (null when none).
    KernelTexture* kernelTextures = nullptr;
    Value result;
    std::vector<std::pair<std::string, Value>> resultFields;
    bool discarded = false;

  private:
    const Token& Peek(size_t ahead = 0) const { return m_T[std::min(m_At + ahead, m_T.size() - 1)]; }
    bool Is(const char* text) const { return Peek().kind != Tok::End && Peek().text == text; }
    const Token& Next() { return m_T[m_At < m_T.size() - 1 ? m_At++ : m_At]; }
    bool Accept(const char* text)
    {
        if (!Is(text))
            return false;
        Next();
        return true;
    }
    void Expect(const char* text)
    {
        if (!Accept(text))
            Fail(std::string("'") + text + "' expected");
    }
    [[noreturn]] void Fail(const std::string& what) const
    {
        throw RunError{"line " + std::to_string(Peek().line) + ": " + what};
    }

    Value* Find(const std::string& name)
    {
        for (auto it = m_Scopes.rbegin(); it != m_Scopes.rend(); ++it)
        {
            auto found = it->find(name);
            if (found != it->end())
                return &found->second;
        }
        return nullptr;
    }
    static bool Truthy(const Value& v) { return v.c[0] != 0; }

    void Block(bool run)
    {
        Expect("{");
        m_Scopes.emplace_back();
        while (!Accept("}"))
            Statement(run && !m_Returned);
        m_Scopes.pop_back();
    }

    bool StartsDeclaration() const
    {
        if (Peek().kind != Tok::Name || Peek(1).kind != Tok::Name)
            return false;
        return IsBuiltinType(Peek().text) || Peek().text == "const" || Peek().text == "thread" ||
               (structs != nullptr && structs->count(Peek().text) != 0);
    }

    // The members of struct local `name`, innermost scope first.
    std::vector<std::pair<std::string, Value>> StructMembers(const std::string& name)
    {
        std::vector<std::pair<std::string, Value>> out;
        const std::string prefix = name + ".";
        for (auto scope = m_Scopes.rbegin(); scope != m_Scopes.rend() && out.empty(); ++scope)
            for (const auto& entry : *scope)
                if (entry.first.compare(0, prefix.size(), prefix) == 0)
                    out.emplace_back(entry.first.substr(prefix.size()), entry.second);
        return out;
    }

    void Declaration(bool run)
    {
        while (Accept("const") || Accept("thread"))
        {
        }
        if (structs != nullptr && structs->count(Peek().text) != 0)
        {
            const auto& fields = structs->at(Next().text);
            const std::string name = Next().text;
            if (Is("=") || Is("["))
                Fail("struct local '" + name + "' is only declared, then set member by member, in the stand-in");
            if (run)
                for (const auto& field : fields)
                {
                    Value v;
                    v.kind = KindOf(field.type, v.width);
                    m_Scopes.back()[name + "." + field.name] = v;
                }
            return;
        }
        const std::string type = Next().text;
        if (!IsBuiltinType(type))
            Fail("locals of type '" + type + "' are not run by the stand-in");
        do
        {
            const std::string name = Next().text;
            if (Is("["))
                Fail("local arrays are not run by the stand-in");
            Value v;
            v.kind = KindOf(type, v.width);
            if (Accept("="))
            {
                Value init = Assignment(run, nullptr);
                for (int i = 0; i < v.width; ++i)
                    v.c[i] = Normalise(v.kind, init.c[init.width == 1 ? 0 : std::min(i, init.width - 1)]);
            }
            if (run)
                m_Scopes.back()[name] = v;
        } while (Accept(","));
    }

    void Statement(bool run)
    {
        if (Is("{"))
            return Block(run);
        if (Accept("if"))
        {
            Expect("(");
            const bool taken = Truthy(Expression(run));
            Expect(")");
            Statement(run && taken);
            if (Accept("else"))
                Statement(run && !taken);
            return;
        }
        if (Accept("for"))
            return For(run);
        if (Accept("return"))
        {
            if (!Accept(";"))
            {
                const bool bare = Peek().kind == Tok::Name && Peek(1).text == ";" && Find(Peek().text) == nullptr;
                if (bare && structs != nullptr)
                {
                    // A struct local: its members are the result.
                    const std::string name = Next().text;
                    if (run)
                        resultFields = StructMembers(name);
                }
                else if (run)
                    result = Expression(run);
                else
                    Expression(run);
                Expect(";");
            }
            if (run)
                m_Returned = true;
            return;
        }
        // A function-scope constexpr sampler is already a parameter (the image's samplers).
        if (Is("constexpr"))
            while (!Is(";") && Peek().kind != Tok::End)
                Next();
        else if (StartsDeclaration())
            Declaration(run);
        else
            Expression(run);
        Expect(";");
    }

    void For(bool run)
    {
        Expect("(");
        m_Scopes.emplace_back();
        if (!Accept(";"))
        {
            if (StartsDeclaration())
                Declaration(run);
            else
                Expression(run);
            Expect(";");
        }
        const size_t condition = m_At;
        bool go = true;
        if (!Is(";"))
            go = Truthy(Expression(run));
        Expect(";");
        const size_t step = m_At;
        if (!Is(")"))
            Expression(false);
        Expect(")");
        const size_t body = m_At;
        Statement(false);
        const size_t end = m_At;
        for (int rounds = 0; run && go && !m_Returned; ++rounds)
        {
            if (rounds > 1000000)
                Fail("a loop ran past a million rounds");
            m_At = body;
            Statement(true);
            if (m_Returned)
                break;
            m_At = step;
            if (!Is(")"))
                Expression(true);
            m_At = condition;
            go = Is(";") || Truthy(Expression(true));
        }
        m_At = end;
        m_Scopes.pop_back();
    }

    Value Expression(bool run)
    {
        Value v = Assignment(run, nullptr);
        while (Accept(","))
            v = Assignment(run, nullptr);
        return v;
    }

    void Store(const Place& place, const Value& v)
    {
        if (place.address != nullptr)
        {
            int width = 1;
            const Kind kind = KindOf(place.elementType, width);
            const size_t bytes = KindBytes(kind, place.elementType);
            for (int i = 0; i < width; ++i)
            {
                const double value = Normalise(kind, v.c[v.width == 1 ? 0 : std::min(i, v.width - 1)]);
                uint8_t* at = place.address + size_t(i) * bytes;
                if (kind == kFloat && bytes == 4)
                {
                    const float f = static_cast<float>(value);
                    std::memcpy(at, &f, 4);
                }
                else if (kind == kFloat)
                    Fail("half storage is not run by the stand-in");
                else
                {
                    const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(value));
                    std::memcpy(at, &u, 4);
                }
            }
            return;
        }
        Value* local = Find(place.local);
        if (local == nullptr)
            Fail("'" + place.local + "' cannot be assigned");
        for (int i = 0; i < place.count; ++i)
            local->c[place.components[i]] = Normalise(local->kind, v.c[v.width == 1 ? 0 : std::min(i, v.width - 1)]);
    }

    Value Assignment(bool run, Place* unused)
    {
        (void)unused;
        Place place;
        Value left = Conditional(run, &place);
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/="};
        for (const char* op : ops)
            if (Accept(op))
            {
                Value right = Assignment(run, nullptr);
                if (!run)
                    return right;
                Value result = std::string(op) == "=" ? right : Arithmetic(op[0], left, right);
                if (place.address == nullptr && place.local.empty())
                    Fail("the left of an assignment is not a place");
                Store(place, result);
                return result;
            }
        return left;
    }

    Value Conditional(bool run, Place* place)
    {
        Value v = Binary(0, run, place);
        if (Accept("?"))
        {
            const bool taken = Truthy(v);
            Value a = Assignment(run && taken, nullptr);
            Expect(":");
            Value b = Conditional(run && !taken, nullptr);
            return taken ? a : b;
        }
        return v;
    }

    static Value Arithmetic(char op, const Value& a, const Value& b)
    {
        Value r;
        r.kind = a.kind == kFloat || b.kind == kFloat ? kFloat : a.kind == kUInt || b.kind == kUInt ? kUInt : kInt;
        r.width = std::max(a.width, b.width);
        for (int i = 0; i < r.width; ++i)
        {
            const double x = a.c[a.width == 1 ? 0 : i], y = b.c[b.width == 1 ? 0 : i];
            double v = 0;
            switch (op)
            {
            case '+':
                v = x + y;
                break;
            case '-':
                v = x - y;
                break;
            case '*':
                v = x * y;
                break;
            case '/':
                v = r.kind == kFloat ? x / y : (y == 0 ? 0 : std::trunc(x / y));
                break;
            case '%':
                v = r.kind == kFloat ? std::fmod(x, y) : (y == 0 ? 0 : std::fmod(x, y));
                break;
            }
            r.c[i] = Normalise(r.kind, v);
        }
        return r;
    }

    static Value Compare(const std::string& op, const Value& a, const Value& b)
    {
        const double x = a.c[0], y = b.c[0];
        Value r;
        r.kind = kBool;
        const bool v = op == "=="   ? x == y
                       : op == "!=" ? x != y
                       : op == "<"  ? x < y
                       : op == ">"  ? x > y
                       : op == "<=" ? x <= y
                       : op == ">=" ? x >= y
                       : op == "&&" ? (x != 0 && y != 0)
                                    : (x != 0 || y != 0);
        r.c[0] = v ? 1 : 0;
        return r;
    }

    Value Binary(int level, bool run, Place* place)
    {
        static const std::vector<std::vector<std::string>> levels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
        if (level == int(levels.size()))
            return Unary(run, place);
        Value v = Binary(level + 1, run, place);
        for (;;)
        {
            bool matched = false;
            for (const std::string& op : levels[size_t(level)])
                if (Peek().kind == Tok::Punct && Peek().text == op)
                {
                    Next();
                    Value right = Binary(level + 1, run, nullptr);
                    v = level >= 4 ? Arithmetic(op[0], v, right) : Compare(op, v, right);
                    if (place != nullptr)
                        *place = Place();
                    matched = true;
                    break;
                }
            if (!matched)
                return v;
        }
    }

    Value Unary(bool run, Place* place)
    {
        if (Accept("-"))
        {
            Value v = Unary(run, nullptr);
            for (int i = 0; i < v.width; ++i)
                v.c[i] = Normalise(v.kind, -v.c[i]);
            return v;
        }
        if (Accept("+"))
            return Unary(run, nullptr);
        if (Accept("!"))
        {
            Value v = Unary(run, nullptr);
            v.kind = kBool;
            v.width = 1;
            v.c[0] = v.c[0] == 0 ? 1 : 0;
            return v;
        }
        if (Is("++") || Is("--"))
        {
            const bool up = Next().text == "++";
            Place p;
            Value v = Postfix(run, &p);
            Value one;
            one.kind = kInt;
            one.c[0] = 1;
            v = Arithmetic(up ? '+' : '-', v, one);
            if (run)
                Store(p, v);
            return v;
        }
        return Postfix(run, place);
    }

    Value Call(const std::string& name, bool run)
    {
        if (name == "discard_fragment")
        {
            Expect(")");
            if (run)
            {
                discarded = true;
                m_Returned = true;
            }
            return Value();
        }
        std::vector<Value> args;
        if (!Accept(")"))
        {
            do
                args.push_back(Assignment(run, nullptr));
            while (Accept(","));
            Expect(")");
        }
        Value r;
        if (IsBuiltinType(name))
        {
            r.kind = KindOf(name, r.width);
            int at = 0;
            for (const Value& a : args)
                for (int i = 0; i < a.width && at < 4; ++i)
                    r.c[at++] = Normalise(r.kind, a.c[i]);
            for (; at < r.width; ++at)
                r.c[at] = at > 0 && args.size() == 1 && args[0].width == 1 ? r.c[0] : 0;
            return r;
        }
        const auto arg = [&](size_t i) -> const Value&
        {
            if (i >= args.size())
                Fail("'" + name + "' takes more arguments");
            return args[i];
        };
        r = arg(0);
        const auto each = [&](double (*f)(double))
        {
            for (int i = 0; i < r.width; ++i)
                r.c[i] = f(r.c[i]);
        };
        // The functions of one value, component by component.
        static const std::pair<const char*, double (*)(double)> unary[] = {
            {"abs", [](double x) { return std::fabs(x); }},
            {"sqrt", [](double x) { return std::sqrt(x); }},
            {"rsqrt", [](double x) { return 1.0 / std::sqrt(x); }},
            {"floor", [](double x) { return std::floor(x); }},
            {"ceil", [](double x) { return std::ceil(x); }},
            {"fract", [](double x) { return x - std::floor(x); }},
            {"round", [](double x) { return std::round(x); }},
            {"trunc", [](double x) { return std::trunc(x); }},
            {"sign", [](double x) { return x > 0   ? 1.0
                                           : x < 0 ? -1.0
                                                   : 0.0; }},
            {"sin", [](double x) { return std::sin(x); }},
            {"cos", [](double x) { return std::cos(x); }},
            {"tan", [](double x) { return std::tan(x); }},
            {"exp", [](double x) { return std::exp(x); }},
            {"exp2", [](double x) { return std::exp2(x); }},
            {"log", [](double x) { return std::log(x); }},
            {"log2", [](double x) { return std::log2(x); }},
            {"saturate", [](double x) { return std::clamp(x, 0.0, 1.0); }},
        };
        const auto* one =
            std::find_if(std::begin(unary), std::end(unary), [&](const auto& f) { return name == f.first; });
        if (one != std::end(unary))
            each(one->second);
        else if (name == "min" || name == "max")
        {
            const Value& b = arg(1);
            for (int i = 0; i < r.width; ++i)
                r.c[i] = name == "min" ? std::min(r.c[i], b.c[b.width == 1 ? 0 : i])
                                       : std::max(r.c[i], b.c[b.width == 1 ? 0 : i]);
        }
        else if (name == "clamp")
        {
            const Value &lo = arg(1), &hi = arg(2);
            for (int i = 0; i < r.width; ++i)
                r.c[i] = std::clamp(r.c[i], lo.c[lo.width == 1 ? 0 : i], hi.c[hi.width == 1 ? 0 : i]);
        }
        else if (name == "pow")
        {
            const Value& b = arg(1);
            for (int i = 0; i < r.width; ++i)
                r.c[i] = std::pow(r.c[i], b.c[b.width == 1 ? 0 : i]);
        }
        else if (name == "dot")
        {
            const Value& b = arg(1);
            double sum = 0;
            for (int i = 0; i < r.width; ++i)
                sum += r.c[i] * b.c[i];
            r.width = 1;
            r.c[0] = sum;
        }
        else if (name == "length" || name == "normalize" || name == "distance")
        {
            if (name == "distance")
            {
                const Value& b = arg(1);
                for (int i = 0; i < r.width; ++i)
                    r.c[i] -= b.c[b.width == 1 ? 0 : i];
            }
            double sum = 0;
            for (int i = 0; i < r.width; ++i)
                sum += r.c[i] * r.c[i];
            const double size = std::sqrt(sum);
            if (name == "normalize")
                for (int i = 0; i < r.width; ++i)
                    r.c[i] /= size;
            else
            {
                r.width = 1;
                r.c[0] = size;
            }
        }
        else if (name == "mix" || name == "fma")
        {
            const Value &b = arg(1), &t = arg(2);
            for (int i = 0; i < r.width; ++i)
            {
                const double bi = b.c[b.width == 1 ? 0 : i], ti = t.c[t.width == 1 ? 0 : i];
                r.c[i] = name == "fma" ? r.c[i] * bi + ti : r.c[i] + (bi - r.c[i]) * ti;
            }
        }
        else if (name == "step")
        {
            // step(edge, x): 0 below the edge, else 1; the result has the wider argument's width.
            const Value& x = arg(1);
            Value edge = r;
            r = x;
            for (int i = 0; i < r.width; ++i)
                r.c[i] = x.c[i] < edge.c[edge.width == 1 ? 0 : i] ? 0.0 : 1.0;
        }
        else if (name == "smoothstep")
        {
            const Value &hi = arg(1), &x = arg(2);
            const Value lo = r;
            r = x;
            for (int i = 0; i < r.width; ++i)
            {
                const double a = lo.c[lo.width == 1 ? 0 : i], b = hi.c[hi.width == 1 ? 0 : i];
                const double t = std::clamp((x.c[i] - a) / (b - a), 0.0, 1.0);
                r.c[i] = t * t * (3.0 - 2.0 * t);
            }
        }
        else if (name == "cross")
        {
            const Value& b = arg(1);
            const Value a = r;
            r.c[0] = a.c[1] * b.c[2] - a.c[2] * b.c[1];
            r.c[1] = a.c[2] * b.c[0] - a.c[0] * b.c[2];
            r.c[2] = a.c[0] * b.c[1] - a.c[1] * b.c[0];
        }
        else
            Fail("'" + name + "' is not run by the stand-in's kernels");
        for (int i = 0; i < r.width; ++i)
            r.c[i] = Normalise(r.kind, r.c[i]);
        return r;
    }

    Value Primary(bool run, Place* place)
    {
        const Token t = Next();
        if (t.kind == Tok::Number)
        {
            Value v;
            const char last = t.text.back();
            const bool real = t.text.find_first_of(".eE") != std::string::npos || last == 'f' || last == 'h';
            v.kind = last == 'u' || last == 'U' ? kUInt : real ? kFloat : kInt;
            v.c[0] = std::strtod(t.text.c_str(), nullptr);
            return v;
        }
        if (t.text == "(")
        {
            Value v = Expression(run);
            Expect(")");
            return v;
        }
        if (t.text == "true" || t.text == "false")
        {
            Value v;
            v.kind = kBool;
            v.c[0] = t.text == "true" ? 1 : 0;
            return v;
        }
        if (Accept("("))
            return Call(t.text, run);
        std::string name = t.text;
        if (Peek().text == "." && Peek(1).kind == Tok::Name && Find(name) == nullptr &&
            (!run || Find(name + "." + Peek(1).text) != nullptr))
        {
            Next();
            name += "." + Next().text;
        }
        Value* found = Find(name);
        if (found == nullptr)
        {
            if (!run)
                return Value();
            Fail("'" + name + "' has no value here");
        }
        if (place != nullptr)
        {
            *place = Place();
            place->local = name;
            place->count = found->width;
        }
        return *found;
    }

    Value Load(uint8_t* address, const std::string& type)
    {
        Value v;
        v.kind = KindOf(type, v.width);
        const size_t bytes = KindBytes(v.kind, type);
        for (int i = 0; i < v.width; ++i)
        {
            const uint8_t* at = address + size_t(i) * bytes;
            if (v.kind == kFloat && bytes == 4)
            {
                float f;
                std::memcpy(&f, at, 4);
                v.c[i] = f;
            }
            else if (v.kind == kFloat)
                Fail("half storage is not run by the stand-in");
            else
            {
                uint32_t u;
                std::memcpy(&u, at, 4);
                v.c[i] = v.kind == kInt ? double(int32_t(u)) : double(u);
            }
        }
        return v;
    }

    Value Postfix(bool run, Place* place)
    {
        Value v = Primary(run, place);
        for (;;)
        {
            if (Accept("["))
            {
                const Value index = Expression(run);
                Expect("]");
                if (!run)
                    continue;
                if (v.pointer == nullptr)
                    Fail("indexing a value that is not a buffer is not run by the stand-in");
                const int64_t i = static_cast<int64_t>(index.c[0]);
                if (i < 0 || size_t(i) >= v.elements)
                    Fail("index " + std::to_string(i) + " is outside its buffer of " + std::to_string(v.elements));
                int width = 1;
                const Kind kind = KindOf(v.elementType, width);
                uint8_t* address =
                    v.pointer + size_t(i) * KindBytes(kind, v.elementType) * size_t(width == 3 ? 4 : width);
                const std::string type = v.elementType;
                v = Load(address, type);
                if (place != nullptr)
                {
                    *place = Place();
                    place->address = address;
                    place->elementType = type;
                }
            }
            else if (Accept("."))
            {
                const std::string member = Next().text;
                if (Is("(") && member == "sample" && (v.texture >= 0 || !run))
                {
                    Next();
                    const Value sampler = Assignment(run, nullptr);
                    Expect(",");
                    const Value uv = Assignment(run, nullptr);
                    Expect(")");
                    if (!run)
                        continue;
                    if (sampler.sampler == nullptr || !sample)
                        Fail("'sample' without a sampler is not run by the stand-in");
                    v = sample(v.texture, *sampler.sampler, uv);
                    if (place != nullptr)
                        *place = Place();
                    continue;
                }
                if (Is("(") &&
                    (member == "read" || member == "write" || member == "get_width" || member == "get_height") &&
                    (v.texture >= 0 || !run))
                {
                    v = TextureMethod(run, v.texture, member);
                    if (place != nullptr)
                        *place = Place();
                    continue;
                }
                if (Is("("))
                    Fail("method '" + member + "' is not run by the stand-in's kernels");
                if (!IsSwizzle(member))
                    Fail("member '" + member + "' is not run by the stand-in's kernels");
                Value r;
                r.kind = v.kind;
                r.width = int(member.size());
                Place narrowed;
                if (place != nullptr)
                    narrowed = *place;
                narrowed.count = r.width;
                for (int i = 0; i < r.width; ++i)
                {
                    const std::string names = member.find_first_of("xyzw") != std::string::npos ? "xyzw" : "rgba";
                    const size_t at = names.find(member[size_t(i)]);
                    const size_t component = at == std::string::npos ? 0 : at;
                    r.c[i] = v.c[component];
                    narrowed.components[i] = int(component);
                }
                if (place != nullptr)
                {
                    if (place->address != nullptr)
                        *place = Place(); // a member of a buffer element is no place here
                    else
                        *place = narrowed;
                }
                v = r;
            }
            else if (Is("++") || Is("--"))
            {
                const bool up = Next().text == "++";
                if (run && place != nullptr)
                {
                    Value one;
                    one.kind = kInt;
                    one.c[0] = 1;
                    Store(*place, Arithmetic(up ? '+' : '-', v, one));
                }
            }
            else
                return v;
        }
    }

    // tex.read(coord), tex.write(value, coord), tex.get_width(), tex.get_height() on a kernel's
    // texture; a coordinate outside the texture reads 0 and writes nothing, as on the device.
    Value TextureMethod(bool run, int index, const std::string& member)
    {
        Next(); // (
        Value value, coord;
        if (member == "write")
        {
            value = Assignment(run, nullptr);
            Expect(",");
        }
        if (member == "read" || member == "write")
            coord = Assignment(run, nullptr);
        Expect(")");
        Value r;
        if (!run)
            return r;
        KernelTexture* bound = kernelTextures != nullptr ? &kernelTextures[index] : nullptr;
        if (bound == nullptr || bound->texture == nullptr)
            Fail("texture " + std::to_string(index) + " has no texture bound");
        const MTLTexture& texture = *bound->texture;
        const uint32_t format = texture.pixelFormat(), width = texture.LevelWidth(0), height = texture.LevelHeight(0);
        r.kind = kUInt;
        if (member == "get_width" || member == "get_height")
        {
            r.c[0] = member == "get_width" ? width : height;
            return r;
        }
        const size_t texel = KernelTexelBytes(format);
        if (texel == 0)
            Fail("a kernel's texture of pixel format " + std::to_string(format) + " is not run by the stand-in");
        r.kind = kFloat;
        r.width = 4;
        if (coord.c[0] < 0 || coord.c[1] < 0 || coord.c[0] >= width || coord.c[1] >= height)
            return r;
        uint8_t* at = bound->bytes.data() + (size_t(coord.c[1]) * width + size_t(coord.c[0])) * texel;
        const bool bgra = format == MTLPixelFormatBGRA8Unorm;
        if (member == "read")
        {
            if (format == MTLPixelFormatRGBA8Unorm || bgra)
                for (int i = 0; i < 4; ++i)
                    r.c[i] = at[bgra && i != 3 ? 2 - i : i] / 255.0;
            else
                for (int i = 0; i < int(texel / 4); ++i)
                {
                    float f;
                    std::memcpy(&f, at + size_t(i) * 4, 4);
                    r.c[i] = f;
                }
            if (format == MTLPixelFormatR32Float)
                r.c[3] = 1;
            return r;
        }
        if (value.width == 1)
            value.c[1] = value.c[2] = value.c[3] = value.c[0];
        if (format == MTLPixelFormatRGBA8Unorm || bgra)
            for (int i = 0; i < 4; ++i)
                at[bgra && i != 3 ? 2 - i : i] =
                    static_cast<uint8_t>(std::lround(std::clamp(value.c[i], 0.0, 1.0) * 255.0));
        else
            for (int i = 0; i < int(texel / 4); ++i)
            {
                const float f = static_cast<float>(value.c[i]);
                std::memcpy(at + size_t(i) * 4, &f, 4);
            }
        bound->written = true;
        return Value();
    }

    const std::vector<Token>& m_T;
    size_t m_At = 0;
    std::vector<std::map<std::string, Value>> m_Scopes;
    bool m_Returned = false;
};
} // namespace

namespace
{
void BindParameter(const MetalProgramImage& image, const KernelParam& p, const MetalStageBindings& bindings,
                   std::map<std::string, Value>& parameters);
void SetUpSampling(Interpreter& interpreter, const MetalStageBindings& bindings);
} // namespace

void MTLComputeCommandEncoder::setBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    if (index < 31)
        m_Buffers[index] = {buffer, offset};
}

void MTLComputeCommandEncoder::setTexture(const MTLRef<MTLTexture>& texture, uint32_t index)
{
    if (index < 31)
        m_Textures[index] = texture;
}

void MTLComputeCommandEncoder::setSamplerState(const MTLRef<MTLSamplerState>& sampler, uint32_t index)
{
    if (index < 16)
        m_Samplers[index] = sampler;
}

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize groups, MTLSize threadsPerThreadgroup)
{
    Dispatch([groups] { return groups; }, threadsPerThreadgroup);
}

void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(const MTLRef<MTLBuffer>& indirectBuffer,
                                                                      size_t indirectBufferOffset,
                                                                      MTLSize threadsPerThreadgroup)
{
    Dispatch(
        [indirectBuffer, indirectBufferOffset]
        {
            uint32_t counts[3] = {0, 0, 0};
            if (indirectBuffer != nullptr && indirectBufferOffset + sizeof(counts) <= indirectBuffer->length())
                std::memcpy(counts, static_cast<const uint8_t*>(indirectBuffer->contents()) + indirectBufferOffset,
                            sizeof(counts));
            return MTLSize{counts[0], counts[1], counts[2]};
        },
        threadsPerThreadgroup);
}

void MTLComputeCommandEncoder::Dispatch(std::function<MTLSize()> groupsAtRun, MTLSize threadsPerGroup)
{
    ++m_Dispatches;
    MTLRef<MTLComputePipelineState> state = m_State;
    std::vector<Bound> buffers(std::begin(m_Buffers), std::end(m_Buffers));
    std::vector<MTLRef<MTLTexture>> textures(std::begin(m_Textures), std::end(m_Textures));
    std::vector<MTLRef<MTLSamplerState>> samplers(std::begin(m_Samplers), std::end(m_Samplers));
    m_Owner.AddWork(
        [state, buffers, textures, samplers, groupsAtRun, threadsPerGroup]
        {
            const MTLSize groups = groupsAtRun();
            if (state == nullptr || state->function() == nullptr || state->function()->image() == nullptr)
            {
                ErrorString("Metal stand-in: a dispatch without a compute pipeline state");
                return;
            }
            const MetalProgramImage& image = *state->function()->image();
            const KernelFunction* kernel = nullptr;
            for (const KernelFunction& f : image.functions)
                if (f.name == state->function()->name())
                    kernel = &f;
            if (kernel == nullptr)
                return;
            const uint32_t w = groups.width * threadsPerGroup.width, h = groups.height * threadsPerGroup.height,
                           d = groups.depth * threadsPerGroup.depth;
            // Constant structs and textures bind as a render stage's do.
            MTLRef<MTLBuffer> stageBuffers[31];
            size_t stageOffsets[31] = {};
            for (size_t i = 0; i < 31; ++i)
            {
                stageBuffers[i] = buffers[i].buffer;
                stageOffsets[i] = buffers[i].offset;
            }
            MetalStageBindings stage;
            stage.buffers = stageBuffers;
            stage.offsets = stageOffsets;
            stage.textures = textures.data();
            stage.samplers = samplers.data();
            KernelTexture kernelTextures[31];
            for (size_t i = 0; i < 31; ++i)
                if (textures[i] != nullptr)
                {
                    kernelTextures[i].texture = textures[i];
                    kernelTextures[i].bytes = textures[i]->ReadLevel(0, 0);
                }
            // Kernels have no derivatives: `sample` reads level 0 as it stood when the dispatch began.
            stage.sample =
                [&kernelTextures](int texture, const MTLSamplerDescriptor& sampler, const double uv[2], double out[4])
            {
                const KernelTexture& bound = kernelTextures[texture];
                if (bound.texture == nullptr || !MetalSampleLevelZero(*bound.texture, bound.bytes, sampler, uv, out))
                    throw RunError{"sampling texture " + std::to_string(texture) + " of pixel format " +
                                   std::to_string(bound.texture != nullptr ? bound.texture->pixelFormat() : 0) +
                                   " in a kernel"};
            };
            try
            {
                for (uint32_t z = 0; z < d; ++z)
                    for (uint32_t y = 0; y < h; ++y)
                        for (uint32_t x = 0; x < w; ++x)
                        {
                            std::map<std::string, Value> parameters;
                            for (const KernelParam& p : kernel->params)
                            {
                                Value v;
                                if (p.attribute == "thread_position_in_grid")
                                {
                                    v.kind = KindOf(p.type, v.width);
                                    v.c[0] = x;
                                    v.c[1] = y;
                                    v.c[2] = z;
                                }
                                else if (p.attribute == "buffer" && p.indirect && p.index >= 0 && p.index < 31 &&
                                         buffers[size_t(p.index)].buffer != nullptr && IsBuiltinType(p.type))
                                {
                                    const Bound& b = buffers[size_t(p.index)];
                                    int width = 1;
                                    const Kind kind = KindOf(p.type, width);
                                    const size_t stride = KindBytes(kind, p.type) * size_t(width == 3 ? 4 : width);
                                    const size_t length = b.buffer->length();
                                    v.pointer = static_cast<uint8_t*>(b.buffer->contents()) + b.offset;
                                    v.elementType = p.type;
                                    v.elements = b.offset < length ? (length - b.offset) / stride : 0;
                                }
                                else if (p.attribute == "buffer" || p.attribute == "texture" ||
                                         p.attribute == "sampler")
                                {
                                    BindParameter(image, p, stage, parameters);
                                    continue;
                                }
                                else
                                    throw RunError{"parameter '" + p.name + "' is not run by the stand-in's kernels"};
                                parameters[p.name] = v;
                            }
                            for (const auto& sampler : image.samplers)
                            {
                                Value v;
                                v.sampler = &sampler.second;
                                parameters.emplace(sampler.first, v);
                            }
                            Interpreter interpreter(image, std::move(parameters));
                            interpreter.structs = &image.structs;
                            interpreter.kernelTextures = kernelTextures;
                            SetUpSampling(interpreter, stage);
                            interpreter.Run(kernel->bodyStart);
                        }
            }
            catch (const RunError& error)
            {
                ErrorString(("Metal stand-in: kernel '" + kernel->name + "' stopped: " + error.what).c_str());
            }
            // What ran is kept, a stopped dispatch's writes too (as a device's would be).
            for (KernelTexture& t : kernelTextures)
                if (t.written)
                    t.texture->WriteLevel(0, 0, t.bytes);
        });
}

MTLRef<MTLComputeCommandEncoder> MTLNewComputeCommandEncoder(MTLCommandBuffer& buffer)
{
    return std::make_shared<MTLComputeCommandEncoder>(buffer);
}

namespace
{
const KernelFunction* FindFunction(const MetalProgramImage& image, const std::string& name)
{
    for (const KernelFunction& f : image.functions)
        if (f.name == name)
            return &f;
    return nullptr;
}

// Metal's constant-buffer layout of a scalar or vector: size and alignment.
bool ConstantLayout(const std::string& type, size_t& size, size_t& align)
{
    if (!IsBuiltinType(type) || type.find('x') != std::string::npos)
        return false;
    int width = 1;
    const Kind kind = KindOf(type, width);
    const size_t scalar = KindBytes(kind, type);
    size = scalar * size_t(width == 3 ? 4 : width);
    align = size;
    return true;
}

// One render-stage parameter other than [[stage_in]]: buffers of scalars or of a struct,
// textures, samplers.
void BindParameter(const MetalProgramImage& image, const KernelParam& p, const MetalStageBindings& bindings,
                   std::map<std::string, Value>& parameters)
{
    const auto fail = [&](const std::string& what) { throw RunError{"parameter '" + p.name + "' " + what}; };
    if (p.attribute == "buffer")
    {
        if (p.index < 0 || p.index >= 31 || bindings.buffers == nullptr || bindings.buffers[p.index] == nullptr)
            fail("has no buffer bound");
        const MTLRef<MTLBuffer>& buffer = bindings.buffers[p.index];
        const size_t offset = bindings.offsets[p.index], length = buffer->length();
        uint8_t* base = static_cast<uint8_t*>(buffer->contents()) + std::min(offset, length);
        const size_t available = offset < length ? length - offset : 0;
        auto found = image.structs.find(p.type);
        if (found == image.structs.end())
        {
            size_t size = 0, align = 0;
            if (!ConstantLayout(p.type, size, align))
                fail("of type '" + p.type + "' is not run by the stand-in");
            Value v;
            v.pointer = base;
            v.elementType = p.type;
            v.elements = available / size;
            parameters[p.name] = v;
            return;
        }
        size_t at = 0;
        for (const MetalStructField& field : found->second)
        {
            size_t size = 0, align = 0;
            if (!ConstantLayout(field.type, size, align))
                fail("member '" + field.name + "' of type '" + field.type + "' is not run by the stand-in");
            at = (at + align - 1) / align * align;
            const size_t count = field.count > 0 ? size_t(field.count) : 1;
            if (at + size * count > available)
                fail("member '" + field.name + "' lies past its buffer");
            Value v;
            v.pointer = base + at;
            v.elementType = field.type;
            v.elements = count;
            if (field.count == 0)
            {
                // A plain member reads as its value.
                int width = 1;
                v.kind = KindOf(field.type, width);
                v.width = width;
                const size_t scalar = KindBytes(v.kind, field.type);
                for (int i = 0; i < width; ++i)
                {
                    if (scalar != 4)
                        fail("member '" + field.name + "' of half storage is not run by the stand-in");
                    uint32_t u;
                    std::memcpy(&u, base + at + size_t(i) * 4, 4);
                    float f;
                    std::memcpy(&f, &u, 4);
                    v.c[i] = v.kind == kFloat ? double(f) : v.kind == kInt ? double(int32_t(u)) : double(u);
                }
                v.pointer = nullptr;
            }
            parameters[p.name + "." + field.name] = v;
            at += size * count;
        }
        return;
    }
    if (p.attribute == "texture")
    {
        if (p.index < 0 || p.index >= 31 || bindings.textures == nullptr || bindings.textures[p.index] == nullptr)
            fail("has no texture bound");
        Value v;
        v.texture = p.index;
        parameters[p.name] = v;
        return;
    }
    if (p.attribute == "sampler")
    {
        if (p.index < 0 || p.index >= 16 || bindings.samplers == nullptr || bindings.samplers[p.index] == nullptr)
            fail("has no sampler bound");
        Value v;
        v.sampler = &bindings.samplers[p.index]->descriptor();
        parameters[p.name] = v;
        return;
    }
    fail("with attribute '" + p.attribute + "' is not run by the stand-in");
}

struct StageRun
{
    const MetalProgramImage* image = nullptr;
    const KernelFunction* function = nullptr;
};

StageRun PrepareStage(const MTLFunction& function, std::string& error)
{
    StageRun run;
    run.image = function.image().get();
    run.function = run.image != nullptr ? FindFunction(*run.image, function.name()) : nullptr;
    if (run.function == nullptr)
        error = "function '" + function.name() + "' has no body the stand-in can run";
    return run;
}

void SetUpSampling(Interpreter& interpreter, const MetalStageBindings& bindings)
{
    interpreter.sample = [&bindings](int texture, const MTLSamplerDescriptor& sampler, const Value& uv)
    {
        const double coords[2] = {uv.c[0], uv.c[1]};
        Value r;
        r.width = 4;
        if (bindings.sample)
            bindings.sample(texture, sampler, coords, r.c);
        return r;
    };
}
} // namespace

std::vector<MTLSamplerDescriptor> MetalFunctionConstantSamplers(const MTLFunction& function)
{
    std::vector<MTLSamplerDescriptor> out;
    if (function.image() != nullptr)
        for (const auto& sampler : function.image()->samplers)
            out.push_back(sampler.second);
    return out;
}

std::vector<int> MetalVertexFunctionAttributes(const MTLFunction& function)
{
    std::vector<int> out;
    std::string error;
    const StageRun run = PrepareStage(function, error);
    if (run.function == nullptr)
        return out;
    for (const KernelParam& p : run.function->params)
        if (p.attribute == "stage_in")
        {
            auto found = run.image->structs.find(p.type);
            if (found != run.image->structs.end())
                for (const MetalStructField& field : found->second)
                    out.push_back(field.attribute == "attribute" ? field.index : -1);
        }
    return out;
}

bool MetalRunVertexFunction(const MTLFunction& function, const double (*attributes)[4], uint32_t vertexId,
                            uint32_t instanceId, const MetalStageBindings& bindings,
                            std::vector<MetalStageValue>& outputs, double position[4], std::string& error)
{
    (void)vertexId;
    (void)instanceId;
    const StageRun run = PrepareStage(function, error);
    if (run.function == nullptr)
        return false;
    try
    {
        std::map<std::string, Value> parameters;
        for (const KernelParam& p : run.function->params)
        {
            if (p.attribute != "stage_in")
            {
                BindParameter(*run.image, p, bindings, parameters);
                continue;
            }
            auto found = run.image->structs.find(p.type);
            if (found == run.image->structs.end())
                throw RunError{"a [[stage_in]] that is not a struct is not run by the stand-in"};
            for (const MetalStructField& field : found->second)
            {
                if (field.attribute != "attribute" || field.index < 0 || field.index >= 31)
                    throw RunError{"vertex input '" + field.name + "' has no attribute the stand-in runs"};
                Value v;
                v.kind = KindOf(field.type, v.width);
                for (int i = 0; i < 4; ++i)
                    v.c[i] = attributes[field.index][i];
                parameters[p.name + "." + field.name] = v;
            }
        }
        for (const auto& sampler : run.image->samplers)
        {
            Value v;
            v.sampler = &sampler.second;
            parameters.emplace(sampler.first, v);
        }
        Interpreter interpreter(*run.image, std::move(parameters));
        interpreter.structs = &run.image->structs;
        SetUpSampling(interpreter, bindings);
        interpreter.Run(run.function->bodyStart);
        if (interpreter.resultFields.empty())
            throw RunError{"the vertex function returns no struct"};
        // The returned struct's type gives which member is the position.
        std::string positionName;
        for (const auto& entry : run.image->structs)
            for (const MetalStructField& field : entry.second)
                if (field.attribute == "position")
                    for (const auto& member : interpreter.resultFields)
                        if (member.first == field.name)
                            positionName = field.name;
        if (positionName.empty())
            throw RunError{"the vertex function's result has no [[position]] member"};
        outputs.clear();
        for (const auto& member : interpreter.resultFields)
        {
            if (member.first == positionName)
            {
                for (int i = 0; i < 4; ++i)
                    position[i] = member.second.c[i];
                continue;
            }
            MetalStageValue out;
            out.name = member.first;
            out.width = member.second.width;
            std::memcpy(out.c, member.second.c, sizeof(out.c));
            outputs.push_back(out);
        }
        return true;
    }
    catch (const RunError& failure)
    {
        error = "vertex function '" + function.name() + "' stopped: " + failure.what;
        return false;
    }
}

bool MetalRunFragmentFunction(const MTLFunction& function, const std::vector<MetalStageValue>& inputs,
                              const double fragCoord[4], const MetalStageBindings& bindings, double color[4],
                              bool& discarded, std::string& error)
{
    const StageRun run = PrepareStage(function, error);
    if (run.function == nullptr)
        return false;
    try
    {
        std::map<std::string, Value> parameters;
        for (const KernelParam& p : run.function->params)
        {
            if (p.attribute != "stage_in")
            {
                BindParameter(*run.image, p, bindings, parameters);
                continue;
            }
            auto found = run.image->structs.find(p.type);
            if (found == run.image->structs.end())
                throw RunError{"a [[stage_in]] that is not a struct is not run by the stand-in"};
            for (const MetalStructField& field : found->second)
            {
                Value v;
                v.kind = KindOf(field.type, v.width);
                if (field.attribute == "position")
                    std::memcpy(v.c, fragCoord, sizeof(v.c));
                else
                {
                    const MetalStageValue* in = nullptr;
                    for (const MetalStageValue& candidate : inputs)
                        if (candidate.name == field.name)
                            in = &candidate;
                    if (in == nullptr)
                        throw RunError{"fragment input '" + field.name + "' is not written by the vertex function"};
                    std::memcpy(v.c, in->c, sizeof(v.c));
                }
                parameters[p.name + "." + field.name] = v;
            }
        }
        for (const auto& sampler : run.image->samplers)
        {
            Value v;
            v.sampler = &sampler.second;
            parameters.emplace(sampler.first, v);
        }
        Interpreter interpreter(*run.image, std::move(parameters));
        interpreter.structs = &run.image->structs;
        SetUpSampling(interpreter, bindings);
        interpreter.Run(run.function->bodyStart);
        discarded = interpreter.discarded;
        if (!discarded && !interpreter.resultFields.empty())
            throw RunError{"fragment functions returning a struct are not run by the stand-in"};
        const Value& result = interpreter.result;
        for (int i = 0; i < 4; ++i)
            color[i] = i < result.width ? result.c[i] : (i == 3 ? 1.0 : 0.0);
        return true;
    }
    catch (const RunError& failure)
    {
        error = "fragment function '" + function.name() + "' stopped: " + failure.what;
        return false;
    }
}
