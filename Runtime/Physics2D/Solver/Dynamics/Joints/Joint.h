#pragma once
// The joint base in least form: what bodies and the world read of a joint (its edges in the two
// bodies' joint lists and whether the joined bodies collide).
class b2Body;
class b2Joint;

// A joint's link into one body's joint list; other is the body on the joint's far side.
struct b2JointEdge
{
    b2Body* other = nullptr;
    b2Joint* joint = nullptr;
    b2JointEdge* prev = nullptr;
    b2JointEdge* next = nullptr;
};

class b2Joint
{
  public:
    virtual ~b2Joint() {}
    bool GetCollideConnected() const { return m_collideConnected; }

  protected:
    b2Joint() = default;
    bool m_collideConnected = false;
};
