/*
 * Turns Metal shading source into programs that run on the CPU, and runs them for vertex, fragment
 * and compute work. Source passes through Lex and Checker, which throw SubsetError on anything
 * outside the accepted subset; then ScanDeclarations and Compiler fill a MetalProgramImage with
 * one node tree per function. At run time a caller clears the thread's slots with Scratch, binds
 * parameters and samplers into them, and lets Execution walk the tree. Problems met while
 * compiling a body or running it are RunError: they do not stop the library from being made, and
 * surface when the function runs. Compiled programs point into their image's maps, so the image
 * must stay alive and unchanged while they are used.
 */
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

// The checker and the shader executor's compiler share the tokens and the functions' records.
namespace MetalShading
{
// Kind alone separates a name from a number or an operator; keywords are plain Name tokens that
// the parsers recognise by text.
enum class Tok
{
    Name,
    Number,
    Punct,
    End,
};

// One lexical unit with the 1-based source line it starts on. The line travels with the token
// because error messages are built long after the source position is gone.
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

// Longer operators are tried before shorter ones, so "<<=" becomes one token and not "<<" followed
// by "=". Lex knows a few operators, such as "<<" and "%=", for which the Checker has no grammar
// rule; those are refused there, at the place where another token was expected.
const char* const kPunct3[] = {"<<=", ">>="};
const char* const kPunct2[] = {"==", "!=", "<=", ">=", "&&", "||", "+=", "-=", "*=", "/=", "++",
                               "--", "->", "[[", "]]", "::", "<<", ">>", "%=", "&=", "|="};

// Scans left to right, each round consuming one newline, blank, comment, directive or token.
// Throws SubsetError with the current line for text no rule accepts. The result is never empty,
// since an End token is appended even for empty source, and both parsers rely on that last token.
std::vector<Token> Lex(const std::string& source)
{
    std::vector<Token> out;
    int line = 1;
    size_t i = 0;
    const size_t n = source.size();
    // True until a token has been read on the current line. Blanks and comments leave it alone, so
    // an indented directive is still accepted, while a '#' after a token is refused.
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
            // Newlines inside the comment still count, otherwise each later token and error would
            // carry a line number that is too low.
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
            // Trailing blanks, a carriage return among them, are cut first, because the directive
            // is then compared as exact text: two spaces after "#include" would be refused.
            while (!directive.empty() && std::isspace(static_cast<unsigned char>(directive.back())))
                directive.pop_back();
            if (directive != "#include <metal_stdlib>")
                throw SubsetError{line, "directive '" + directive + "' is not in the subset"};
            // Stops on the newline itself, not past it, so that the next round counts the line and
            // sets lineStart again.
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
        // A dot opens a number just when a digit follows. In ".5" it belongs to the number; in
        // "uv.x" it falls through and becomes punctuation.
        if (std::isdigit(static_cast<unsigned char>(c)) || (c == '.' && i + 1 < n && std::isdigit(source[i + 1])))
        {
            size_t j = i;
            while (j < n && (std::isalnum(static_cast<unsigned char>(source[j])) || source[j] == '.'))
                ++j;
            // An exponent's sign belongs to the number.
            while (j + 1 < n && (source[j - 1] == 'e' || source[j - 1] == 'E') &&
                   (source[j] == '-' || source[j] == '+'))
            {
                // For "1e-3" the first scan stops at '-' with "1e" read; since the character
                // before is 'e', the sign and the "3" are added and one token "1e-3" results.
                // Without this step it would read as "1e" minus 3.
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
        // compare at position i is bounded by the end of the string, so a short tail simply does
        // not match. The two-character table is consulted only while punct still holds one
        // character, which keeps a three-character match from being replaced by its own prefix.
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
    // The End token has empty text and the last line's number. Peek and Next in both parsers clamp
    // to it, so looking ahead or reading on at the end of the source stays inside the vector.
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
    // "void" and "sampler" have no scalar prefix and are let through here, so that return types
    // and sampler parameters pass the same test as the numeric types.
    if (name == "void" || name == "sampler")
        return true;
    // Each scalar name is tried as a prefix at position 0, so "uint3" does not match "int". What
    // is left decides: nothing, one digit 2 to 4, or for float and half a form like "4x4".
    // "float4x4" leaves "4x4" and passes; "int2x2" and "float5" do not.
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

// Names the checker accepts as calls. The list is wider than what FindBuiltin can run: "atan2",
// "reflect" or "select", for example, pass the check, and the Compiler then turns the call into a
// Fail node. A new function therefore needs an entry here as well as in FindBuiltin's tables.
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

// One to four letters, all from "xyzw" or all from "rgba"; repeats such as "xx" are fine, a mix
// such as "xg" is not. The empty name needs its own test because find_first_not_of reports npos
// for it, which would count as a match.
bool IsSwizzle(const std::string& name)
{
    if (name.empty() || name.size() > 4)
        return false;
    const bool xyzw = name.find_first_not_of("xyzw") == std::string::npos;
    const bool rgba = name.find_first_not_of("rgba") == std::string::npos;
    return xyzw || rgba;
}

// A parameter as the checker saw it. `indirect` is set when the type was followed by & or *, and
// `index` is the number in an attribute such as [[buffer(2)]], or -1 when the attribute has none.
struct KernelParam
{
    std::string type, name, attribute;
    bool indirect = false;
    int index = -1;
};
// Any function of the source, helpers included, and not just kernels. `bodyStart` is the index of
// the body's opening brace in the token vector, so it is meaningful only together with the same,
// unedited tokens.
struct KernelFunction
{
    std::string name;
    std::vector<KernelParam> params;
    size_t bodyStart = 0;
};

// A recursive descent parser that builds no tree: each method consumes the tokens of one grammar
// rule or throws SubsetError. It knows which names are declared but gives expressions no types, so
// a type mismatch passes here and is met, if at all, when the code runs.
class Checker
{
  public:
    explicit Checker(std::vector<Token> tokens) : m_T(std::move(tokens)) {}

    // Must run to its end before TakeFunctions and TakeTokens, which move the records and tokens
    // out and leave the checker unusable. The returned entries are a copy and hold just the
    // functions marked vertex, fragment or kernel.
    std::vector<MTLLibrary::Entry> Run()
    {
        while (Peek().kind != Tok::End)
            TopLevel();
        return m_Entries;
    }
    std::vector<KernelFunction> TakeFunctions() { return std::move(m_Kernels); }
    std::vector<Token> TakeTokens() { return std::move(m_T); }

  private:
    // Looking ahead past the end yields the End token, so callers can test Peek(1) without a
    // length check. Subtracting 1 from the size needs a vector that is not empty, which Lex
    // provides.
    const Token& Peek(size_t ahead = 0) const { return m_T[std::min(m_At + ahead, m_T.size() - 1)]; }
    bool Is(const char* text, size_t ahead = 0) const
    {
        return Peek(ahead).text == text && Peek(ahead).kind != Tok::End;
    }
    // Returns a copy and stays on the End token once it is reached. Loops that wait for a closing
    // token must therefore test for End or fail on it; waiting alone would not finish.
    Token Next()
    {
        Token t = Peek();
        if (m_At < m_T.size() - 1)
            ++m_At;
        return t;
    }
    // Reports the line of the token not yet consumed. Where the offending name has already been
    // read, the code throws SubsetError itself with the line of the previous token, m_T[m_At - 1],
    // or of a kept copy.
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

    // Struct names count from the moment TopLevel reaches their declaration, so a struct has to be
    // declared above its first use.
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
        // Address spaces and const are accepted in any order and number and then dropped: nothing
        // about them is kept in the parameter's record.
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
        // Side result of Type, read by TopLevel right after the call. It is reset on each call so
        // that a pointer parameter does not mark the next one as a pointer too.
        m_LastIndirect = false;
        while (Is("&") || Is("*"))
        {
            m_LastIndirect = true;
            Next();
        }
        return name;
    }

    // Reads zero or more [[...]] groups. The last one is left in m_LastAttribute and
    // m_LastAttributeIndex, so "[[buffer(2)]]" leaves "buffer" and 2, and "[[position]]" leaves
    // "position" and -1. With no group both keep their old contents, which is why TopLevel clears
    // them before each parameter.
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
            // Taking the reference creates the map entry, so the struct's own name is already a
            // known type while its fields are read. Just the field names are kept; types, array
            // lengths and attributes are read again from the tokens by ScanDeclarations.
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
            // ConstexprSampler adds its name to the innermost scope, and at program scope there is
            // none. A temporary one is made, its name moved to m_Globals, and the scope dropped
            // before the next function starts.
            m_Scopes.assign(1, {});
            ConstexprSampler();
            m_Globals.insert(m_Scopes.back().begin(), m_Scopes.back().end());
            m_Scopes.clear();
            return;
        }
        if (Is("constant") || Is("device") || Is("thread"))
            Fail("'" + Peek().text + "' is not in the subset at program scope");
        // The value 0 marks a helper function without a stage. A helper is checked and recorded
        // like the others but gets no entry, so newFunctionWithName cannot return it.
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
        // Functions are found by name alone: a second one would be run for the first's callers.
        if (m_Functions.count(name) != 0)
            throw SubsetError{m_T[m_At - 1].line,
                              "function '" + name + "' is defined twice (overloads are not in the subset)"};
        Expect("(");
        // Parameters get the outermost scope and Block opens another for the body. assign also
        // drops whatever an earlier function left behind.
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
        // The name is registered before the body is read, so a function may mention itself; one
        // defined further down is still an unknown name. This only satisfies the check: the
        // Compiler has no rule for running user functions and makes such a call a Fail node.
        m_Functions.insert(name);
        if (type != MTLFunctionType(0))
            m_Entries.push_back({name, type});
        // Has to be taken before Block consumes the brace, because the Compiler starts reading at
        // exactly this token and expects "{" there.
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
        // Records the name only. The settings are validated below and then read a second time by
        // ScanDeclarations, which assumes the shape enforced here: at least one group::value pair,
        // separated by commas.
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
            // Tested before Statement so that a body without its closing brace is reported as
            // such, and not as a failed expression at the end of the source.
            if (Peek().kind == Tok::End)
                Fail("missing '}'");
            Statement();
        }
        m_Scopes.pop_back();
    }

    // Handles one type with several names, such as "float a = 1, b[4], c". Initialisers go through
    // Assignment and not Expression, because Expression would swallow the comma that separates the
    // names.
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
            // The loop variable gets a scope of its own around the header and the body, so it is
            // gone after the loop and may reuse an outer name.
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
        // A type followed by "(" is a constructor call used as a statement, as in "float3(1.0);",
        // and has to be read as an expression. Any other statement that starts with a type is a
        // declaration.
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
    // The recursion makes assignment group from the right: "a = b = c" reads b = c first. The left
    // side may be any expression here; whether it can be written to is decided when the assignment
    // runs.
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
    // Operators are listed from the loosest level to the tightest, and each level reads its
    // operands from the next one. In "a + b * c" level 4 reads a, sees "+", and asks level 5 for
    // its right operand, which takes "b * c" whole. The loop gives grouping from the left: "a - b
    // - c" is (a - b) - c. The Compiler has the same table, and the two must stay equal.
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
    // A linear search is enough because just the existence of the name matters here, not which
    // scope wins. The Compiler settles shadowing through its own scopes.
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
        // A type, struct, library function or user function is accepted in an expression only as a
        // call, so "(" must follow. Names of textures, samplers and variables fall through to the
        // declaration test below.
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
                    // A method is judged by its name; whether the value before the dot is a
                    // texture comes out at run time, through the Value's texture index.
                    if (TextureMethods().count(member) == 0)
                        throw SubsetError{m_T[m_At - 1].line, "method '" + member + "' is not in the subset"};
                    Arguments();
                    continue;
                }
                // Since expressions have no types, a member is known if it is a swizzle or a field
                // of any struct seen so far. An unknown spelling is caught, a field of the wrong
                // struct is not.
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
    // Index of the next token to read; it stops at the End token and never goes back.
    size_t m_At = 0;
    std::map<std::string, std::set<std::string>> m_Structs;
    std::set<std::string> m_Functions;
    // Names by nesting depth, outermost first: the parameters, then one set for each open block or
    // for header. Empty between functions.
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

