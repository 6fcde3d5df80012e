#include "Runtime/Bindings/BindingAdaptors.h"

#include "Platform/Qorvex/Runtime.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <exception>

Vector2f ToNative(const TarvoEngine::Vector2& v)
{
    return Vector2f(v.x, v.y);
}
Vector3f ToNative(const TarvoEngine::Vector3& v)
{
    return Vector3f(v.x, v.y, v.z);
}
Quaternionf ToNative(const TarvoEngine::Quaternion& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}
Matrix4x4f ToNative(const TarvoEngine::Matrix4x4& m)
{
    Matrix4x4f native;
    std::memcpy(native.GetPtr(), &m, sizeof m);
    return native;
}
ColorRGBAf ToNative(const TarvoEngine::Color& c)
{
    return ColorRGBAf(c.r, c.g, c.b, c.a);
}
Rectf ToNative(const TarvoEngine::Rect& r)
{
    Rectf native;
    native.x = r.m_XMin;
    native.y = r.m_YMin;
    native.width = r.m_Width;
    native.height = r.m_Height;
    return native;
}

TarvoEngine::Matrix4x4 ManagedValueOf(const Matrix4x4f& native)
{
    TarvoEngine::Matrix4x4 m;
    std::memcpy(&m, native.GetPtr(), sizeof m);
    return m;
}
TarvoEngine::Color ManagedValueOf(const ColorRGBAf& c)
{
    return TarvoEngine::Color{c.r, c.g, c.b, c.a};
}
TarvoEngine::Vector2 ManagedValueOf(const Vector2f& v)
{
    return TarvoEngine::Vector2{v.x, v.y};
}
TarvoEngine::Vector3 ManagedValueOf(const Vector3f& v)
{
    return TarvoEngine::Vector3{v.x, v.y, v.z};
}
TarvoEngine::Quaternion ManagedValueOf(const Quaternionf& q)
{
    return TarvoEngine::Quaternion{q.x, q.y, q.z, q.w};
}
TarvoEngine::Rect ManagedValueOf(const Rectf& r)
{
    return TarvoEngine::Rect{r.x, r.y, r.width, r.height};
}
TarvoEngine::Vector4 ManagedValueOf(const Vector4f& v)
{
    return TarvoEngine::Vector4{v.x, v.y, v.z, v.w};
}
Vector4f ToNative(const TarvoEngine::Vector4& v)
{
    return Vector4f(v.x, v.y, v.z, v.w);
}

bool RunManagedRaiser(int32_t logContextInstanceID, void (*raise)(void*), void* data)
{
    if (GetScriptRuntimeManagerPtr() == nullptr)
        return false;
    ScriptingExceptionPtr exception = nullptr;
    try
    {
        raise(data);
    }
    catch (System::Exception* e)
    {
        exception = e;
    }
    catch (const std::exception& fault)
    {
        exception = qv::ExecutionEngineExceptionFrom(fault);
    }
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, logContextInstanceID, nullptr);
    return false;
}

qv::Ref<System::Object> RaiseArgumentWrapper(Object* native)
{
    if (native == nullptr || GetScriptRuntimeManagerPtr() == nullptr)
        return nullptr;
    return GetOrCreateScriptingWrapper(native);
}
