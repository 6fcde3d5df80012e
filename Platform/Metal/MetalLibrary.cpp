#include "Platform/Metal/MetalLibrary.h"

#include <cctype>
#include <cstring>
#include <map>
#include <set>
#include <stdexcept>

namespace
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
        while (Accept("&") || Accept("*"))
        {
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
            if (numbered.count(name) != 0)
            {
                Expect("(");
                if (Peek().kind != Tok::Number)
                    Fail("attribute '" + name + "' needs an index");
                Next();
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
        if (!Accept(")"))
        {
            do
            {
                Type();
                m_Scopes.back().insert(Name());
                Attributes();
            } while (Accept(","));
            Expect(")");
        }
        m_Functions.insert(name);
        if (type != MTLFunctionType(0))
            m_Entries.push_back({name, type});
        Block();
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
} // namespace

MTLRef<MTLFunction> MTLLibrary::newFunctionWithName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            return std::make_shared<MTLFunction>(entry.name, entry.type);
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
        return std::make_shared<MTLLibrary>(checker.Run());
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