// A struct field as ScanDeclarations reads it from the tokens. "float4 w[16]" gives count 16, and
// "float2 uv [[attribute(1)]]" gives attribute "attribute" with index 1.
struct MetalStructField
{
    std::string type, name, attribute;
    int index = -1, count = 0; // attribute index; array length (0: not an array)
};
// Declared ahead because the image holds a vector of programs while a program needs types defined
// further down. std::vector accepts an incomplete element type as long as it is complete before
// the vector's members are used.
struct MetalProgram;
struct MetalProgramImage
{
    // Kept in the order the checker read them, since each function's bodyStart is an index into
    // this vector.
    std::vector<Token> tokens;
    std::vector<KernelFunction> functions;
    // What render stages need besides the functions: structs by name, constexpr samplers.
    std::map<std::string, std::vector<MetalStructField>> structs;
    // Compiled programs keep pointers to these descriptors and to the field vectors in `structs`.
    // A std::map does not move its elements on insertion, but copying the image would leave the
    // copy's programs pointing into the original.
    std::map<std::string, MTLSamplerDescriptor> samplers;
    // Each function compiled once when the library is made (functions[i] → programs[i]).
    std::vector<MetalProgram> programs;
};

// The executor's own types live in the named namespace: the compiled programs hold them.
namespace MetalShading
{
// Structs and constexpr samplers from checked tokens (the checker has refused anything else).
void ScanDeclarations(MetalProgramImage& image)
{
    const std::vector<Token>& t = image.tokens;
    // Looks for two token patterns, "struct NAME {" and "constexpr sampler NAME (", and ignores
    // the rest. It does little checking of its own and steps over fixed numbers of tokens, so it
    // must only be given tokens the Checker has accepted.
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
                // Steps over "[", the length and "]". For "float4 w[16];" the type is float4, the
                // name w, the count 16, and `at` ends on ";".
                if (t[at].text == "[")
                {
                    field.count = std::atoi(t[at + 1].text.c_str());
                    at += 3;
                }
                // For "[[attribute(0)]]" `at` goes from "[[" by two to "(", reads the index, goes
                // by three to "]]" and leaves it below. An attribute without a number skips the
                // middle step and keeps index -1.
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
            // Samplers are keyed by name for the whole source, those declared inside a function
            // too, which is why the Compiler can skip such a declaration as a statement. i + 4 is
            // the first token after "(".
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
                // A setting is three tokens, group, "::" and value, followed by an optional comma.
                at += 3;
                if (t[at].text == ",")
                    ++at;
            }
        }
    }
}

// Scalar kinds of the executor: values are held as doubles and stored by kind.
enum Kind
{
    kFloat,
    kInt,
    kUInt,
    kBool,
};

// Strips a trailing 2, 3 or 4 as the width and maps the rest to a kind: "uint3" gives kUInt with
// width 3, "half" gives kFloat with width 1. Names it does not list come out as kFloat, so callers
// that need a known type test IsBuiltinType or ConstantLayout first.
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

// A stored scalar or vector: its kind, width and bytes per component (half: 2).
struct Element
{
    // Describes storage in a buffer, while Value describes a value in hand. Half and float share
    // kFloat, so scalarBytes is what tells them apart when memory is read or written.
    Kind kind = kFloat;
    int width = 1;
    size_t scalarBytes = 4;
    // Vectors of three take the room of four: float3 has a stride of 16 bytes, float2 of 8, half3
    // of 8.
    size_t Stride() const { return scalarBytes * size_t(width == 3 ? 4 : width); }
};

Element ElementOf(const std::string& typeName)
{
    Element e;
    e.kind = KindOf(typeName, e.width);
    e.scalarBytes = typeName.compare(0, 4, "half") == 0 ? 2 : 4;
    return e;
}

// Everything an expression can yield. Plain values use `c`, where a double holds each 32-bit
// integer and each float exactly. `pointer` and `sampler` refer to memory owned by the bound
// buffers and sampler states or by the image, and are not freed here. Entries of `c` from `width`
// on are usually 0, so an index below 4 stays inside the array.
struct Value
{
    Kind kind = kFloat;
    int width = 1;
    double c[4] = {0, 0, 0, 0};
    // A pointer parameter: its bytes, element type and count.
    uint8_t* pointer = nullptr;
    Element element;
    // How many elements may be indexed from `pointer`; Eval compares each index with it before
    // touching memory.
    size_t elements = 0;
    // A texture or sampler parameter of a render stage (index into the stage's bindings).
    int texture = -1;
    const MTLSamplerDescriptor* sampler = nullptr;
};

// Where an assignment goes: a local's components (its slot), or a pointer's element.
struct Place
{
    // A place is either a slot (local >= 0) or an address in a buffer (address set), and with
    // neither it cannot be written. For a slot, `components` lists the targets in order: for "v.zx
    // = ..." it starts 2, 0 and count is 2.
    int local = -1;
    int components[4] = {0, 1, 2, 3};
    int count = 0;
    uint8_t* address = nullptr;
    Element element;
};

// Raised for anything that prevents a function from running to its end. Compiler::Function, the
// compute dispatch and the two render-stage functions catch it and turn it into text, so it does
// not leave them.
struct RunError
{
    std::string what;
};

// Brings a double into the range of its kind. Integers drop the fraction and wrap to 32 bits: -1
// as kUInt becomes 4294967295, and 4294967295 as kInt becomes -1. The step through a 64-bit
// integer makes that wrap possible, since a negative double has no direct conversion to uint32_t.
// Floats pass unchanged and keep double precision until they are stored in a buffer.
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
    // Working copy shared by read, write and the dispatch's sample hook, so a texel written by one
    // thread is what a thread run later in the same dispatch gets.
    std::vector<uint8_t> bytes;
    // Set by a write that landed inside the texture; textures without it are not copied back when
    // the dispatch ends.
    bool written = false;
};

// Bytes per texel of a format, with 0 standing for one that kernels cannot read or write.
// TextureMethod turns the 0 into a failure before it computes any offset.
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

// The library functions the executor runs, by what they compute.
enum class Builtin
{
    Unary, // one value, component by component (`unary`)
    Min,
    Max,
    Clamp,
    Pow,
    Dot,
    Length,
    Normalize,
    Distance,
    Mix,
    Fma,
    Step,
    Smoothstep,
    Cross,
};

using UnaryFunction = double (*)(double);

const std::pair<const char*, UnaryFunction> kUnaryBuiltins[] = {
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

// What a builtin is and how many arguments it reads; false for a name the executor does not run.
bool FindBuiltin(const std::string& name, Builtin& builtin, UnaryFunction& unary, size_t& arguments)
{
    // The tables are searched once per call site while compiling; at run time the node already
    // holds the id or the function pointer. For a name found in neither table the outputs are left
    // as the caller set them. `arguments` is the least number a call needs: extra ones are
    // allowed.
    for (const auto& entry : kUnaryBuiltins)
        if (name == entry.first)
        {
            builtin = Builtin::Unary;
            unary = entry.second;
            arguments = 1;
            return true;
        }
    static const struct
    {
        const char* name;
        Builtin builtin;
        size_t arguments;
    } others[] = {
        {"min", Builtin::Min, 2},
        {"max", Builtin::Max, 2},
        {"clamp", Builtin::Clamp, 3},
        {"pow", Builtin::Pow, 2},
        {"dot", Builtin::Dot, 2},
        {"length", Builtin::Length, 1},
        {"normalize", Builtin::Normalize, 1},
        {"distance", Builtin::Distance, 2},
        {"mix", Builtin::Mix, 3},
        {"fma", Builtin::Fma, 3},
        {"step", Builtin::Step, 2},
        {"smoothstep", Builtin::Smoothstep, 3},
        {"cross", Builtin::Cross, 2},
    };
    for (const auto& entry : others)
        if (name == entry.name)
        {
            builtin = entry.builtin;
            arguments = entry.arguments;
            return true;
        }
    return false;
}

// Expression nodes are run by Execution::Eval and statement nodes by Exec. Exec does nothing for
// an expression op, which is why the Compiler wraps expression statements in Evaluate. Fail can
// stand in either position, and both handle it.
enum class Op : uint8_t
{
    // Expressions.
    Constant,
    Local,
    Fail,      // a failure wherever the code is reached, run or not (its `list` is evaluated first)
    NoValue,   // a name without a value: fails when run
    Construct, // a type called as a function
    Call,      // a builtin
    Discard,
    Index,
    Sample,
    TextureMethod,
    Swizzle,
    PostStep,
    PreStep,
    Negate,
    Plus,
    Not,
    Arithmetic,
    Compare,
    Conditional,
    Assign,
    Paren,
    Comma,
    // Statements.
    Block,
    If,
    For,
    Declare,
    Evaluate,
    Return,
    ReturnStruct,
    Nothing,
};

enum class Compared : uint8_t
{
    Equal,
    NotEqual,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    And,
    Or,
};

enum class TextureCall : uint8_t
{
    Read,
    Write,
    Width,
    Height,
};

// One name of a declaration statement. `init` is the node index of its initialiser; without one
// the slot is set to zeros when the declaration runs.
struct Declared
{
    int slot;
    Kind kind;
    int width;
    int init; // -1: none
};

struct ReturnedMember
{
    std::string name;
    int slot;
};

// One node of a compiled function. Children are node indices (-1: none) in source order: a, b, c,
// d, then `declared`'s initialisers, then `list`.
struct Node
{
    // Which fields count depends on the op. Children are added before their parent, so a child's
    // index is smaller than its parent's and the tree cannot contain a cycle.
    Op op = Op::Nothing;
    int a = -1, b = -1, c = -1, d = -1;
    std::vector<int> list;
    // The first node below (or this one) that fails wherever it is reached; -1: none. A part of the
    // code that is not run (a branch not taken, what follows a return) still raises it.
    int firstFail = -1;
    // For a Local, the index into the run's slots. Names are gone by then: shadowing was settled
    // when the node was made.
    int slot = -1;
    int line = 0;
    Kind kind = kFloat;
    int width = 1;
    int components[4] = {0, 1, 2, 3};
    char arithmetic = '+';
    Compared compared = Compared::Equal;
    Builtin builtin = Builtin::Unary;
    UnaryFunction unary = nullptr;
    TextureCall textureCall = TextureCall::Read;
    bool up = true;   // ++ (else --)
    Value value;      // Constant
    std::string text; // Fail, NoValue: "line N: what"; Sample, TextureMethod: the method's failure
    // For Declare: names in source order, each with its own initialiser, so a later initialiser
    // sees the earlier names already set.
    std::vector<Declared> declared;
    std::vector<ReturnedMember> members; // ReturnStruct, the members in name order
    int positionMember = -1;             // ReturnStruct: the [[position]] member, -1: none
};

// Metal's constant-buffer layout of a scalar or vector: size and alignment.
bool ConstantLayout(const std::string& type, size_t& size, size_t& align)
{
    // Matrices are recognised by the 'x' in names like "float4x4" and refused along with structs
    // and textures. Callers report the false answer as a type that cannot be run.
    if (!IsBuiltinType(type) || type.find('x') != std::string::npos)
        return false;
    const Element e = ElementOf(type);
    size = e.Stride();
    // Scalars and vectors are aligned to their own padded size: float2 to 8 bytes, float3 and
    // float4 to 16.
    align = size;
    return true;
}

enum class Binding : uint8_t
{
    Buffer,
    Texture,
    Sampler,
    StageIn,
    ThreadPosition,
    Other,
};

// A parameter's type or a struct member's, as read from a buffer or a stage's inputs.
struct Layout
{
    // False for a matrix or a struct type; size and align then stay 0 and must not be used, as the
    // binding code divides by both.
    bool known = false; // ConstantLayout's answer
    size_t size = 0, align = 0;
    Element element;
    bool position = false; // a [[position]] member
    int attribute = -1;    // a member's [[attribute(n)]], -1: none
};

Layout LayoutOf(const std::string& type)
{
    Layout layout;
    layout.known = ConstantLayout(type, layout.size, layout.align);
    layout.element = ElementOf(type);
    return layout;
}

// How one parameter is bound when the function runs.
struct BoundParameter
{
    KernelParam param;
    Binding binding = Binding::Other;
    bool builtinType = false;
    int slot = -1;                                         // the parameter's own name (-1: bound member by member)
    // Points into the image's `structs`. `fieldSlots` and `fieldLayouts` run parallel to it, with
    // one entry per field in declaration order.
    const std::vector<MetalStructField>* fields = nullptr; // a struct's members, their slots in fieldSlots
    std::vector<int> fieldSlots;
    std::vector<Layout> fieldLayouts;
    Layout layout;
};
} // namespace MetalShading

