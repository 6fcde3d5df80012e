/*
 * Writes stack traces as text, tidies such text for display and reports unhandled exceptions.
 * DescribeStackFrames turns raw addresses into lines, ParseFrame splits each line into its parts,
 * and FormatFrames writes them again in the form "Space.Type:Method(Params) (at file:line)".
 * PostprocessStacktrace works on finished text and looks for the same separators, so the two must
 * change together. The project folder in the class statics shortens file names in both places;
 * until SetProjectFolder has supplied it, paths stay whole.
 */
#include "Managed/TarvoEngine/StackTraceUtility.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Runtime/Core/Diagnostics/StackFrames.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <execinfo.h>
#include <string>
#include <string_view>
#include <vector>

namespace
{
// Counts the calls of RegisterUECatcher for RegistrationCount. Relaxed order is enough because the
// number guards no other data.
std::atomic<int32_t> g_UECatcherRegistrations{0};

// The texts of the stack lines, fixed once. FormatStackFrames writes them and PostprocessStacktrace
// reads them back.
constexpr std::string_view kNamespaceSeparator = ".";
// Used twice in a line, between type and method and between file and line:
// "Game.Player:Move(Single) (at Player.cpp:12)".
constexpr std::string_view kMemberSeparator = ":";
constexpr std::string_view kParameterListOpener = "(";
constexpr std::string_view kParameterSeparator = ", ";
constexpr std::string_view kClosing = ")";
constexpr std::string_view kFilePositionOpener = " (at ";
constexpr std::string_view kLineTerminator = "\n";
constexpr std::string_view kMessageSeparator = ": ";
constexpr std::string_view kRethrowPrefix = "Rethrow as ";
// The path separators a file name may carry and the one the texts use.
constexpr std::string_view kForeignSeparator = "\\";
constexpr std::string_view kSeparator = "/";
// Lines of the class library, the runtime and the C++ library, tried in order.
// A function of a namespace without a class reads "namespace:Function(...)".
constexpr std::string_view kSystemFramePrefixes[] = {"System.", "qv.", "qv:", "std.", "std:", "testing."};
// PostprocessStacktrace: a frame of a library without symbols is dropped; nothing after a frame
// nobody can name is kept; a system frame that stays loses its position.
constexpr std::string_view kDroppedLinePrefix = "(in ";
constexpr std::string_view kStopMarker = "(unknown)";
// Must stay equal to kFilePositionOpener, since PostprocessStacktrace searches for it to find
// where FormatFrames began the position.
constexpr std::string_view kSystemFrameCut = " (at ";
// Looked for anywhere in a line, not just at its start, and dropped whether or not stripping is
// asked for. Lines of TarvoEngine.Debug are not listed and stay.
constexpr std::string_view kLoggingInternals[] = {
    "TarvoEngine.StackTraceUtility:", "TarvoEngine.DebugLogHandler:", "TarvoEngine.Logger:"};
constexpr std::string_view kBracketOpener = "[";
constexpr std::string_view kBracketCloser = "]";
constexpr std::string_view kCallPrefix = "at ";
constexpr std::string_view kOffsetOpener = " [0x";
constexpr std::string_view kMissingFile = " <filename unknown>";
constexpr std::string_view kPositionMarker = ":line";
static_assert(kCallPrefix.size() == 3 && kPositionMarker.size() == 5);

// The logging calls: their frames get no file position (it would always name the engine's code).
struct ExcludedFrame
{
    std::string_view ns, type, method; // an empty method: every method of the type
};
// Namespace and type must match exactly. For GameBehaviour only the method print is listed, so its
// other methods keep their file position.
constexpr ExcludedFrame kExcludedFrames[] = {{"TarvoEngine", "Debug", ""},
                                             {"TarvoEngine", "Logger", ""},
                                             {"TarvoEngine", "DebugLogHandler", ""},
                                             {"TarvoEngine.Assertions", "Assert", ""},
                                             {"TarvoEngine", "GameBehaviour", "print"}};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The search resumes behind the inserted text, so a replacement that contains `from` is not
// replaced again: "a" to "aa" turns "aba" into "aabaa" and ends. An empty `from` would match at
// every position and never finish, hence the early return.
std::string ReplaceAll(std::string text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::string Trimmed(std::string_view text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n\v\f");
    // Text of nothing but white space has no first character to keep; without this return, substr
    // would throw on npos.
    if (begin == std::string_view::npos)
        return std::string();
    const size_t end = text.find_last_not_of(" \t\r\n\v\f");
    return std::string(text.substr(begin, end - begin + 1));
}

std::string ProjectFolder()
{
    // A null folder is turned into an empty string, which both users take as nothing to cut.
    qv::Ref<System::String> folder = TarvoEngine::StackTraceUtility::S().projectFolder;
    return folder.IsNull() ? std::string() : folder->ToUtf8();
}

// One frame as the symbol tables name it: "ns::Type::Method(params) [const] (File.cpp:12)".
struct FrameParts
{
    // Joined with dots by ParseFrame: "A::B::Type::Method" gives "A.B". It is empty when a single
    // name precedes the method.
    std::string ns;
    std::string type;
    std::string method;
    std::vector<std::string> parameters;
    std::string file;
    int line = 0;
};

// Splits at `separator` outside any (), <>, [] or {}.
std::vector<std::string> SplitTopLevel(std::string_view text, std::string_view separator)
{
    // Gives at least one part, even for empty text, so callers may use back() without a check.
    // Splitting "Map<int, int>, bool" at "," gives "Map<int, int>" and " bool"; the blank is left
    // for the caller to trim.
    std::vector<std::string> parts;
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '(' || c == '<' || c == '[' || c == '{')
            ++depth;
        else if (c == ')' || c == '>' || c == ']' || c == '}')
            --depth;
        else if (depth == 0 && text.compare(i, separator.size(), separator) == 0)
        {
            parts.emplace_back(text.substr(from, i - from));
            from = i + separator.size();
            // The loop's own increment then lands on the first character after the separator.
            i = from - 1;
        }
    }
    parts.emplace_back(text.substr(from));
    return parts;
}

