#pragma once
// Cloning (instantiation): a game object is copied with its whole transform subtree, a component
// by copying its game object's subtree (the result is the copy of that component), any other
// object alone. Data travels through each object's own serialization; references into the cloned
// set are redirected to the clones, all others stay. Clones are named "<name>(Clone)", have hide
// flags 0 and are awakened together.
class Object;
class Transform;
struct Vector3f;
struct Quaternionf;

Object* CloneObject(Object& source);
// Under `parent` (null: a root). With `worldPositionStays` the clone keeps the source's world
// pose, otherwise the source's local pose under the new parent.
Object* CloneObjectWithParent(Object& source, Transform* parent, bool worldPositionStays);
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObjectAtWithParent(Object& source, Transform* parent, const Vector3f& position,
                                      const Quaternionf& rotation);
// As InstantiateObjectAt, with `setUp` given the clone before anything of it wakes (a network
// instantiation names the clone's views first).
using CloneSetUp = void (*)(Object& clone, void* user);
Object* InstantiateObjectAt(Object& source, const Vector3f& position, const Quaternionf& rotation, CloneSetUp setUp,
                            void* user);