// A function of a program image, compiled: what its parameters bind, the tree of its body.
struct MetalProgram
{
    std::string name;
    std::vector<Node> nodes;
    int body = -1;
    // How many Values a run needs. Each declaration in the function has a slot of its own, even
    // where an inner name hides an outer one.
    size_t slots = 0;
    std::string failure; // the body could not be read: raised whenever it runs
    std::vector<BoundParameter> parameters;
    std::vector<std::pair<int, const MTLSamplerDescriptor*>> samplers; // constexpr samplers by slot
};

namespace
{
// Reads a function's checked tokens once into its tree: names resolved to slots, builtins, swizzles
// and methods to ids, each failure the walk over the tokens would raise kept with its line.
class Compiler
{
  public:
    // Holds references only while compiling. Slot numbers and scopes start empty, so each function
    // needs a Compiler of its own.
    Compiler(const MetalProgramImage& image, MetalProgram& out) : m_T(image.tokens), m_Image(image), m_Out(out) {}

    // Gives parameters the lowest slots, then the image's samplers, then compiles the body. A
    // RunError from the body is stored as the program's failure and not passed on, so one function
    // that cannot be read leaves the library and its other functions usable.
    void Function(const KernelFunction& function)
    {
        m_Out.name = function.name;
        m_Scopes.emplace_back();
        for (const KernelParam& p : function.params)
        {
            BoundParameter bound;
            bound.param = p;
            static const std::pair<const char*, Binding> bindings[] = {
                {"buffer", Binding::Buffer},
                {"texture", Binding::Texture},
                {"sampler", Binding::Sampler},
                {"stage_in", Binding::StageIn},
                {"thread_position_in_grid", Binding::ThreadPosition}};
            // A parameter whose attribute matches none of these, or that has none, stays
            // Binding::Other and is refused when the function is run, not here.
            for (const auto& entry : bindings)
                if (p.attribute == entry.first)
                    bound.binding = entry.second;
            bound.builtinType = IsBuiltinType(p.type);
            bound.layout = LayoutOf(p.type);
            auto found = m_Image.structs.find(p.type);
            // A struct read from a buffer or from [[stage_in]] is split up: each field gets its
            // own slot under a name such as "in.uv". There is no slot for "in" itself, and Primary
            // relies on that to recognise member access.
            const bool members = found != m_Image.structs.end() &&
                                 (bound.binding == Binding::StageIn || bound.binding == Binding::Buffer);
            if (members)
            {
                bound.fields = &found->second;
                for (const MetalStructField& field : found->second)
                {
                    bound.fieldSlots.push_back(Declare(p.name + "." + field.name));
                    Layout layout = LayoutOf(field.type);
                    layout.position = field.attribute == "position";
                    layout.attribute = field.attribute == "attribute" ? field.index : -1;
                    bound.fieldLayouts.push_back(layout);
                }
            }
            else if (bound.binding != Binding::StageIn)
                bound.slot = Declare(p.name);
            m_Out.parameters.push_back(std::move(bound));
        }
        // Samplers share the parameters' scope, so a parameter of the same name keeps its slot,
        // and a local of the same name hides the sampler as it would any outer name.
        for (const auto& sampler : m_Image.samplers)
            if (m_Scopes[0].count(sampler.first) == 0)
                m_Out.samplers.emplace_back(Declare(sampler.first), &sampler.second);
        m_At = function.bodyStart;
        try
        {
            m_Out.body = Block();
        }
        catch (const RunError& failure)
        {
            m_Out.failure = failure.what;
            m_Out.body = -1;
        }
        // Taken last, since compiling the body keeps adding slots.
        m_Out.slots = m_Slots;
    }

  private:
    const Token& Peek(size_t ahead = 0) const { return m_T[std::min(m_At + ahead, m_T.size() - 1)]; }
    bool Is(const char* text) const { return Peek().kind != Tok::End && Peek().text == text; }
    // Returns the current token by reference and moves on, but stays on the End token. The token
    // vector does not change during compilation, so the reference remains valid.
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
            throw RunError{Where() + "'" + text + "' expected"};
    }
    std::string Where() const { return "line " + std::to_string(Peek().line) + ": "; }

    // Slot numbers only grow and are not reused when a scope closes. Declaring a name again in the
    // same scope makes it refer to the newer slot from then on.
    int Declare(const std::string& name)
    {
        const int slot = int(m_Slots++);
        m_Scopes.back()[name] = slot;
        return slot;
    }
    // Searches from the innermost scope outwards, so the nearest declaration wins. -1 is an
    // ordinary answer that Primary and Statement use to tell struct names from variables.
    int Find(const std::string& name) const
    {
        for (auto it = m_Scopes.rbegin(); it != m_Scopes.rend(); ++it)
        {
            auto found = it->find(name);
            if (found != it->end())
                return found->second;
        }
        return -1;
    }

    // The one place where nodes are appended. It also works out firstFail by taking the first
    // failure among the children in source order, or the node itself if it is a Fail. A node must
    // be complete when it is passed in: a child attached later would not be counted.
    int Add(Node node)
    {
        const int index = int(m_Out.nodes.size());
        int first = -1;
        const auto take = [&](int child)
        {
            if (first < 0 && child >= 0)
                first = m_Out.nodes[size_t(child)].firstFail;
        };
        for (int child : {node.a, node.b, node.c, node.d})
            take(child);
        for (const Declared& d : node.declared)
            take(d.init);
        for (int child : node.list)
            take(child);
        // The children come first because a Fail node's list is evaluated before it raises its own
        // text; a failure inside an argument therefore wins over the call's.
        if (first < 0 && node.op == Op::Fail)
            first = index;
        node.firstFail = first;
        m_Out.nodes.push_back(std::move(node));
        return index;
    }
    // Makes a node that raises the text when reached, with the line of the token now being looked
    // at. Compilation goes on afterwards, so the code ahead of the failure still runs first.
    int Failure(const std::string& what, std::vector<int> evaluatedFirst = {})
    {
        Node n;
        n.op = Op::Fail;
        n.text = Where() + what;
        n.list = std::move(evaluatedFirst);
        return Add(std::move(n));
    }
    // A failing declaration: the rest of it up to its ';' is not read (nothing past it runs).
    int FailedDeclaration(const std::string& what, std::vector<int> evaluatedFirst = {})
    {
        const int failed = Failure(what, std::move(evaluatedFirst));
        // Stops in front of the ';' without consuming it, because Statement and For both expect to
        // read it after a declaration.
        while (!Is(";") && Peek().kind != Tok::End)
            Next();
        return failed;
    }

    int Block()
    {
        Expect("{");
        m_Scopes.emplace_back();
        Node n;
        n.op = Op::Block;
        while (!Accept("}"))
        {
            if (Peek().kind == Tok::End)
                Expect("}");
            n.list.push_back(Statement());
        }
        m_Scopes.pop_back();
        return Add(std::move(n));
    }

    // Two names in a row are needed, so "float3(1.0)" or "x = 1" is an expression. In "const float
    // x" the two names are "const" and "float", and Declaration skips the qualifier.
    bool StartsDeclaration() const
    {
        if (Peek().kind != Tok::Name || Peek(1).kind != Tok::Name)
            return false;
        return IsBuiltinType(Peek().text) || Peek().text == "const" || Peek().text == "thread" ||
               m_Image.structs.count(Peek().text) != 0;
    }

    int Declaration()
    {
        while (Accept("const") || Accept("thread"))
        {
        }
        Node n;
        n.op = Op::Declare;
        auto structType = m_Image.structs.find(Peek().text);
        if (structType != m_Image.structs.end())
        {
            Next();
            const std::string name = Next().text;
            if (Is("=") || Is("["))
                return FailedDeclaration("struct local '" + name +
                                         "' is only declared, then set member by member, in the stand-in");
            // A struct local exists only as its members: "VOut o;" with fields position and uv
            // declares "o.position" and "o.uv". All of them start as zeros when the declaration
            // runs.
            for (const MetalStructField& field : structType->second)
            {
                Declared d{Declare(name + "." + field.name), kFloat, 1, -1};
                d.kind = KindOf(field.type, d.width);
                n.declared.push_back(d);
            }
            return Add(std::move(n));
        }
        const std::string type = Next().text;
        if (!IsBuiltinType(type))
            return FailedDeclaration("locals of type '" + type + "' are not run by the stand-in");
        do
        {
            const std::string name = Next().text;
            if (Is("["))
            {
                // The earlier names' initialisers run before it fails.
                std::vector<int> initialisers;
                for (const Declared& d : n.declared)
                    if (d.init >= 0)
                        initialisers.push_back(d.init);
                return FailedDeclaration("local arrays are not run by the stand-in", std::move(initialisers));
            }
            Declared d{-1, kFloat, 1, -1};
            d.kind = KindOf(type, d.width);
            if (Accept("="))
                d.init = Assignment();
            d.slot = Declare(name); // after the initialiser, which still sees an outer one of the name
            n.declared.push_back(d);
        } while (Accept(","));
        return Add(std::move(n));
    }