// "qv::Ref<System::Object> const&" -> "Object"; C++ primitives by their managed names.
std::string ParameterTypeName(std::string text)
{
    text = Trimmed(text);
    for (std::string_view tail : {"&", "*", " const", "const "})
        for (size_t at = text.find(tail); at != std::string::npos; at = text.find(tail))
            text.erase(at, tail.size());
    text = Trimmed(text);
    // Eight is the length of "qv::Ref<" and nine includes the closing bracket:
    // "qv::Ref<System::Object>" has 23 characters, of which the middle 14 remain. Just the outer
    // Ref is removed, so references inside an array type stay in the name.
    if (StartsWith(text, "qv::Ref<") && EndsWith(text, ">"))
        text = text.substr(8, text.size() - 9);
    // Compared with the whole remaining text, after references, pointers and const are gone. The
    // table takes long as 64 bits wide, as on 64-bit Linux and macOS.
    static const std::pair<std::string_view, std::string_view> kPrimitives[] = {
        {"bool", "Boolean"},      {"int", "Int32"},          {"unsigned int", "UInt32"},  {"float", "Single"},
        {"double", "Double"},     {"long", "Int64"},         {"unsigned long", "UInt64"}, {"char16_t", "Char"},
        {"signed char", "SByte"}, {"unsigned char", "Byte"}, {"short", "Int16"},          {"unsigned short", "UInt16"}};
    for (const auto& [native, managed] : kPrimitives)
        if (text == native)
            return std::string(managed);
    // Namespaces inside template brackets do not count as separators: "qv::Array<qv::Ref<A::B>>"
    // becomes "Array<qv::Ref<A::B>>".
    const std::vector<std::string> parts = SplitTopLevel(text, "::");
    return parts.back();
}

