/*
 * Implements the graphs' logging, random identifiers and the component that holds their shared
 * state. The master object and its component are cached in statics, filled by Awake or by a
 * lookup; enabled components also sit in a static list that AnyContains searches. The registry is
 * two parallel arrays: slot i of m_Objects belongs to slot i of m_Ids, so both must change
 * together. Arrays grow by copying: an append builds a longer array and the field is replaced.
 */
#include "Game/VisualScripting/Runtime/GraphRuntime.h"

#include "Managed/TarvoEngine/Debug.h"
#include "Platform/Qorvex/Reflection.h"
#include "Runtime/Core/Diagnostics/Assert.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

QV_DEFINE_TYPE(Game::GraphRuntime, "", "GraphRuntime") {}

QV_DEFINE_TYPE(Game::GraphMasterComponent, "", "GraphMasterComponent")
{
    t.Method<&GraphMasterComponent::Awake>("Awake", qv::kMethodAttrPrivate);
    t.Method<&GraphMasterComponent::OnEnable>("OnEnable", qv::kMethodAttrPrivate);
    t.Method<&GraphMasterComponent::OnDisable>("OnDisable", qv::kMethodAttrPrivate);
}

namespace Game
{
namespace
{
using StringArray = qv::Array<qv::Ref<System::String>>;
using ObjectArray = qv::Array<qv::Ref<TarvoEngine::GameObject>>;

template <class T> int32_t LengthOf(const qv::Ref<qv::Array<T>>& a)
{
    return a.IsNull() ? 0 : a->Length();
}

// A copy of the array one element longer, the value last.
template <class T> qv::Ref<qv::Array<T>> Appended(const qv::Ref<qv::Array<T>>& a, T value)
{
    // A null array counts as empty, so appending to it gives one element. The source is not
    // changed, so an array already handed out, for example by get_FirstList, does not see later
    // appends.
    const int32_t n = LengthOf(a);
    qv::Ref<qv::Array<T>> grown = qv::Array<T>::New(n + 1);
    for (int32_t i = 0; i < n; ++i)
        grown->Data()[i] = a->Data()[i];
    grown->Data()[n] = value;
    return grown;
}

// Copies the first n elements; n must not exceed the source's length. With n at 0 the source is
// not read and may be null.
template <class T> qv::Ref<qv::Array<T>> Truncated(const qv::Ref<qv::Array<T>>& a, int32_t n)
{
    qv::Ref<qv::Array<T>> shorter = qv::Array<T>::New(n);
    for (int32_t i = 0; i < n; ++i)
        shorter->Data()[i] = a->Data()[i];
    return shorter;
}

// Every active scene object, in the engine's order; another array class is an invalid cast.
qv::Ref<ObjectArray> SceneObjects()
{
    qv::Ref<System::Array> all =
        TarvoEngine::Object::FindObjectsOfType(TarvoEngine::TypeObjectOf<TarvoEngine::GameObject>());
    qv::Ref<ObjectArray> objects = TarvoEngine::ArrayOfClass<TarvoEngine::GameObject>(all);
    // A null from the engine stays null and reads as length 0 in the callers; only a non-null
    // array that fails the conversion raises.
    if (objects.IsNull() && !all.IsNull())
        qv::ThrowInvalidCast(all->GetClass(), qv::ArrayClassOf(qv::TypeOf<TarvoEngine::GameObject>()));
    return objects;
}

// Fills the whole buffer or returns false. The count done carries over from the first source to
// the second, so bytes already drawn are kept.
bool FillRandom(uint8_t* bytes, size_t count)
{
    size_t done = 0;
    while (done < count)
    {
        const ssize_t n = getrandom(bytes + done, count - done, 0);
        // A signal that interrupts the call is no failure, so the same request is repeated;
        // another error or a zero count ends the loop.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    if (done == count)
        return true;
    // Kernels without the call: the same source through its device.
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    while (done < count)
    {
        const ssize_t n = read(fd, bytes + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    return done == count;
}
} // namespace

std::string NewUuidV4()
{
    uint8_t b[16] = {};
    const bool random = FillRandom(b, sizeof(b));
    TARVO_ASSERT(random);
    (void)random;
    // The high four bits of byte 6 hold the version (4) and the top two bits of byte 8 the variant
    // (binary 10). For example, 0xAB in byte 6 becomes 0x4B, and 0xC5 in byte 8 becomes 0x85.
    b[6] = uint8_t((b[6] & 0x0f) | 0x40);
    b[8] = uint8_t((b[8] & 0x3f) | 0x80);
    // 32 hex digits, 4 hyphens and the terminator make 37; the returned string leaves the
    // terminator out.
    char text[37];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0],
                  b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
    return std::string(text, 36);
}

void GraphRuntime::Log(qv::Ref<System::String> message, int32_t level)
{
    // The silent level leaves before any text is built.
    if (level == 3)
        return;
    qv::Ref<qv::Array<qv::Ref<System::Object>>> args = qv::Array<qv::Ref<System::Object>>::New(2);
    args->Data()[0] = GraphRuntimeLiterals::LogPrefix();
    args->Data()[1] = message;
    qv::Ref<System::String> text = System::String::Format(GraphRuntimeLiterals::LogTextFormat(), args);
    if (level == 1)
        TarvoEngine::Debug::LogWarning(text);
    else if (level == 2)
        TarvoEngine::Debug::LogError(text);
    else
        TarvoEngine::Debug::Log(text);
}

void GraphRuntime::HaltIf(bool condition, qv::Ref<System::String> message, int32_t level)
{
    if (condition)
        return;
    // Level 3 suppresses only the text; Break is still called.
    Log(message, level);
    TarvoEngine::Debug::Break();
}

// Leaves m_NameSetCache null on purpose: that null tells Contains to build the cache from names on
// first use.
void GraphMasterComponent::Constructor()
{
    m_Table = qv::New<System::Collections::Hashtable>();
    names = StringArray::New(0);
    text = System::String::Empty();
    m_Objects = ObjectArray::New(0);
    m_Ids = StringArray::New(0);
    m_FirstList = StringArray::New(0);
    m_SecondList = StringArray::New(0);
}

qv::Ref<TarvoEngine::GameObject> GraphMasterComponent::GetMasterGameObject()
{
    Statics& s = S();
    if (s.s_MasterObject != nullptr)
        return s.s_MasterObject;
    // A destroyed object also compares equal to null, so the stale reference is cleared before the
    // search; a search without a match then returns a plain null.
    s.s_MasterObject = nullptr;
    qv::Ref<ObjectArray> objects = SceneObjects();
    const int32_t n = LengthOf(objects);
    bool chosen = false;
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> candidate = objects->Data()[i];
        if (!qv::StringEquals(candidate->get_name(), s.s_MasterName))
            continue;
        qv::Ref<GraphMasterComponent> component = candidate->GetComponent<GraphMasterComponent>();
        if (component == nullptr)
            continue;
        // A forced candidate ends the walk even after a plain one was chosen. With plain A, forced
        // B and forced C in that order, A is stored first, B replaces it and C is not looked at.
        if (component->forceMaster)
        {
            s.s_MasterObject = candidate;
            break;
        }
        if (!chosen)
        {
            s.s_MasterObject = candidate;
            chosen = true;
        }
    }
    return s.s_MasterObject;
}

qv::Ref<GraphMasterComponent> GraphMasterComponent::GetMasterComponent()
{
    Statics& s = S();
    // The component has its own cache beside the object's, so the object is looked up only when
    // this one is null or destroyed.
    if (s.s_MasterComponent == nullptr)
    {
        qv::Ref<TarvoEngine::GameObject> master = GetMasterGameObject();
        if (master != nullptr)
            s.s_MasterComponent = master->GetComponent<GraphMasterComponent>();
    }
    return s.s_MasterComponent;
}

bool GraphMasterComponent::AnyContains(qv::Ref<System::String> name)
{
    qv::Ref<System::Collections::Generic::List<qv::Ref<GraphMasterComponent>>> enabled = S().s_Enabled;
    for (int32_t i = 0; i < enabled->get_Count(); ++i)
        if (enabled->get_Item(i)->Contains(name))
            return true;
    return false;
}

void GraphMasterComponent::Awake()
{
    Statics& s = S();
    // Without forceMaster a component claims the role only when no live master is cached; with it,
    // the component takes over from the current one. Both statics are set together so that they
    // name the same object.
    if (s.s_MasterObject == nullptr || forceMaster)
    {
        s.s_MasterObject = get_gameObject();
        s.s_MasterComponent = this;
    }
    CompactRegistry();
    qv::Ref<ObjectArray> objects = SceneObjects();
    // Register returns the existing identifier for an object already listed, so this pass adds
    // only new ones.
    for (int32_t i = 0; i < LengthOf(objects); ++i)
        Register(objects->Data()[i]);
}

void GraphMasterComponent::OnEnable()
{
    // Paired with the removal in OnDisable, so AnyContains sees a component only between the two
    // calls.
    S().s_Enabled->Add(this);
}

void GraphMasterComponent::OnDisable()
{
    S().s_Enabled->Remove(this);
}

void GraphMasterComponent::RebuildNameSetCache()
{
    m_NameSetCache = qv::New<System::Collections::Generic::Dictionary<qv::Ref<System::String>, bool>>();
    // Null entries are skipped because a dictionary takes no null key, and duplicates collapse
    // into one. Only the keys matter; the stored true is not read.
    for (int32_t i = 0; i < LengthOf(names); ++i)
        if (!names->Data()[i].IsNull())
            m_NameSetCache->set_Item(names->Data()[i], true);
}

// The cache is built on the first query. Add and Remove rebuild it after changing names, and new
// code that changes names has to do the same. A null name is never contained.
bool GraphMasterComponent::Contains(qv::Ref<System::String> name)
{
    if (m_NameSetCache.IsNull())
        RebuildNameSetCache();
    return !name.IsNull() && m_NameSetCache->ContainsKey(name);
}

void GraphMasterComponent::Add(qv::Ref<System::String> name)
{
    if (name.IsNull() || Contains(name))
        return;
    names = Appended(names, name);
    RebuildNameSetCache();
}

void GraphMasterComponent::Remove(qv::Ref<System::String> name)
{
    // Past this check the set holds the name, which is why the result is sized one shorter.
    // Removing b from [a, b, c] copies a, skips b and copies c, giving [a, c].
    if (!Contains(name))
        return;
    // The others keep their order (a rebuild from the table's keys would not promise one).
    const int32_t n = LengthOf(names);
    qv::Ref<StringArray> kept = StringArray::New(n - 1);
    int32_t k = 0;
    bool removed = false;
    for (int32_t i = 0; i < n; ++i)
    {
        if (!removed && qv::StringEquals(names->Data()[i], name))
        {
            removed = true;
            continue;
        }
        // Keeps the write inside the shorter array even if no element matched.
        if (k < n - 1)
            kept->Data()[k++] = names->Data()[i];
    }
    names = kept;
    RebuildNameSetCache();
}

void GraphMasterComponent::CompactRegistry()
{
    int32_t n = std::min(LengthOf(m_Objects), LengthOf(m_Ids));
    if (n == 0)
        return;
    for (int32_t i = 0; i < n;)
    {
        // The index stays put after a move, because the entry moved in may be gone too. With
        // [gone, B, gone], slot 0 first takes the last gone entry, then B, and n falls from 3 to
        // 1. The order of entries is not kept.
        if (m_Objects->Data()[i] == nullptr)
        {
            m_Objects->Data()[i] = m_Objects->Data()[n - 1];
            m_Ids->Data()[i] = m_Ids->Data()[n - 1];
            --n;
        }
        else
            ++i;
    }
    if (n != m_Objects->Length())
        m_Objects = Truncated(m_Objects, n);
    if (n != m_Ids->Length())
        m_Ids = Truncated(m_Ids, n);
}

qv::Ref<System::String> GraphMasterComponent::Register(qv::Ref<TarvoEngine::GameObject> target)
{
    const int32_t n = std::min(LengthOf(m_Objects), LengthOf(m_Ids));
    for (int32_t i = 0; i < n; ++i)
        if (m_Objects->Data()[i] == target)
            return m_Ids->Data()[i];
    qv::Ref<System::String> id = System::String::FromUtf8(NewUuidV4());
    // Cutting both arrays to the common length n first makes the object and its identifier land at
    // the same index, n.
    m_Objects = Appended(Truncated(m_Objects, n), target);
    m_Ids = Appended(Truncated(m_Ids, n), id);
    return id;
}

qv::Ref<System::String> GraphMasterComponent::IdOfName(qv::Ref<System::String> name)
{
    const int32_t n = std::min(LengthOf(m_Objects), LengthOf(m_Ids));
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> o = m_Objects->Data()[i];
        // The null test comes first so that no name is read from a destroyed object. If several
        // registered objects share the name, the first in the registry wins.
        if (o != nullptr && qv::StringEquals(o->get_name(), name))
            return m_Ids->Data()[i];
    }
    qv::Ref<TarvoEngine::GameObject> found = TarvoEngine::GameObject::Find(name);
    if (found == nullptr)
        return System::String::Empty();
    // Registering the find makes a later lookup return the same identifier. A name found nowhere
    // gives the empty string instead.
    return Register(found);
}

qv::Ref<System::String> GraphMasterComponent::NameOfId(qv::Ref<System::String> fallbackName, qv::Ref<System::String> id)
{
    const int32_t n = std::min(LengthOf(m_Objects), LengthOf(m_Ids));
    for (int32_t i = 0; i < n; ++i)
    {
        qv::Ref<TarvoEngine::GameObject> o = m_Objects->Data()[i];
        // The name is read from the live object, so a rename shows at once. An unknown identifier,
        // or one whose object is destroyed, ends in the fallback.
        if (o != nullptr && qv::StringEquals(m_Ids->Data()[i], id))
            return o->get_name();
    }
    return fallbackName;
}

void GraphMasterComponent::SetValue(qv::Ref<System::Object> key, qv::Ref<System::Object> value)
{
    m_Table->set_Item(key, value);
}

qv::Ref<System::Object> GraphMasterComponent::GetValue(qv::Ref<System::Object> key)
{
    // A missing key gives null, just as a stored null does.
    return m_Table->get_Item(key);
}

void GraphMasterComponent::ClearFirstList()
{
    // A new array replaces the old one, so a caller still holding the earlier list keeps its
    // contents.
    m_FirstList = StringArray::New(0);
}

void GraphMasterComponent::AddToFirstList(qv::Ref<System::String> value)
{
    m_FirstList = Appended(m_FirstList, value);
}

void GraphMasterComponent::ClearSecondList()
{
    m_SecondList = StringArray::New(0);
}

// Unlike the name set, the lists keep nulls and duplicates as they come.
void GraphMasterComponent::AddToSecondList(qv::Ref<System::String> value)
{
    m_SecondList = Appended(m_SecondList, value);
}
} // namespace Game

#include "Game/VisualScripting/Runtime/GraphRuntime.api.inc"
