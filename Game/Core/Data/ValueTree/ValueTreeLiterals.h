#pragma once
// The value tree's fixed texts: the ten component keys of the engine values (one text per role,
// used by every conversion), the number words, the nesting bound and the error messages.
#include "Platform/Qorvex/String.h"

#include <cstdint>

namespace Game::ValueTreeLiterals
{
#define GAME_VALUE_TREE_KEYS(K)                                                                                        \
    K(X, "x")                                                                                                          \
    K(Y, "y")                                                                                                          \
    K(Z, "z")                                                                                                          \
    K(W, "w")                                                                                                          \
    K(Width, "width")                                                                                                  \
    K(Height, "height")                                                                                                \
    K(Left, "left")                                                                                                    \
    K(Right, "right")                                                                                                  \
    K(Top, "top")                                                                                                      \
    K(Bottom, "bottom")
#define GAME_VALUE_TREE_KEY(id, text)                                                                                  \
    inline qv::Ref<System::String> Key##id()                                                                           \
    {                                                                                                                  \
        return QV_STR(u"" text);                                                                                       \
    }
GAME_VALUE_TREE_KEYS(GAME_VALUE_TREE_KEY)
#undef GAME_VALUE_TREE_KEY
#undef GAME_VALUE_TREE_KEYS

// Deeper trees are refused by the parser, the binary reader and both writers (each level is one
// native stack frame of the writers and the reader).
inline constexpr int32_t kMaxDepth = 512;

// The invariant number words, written for not-a-number and the infinities and read in any case.
inline constexpr char16_t kNaNWord[] = u"NaN";
inline constexpr char16_t kInfinityWord[] = u"Infinity";
inline constexpr char16_t kNegativeInfinityWord[] = u"-Infinity";

// What a failed read or write says.
inline constexpr char kSurplusClosingBracket[] = "Value tree text: a closing bracket with no container open";
inline constexpr char kUnbalancedQuotes[] = "Value tree text: the text ends inside quotation marks";
inline constexpr char kValueOutsideContainer[] = "Value tree text: a value before any container was opened";
inline constexpr char kBadUnicodeEscape[] = "Value tree text: \\u needs four hexadecimal digits";
inline constexpr char kTrailingBackslash[] = "Value tree text: a backslash ends the text";
inline constexpr char kAbsentText[] = "text";
inline constexpr char kTooDeep[] = "Value tree: nested deeper than 512 levels";
inline constexpr char kUndefinedTag[] = "Value tree binary: undefined node tag ";
inline constexpr char kTruncated[] = "Value tree binary: the stream ends inside a node";
inline constexpr char kCountPastEnd[] = "Value tree binary: a count or text length runs past the end of the stream";
inline constexpr char kLengthTooLong[] = "Value tree binary: a text length longer than 32 bits";
inline constexpr char kBadUtf8[] = "Value tree binary: a text is not valid UTF-8";
inline constexpr char kBadBase64[] = "Value tree binary: the text is not valid Base64";
inline constexpr char kNoCompression[] = "Value tree binary: compression is not available";
inline constexpr char kAlreadyAttached[] = "Value tree: this placeholder has already attached (its parent is gone)";
} // namespace Game::ValueTreeLiterals