bool ParseFrame(std::string_view text, FrameParts& out)
{
    // Cleared first, so nothing remains from an earlier frame. After a false result the parts may
    // be half filled and must not be used.
    out = FrameParts{};
    std::string sig(Trimmed(text));
    // The position the line records give: " (File.cpp:12)" at the end.
    if (EndsWith(sig, ")"))
    {
        const size_t open = sig.rfind(" (");
        const size_t colon = sig.rfind(':');
        if (open != std::string::npos && colon != std::string::npos && colon > open &&
            sig.find_first_not_of("0123456789", colon + 1) == sig.size() - 1 && colon + 1 < sig.size() - 1)
        {
            out.file = sig.substr(open + 2, colon - open - 2);
            out.line = std::atoi(sig.c_str() + colon + 1);
            sig.erase(open);
        }
    }
    // The parameter list: the last top-level "(...)".
    const size_t close = sig.rfind(')');
    // Text that opens with a bracket is refused as well, which covers names such as "(anonymous
    // namespace)::Function()".
    if (close == std::string::npos || StartsWith(sig, "("))
        return false;
    // Walks backwards from the last ")" to the bracket that matches it. Angle brackets count too,
    // so in "F(std::function<void(int)>)" the depth goes 1, 2, 3, 2, 1, 0 and the opener after F
    // is found. Anything behind the list, such as " const", is ignored.
    int depth = 0;
    size_t open = std::string::npos;
    for (size_t i = close + 1; i-- > 0;)
    {
        if (sig[i] == ')' || sig[i] == '>')
            ++depth;
        else if (sig[i] == '(' || sig[i] == '<')
            --depth;
        if (depth == 0)
        {
            open = i;
            break;
        }
    }
    if (open == std::string::npos || open == 0)
        return false;
    const std::string list = sig.substr(open + 1, close - open - 1);
    if (!Trimmed(list).empty() && Trimmed(list) != "void")
        for (const std::string& p : SplitTopLevel(list, ","))
            out.parameters.push_back(ParameterTypeName(p));
    std::string name = sig.substr(0, open);
    // A template function's instance names its result first.
    const std::vector<std::string> words = SplitTopLevel(name, " ");
    name = words.back();
    std::vector<std::string> parts = SplitTopLevel(name, "::");
    out.method = parts.back();
    parts.pop_back();
    // A function outside any class or namespace still succeeds here, with an empty type;
    // FormatFrames then skips it.
    if (parts.empty())
        return !out.method.empty();
    out.type = parts.back();
    parts.pop_back();
    for (const std::string& n : parts)
    {
        if (!out.ns.empty())
            out.ns += kNamespaceSeparator;
        out.ns += n;
    }
    return !out.method.empty();
}

bool ExcludedFromFilePosition(const FrameParts& frame)
{
    for (const ExcludedFrame& e : kExcludedFrames)
        if (frame.type == e.type && frame.ns == e.ns && (e.method.empty() || frame.method == e.method))
            return true;
    return false;
}

// Produces one line, with its line break, for each frame that can be named; the others vanish
// without a placeholder. The result is empty for a count of zero or less.
std::string FormatFrames(void* const* frames, int count)
{
    std::string text;
    text.reserve(255);
    if (count <= 0)
        return text;
    const std::string described = DescribeStackFrames(frames, count, 0);
    const std::string folder = ProjectFolder();
    size_t start = 0;
    while (start < described.size())
    {
        size_t end = described.find('\n', start);
        if (end == std::string::npos)
            end = described.size();
        FrameParts frame;
        const bool named = ParseFrame(std::string_view(described).substr(start, end - start), frame);
        start = end + 1;
        if (!named || frame.type.empty())
            continue;
        if (!frame.ns.empty())
        {
            text += frame.ns;
            text += kNamespaceSeparator;
        }
        text += frame.type;
        text += kMemberSeparator;
        text += frame.method;
        text += kParameterListOpener;
        for (size_t i = 0; i < frame.parameters.size(); ++i)
        {
            if (i > 0)
                text += kParameterSeparator;
            text += frame.parameters[i];
        }
        text += kClosing;
        if (!frame.file.empty() && !ExcludedFromFilePosition(frame))
        {
            text += kFilePositionOpener;
            std::string file = frame.file;
            // The comparison uses a copy with forward slashes, but the cut is made on the
            // original. The positions agree because both separators are one character long. With
            // the folder "/work/game/", the file "/work/game/Src/A.cpp" is written as "Src/A.cpp".
            if (StartsWith(ReplaceAll(file, kForeignSeparator, kSeparator), folder))
                file = file.substr(std::min(folder.size(), file.size()));
            text += file;
            text += kMemberSeparator;
            text += std::to_string(frame.line);
            text += kClosing;
        }
        text += kLineTerminator;
    }
    return text;
}

