#pragma once
// Static fields of managed classes live in blocks the collector scans but never frees:
//   struct Statics { ... };  static Statics& S() { static Statics& s = qv::CreateStatics<Statics>(&s_Type, &Init);
//   return s; }
// A function-local static initialises once; when Init throws, the block is released and the next
// use tries again.
#include "Platform/Qorvex/Heap.h"
#include "Platform/Qorvex/Object.h"

#include <new>

namespace qv
{
void RegisterStaticsBlock(const TypeInfo* type, void* block, size_t size);
void ForEachStaticsBlock(void (*fn)(const TypeInfo* type, void* block, size_t size, void* user), void* user);

template <class S> S& CreateStatics(const TypeInfo* type, void (*init)(S&))
{
    static_assert(std::is_trivially_destructible_v<S>);
    void* mem = Heap::AllocRoot(sizeof(S));
    S* s = ::new (mem) S();
    try
    {
        if (init != nullptr)
            init(*s);
    }
    catch (...)
    {
        Heap::FreeRoot(mem);
        throw;
    }
    RegisterStaticsBlock(type, s, sizeof(S));
    return *s;
}
} // namespace qv

// The static fields of a managed class, named once in one list (the form of QV_FIELDS):
//   #define PLAYER_STATICS(F) F(public, int32_t, count, 5) F(private, qv::Ref<System::String>, tag, )
//   class Player : public System::Object { QV_CLASS(Player, System::Object) QV_STATICS(Player, PLAYER_STATICS)
//       static void StaticConstructorBody(Statics& s);   // optional: the C# static constructor's body
//   };
// makes `struct Statics` with the initial values, `S()` (created on first use, a collector root),
// the class's static constructor (initial values, then StaticConstructorBody) and the registration
// of each field with the static flag, found by name like instance fields.
#define QV_STATIC_MEMBER_(access, type, name, ...) QV_DEPAREN(type) name;
#define QV_STATIC_INIT_(access, type, name, ...) name = QV_DEPAREN(type)(__VA_ARGS__);
#define QV_STATIC_REGISTER_(access, type, name, ...)                                                                   \
    t.StaticField(#name, &QvStaticsOwner::Statics::name, QV_FIELD_FLAGS_##access);
#define QV_STATICS(Name, LIST)                                                                                         \
  public:                                                                                                              \
    using QvStaticsOwner = Name;                                                                                       \
    struct Statics                                                                                                     \
    {                                                                                                                  \
        LIST(QV_STATIC_MEMBER_)                                                                                        \
        Statics() { LIST(QV_STATIC_INIT_) }                                                                            \
    };                                                                                                                 \
    static Statics& S()                                                                                                \
    {                                                                                                                  \
        /* The class initialisation first (it makes the block): a body that makes an object of its */                  \
        /* own class would otherwise re-enter this initialisation through the object's creation. */                    \
        s_Type.EnsureClassInit();                                                                                      \
        static Statics& s = ::qv::CreateStatics<Statics>(&s_Type, &QvRunStaticConstructorBody<>);                      \
        return s;                                                                                                      \
    }                                                                                                                  \
    static void StaticConstructor()                                                                                    \
    {                                                                                                                  \
        S();                                                                                                           \
    }                                                                                                                  \
    template <class QvSelf = Name> static void QvRunStaticConstructorBody(Statics& s)                                  \
    {                                                                                                                  \
        if constexpr (requires { QvSelf::StaticConstructorBody(s); })                                                  \
            QvSelf::StaticConstructorBody(s);                                                                          \
    }                                                                                                                  \
    template <class QvBuilder> static void QvRegisterStatics(QvBuilder& t)                                             \
    {                                                                                                                  \
        LIST(QV_STATIC_REGISTER_)                                                                                      \
    }                                                                                                                  \
                                                                                                                       \
  private:
