// Mistakes the managed runtime refuses at compile time; each CTest entry compiles one case and
// expects the compiler to reject it with the named reason. CASE 0 must compile (the control).
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/InternalCalls.h"
#include "Platform/Qorvex/Reflection.h"
#include "Platform/Qorvex/String.h"

#if CASE == 1
// An internal call whose native function does not match its list line.
#define WRONG_ICALLS(QV_ICALL) QV_ICALL("QvTest", Widget, Resize, void, (int32_t width, int32_t height), "(int,int)")
void Widget_Resize(int32_t width, float height) {}
QV_ICALL_TABLE(WidgetInternalCalls, WRONG_ICALLS)
#elif CASE == 2
// An array of plain pointers: the collector would not scan it.
void MakeArray()
{
    qv::Array<System::String*>::New(4);
}
#elif CASE == 3
// A field held as a plain pointer cannot be registered.
class Holder : public System::Object
{
    QV_CLASS(Holder, System::Object)
  public:
    Holder() = default;
    System::String* name;
};
QV_DEFINE_TYPE(Holder, "QvTest", "Holder")
{
    t.Field("name", &Holder::name);
}
#else
#define GOOD_ICALLS(QV_ICALL) QV_ICALL("QvTest", Widget, Resize, void, (int32_t width, int32_t height), "(int,int)")
void Widget_Resize(int32_t, int32_t) {}
QV_ICALL_TABLE(WidgetInternalCalls, GOOD_ICALLS)
void MakeArray()
{
    qv::Array<qv::Ref<System::String>>::New(4);
}
#endif