    int Statement()
    {
        if (Is("{"))
            return Block();
        Node n;
        if (Accept("if"))
        {
            n.op = Op::If;
            Expect("(");
            n.a = Expression();
            Expect(")");
            n.b = Statement();
            if (Accept("else"))
                n.c = Statement();
            return Add(std::move(n));
        }
        if (Accept("for"))
            return For();
        if (Accept("return"))
        {
            n.op = Op::Return;
            if (Accept(";"))
                return Add(std::move(n));
            // A name without a slot of its own, followed directly by ';', is taken for a struct
            // local, because those have slots for their members only. "return color;" with a
            // float4 local finds a slot and goes through Expression.
            const bool bare = Peek().kind == Tok::Name && Peek(1).text == ";" && Find(Peek().text) < 0;
            if (bare)
            {
                // A struct local: its members are the result.
                n.op = Op::ReturnStruct;
                ReturnMembers(Next().text, n);
            }
            else
                n.a = Expression();
            Expect(";");
            return Add(std::move(n));
        }
        int made = -1;
        // A function-scope constexpr sampler is already a parameter (the image's samplers).
        if (Is("constexpr"))
        {
            while (!Is(";") && Peek().kind != Tok::End)
                Next();
            // Adds an empty node of op Nothing so that the block's list holds a valid index for
            // this statement.
            made = Add(Node());
        }
        else if (StartsDeclaration())
            made = Declaration();
        else
        {
            n.op = Op::Evaluate;
            n.a = Expression();
            made = Add(std::move(n));
        }
        Expect(";");
        return made;
    }

    // The members of struct local `name` of the innermost scope that has any, in name order; the one
    // a struct of the source marks [[position]].
    void ReturnMembers(const std::string& name, Node& n)
    {
        // Collects the slots whose names begin with, for example, "o.", stopping at the innermost
        // scope that has some. The map is sorted, so for fields uv, position and color the members
        // come out as color, position, uv, and positionMember is 1.
        const std::string prefix = name + ".";
        for (auto scope = m_Scopes.rbegin(); scope != m_Scopes.rend() && n.members.empty(); ++scope)
            for (const auto& entry : *scope)
                if (entry.first.compare(0, prefix.size(), prefix) == 0)
                    n.members.push_back({entry.first.substr(prefix.size()), entry.second});
        for (const auto& entry : m_Image.structs)
            for (const MetalStructField& field : entry.second)
                if (field.attribute == "position")
                    for (size_t i = 0; i < n.members.size(); ++i)
                        if (n.members[i].name == field.name)
                            n.positionMember = int(i);
    }

    int For()
    {
        Node n;
        n.op = Op::For;
        Expect("(");
        // Opened before the initialiser and closed after the body, so the loop variable is visible
        // in the condition, the step and the body, and nowhere else.
        m_Scopes.emplace_back();
        if (!Accept(";"))
        {
            if (StartsDeclaration())
                n.a = Declaration();
            else
            {
                // An initialiser that is an expression is wrapped as a statement, since For runs
                // child `a` through Exec.
                Node e;
                e.op = Op::Evaluate;
                e.a = Expression();
                n.a = Add(std::move(e));
            }
            Expect(";");
        }
        if (!Is(";"))
            n.b = Expression();
        n.line = Peek().line; // where a loop that runs too long stops
        Expect(";");
        if (!Is(")"))
            n.c = Expression();
        Expect(")");
        n.d = Statement();
        m_Scopes.pop_back();
        // Built once here so that the running loop does no string work unless it has to stop.
        n.text = "line " + std::to_string(n.line) + ": a loop ran past a million rounds";
        return Add(std::move(n));
    }

    int Expression()
    {
        // A single expression is returned as it is, without a Comma node around it. That matters
        // for assignments, which need the bare node to learn where its value lives.
        const int first = Assignment();
        if (!Is(","))
            return first;
        Node n;
        n.op = Op::Comma;
        n.list.push_back(first);
        while (Accept(","))
            n.list.push_back(Assignment());
        return Add(std::move(n));
    }

    int Assignment()
    {
        const int left = Conditional();
        static const char* const ops[] = {"=", "+=", "-=", "*=", "/="};
        for (const char* op : ops)
            if (Accept(op))
            {
                Node n;
                n.op = Op::Assign;
                // The first character tells the forms apart: '=' stores the right side as it is,
                // while '+', '-', '*' or '/' asks for that arithmetic first.
                n.arithmetic = op[0];
                n.a = left;
                n.b = Assignment();
                n.line = Peek().line;
                return Add(std::move(n));
            }
        return left;
    }

    int Conditional()
    {
        const int condition = Binary(0);
        if (!Accept("?"))
            return condition;
        Node n;
        n.op = Op::Conditional;
        n.a = condition;
        n.b = Assignment();
        Expect(":");
        n.c = Conditional();
        return Add(std::move(n));
    }

    int Binary(int level)
    {
        static const std::vector<std::vector<std::string>> levels = {
            {"||"}, {"&&"}, {"==", "!="}, {"<", ">", "<=", ">="}, {"+", "-"}, {"*", "/", "%"}};
        // Lists the operators of levels 0 to 3 flattened in the same order as `levels`; changing
        // one table without the other would silently swap comparisons.
        static const Compared compared[] = {Compared::Or,        Compared::And,         Compared::Equal,
                                            Compared::NotEqual,  Compared::Less,        Compared::Greater,
                                            Compared::LessEqual, Compared::GreaterEqual};
        if (level == int(levels.size()))
            return Unary();
        int v = Binary(level + 1);
        for (;;)
        {
            bool matched = false;
            for (const std::string& op : levels[size_t(level)])
                if (Peek().kind == Tok::Punct && Peek().text == op)
                {
                    Next();
                    Node n;
                    n.a = v;
                    n.b = Binary(level + 1);
                    if (level >= 4)
                    {
                        n.op = Op::Arithmetic;
                        n.arithmetic = op[0];
                    }
                    else
                    {
                        n.op = Op::Compare;
                        // Finds the operator's position in the flattened table. For "<=" at level
                        // 3 the lower levels hold 1 + 1 + 2 = 4 operators, its own position is 2,
                        // and entry 6 is LessEqual. The pointer subtraction works because `op` is
                        // a reference into the level's vector; a copy would break it.
                        size_t at = 0;
                        for (int l = 0; l < level; ++l)
                            at += levels[size_t(l)].size();
                        at += size_t(&op - levels[size_t(level)].data());
                        n.compared = compared[at];
                    }
                    v = Add(std::move(n));
                    matched = true;
                    break;
                }
            if (!matched)
                return v;
        }
    }

    int Unary()
    {
        Node n;
        if (Accept("-"))
            n.op = Op::Negate;
        else if (Accept("+"))
            n.op = Op::Plus;
        else if (Accept("!"))
            n.op = Op::Not;
        else if (Is("++") || Is("--"))
        {
            // "++x" takes a postfix expression as its operand because it must be something that
            // can be written to; the sign and "!" take any unary expression, so "-!x" nests.
            n.op = Op::PreStep;
            n.up = Next().text == "++";
            n.a = Postfix();
            n.line = Peek().line;
            return Add(std::move(n));
        }
        else
            return Postfix();
        n.a = Unary();
        return Add(std::move(n));
    }

    // Called with "(" already consumed. The order of the tests gives the meaning:
    // discard_fragment, then a type used as a constructor, then the library functions.
    int Call(const std::string& name)
    {
        Node n;
        if (name == "discard_fragment")
        {
            Expect(")");
            n.op = Op::Discard;
            return Add(std::move(n));
        }
        if (!Accept(")"))
        {
            do
                n.list.push_back(Assignment());
            while (Accept(","));
            Expect(")");
        }
        if (IsBuiltinType(name))
        {
            n.op = Op::Construct;
            n.kind = KindOf(name, n.width);
            return Add(std::move(n));
        }
        // A name the tables do not know keeps this 1, so a call to it without arguments is
        // reported as needing more, and otherwise as not run. In both cases the arguments go along
        // and are evaluated before the failure is raised.
        size_t arguments = 1;
        const bool known = FindBuiltin(name, n.builtin, n.unary, arguments);
        if (n.list.size() < arguments)
            return Failure("'" + name + "' takes more arguments", std::move(n.list));
        if (!known)
            return Failure("'" + name + "' is not run by the stand-in's kernels", std::move(n.list));
        n.op = Op::Call;
        return Add(std::move(n));
    }

    int Primary()
    {
        const Token t = Next();
        Node n;
        if (t.kind == Tok::Number)
        {
            const char last = t.text.back();
            // A point, an exponent or a final f or h makes the literal a float, a final u an
            // unsigned integer, and the rest are signed: "2" is kInt, "2.0" and "2h" are kFloat,
            // "3u" is kUInt. The kind decides later whether "/" truncates.
            const bool real = t.text.find_first_of(".eE") != std::string::npos || last == 'f' || last == 'h';
            n.op = Op::Constant;
            n.value.kind = last == 'u' || last == 'U' ? kUInt : real ? kFloat : kInt;
            n.value.c[0] = std::strtod(t.text.c_str(), nullptr);
            return Add(std::move(n));
        }
        if (t.text == "(")
        {
            // Parentheses keep a node of their own. Evaluation gives the inner expression a place
            // that is not handed on, so "(a) = 1" is refused as an assignment.
            n.op = Op::Paren;
            n.a = Expression();
            Expect(")");
            return Add(std::move(n));
        }
        if (t.text == "true" || t.text == "false")
        {
            n.op = Op::Constant;
            n.value.kind = kBool;
            n.value.c[0] = t.text == "true" ? 1 : 0;
            return Add(std::move(n));
        }
        if (Accept("("))
            return Call(t.text);
        n.slot = Find(t.text);
        // For "in.uv.x" there is no slot "in", so "in.uv" is looked up and its dot and name are
        // consumed here; ".x" is left to Postfix as a swizzle. If neither is found the node
        // becomes NoValue, which fails only if it is actually evaluated, unlike Fail.
        if (n.slot < 0 && Peek().text == "." && Peek(1).kind == Tok::Name)
        {
            // A struct's member held as its own local ("in.uv").
            n.slot = Find(t.text + "." + Peek(1).text);
            if (n.slot < 0)
                n.text = Where() + "'" + t.text + "' has no value here";
            Next();
            Next();
        }
        else if (n.slot < 0)
            n.text = Where() + "'" + t.text + "' has no value here";
        n.op = n.slot < 0 ? Op::NoValue : Op::Local;
        return Add(std::move(n));
    }

    static bool IsTextureCall(const std::string& member, TextureCall& call)
    {
        static const std::pair<const char*, TextureCall> calls[] = {{"read", TextureCall::Read},
                                                                    {"write", TextureCall::Write},
                                                                    {"get_width", TextureCall::Width},
                                                                    {"get_height", TextureCall::Height}};
        for (const auto& entry : calls)
            if (member == entry.first)
            {
                call = entry.second;
                return true;
            }
        return false;
    }

