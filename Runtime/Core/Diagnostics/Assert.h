#pragma once
// TARVO_ASSERT checks an internal invariant: a condition that only a bug in the engine can break.
// In builds without NDEBUG a failed check reports the condition, file and line and aborts; with
// NDEBUG it compiles to nothing (the condition is not evaluated). Never use it for input from
// outside (files, network, user data): that stays a logged error and a failed operation.

#ifdef NDEBUG
#define TARVO_ASSERT(condition) ((void)0)
#define TARVO_ASSERT_MSG(condition, message) ((void)0)
#else
#define TARVO_ASSERT(condition)                                                                                        \
    ((condition) ? (void)0 : ::tarvo_detail::AssertionFailed(#condition, nullptr, __FILE__, __LINE__))
#define TARVO_ASSERT_MSG(condition, message)                                                                           \
    ((condition) ? (void)0 : ::tarvo_detail::AssertionFailed(#condition, (message), __FILE__, __LINE__))
#endif

namespace tarvo_detail
{
[[noreturn]] void AssertionFailed(const char* condition, const char* message, const char* file, int line);
}
