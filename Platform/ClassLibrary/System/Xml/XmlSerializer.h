#pragma once
// The reflection-driven XML object serializer: one element per object named after its class, one
// child per public instance field named after the field. A field whose declared class is a base of
// the value's class, or `object`, marks the value's class with xsi:type; those classes must be
// declared to the serializer. Floats are written as their shortest round-trip invariant text.
// The reader takes its bytes as hostile: no DTD, no entities past the five predefined ones and
// character references, at most kMaxDepth levels and kMaxElements elements, and only declared
// classes (the root, field classes, the extra list) are ever made. It reports every fault as a null result and a
// message.
#include "Platform/Qorvex/Object.h"
#include "Platform/Qorvex/TypeInfo.h"

#include <cstdint>
#include <string>
#include <vector>

namespace System::Xml::Serialization
{
class XmlSerializer
{
  public:
    static constexpr int kMaxDepth = 64;
    // Bounds on what a document may make the reader hold (a small compressed file can decode to a
    // large one): elements in all, and attributes on one element.
    static constexpr size_t kMaxElements = size_t(1) << 20;
    static constexpr size_t kMaxAttributes = 32;

    // `extraTypes`: the classes a polymorphic field or list item may hold (records, boxed values).
    XmlSerializer(const qv::TypeInfo* rootType, std::vector<const qv::TypeInfo*> extraTypes);
    // A document of a fixed root element name (a list root has no class name of its own) and a
    // tighter nesting bound (1 .. kMaxDepth; the root element is level 1).
    XmlSerializer(const qv::TypeInfo* rootType, std::vector<const qv::TypeInfo*> extraTypes, std::string rootName,
                  int maxDepth);

    // UTF-8 document of `value` (an instance of the root class). False with `error` for a value of an
    // undeclared class or of a kind the serializer does not write.
    bool Serialize(qv::Ref<System::Object> value, std::string& out, std::string& error) const;
    qv::Ref<System::Object> Deserialize(const uint8_t* data, size_t size, std::string& error) const;

    // The name written for a class: its full name, nested classes joined by ".".
    static std::string XmlTypeName(const qv::TypeInfo* type);
    // The declared class of that name (the root or an extra class), or null.
    const qv::TypeInfo* FindDeclared(const std::string& name) const;
    bool IsDeclared(const qv::TypeInfo* type) const;
    const std::string& RootName() const { return m_RootName; }
    int MaxDepth() const { return m_MaxDepth; }

  private:
    const qv::TypeInfo* m_Root;
    std::vector<const qv::TypeInfo*> m_Extra;
    std::string m_RootName;
    int m_MaxDepth = kMaxDepth;
};
} // namespace System::Xml::Serialization