    int Postfix()
    {
        int v = Primary();
        for (;;)
        {
            Node n;
            n.a = v;
            if (Accept("["))
            {
                n.op = Op::Index;
                n.b = Expression();
                Expect("]");
                n.line = Peek().line;
            }
            else if (Accept("."))
            {
                const std::string member = Next().text;
                TextureCall call = TextureCall::Read;
                // sample takes exactly a sampler and a coordinate. Any further argument makes the
                // Expect below throw, which ends the compilation of the whole body and not just of
                // this call.
                if (Is("(") && (member == "sample" || IsTextureCall(member, call)))
                {
                    // Not on a texture: fails as a method the executor does not run, before its arguments.
                    n.text = Where() + "method '" + member + "' is not run by the stand-in's kernels";
                    Next();
                    if (member == "sample")
                    {
                        n.op = Op::Sample;
                        n.b = Assignment();
                        Expect(",");
                        n.c = Assignment();
                    }
                    else
                    {
                        n.op = Op::TextureMethod;
                        n.textureCall = call;
                        // write has its value first and its coordinate second, while read has just
                        // the coordinate. The coordinate goes to child `c` in both cases, so
                        // TextureMethod can fetch it the same way.
                        if (call == TextureCall::Write)
                        {
                            n.b = Assignment();
                            Expect(",");
                        }
                        if (call == TextureCall::Read || call == TextureCall::Write)
                            n.c = Assignment();
                    }
                    Expect(")");
                    n.line = Peek().line;
                }
                else if (Is("("))
                {
                    v = Failure("method '" + member + "' is not run by the stand-in's kernels", {v});
                    // Nothing past it runs: its arguments are read over only.
                    Next();
                    if (!Accept(")"))
                    {
                        do
                            Assignment();
                        while (Accept(","));
                        Expect(")");
                    }
                    continue;
                }
                else if (!IsSwizzle(member))
                {
                    v = Failure("member '" + member + "' is not run by the stand-in's kernels", {v});
                    continue;
                }
                else
                {
                    // Maps letters to component numbers: "bgra" gives 2, 1, 0, 3 and "xy" gives 0,
                    // 1. The first set with a matching letter is used, which is enough because
                    // IsSwizzle has already refused mixed names.
                    n.op = Op::Swizzle;
                    n.width = int(member.size());
                    const std::string names = member.find_first_of("xyzw") != std::string::npos ? "xyzw" : "rgba";
                    for (int i = 0; i < n.width; ++i)
                    {
                        const size_t at = names.find(member[size_t(i)]);
                        n.components[i] = at == std::string::npos ? 0 : int(at);
                    }
                }
            }
            else if (Is("++") || Is("--"))
            {
                n.op = Op::PostStep;
                n.up = Next().text == "++";
                n.line = Peek().line;
            }
            else
                return v;
            v = Add(std::move(n));
        }
    }

    const std::vector<Token>& m_T;
    const MetalProgramImage& m_Image;
    MetalProgram& m_Out;
    size_t m_At = 0;
    size_t m_Slots = 0;
    std::vector<std::map<std::string, int>> m_Scopes;
};

// Runs a compiled function over its slots (the caller's scratch, parameters bound): the same
// arithmetic in the same order as the source's walk, so every result is the walk's.
class Execution
{
  public:
    // Serves one run: m_Returned and `discarded` are not reset. The program must stay alive and
    // unchanged, since its nodes are used by address, and `slots` must hold at least program.slots
    // values with the parameters already bound.
    Execution(const MetalProgram& program, Value* slots) : m_Nodes(program.nodes.data()), m_Slots(slots) {}

    void Run(const MetalProgram& program)
    {
        // A body of -1 means the function could not be compiled; the stored reason is raised now,
        // with the line it had then.
        if (program.body < 0)
            throw RunError{program.failure};
        Exec(program.body);
    }

    // Render stages: `sample` goes to the stage's hook. Kernels: the textures bound at each index.
    const MetalStageBindings* bindings = nullptr;
    KernelTexture* kernelTextures = nullptr;
    Value result;
    const Node* returnedStruct = nullptr; // the `return` of a struct local (its members stay in their slots)
    bool discarded = false;

  private:
    const Node& At(int n) const { return m_Nodes[n]; }
    static bool Truthy(const Value& v) { return v.c[0] != 0; }
    // A part of the code that is not run: it still raises a failure that does not depend on values.
    void Walk(int n) const
    {
        // Looks up the precomputed first failure in constant time and evaluates nothing, so
        // skipped code has no side effects.
        if (n >= 0 && At(n).firstFail >= 0)
            throw RunError{At(At(n).firstFail).text};
    }
    [[noreturn]] static void Fail(int line, const std::string& what)
    {
        throw RunError{"line " + std::to_string(line) + ": " + what};
    }

    void Exec(int n)
    {
        const Node& node = At(n);
        switch (node.op)
        {
        case Op::Block:
            for (int statement : node.list)
            {
                // After a return or a discard the remaining statements are only walked: they can
                // still raise a fixed failure but change no slot.
                if (m_Returned)
                    Walk(statement);
                else
                    Exec(statement);
            }
            return;
        case Op::If:
        {
            // The branches are handled in source order, whichever is taken, so of two failures the
            // one written first is raised.
            const bool taken = Truthy(Root(node.a));
            if (taken)
                Exec(node.b);
            else
                Walk(node.b);
            if (node.c >= 0)
            {
                if (!taken)
                    Exec(node.c);
                else
                    Walk(node.c);
            }
            return;
        }
        case Op::For:
            For(node);
            return;
        case Op::Declare:
            for (const Declared& d : node.declared)
            {
                // A fresh Value each time, so a variable declared in a loop body starts from its
                // initialiser, or from zeros, in each round and not from the previous one's
                // result.
                Value v;
                v.kind = d.kind;
                v.width = d.width;
                if (d.init >= 0)
                {
                    const Value init = Root(d.init);
                    // One component is spread over all: "float3 v = 0.5" gives 0.5 three times.
                    // Otherwise the index is held at the initialiser's last component. Normalise
                    // converts to the declared kind, so "int i = 2.7" stores 2.
                    for (int i = 0; i < v.width; ++i)
                        v.c[i] = Normalise(v.kind, init.c[init.width == 1 ? 0 : std::min(i, init.width - 1)]);
                }
                m_Slots[d.slot] = v;
            }
            return;
        case Op::Evaluate:
            Root(node.a);
            return;
        case Op::Return:
            if (node.a >= 0)
                result = Root(node.a);
            m_Returned = true;
            return;
        case Op::ReturnStruct:
            // The members stay in the slots and only the node is remembered, so the caller has to
            // read them before the slots are cleared for another run.
            returnedStruct = &node;
            m_Returned = true;
            return;
        case Op::Fail:
            Eval(n, nullptr);
            return;
        default:
            return;
        }
    }

    void For(const Node& node)
    {
        if (node.a >= 0)
            Exec(node.a);
        bool go = node.b < 0 || Truthy(Root(node.b));
        // The step and the body are checked for fixed failures once before the loop, so they are
        // raised even if the condition is false from the start.
        Walk(node.c);
        Walk(node.d);
        for (int rounds = 0; go && !m_Returned; ++rounds)
        {
            if (rounds > 1000000)
                throw RunError{node.text};
            Exec(node.d);
            // A return inside the body leaves at once, before the step and the condition could run
            // and change slots again.
            if (m_Returned)
                break;
            if (node.c >= 0)
                Root(node.c);
            go = node.b < 0 || Truthy(Root(node.b));
        }
    }

    // An expression where an assignment may stand: it has its own place.
    Value Root(int n)
    {
        // The throwaway place lets an expression at this level, such as the step "i++" of a loop,
        // write its result back although nobody asks where the value lives.
        Place place;
        return Eval(n, &place);
    }

