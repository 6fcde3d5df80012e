/*
 * Defines the shared generic type record that every FlatList<T>::s_Type refers to as its
 * definition.
 */
#include "Game/Core/Data/FlatList.h"

namespace Game
{
qv::TypeInfo g_FlatListDef("FlatList`1", "", &System::Object::s_Type, 16, qv::kTypeGenericDef, qv::kTypeAttrPublic,
                           qv::kElemClass, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
} // namespace Game
