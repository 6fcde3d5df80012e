#pragma once
// What the list node tests share: arrays from braces, their contents, and the failure a call raised.
#include "Game/VisualScripting/Runtime/NodeMetadata.h"
#include "Platform/Qorvex/Array.h"
#include "Platform/Qorvex/Exception.h"
#include "Tests/Game/VisualScripting/NodeMetadataSupport.h"
#include "Tests/Game/VisualScripting/Nodes/NodeFailure.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace GameTest
{
template <class T> qv::Ref<qv::Array<T>> ListOf(std::initializer_list<T> values)
{
    qv::Ref<qv::Array<T>> list = qv::Array<T>::New(int32_t(values.size()));
    int32_t i = 0;
    for (const T& v : values)
        list->Data()[i++] = v;
    return list;
}
template <class T> std::vector<T> Contents(const qv::Ref<qv::Array<T>>& list)
{
    return list.IsNull() ? std::vector<T>{} : std::vector<T>(list->Data(), list->Data() + list->Length());
}
// A list member's friendly name "<family> (<word>)" and its path "Actions/Variables/Lists/<word>".
inline void ExpectListMemberNames(const qv::TypeInfo& type, const std::string& family, const std::string& word)
{
    EXPECT_EQ(DescribedClassAttribute(type, Game::MetaFriendlyName::s_Type), family + " (" + word + ")");
    EXPECT_EQ(DescribedClassAttribute(type, Game::MetaNodePath::s_Type), "Actions/Variables/Lists/" + word);
}
} // namespace GameTest