    // Writes to a buffer element or to chosen components of a slot, and converts to the target's
    // kind, not the value's. A single component is spread over all targets. `line` is used only
    // for the failure text.
    void Store(const Place& place, const Value& v, int line)
    {
        if (place.address != nullptr)
        {
            const Element& e = place.element;
            for (int i = 0; i < e.width; ++i)
            {
                const double value = Normalise(e.kind, v.c[v.width == 1 ? 0 : std::min(i, v.width - 1)]);
                uint8_t* at = place.address + size_t(i) * e.scalarBytes;
                if (e.kind == kFloat && e.scalarBytes == 4)
                {
                    // Here a float loses its double precision and becomes 32 bits. memcpy is used
                    // because the address is a plain byte pointer and need not be aligned for a
                    // float.
                    const float f = static_cast<float>(value);
                    std::memcpy(at, &f, 4);
                }
                else if (e.kind == kFloat)
                    Fail(line, "half storage is not run by the stand-in");
                else
                {
                    // Signed and unsigned values share this path: -1 goes through the 64-bit
                    // integer to the bits 0xFFFFFFFF, which Load turns back into -1 for a signed
                    // element.
                    const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(value));
                    std::memcpy(at, &u, 4);
                }
            }
            return;
        }
        if (place.local < 0)
            Fail(line, "'' cannot be assigned");
        // Just the listed components change. With "v.zx = float2(5, 6)" component 2 becomes 5 and
        // component 0 becomes 6, while y stays.
        Value& local = m_Slots[place.local];
        for (int i = 0; i < place.count; ++i)
            local.c[place.components[i]] = Normalise(local.kind, v.c[v.width == 1 ? 0 : std::min(i, v.width - 1)]);
    }

    static Value Arithmetic(char op, const Value& a, const Value& b)
    {
        Value r;
        // The result is float if either side is, else unsigned if either side is, else signed; two
        // bools add up to an int. A scalar is spread over the other side's width.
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
                // Integer division drops the fraction, 7 / 2 giving 3, and dividing by 0 gives 0.
                // Floats follow the usual rules, so dividing by 0 gives an infinity or a NaN.
                v = r.kind == kFloat ? x / y : (y == 0 ? 0 : std::trunc(x / y));
                break;
            case '%':
                v = r.kind == kFloat ? std::fmod(x, y) : (y == 0 ? 0 : std::fmod(x, y));
                break;
            }
            // Wraps integer results to 32 bits: 3u - 5u is -2 as a double and becomes 4294967294.
            r.c[i] = Normalise(r.kind, v);
        }
        return r;
    }

    static Value Compare(Compared op, const Value& a, const Value& b)
    {
        const double x = a.c[0], y = b.c[0];
        bool v = false;
        switch (op)
        {
        case Compared::Equal:
            v = x == y;
            break;
        case Compared::NotEqual:
            v = x != y;
            break;
        case Compared::Less:
            v = x < y;
            break;
        case Compared::Greater:
            v = x > y;
            break;
        case Compared::LessEqual:
            v = x <= y;
            break;
        case Compared::GreaterEqual:
            v = x >= y;
            break;
        case Compared::And:
            v = x != 0 && y != 0;
            break;
        case Compared::Or:
            v = x != 0 || y != 0;
            break;
        }
        Value r;
        r.kind = kBool;
        r.c[0] = v ? 1 : 0;
        return r;
    }

    // Kept as an int so that ++ and -- leave the operand's kind alone: by Arithmetic's rules an
    // unsigned or a float operand still gives its own kind.
    static Value One()
    {
        Value one;
        one.kind = kInt;
        one.c[0] = 1;
        return one;
    }

    // The counterpart of Store: components lie scalarBytes apart from `address` on, and the
    // padding of a three-wide vector is not read. The caller must have checked the bounds.
    Value Load(uint8_t* address, const Element& e, int line)
    {
        Value v;
        v.kind = e.kind;
        v.width = e.width;
        for (int i = 0; i < v.width; ++i)
        {
            const uint8_t* at = address + size_t(i) * e.scalarBytes;
            if (v.kind == kFloat && e.scalarBytes == 4)
            {
                float f;
                std::memcpy(&f, at, 4);
                v.c[i] = f;
            }
            else if (v.kind == kFloat)
                Fail(line, "half storage is not run by the stand-in");
            else
            {
                uint32_t u;
                std::memcpy(&u, at, 4);
                v.c[i] = v.kind == kInt ? double(int32_t(u)) : double(u);
            }
        }
        return v;
    }

    // Computes the value of a node. When `place` is given, it is also filled with where that value
    // lives, for the benefit of an assignment or a step; null means the caller has no use for it.
    // Results that are not storage have to clear the place, or a write would land on one of their
    // operands.
    Value Eval(int n, Place* place)
    {
        const Node& node = At(n);
        switch (node.op)
        {
        case Op::Constant:
            return node.value;
        case Op::Local:
        {
            const Value& v = m_Slots[node.slot];
            if (place != nullptr)
            {
                *place = Place();
                place->local = node.slot;
                place->count = v.width;
            }
            return v;
        }
        case Op::Fail:
            // The arguments of a call that cannot run are still evaluated, so their own side
            // effects and failures come before this text.
            for (int child : node.list)
                Root(child);
            throw RunError{node.text};
        case Op::NoValue:
            throw RunError{node.text};
        case Op::Construct:
        {
            Value r;
            r.kind = node.kind;
            r.width = node.width;
            int at = 0, firstWidth = 0;
            for (int arg : node.list)
            {
                const Value a = Root(arg);
                if (firstWidth == 0)
                    firstWidth = a.width;
                // Arguments are unpacked from left to right: float4(uv, 0, 1) takes two components
                // from uv and one from each number. At most four are kept, which bounds the array.
                for (int i = 0; i < a.width && at < 4; ++i)
                    r.c[at++] = Normalise(r.kind, a.c[i]);
            }
            // A single scalar argument fills the whole vector, so float3(0.5) is 0.5 three times;
            // in the other cases components without a source become 0.
            for (; at < r.width; ++at)
                r.c[at] = at > 0 && node.list.size() == 1 && firstWidth == 1 ? r.c[0] : 0;
            return r;
        }
        case Op::Call:
            return Call(node);
        case Op::Discard:
            // Marks the run as returned as well, so that nothing after the discard is executed.
            discarded = true;
            m_Returned = true;
            return Value();
        case Op::Index:
        {
            Value v = Eval(node.a, place);
            const Value index = Root(node.b);
            if (v.pointer == nullptr)
                Fail(node.line, "indexing a value that is not a buffer is not run by the stand-in");
            const int64_t i = static_cast<int64_t>(index.c[0]);
            // The sign is tested first because the cast to size_t would turn a negative index into
            // a huge one with a misleading message. `elements` already allows for the binding
            // offset, so this check is what keeps the load below and a later store inside the
            // buffer.
            if (i < 0 || size_t(i) >= v.elements)
                Fail(node.line,
                     "index " + std::to_string(i) + " is outside its buffer of " + std::to_string(v.elements));
            const Element e = v.element;
            uint8_t* address = v.pointer + size_t(i) * e.Stride();
            // The element is loaded even if it is about to be overwritten. After that the place is
            // set to the element's address, replacing the place of the pointer parameter itself.
            v = Load(address, e, node.line);
            if (place != nullptr)
            {
                *place = Place();
                place->address = address;
                place->element = e;
            }
            return v;
        }
        case Op::Sample:
        {
            // The texture is evaluated and tested before the sampler and the coordinate, so
            // calling the method on something else is reported without running the arguments.
            const Value texture = Eval(node.a, place);
            if (texture.texture < 0)
                throw RunError{node.text};
            const Value sampler = Root(node.b);
            const Value uv = Root(node.c);
            if (sampler.sampler == nullptr)
                Fail(node.line, "'sample' without a sampler is not run by the stand-in");
            Value r;
            r.width = 4;
            const double coords[2] = {uv.c[0], uv.c[1]};
            // The hook writes the four components straight into the result. Without a hook the
            // result stays at zeros.
            if (bindings != nullptr && bindings->sample)
                bindings->sample(texture.texture, *sampler.sampler, coords, r.c);
            if (place != nullptr)
                *place = Place();
            return r;
        }
        case Op::TextureMethod:
        {
            const Value texture = Eval(node.a, place);
            if (texture.texture < 0)
                throw RunError{node.text};
            const Value r = TextureMethod(node, texture.texture);
            if (place != nullptr)
                *place = Place();
            return r;
        }
        case Op::Swizzle:
        {
            const Value v = Eval(node.a, place);
            Value r;
            r.kind = v.kind;
            r.width = node.width;
            for (int i = 0; i < r.width; ++i)
                r.c[i] = v.c[node.components[i]];
            if (place != nullptr)
            {
                if (place->address != nullptr)
                    *place = Place(); // a member of a buffer element is no place here
                else
                {
                    place->count = r.width;
                    for (int i = 0; i < r.width; ++i)
                        place->components[i] = node.components[i];
                }
            }
            return r;
        }
        case Op::PostStep:
        {
            // `v` is the value before the step and is what the expression yields: "i++" with i at
            // 4 stores 5 and gives 4.
            const Value v = Eval(node.a, place);
            if (place != nullptr)
                Store(*place, Arithmetic(node.up ? '+' : '-', v, One()), node.line);
            return v;
        }
        case Op::PreStep:
        {
            // Always has a place of its own to store through, and yields the new value: "++i" with
            // i at 4 stores 5 and gives 5.
            Place p;
            const Value v = Arithmetic(node.up ? '+' : '-', Eval(node.a, &p), One());
            Store(p, v, node.line);
            return v;
        }
        case Op::Negate:
        {
            Value v = Eval(node.a, nullptr);
            // Normalised because negation can leave the kind's range: minus 1u becomes 4294967295.
            for (int i = 0; i < v.width; ++i)
                v.c[i] = Normalise(v.kind, -v.c[i]);
            return v;
        }
        case Op::Plus:
            return Eval(node.a, nullptr);
        case Op::Not:
        {
            Value v = Eval(node.a, nullptr);
            v.kind = kBool;
            v.width = 1;
            v.c[0] = v.c[0] == 0 ? 1 : 0;
            return v;
        }
        case Op::Arithmetic:
        case Op::Compare:
        {
            const Value left = Eval(node.a, place);
            const Value right = Eval(node.b, nullptr);
            // The left operand has filled the place with its own storage. Clearing it keeps "a + b
            // = c" from being accepted as an assignment to a.
            if (place != nullptr)
                *place = Place();
            return node.op == Op::Arithmetic ? Arithmetic(node.arithmetic, left, right)
                                             : Compare(node.compared, left, right);
        }
        case Op::Conditional:
        {
            const bool taken = Truthy(Eval(node.a, place));
            if (taken)
            {
                // The arm not chosen is only walked for fixed failures. As with if, the two arms
                // are handled in source order, so the failure written first is the one raised.
                const Value r = Root(node.b);
                Walk(node.c);
                return r;
            }
            Walk(node.b);
            return Eval(node.c, nullptr);
        }
        case Op::Assign:
        {
            // The target is settled before the right side runs, index expressions included. In
            // "b[i] = i++" the element is therefore the one for the old i.
            Place target;
            const Value left = Eval(node.a, &target);
            const Value right = Root(node.b);
            const Value r = node.arithmetic == '=' ? right : Arithmetic(node.arithmetic, left, right);
            if (target.address == nullptr && target.local < 0)
                Fail(node.line, "the left of an assignment is not a place");
            Store(target, r, node.line);
            return r;
        }
        case Op::Paren:
            return Root(node.a);
        case Op::Comma:
        {
            Value v;
            for (int item : node.list)
                v = Root(item);
            return v;
        }
        default:
            return Value();
        }
    }

    Value Call(const Node& node)
    {
        // At most three arguments are read; the rest are evaluated for what they do.
        Value args[3];
        size_t count = 0;
        for (int arg : node.list)
        {
            Value v = Root(arg);
            if (count < 3)
                args[count++] = v;
        }
        // The result begins as a copy of the first argument and so takes over its kind and width;
        // the cases that need another shape change it. `b` and `t` refer to `args`, not to `r`,
        // and stay intact while `r` is overwritten.
        Value r = args[0];
        const Value &b = args[1], &t = args[2];
        switch (node.builtin)
        {
        case Builtin::Unary:
            for (int i = 0; i < r.width; ++i)
                r.c[i] = node.unary(r.c[i]);
            break;
        case Builtin::Min:
        case Builtin::Max:
            for (int i = 0; i < r.width; ++i)
                r.c[i] = node.builtin == Builtin::Min ? std::min(r.c[i], b.c[b.width == 1 ? 0 : i])
                                                      : std::max(r.c[i], b.c[b.width == 1 ? 0 : i]);
            break;
        case Builtin::Clamp:
            for (int i = 0; i < r.width; ++i)
                r.c[i] = std::clamp(r.c[i], b.c[b.width == 1 ? 0 : i], t.c[t.width == 1 ? 0 : i]);
            break;
        case Builtin::Pow:
            for (int i = 0; i < r.width; ++i)
                r.c[i] = std::pow(r.c[i], b.c[b.width == 1 ? 0 : i]);
            break;
        case Builtin::Dot:
        {
            // Adds the products over the first argument's width and shrinks to a scalar: (1,2,3)
            // with (4,5,6) gives 32.
            double sum = 0;
            for (int i = 0; i < r.width; ++i)
                sum += r.c[i] * b.c[i];
            r.width = 1;
            r.c[0] = sum;
            break;
        }
        case Builtin::Length:
        case Builtin::Normalize:
        case Builtin::Distance:
        {
            // distance is the length of the difference, so after this subtraction it shares the
            // rest with length. normalize needs the same sum but divides by the root and keeps the
            // vector.
            if (node.builtin == Builtin::Distance)
                for (int i = 0; i < r.width; ++i)
                    r.c[i] -= b.c[b.width == 1 ? 0 : i];
            double sum = 0;
            for (int i = 0; i < r.width; ++i)
                sum += r.c[i] * r.c[i];
            const double size = std::sqrt(sum);
            if (node.builtin == Builtin::Normalize)
                for (int i = 0; i < r.width; ++i)
                    r.c[i] /= size;
            else
            {
                r.width = 1;
                r.c[0] = size;
            }
            break;
        }
        case Builtin::Mix:
        case Builtin::Fma:
            for (int i = 0; i < r.width; ++i)
            {
                const double bi = b.c[b.width == 1 ? 0 : i], ti = t.c[t.width == 1 ? 0 : i];
                // mix moves from the first value towards the second: 2 and 6 at 0.25 give 2 + 4 *
                // 0.25 = 3. fma is first times second plus third.
                r.c[i] = node.builtin == Builtin::Fma ? r.c[i] * bi + ti : r.c[i] + (bi - r.c[i]) * ti;
            }
            break;
        case Builtin::Step:
        {
            // step(edge, x): 0 below the edge, else 1; the result has the wider argument's width.
            const Value edge = r;
            r = b;
            for (int i = 0; i < r.width; ++i)
                r.c[i] = b.c[i] < edge.c[edge.width == 1 ? 0 : i] ? 0.0 : 1.0;
            break;
        }
        case Builtin::Smoothstep:
        {
            // Copied before `r` is replaced by the third argument, whose shape the result takes.
            // For edges 0 and 2 and x = 0.5, s is 0.25 and the result is 0.0625 * 2.5 = 0.15625.
            const Value lo = r;
            r = t;
            for (int i = 0; i < r.width; ++i)
            {
                const double e0 = lo.c[lo.width == 1 ? 0 : i], e1 = b.c[b.width == 1 ? 0 : i];
                const double s = std::clamp((t.c[i] - e0) / (e1 - e0), 0.0, 1.0);
                r.c[i] = s * s * (3.0 - 2.0 * s);
            }
            break;
        }
        case Builtin::Cross:
        {
            // The copy is needed because each component reads two others of the first argument,
            // and `r` is overwritten on the way. (1,0,0) with (0,1,0) gives (0,0,1).
            const Value a = r;
            r.c[0] = a.c[1] * b.c[2] - a.c[2] * b.c[1];
            r.c[1] = a.c[2] * b.c[0] - a.c[0] * b.c[2];
            r.c[2] = a.c[0] * b.c[1] - a.c[1] * b.c[0];
            break;
        }
        }
        // Applied once for all builtins: integer results are truncated and wrapped to their kind,
        // float results pass through.
        for (int i = 0; i < r.width; ++i)
            r.c[i] = Normalise(r.kind, r.c[i]);
        return r;
    }

    // tex.read(coord), tex.write(value, coord), tex.get_width(), tex.get_height() on a kernel's
    // texture; a coordinate outside the texture reads 0 and writes nothing, as on the device.
    Value TextureMethod(const Node& node, int index)
    {
        // Value and coordinate are evaluated before the binding is looked at, so their failures
        // come first. For get_width and get_height both stay at their defaults.
        Value value, coord;
        if (node.b >= 0)
            value = Root(node.b);
        if (node.c >= 0)
            coord = Root(node.c);
        Value r;
        // `index` was checked to be below 31 when the parameter was bound, which matches the size
        // of the dispatch's array. Render stages leave kernelTextures null, so these methods fail
        // there.
        KernelTexture* bound = kernelTextures != nullptr ? &kernelTextures[index] : nullptr;
        if (bound == nullptr || bound->texture == nullptr)
            Fail(node.line, "texture " + std::to_string(index) + " has no texture bound");
        const MTLTexture& texture = *bound->texture;
        const uint32_t format = texture.pixelFormat(), width = texture.LevelWidth(0), height = texture.LevelHeight(0);
        r.kind = kUInt;
        // Answered before the format test, so the size can be asked of a texture whose texels
        // cannot be read.
        if (node.textureCall == TextureCall::Width || node.textureCall == TextureCall::Height)
        {
            r.c[0] = node.textureCall == TextureCall::Width ? width : height;
            return r;
        }
        const size_t texel = KernelTexelBytes(format);
        if (texel == 0)
            Fail(node.line,
                 "a kernel's texture of pixel format " + std::to_string(format) + " is not run by the stand-in");
        r.kind = kFloat;
        r.width = 4;
        // Written so that a coordinate that is not a number is outside too.
        if (!(coord.c[0] >= 0 && coord.c[1] >= 0 && coord.c[0] < width && coord.c[1] < height))
            return r;
        // Rows are packed without padding, and fractions of the coordinate are dropped. Texel (3,
        // 2) of an RGBA32 float texture 8 wide lies at (2 * 8 + 3) * 16 = 304.
        uint8_t* at = bound->bytes.data() + (size_t(coord.c[1]) * width + size_t(coord.c[0])) * texel;
        const bool bgra = format == MTLPixelFormatBGRA8Unorm;
        if (node.textureCall == TextureCall::Read)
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
            // A format with one channel reads as (r, 0, 0, 1); green and blue keep the zeros they
            // started with.
            if (format == MTLPixelFormatR32Float)
                r.c[3] = 1;
            return r;
        }
        // write of a scalar stores it in each channel, alpha too.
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

    const Node* m_Nodes;
    Value* m_Slots;
    // Set by a return or a discard. Block and For read it to stop executing, as there is no other
    // jump out of nested statements.
    bool m_Returned = false;
};
} // namespace
MTLRef<MTLFunction> MTLLibrary::newFunctionWithName(const char* name) const
{
    if (name == nullptr)
        return nullptr;
    // Searches the stage functions alone, so a helper's name yields null like an unknown one. The
    // function object is given the library's image, where its program is looked up by name when it
    // runs.
    for (const Entry& entry : m_Entries)
        if (entry.name == name)
            return std::make_shared<MTLFunction>(entry.name, entry.type, m_Image);
    return nullptr;
}