// The calling thread's frames, those of this class (the asking method) left out.
std::string CallerFrames()
{
    // Takes at most 32 frames, counted from this function outwards, so the outermost callers of a
    // deep stack are missing.
    void* frames[32];
    const int count = backtrace(frames, 32);
    std::string text = FormatFrames(frames, count);
    constexpr std::string_view kOwnFrames = "TarvoEngine.StackTraceUtility:";
    size_t from = 0;
    // Removes just the leading run of own lines; a line of this class further out, behind another
    // caller, is kept.
    while (StartsWith(std::string_view(text).substr(from), kOwnFrames))
    {
        const size_t end = text.find(kLineTerminator, from);
        from = end == std::string::npos ? text.size() : end + kLineTerminator.size();
    }
    return text.substr(from);
}

std::string ExceptionTrace(const qv::Ref<System::Exception>& e)
{
    return FormatFrames(e->Trace(), e->TraceCount());
}

// Marked as not returning, so the callers can go on using the checked value after the call.
[[noreturn]] void RaiseArgument(const char* text)
{
    qv::Raise(qv::New<System::ArgumentException>(System::String::FromUtf8(text), qv::Ref<System::String>()));
}
} // namespace

QV_DEFINE_TYPE(TarvoEngine::StackTraceUtility, "TarvoEngine", "StackTraceUtility")
{
    t.Method<&StackTraceUtility::ExtractStackTrace>("ExtractStackTrace");
    t.Method<&StackTraceUtility::ExtractStringFromExceptionInternal>("ExtractStringFromExceptionInternal",
                                                                     qv::kMethodAttrPrivate);
    t.Method<&StackTraceUtility::PostprocessStacktrace>("PostprocessStacktrace", qv::kMethodAttrPrivate);
    t.Method<&StackTraceUtility::IsSystemFrameLine>("IsSystemFrameLine", qv::kMethodAttrPrivate);
    t.Method<&StackTraceUtility::SetProjectFolder>("SetProjectFolder", qv::kMethodAttrPrivate);
}

QV_DEFINE_TYPE(TarvoEngine::UnhandledExceptionHandler, "TarvoEngine", "UnhandledExceptionHandler")
{
    t.Method<&UnhandledExceptionHandler::RegisterUECatcher>("RegisterUECatcher", qv::kMethodAttrPrivate);
    t.Method<&UnhandledExceptionHandler::OnUnhandledException>("OnUnhandledException", qv::kMethodAttrPrivate);
    t.Method<&UnhandledExceptionHandler::LogExceptionChain>("LogExceptionChain", qv::kMethodAttrPrivate);
}

