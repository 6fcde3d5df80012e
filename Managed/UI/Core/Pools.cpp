/*
 * Defines the generic type records for the indexed list, its comparers and the pools. The
 * templates in the headers exist once per element type, while these records exist once per class,
 * so they need a single home in a source file.
 */
#include "Managed/UI/Core/IndexedList.h"
#include "Managed/UI/Core/RecyclePool.h"

namespace TarvoEngine::UI
{
// The describe and construct callbacks are null because a definition has no element type to build;
// the per-element records in the header supply them along with the real size.
qv::TypeInfo g_IndexedListDef("IndexedList`1", "TarvoEngine.UI", &System::Object::s_Type, 16, qv::kTypeGenericDef,
                              qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
qv::TypeInfo g_IdentityComparerDef("IdentityComparer`1", "TarvoEngine.UI", &System::Object::s_Type, 16,
                                   qv::kTypeGenericDef, qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr, nullptr,
                                   nullptr, nullptr, nullptr);
qv::TypeInfo g_ElementEqualityComparerDef("ElementEqualityComparer`1", "TarvoEngine.UI", &System::Object::s_Type, 16,
                                          qv::kTypeGenericDef, qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
// RecyclePool's per-element records all point here, whatever they hold.
qv::TypeInfo g_RecyclePoolDef("RecyclePool`1", "TarvoEngine.UI", &System::Object::s_Type, 16, qv::kTypeGenericDef,
                              qv::kTypeAttrPublic, qv::kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr);
// The class whose statics blocks the list pools are (one per element type).
qv::TypeInfo g_ListRecyclerDef("ListRecycler`1", "TarvoEngine.UI", &System::Object::s_Type, 16, qv::kTypeGenericDef,
                               qv::kTypeAttrPublic | qv::kTypeAttrAbstract, qv::kElemClass, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr);
} // namespace TarvoEngine::UI