MTLRef<MTLLibrary> MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions& options,
                                                   MTLRef<NSError>* error)
{
    (void)options; // fast math changes no result the stand-in computes
    // Cleared first, so that after a success the caller does not see an error from an earlier
    // call.
    if (error != nullptr)
        error->reset();
    try
    {
        Checker checker(Lex(source));
        // Run comes before the two Take calls because it fills what they move out. Lex is inside
        // the try block too, so its failures become the same kind of error object.
        std::vector<MTLLibrary::Entry> entries = checker.Run();
        auto image = std::make_shared<MetalProgramImage>();
        image->functions = checker.TakeFunctions();
        image->tokens = checker.TakeTokens();
        // Has to come before compiling: the Compiler looks up struct fields and samplers in the
        // image and keeps pointers to them. Nothing may be added to or removed from those maps'
        // entries afterwards.
        ScanDeclarations(*image);
        // Sized up front so that each Compiler writes into an element that stays where it is. The
        // image is on the heap, and moving the shared pointer into the library leaves all
        // addresses as they are.
        image->programs.resize(image->functions.size());
        for (size_t i = 0; i < image->functions.size(); ++i)
            Compiler(*image, image->programs[i]).Function(image->functions[i]);
        return std::make_shared<MTLLibrary>(std::move(entries), std::move(image));
    }
    catch (const SubsetError& failure)
    {
        if (error != nullptr)
        {
            auto made = std::make_shared<NSError>();
            made->localizedDescription = "Compilation failed";
            // The reason has two lines: the message with its line number, then the offending
            // source line as written.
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
// Builds the error for both kinds of pipeline state, so that they share one description and differ
// in the reason.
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
    // Empty means no objection so far. The tests go from the vertex function to the fragment
    // function to the attributes, and the first one that objects gives the reason; the loop
    // condition keeps attributes from replacing it.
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
    // Also refuses a vertex or fragment function, so a dispatch with a state made here starts from
    // an entry declared as a kernel.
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
void MTLComputeCommandEncoder::setBuffer(const MTLRef<MTLBuffer>& buffer, size_t offset, uint32_t index)
{
    // An index past the table is ignored without an error. The buffer is held by reference count
    // together with its offset until the slot is set again.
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
    // Fixed group counts are wrapped in a function so that the direct and the indirect form can
    // share Dispatch, which asks for the counts when the work runs.
    Dispatch([groups] { return groups; }, threadsPerThreadgroup);
}

void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(const MTLRef<MTLBuffer>& indirectBuffer,
                                                                      size_t indirectBufferOffset,
                                                                      MTLSize threadsPerThreadgroup)
{
    Dispatch(
        [indirectBuffer, indirectBufferOffset]
        {
            // Read when the work runs, so counts written by earlier work are seen. With no buffer,
            // or with fewer than 12 bytes after the offset, the counts stay 0 and no thread runs.
            uint32_t counts[3] = {0, 0, 0};
            if (indirectBuffer != nullptr && indirectBufferOffset + sizeof(counts) <= indirectBuffer->length())
                std::memcpy(counts, static_cast<const uint8_t*>(indirectBuffer->contents()) + indirectBufferOffset,
                            sizeof(counts));
            return MTLSize{counts[0], counts[1], counts[2]};
        },
        threadsPerThreadgroup);
}

namespace
{
// The first match is the only one, because the checker refuses a second function of the same name.
// The pointer leads into the image and is valid as long as that lives.
const MetalProgram* FindProgram(const MetalProgramImage& image, const std::string& name)
{
    for (const MetalProgram& program : image.programs)
        if (program.name == name)
            return &program;
    return nullptr;
}

// The slots of one run: this thread's scratch, cleared (no allocation once it has grown).
Value* Scratch(const MetalProgram& program)
{
    // One buffer per thread, so threads can run programs side by side. A second call on the same
    // thread clears the slots of the first, so a run's results must be copied out before the next
    // begins, and no program may be started from inside another's sample hook.
    thread_local std::vector<Value> slots;
    slots.assign(program.slots, Value());
    return slots.data();
}

void BindSamplers(const MetalProgram& program, Value* slots)
{
    // Must follow Scratch, which resets the slots, and come before the run. The descriptors belong
    // to the image.
    for (const auto& sampler : program.samplers)
        slots[sampler.first].sampler = sampler.second;
}

// One render-stage parameter other than [[stage_in]]: buffers of scalars or of a struct,
// textures, samplers.
void BindParameter(const BoundParameter& bound, const MetalStageBindings& bindings, Value* slots)
{
    const KernelParam& p = bound.param;
    const auto fail = [&](const std::string& what) { throw RunError{"parameter '" + p.name + "' " + what}; };
    if (bound.binding == Binding::Buffer)
    {
        if (p.index < 0 || p.index >= 31 || bindings.buffers == nullptr || bindings.buffers[p.index] == nullptr)
            fail("has no buffer bound");
        const MTLRef<MTLBuffer>& buffer = bindings.buffers[p.index];
        const size_t offset = bindings.offsets[p.index], length = buffer->length();
        // The offset is held at the buffer's length so that the pointer stays within the buffer or
        // at its end; `available` is 0 in that case, and indexing then finds no elements.
        uint8_t* base = static_cast<uint8_t*>(buffer->contents()) + std::min(offset, length);
        const size_t available = offset < length ? length - offset : 0;
        if (bound.fields == nullptr)
        {
            if (!bound.layout.known)
                fail("of type '" + p.type + "' is not run by the stand-in");
            Value& v = slots[bound.slot];
            v.pointer = base;
            v.element = bound.layout.element;
            // Rounds down, so a partial element at the end cannot be indexed: 100 bytes of float3
            // hold 100 / 16 = 6.
            v.elements = available / bound.layout.size;
            return;
        }
        size_t at = 0;
        for (size_t f = 0; f < bound.fields->size(); ++f)
        {
            const MetalStructField& field = (*bound.fields)[f];
            const Layout& layout = bound.fieldLayouts[f];
            if (!layout.known)
                fail("member '" + field.name + "' of type '" + field.type + "' is not run by the stand-in");
            // Rounds up to the member's alignment. For {float a; float3 b; float c} a lies at 0, b
            // moves from 4 to 16, and c follows at 32, since a float3 takes 16 bytes.
            at = (at + layout.align - 1) / layout.align * layout.align;
            const size_t count = field.count > 0 ? size_t(field.count) : 1;
            if (at + layout.size * count > available)
                fail("member '" + field.name + "' lies past its buffer");
            Value v;
            v.pointer = base + at;
            v.element = layout.element;
            v.elements = count;
            // An array member stays a pointer into the buffer with its length as the limit. A
            // plain member is copied into the slot now, so that reading it needs no index.
            if (field.count == 0)
            {
                // A plain member reads as its value.
                v.kind = layout.element.kind;
                v.width = layout.element.width;
                for (int i = 0; i < v.width; ++i)
                {
                    if (layout.element.scalarBytes != 4)
                        fail("member '" + field.name + "' of half storage is not run by the stand-in");
                    // The four bytes are fetched once as raw bits and then read as float, signed
                    // or unsigned by the member's kind.
                    uint32_t u;
                    std::memcpy(&u, base + at + size_t(i) * 4, 4);
                    float fl;
                    std::memcpy(&fl, &u, 4);
                    v.c[i] = v.kind == kFloat ? double(fl) : v.kind == kInt ? double(int32_t(u)) : double(u);
                }
                v.pointer = nullptr;
            }
            slots[bound.fieldSlots[f]] = v;
            // Advances by the padded size, once per array element, which makes arrays contiguous
            // at their stride.
            at += layout.size * count;
        }
        return;
    }
    if (bound.binding == Binding::Texture)
    {
        if (p.index < 0 || p.index >= 31 || bindings.textures == nullptr || bindings.textures[p.index] == nullptr)
            fail("has no texture bound");
        // The slot holds just the index; the texture itself is found through the bindings when a
        // method is called. This index is what marks the value as a texture, -1 being the default.
        slots[bound.slot].texture = p.index;
        return;
    }
    if (bound.binding == Binding::Sampler)
    {
        if (p.index < 0 || p.index >= 16 || bindings.samplers == nullptr || bindings.samplers[p.index] == nullptr)
            fail("has no sampler bound");
        // Points into the bound sampler state, which must stay alive for the length of the run.
        slots[bound.slot].sampler = &bindings.samplers[p.index]->descriptor();
        return;
    }
    fail("with attribute '" + p.attribute + "' is not run by the stand-in");
}

const std::vector<MetalStructField>& StageInMembers(const BoundParameter& bound)
{
    if (bound.fields == nullptr)
        throw RunError{"a [[stage_in]] that is not a struct is not run by the stand-in"};
    return *bound.fields;
}
} // namespace

// Records a compute dispatch and runs nothing yet. Bindings are copied now and captured by value,
// so later changes on the encoder do not reach this dispatch and the objects stay alive until the
// work has run. Buffer and texture contents, in contrast, are those found at run time.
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
            const MetalProgram* kernel = FindProgram(*state->function()->image(), state->function()->name());
            if (kernel == nullptr)
                return;
            // Threads per axis are groups times group size: 4 groups of 8 make 32. The grid is run
            // one thread after another, x fastest, then y, then z.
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
            // One copy per bound texture, made whether or not the kernel uses it. The array must
            // outlive the hook below, which refers to it.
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
                // Throwing from the hook passes through the running kernel to the catch block
                // below, which stops the whole dispatch.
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
                            // Cleared for each thread of the grid, so no local value carries over
                            // from one to the next, and bindings have to be made again each time.
                            Value* slots = Scratch(*kernel);
                            for (const BoundParameter& bound : kernel->parameters)
                            {
                                const KernelParam& p = bound.param;
                                if (bound.binding == Binding::ThreadPosition)
                                {
                                    Value& v = slots[bound.slot];
                                    // The width comes from the declared type, so for a uint2
                                    // position z is stored but not part of the value.
                                    v.kind = KindOf(p.type, v.width);
                                    v.c[0] = x;
                                    v.c[1] = y;
                                    v.c[2] = z;
                                }
                                else if (bound.binding == Binding::Buffer && p.indirect && p.index >= 0 &&
                                         p.index < 31 && buffers[size_t(p.index)].buffer != nullptr &&
                                         bound.builtinType)
                                {
                                    // A pointer to a scalar or vector in a buffer is bound
                                    // directly to its memory, and stores are visible at once to
                                    // the threads that run after. Structs and parameters without a
                                    // buffer go to BindParameter, which also words the failure.
                                    const Bound& b = buffers[size_t(p.index)];
                                    const size_t stride = bound.layout.element.Stride();
                                    const size_t length = b.buffer->length();
                                    Value& v = slots[bound.slot];
                                    v.pointer = static_cast<uint8_t*>(b.buffer->contents()) + b.offset;
                                    v.element = bound.layout.element;
                                    // An offset at or past the end leaves no elements, so the
                                    // first index fails instead of reading outside.
                                    v.elements = b.offset < length ? (length - b.offset) / stride : 0;
                                }
                                else if (bound.binding == Binding::Buffer || bound.binding == Binding::Texture ||
                                         bound.binding == Binding::Sampler)
                                    BindParameter(bound, stage, slots);
                                else
                                    throw RunError{"parameter '" + p.name + "' is not run by the stand-in's kernels"};
                            }
                            BindSamplers(*kernel, slots);
                            Execution execution(*kernel, slots);
                            execution.bindings = &stage;
                            execution.kernelTextures = kernelTextures;
                            execution.Run(*kernel);
                        }
            }
            catch (const RunError& error)
            {
                // The failure ends the dispatch for all remaining threads and is logged, since
                // there is no caller left to return it to.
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
// Looks up the program for a render stage. `error` is written just when the result is null, so
// callers can pass their own straight through.
const MetalProgram* PrepareStage(const MTLFunction& function, std::string& error)
{
    const MetalProgram* program =
        function.image() != nullptr ? FindProgram(*function.image(), function.name()) : nullptr;
    if (program == nullptr)
        error = "function '" + function.name() + "' has no body the stand-in can run";
    return program;
}
} // namespace

std::vector<MTLSamplerDescriptor> MetalFunctionConstantSamplers(const MTLFunction& function)
{
    std::vector<MTLSamplerDescriptor> out;
    // Lists the constexpr samplers of the whole source in name order, not only those this function
    // uses. A function without an image gives an empty list.
    if (function.image() != nullptr)
        for (const auto& sampler : function.image()->samplers)
            out.push_back(sampler.second);
    return out;
}

std::vector<int> MetalVertexFunctionAttributes(const MTLFunction& function)
{
    std::vector<int> out;
    std::string error;
    const MetalProgram* program = PrepareStage(function, error);
    if (program == nullptr)
        return out;
    // One number per [[stage_in]] member in declaration order, with -1 for a member without an
    // [[attribute(n)]]. The lookup error is dropped, so a function that cannot be found gives an
    // empty list.
    for (const BoundParameter& bound : program->parameters)
        if (bound.binding == Binding::StageIn)
            for (const Layout& layout : bound.fieldLayouts)
                out.push_back(layout.attribute);
    return out;
}

bool MetalRunVertexFunction(const MTLFunction& function, const double (*attributes)[4], uint32_t vertexId,
                            uint32_t instanceId, const MetalStageBindings& bindings,
                            std::vector<MetalStageValue>& outputs, double position[4], std::string& error)
{
    (void)vertexId;
    (void)instanceId;
    const MetalProgram* program = PrepareStage(function, error);
    if (program == nullptr)
        return false;
    try
    {
        // Clears the slots first, then fills them from three sources: buffers, textures and
        // samplers by index, [[stage_in]] members by attribute number, and constexpr samplers
        // last.
        Value* slots = Scratch(*program);
        for (const BoundParameter& bound : program->parameters)
        {
            if (bound.binding != Binding::StageIn)
            {
                BindParameter(bound, bindings, slots);
                continue;
            }
            const std::vector<MetalStructField>& fields = StageInMembers(bound);
            for (size_t f = 0; f < fields.size(); ++f)
            {
                // The member's attribute number selects the row of `attributes`, independent of
                // where the member stands in the struct. The limit of 31 matches the number of
                // vertex attributes in a pipeline descriptor.
                const int attribute = bound.fieldLayouts[f].attribute;
                if (attribute < 0 || attribute >= 31)
                    throw RunError{"vertex input '" + fields[f].name + "' has no attribute the stand-in runs"};
                Value& v = slots[bound.fieldSlots[f]];
                v.kind = bound.fieldLayouts[f].element.kind;
                v.width = bound.fieldLayouts[f].element.width;
                // All four components are copied, and the width decides how many the code sees.
                for (int i = 0; i < 4; ++i)
                    v.c[i] = attributes[attribute][i];
            }
        }
        BindSamplers(*program, slots);
        Execution execution(*program, slots);
        execution.bindings = &bindings;
        execution.Run(*program);
        // The outputs can only be named through a returned struct local, and the rasteriser needs
        // a position, so a function without either is refused before the caller's results are
        // touched.
        const Node* returned = execution.returnedStruct;
        if (returned == nullptr || returned->members.empty())
            throw RunError{"the vertex function returns no struct"};
        if (returned->positionMember < 0)
            throw RunError{"the vertex function's result has no [[position]] member"};
        outputs.clear();
        for (size_t m = 0; m < returned->members.size(); ++m)
        {
            const ReturnedMember& member = returned->members[m];
            // Read from the slot after the run, so the value is whatever the member held at the
            // end.
            const Value& value = slots[member.slot];
            if (int(m) == returned->positionMember)
            {
                for (int i = 0; i < 4; ++i)
                    position[i] = value.c[i];
                continue;
            }
            MetalStageValue out;
            out.name = member.name;
            out.width = value.width;
            // Copied by value because the slots are cleared for the next vertex on this thread.
            std::memcpy(out.c, value.c, sizeof(out.c));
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
    const MetalProgram* program = PrepareStage(function, error);
    if (program == nullptr)
        return false;
    try
    {
        Value* slots = Scratch(*program);
        for (const BoundParameter& bound : program->parameters)
        {
            if (bound.binding != Binding::StageIn)
            {
                BindParameter(bound, bindings, slots);
                continue;
            }
            const std::vector<MetalStructField>& fields = StageInMembers(bound);
            size_t next = 0; // the vertex outputs come in member order: the next one is tried first
            for (size_t f = 0; f < fields.size(); ++f)
            {
                Value& v = slots[bound.fieldSlots[f]];
                v.kind = bound.fieldLayouts[f].element.kind;
                v.width = bound.fieldLayouts[f].element.width;
                // The position member gets the fragment's own coordinate, not the vertex
                // function's output, which is not among `inputs`.
                if (bound.fieldLayouts[f].position)
                    std::memcpy(v.c, fragCoord, sizeof(v.c));
                else
                {
                    // Inputs are matched by name. With inputs color, normal, uv and fields uv,
                    // color, the first search finds index 2 and sets next to 3; color is then past
                    // the hint and is found by the full search at 0, leaving next at 1. If both
                    // structs list the members alike, no search is needed.
                    const MetalStageValue* in = nullptr;
                    if (next < inputs.size() && inputs[next].name == fields[f].name)
                        in = &inputs[next];
                    for (size_t k = 0; in == nullptr && k < inputs.size(); ++k)
                        if (inputs[k].name == fields[f].name)
                            in = &inputs[k];
                    next = in != nullptr ? size_t(in - inputs.data()) + 1 : next;
                    if (in == nullptr)
                        throw RunError{"fragment input '" + fields[f].name + "' is not written by the vertex function"};
                    std::memcpy(v.c, in->c, sizeof(v.c));
                }
            }
        }
        BindSamplers(*program, slots);
        Execution execution(*program, slots);
        execution.bindings = &bindings;
        execution.Run(*program);
        // Handed out before the result is judged: a discarded fragment has no colour of its own,
        // so the test for a struct result is skipped for it.
        discarded = execution.discarded;
        if (!discarded && execution.returnedStruct != nullptr && !execution.returnedStruct->members.empty())
            throw RunError{"fragment functions returning a struct are not run by the stand-in"};
        const Value& result = execution.result;
        // Components the result does not have become 0, alpha 1: a float3 gives an opaque colour
        // and a float gives (x, 0, 0, 1).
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