namespace TarvoEngine
{
qv::Ref<System::String> StackTraceUtility::ExtractStackTrace()
{
    return System::String::FromUtf8(CallerFrames());
}

qv::Ref<System::String> StackTraceUtility::FormatStackFrames(void* const* frames, int count)
{
    return System::String::FromUtf8(FormatFrames(frames, count));
}

bool StackTraceUtility::IsSystemFrameLine(qv::Ref<System::Object> line)
{
    qv::Ref<System::String> text = qv::Cast<System::String>(line);
    if (text.IsNull())
        qv::ThrowNullReference();
    const std::string utf8 = text->ToUtf8();
    for (std::string_view prefix : kSystemFramePrefixes)
        if (StartsWith(utf8, prefix))
            return true;
    return false;
}

void StackTraceUtility::ExtractStringFromExceptionInternal(qv::Ref<System::Object> exceptionObject,
                                                           qv::Ref<System::String>& message,
                                                           qv::Ref<System::String>& stackTrace)
{
    // Both checks raise before the output arguments are written, so on bad input the caller's
    // message and stackTrace keep their old values.
    if (exceptionObject.IsNull())
        RaiseArgument("ExtractStringFromExceptionInternal called with null exception");
    qv::Ref<System::Exception> exception = qv::AsObject<System::Exception>(exceptionObject.get());
    if (exception.IsNull())
        RaiseArgument("ExtractStringFromExceptionInternal called with an object that is not an exception");
    std::string first = ExceptionTrace(exception);
    std::string builder;
    builder.reserve(first.empty() ? 512 : first.size() * 2);
    std::string text;
    std::string trace;
    // Goes from the outermost exception inwards and puts each trace in front of the text so far,
    // so the innermost comes first. For A caused by B the result is B's frames, a blank line,
    // "Rethrow as A: message" and A's frames. `text` is overwritten on each round, so the message
    // returned is the innermost one's.
    for (qv::Ref<System::Exception> e = exception; !e.IsNull(); e = e->get_InnerException())
    {
        // The first trace was already made to estimate the buffer size, so it is moved in here for
        // the outermost exception instead of being formatted twice.
        const std::string own = e.get() == exception.get() ? std::move(first) : ExceptionTrace(e);
        trace = trace.empty() ? own : own + std::string(kLineTerminator) + trace;
        std::string line = qv::FullNameOf(e->GetClass());
        qv::Ref<System::String> m = e->get_Message();
        if (!m.IsNull() && !Trimmed(m->ToUtf8()).empty())
            line += std::string(kMessageSeparator) + m->ToUtf8();
        text = line;
        if (!e->get_InnerException().IsNull())
            trace = std::string(kRethrowPrefix) + line + std::string(kLineTerminator) + trace;
    }
    builder += trace;
    builder += kLineTerminator;
    // The frames of the code now asking follow those of the exceptions, since an exception's own
    // trace need not reach that far.
    builder += CallerFrames();
    message = System::String::FromUtf8(text);
    stackTrace = System::String::FromUtf8(builder);
}

qv::Ref<System::String> StackTraceUtility::PostprocessStacktrace(qv::Ref<System::String> text, bool strip)
{
    if (text.IsNull())
        return System::String::FromUtf8("");
    const std::string in = text->ToUtf8();
    const std::string folder = ProjectFolder();
    // All lines are split and trimmed before filtering, because the test for system frames looks
    // at the following line. Text ending in a line break gives one last empty piece.
    std::vector<std::string> pieces;
    for (size_t start = 0;;)
    {
        const size_t end = in.find('\n', start);
        pieces.push_back(
            Trimmed(std::string_view(in).substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    std::string out;
    out.reserve(in.size());
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        std::string piece = pieces[i];
        if (piece.empty() || piece[0] == '\n' || StartsWith(piece, kDroppedLinePrefix))
            continue;
        if (strip && StartsWith(piece, kStopMarker))
            break;
        // In a run of system frames only the last survives, without its position. From
        // "System.A:X() (at a:1)", "System.B:Y() (at b:2)" and "Game.C:Z() (at c:3)" remain
        // "System.B:Y()" and the whole third line. The final piece has no successor and is left as
        // it is.
        if (strip && i + 1 < pieces.size() && IsSystemFrameLine(System::String::FromUtf8(piece)))
        {
            if (IsSystemFrameLine(System::String::FromUtf8(pieces[i + 1])))
                continue;
            const size_t cut = piece.find(kSystemFrameCut);
            if (cut != std::string::npos)
                piece.erase(cut);
        }
        bool internal = false;
        for (std::string_view marker : kLoggingInternals)
            internal = internal || piece.find(marker) != std::string::npos;
        if (internal)
            continue;
        if (strip && StartsWith(piece, kBracketOpener) && EndsWith(piece, kBracketCloser))
            continue;
        if (StartsWith(piece, kCallPrefix))
            piece.erase(0, kCallPrefix.size());
        // Removes an instruction offset with the blank before it: "Run () [0x0001f] in File"
        // becomes "Run () in File". Without a closing bracket the line is left alone.
        const size_t offset = piece.find(kOffsetOpener);
        if (offset != std::string::npos)
        {
            const size_t closer = piece.find(kBracketCloser, offset);
            if (closer != std::string::npos)
                piece.erase(offset, closer - offset + 1);
        }
        piece = ReplaceAll(piece, kMissingFile, "");
        piece = ReplaceAll(piece, kForeignSeparator, kSeparator);
        // Nothing to remove before the folder is known (an empty folder removes nothing).
        piece = ReplaceAll(piece, folder, "");
        piece = ReplaceAll(piece, "\\", "/");
        const size_t position = piece.rfind(kPositionMarker);
        if (position != std::string::npos)
        {
            piece.erase(position, kPositionMarker.size());
            piece.insert(position, kFilePositionOpener);
            piece += kClosing;
        }
        out += piece;
        out += kLineTerminator;
    }
    return System::String::FromUtf8(out);
}

void StackTraceUtility::SetProjectFolder(qv::Ref<System::String> folder)
{
    S().projectFolder = System::String::FromUtf8(
        ReplaceAll(folder.IsNull() ? std::string() : folder->ToUtf8(), kForeignSeparator, kSeparator));
}

void UnhandledExceptionHandler::RegisterUECatcher()
{
    // The delegate is made once and held in the class statics, while the subscription and the
    // count below are repeated on each call.
    if (S().s_Catcher.IsNull())
        S().s_Catcher = qv::MakeDelegate<System::UnhandledExceptionEventHandler, &OnUnhandledException>();
    System::AppDomain::get_CurrentDomain()->add_UnhandledException(S().s_Catcher);
    g_UECatcherRegistrations.fetch_add(1, std::memory_order_relaxed);
}

void UnhandledExceptionHandler::OnUnhandledException(qv::Ref<System::Object>,
                                                     qv::Ref<System::UnhandledExceptionEventArgs> e)
{
    // An object that is not an exception has no message or trace to read, so the native handler is
    // told with three nulls and nothing is logged.
    qv::Ref<System::Exception> exception = qv::AsObject<System::Exception>(e->get_ExceptionObject().get());
    if (exception.IsNull())
    {
        NativeUnhandledExceptionHandler(nullptr, nullptr, nullptr);
        return;
    }
    LogExceptionChain(exception);
    // The log above covers the whole chain, but the native handler gets the type name, message and
    // frames of the outermost exception alone.
    NativeUnhandledExceptionHandler(System::String::FromUtf8(exception->GetClass()->name), exception->get_Message(),
                                    System::String::FromUtf8(ExceptionTrace(exception)));
}

void UnhandledExceptionHandler::LogExceptionChain(qv::Ref<System::Exception> exception)
{
    // Logs from the outermost exception to the innermost, one entry each; a null exception logs
    // nothing.
    for (qv::Ref<System::Exception> at = exception; !at.IsNull(); at = at->get_InnerException())
        Debug::LogException(at);
}

int32_t UnhandledExceptionHandler::RegistrationCount()
{
    return g_UECatcherRegistrations.load(std::memory_order_relaxed);
}
} // namespace TarvoEngine

// The forwarding methods generated from StackTraceUtility.api.
#include "Managed/TarvoEngine/StackTraceUtility.api.inc"
