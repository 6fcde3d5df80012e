// The host's side of the step: simulate() brings the actors' changes into the Bullet world and
// starts one task on the scene's dispatcher; fetchResults() writes the results back, applies
// removals made meanwhile and delivers the events on its thread.
#include "Platform/PhysX/Internal/SimulationState.h"

#include <algorithm>
#include <cstring>

namespace physx
{
namespace simtask
{
// Resting stacks need the solver to converge: ten boxes kept awake stand at 12 iterations and
// above (at 10 they drift apart within 20 s), and 20 keeps their jitter near 2 mm/s.
constexpr int kMinIterations = 20;

// Does nothing when no foundation exists. The message is passed as an argument to "%s", so a
// percent sign in it is printed as it stands. The file reported is this one and the line is the
// caller's __LINE__.
void ReportSimulationError(PxErrorCode::Enum code, int line, const char* message)
{
    if (PxFoundation* foundation = PxGetFoundation())
        foundation->report(code, __FILE__, line, "%s", message);
}

// Gives 0 for an actor that is not a PxRigidDynamic, 1 for a kinematic one and 2 for a body the
// solver moves. build and sync branch on these numbers, and a change between 1 and 2 alters the
// signature, so the Bullet body is made again.
int KindOf(const PxRigidActor& actor)
{
    const PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>();
    return !dynamic ? 0 : (dynamic->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) ? 1 : 2;
}

// What the actor's Bullet objects are made from: any change makes them again.
void Signature(const PxRigidActor& actor, int kind, std::vector<char>& out)
{
    // Every kind but the triangle mesh is a record without padding.
    constexpr size_t kSizes[] = {sizeof(PxSphereGeometry), sizeof(PxPlaneGeometry), sizeof(PxCapsuleGeometry),
                                 sizeof(PxBoxGeometry), sizeof(PxConvexMeshGeometry)};
    using MeshGeometry = PxTriangleMeshGeometry;
    // The mesh record is measured member by member because it may hold padding. Padding bytes have
    // no fixed value and would make two equal signatures compare as different.
    constexpr size_t kMeshBytes =
        sizeof(MeshGeometry::triangleMesh) + sizeof(MeshGeometry::scale) + sizeof(MeshGeometry::meshFlags);
    // An upper bound for one shape: its address, flags, local pose and the largest geometry
    // record. Anything added to the loop below must be added here too, or the memcpy in put runs
    // past the end of the buffer.
    constexpr size_t kShapeBytes = sizeof(PxShape*) + sizeof(PxShapeFlags) + sizeof(PxTransform) +
                                   std::max({kSizes[0], kSizes[1], kSizes[2], kSizes[3], kSizes[4], kMeshBytes});
    // Every step signs every body: the bytes go into room made at once (the largest record for each
    // shape), not inserted value by value.
    out.resize(sizeof(int) + sizeof(bool) + sizeof(PxTransform) + actor.m_Shapes.size() * kShapeBytes);
    // Counts the bytes really written. It ends below the reserved size when shapes are skipped or
    // have small geometry, and the final resize cuts the unused tail off.
    size_t used = 0;
    auto put = [&](const auto& value)
    {
        std::memcpy(out.data() + used, &value, sizeof(value));
        used += sizeof(value);
    };
    put(kind);
    if (const PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>())
    {
        // Only whether the mass is above zero counts. Going from 2 kg to 3 kg keeps the signature
        // and sync hands the new mass to the existing body, while going from 2 kg to 0 builds the
        // body again.
        put(dynamic->getMass() > 0);
        put(dynamic->getCMassLocalPose());
    }
    for (PxShape* shape : actor.m_Shapes)
    {
        // The other flags are masked out, so changing one of them does not rebuild the Bullet
        // objects. A shape with neither of these two flags leaves no bytes, just as build makes no
        // ShapeInfo for it.
        const auto flags = static_cast<PxShapeFlags>(shape->getFlags() &
                                                     (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE));
        if (!flags)
            continue;
        const PxGeometryHolder g = shape->getGeometry();
        // The address ties the signature to this very shape: replacing a shape by another with
        // equal geometry still rebuilds, since each ShapeInfo points at its PxShape.
        put(shape);
        put(flags);
        put(shape->getLocalPose());
        if (g.getType() == PxGeometryType::eTRIANGLEMESH)
        {
            put(g.triangleMesh().triangleMesh);
            put(g.triangleMesh().scale);
            put(g.triangleMesh().meshFlags);
        }
        else if (g.getType() >= 0 && g.getType() < PxGeometryType::eTRIANGLEMESH)
        {
            // The geometry type indexes kSizes, so the table must keep the order of the enum
            // values below eTRIANGLEMESH.
            std::memcpy(out.data() + used, &g.any(), kSizes[g.getType()]);
            used += kSizes[g.getType()];
        }
    }
    out.resize(used);
}

// An exact comparison without tolerance: a tiny offset counts as a real one, and build then places
// the shape at that offset instead of using it bare.
bool IsIdentity(const PxTransform& t)
{
    return t.p.isZero() && t.q == PxQuat();
}
} // namespace simtask

// Checks the request, brings each actor's record up to date through sync, clears the last step's
// event lists and starts the work. A true result must be followed by a successful fetchResults
// before the next call. On false nothing was started and the completion task was not touched.
bool SceneSimulation::simulate(PxReal elapsedTime, PxBaseTask* completionTask)
{
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxScene::simulate: the previous step's results have not been fetched");
        return false;
    }
    // Written as a negated comparison so that NaN is refused along with zero and negative times;
    // the second test catches infinity.
    if (!(elapsedTime > 0) || !std::isfinite(elapsedTime))
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_PARAMETER, __LINE__,
                                       "PxScene::simulate: the elapsed time must be positive and finite");
        return false;
    }

    m_Dt = elapsedTime;
    ++m_StepCount;
    // These scene settings are copied so that the step works from the values of this moment, even
    // if the host changes the scene while it runs.
    m_WakeCounterReset = m_Scene.m_WakeCounterResetValue;
    m_FilterShader = m_Scene.m_FilterShader;
    m_FilterShaderData = m_Scene.m_FilterShaderData;
    m_FilterShaderDataSize = m_Scene.m_FilterShaderDataSize;
    const btVector3 gravity = bullet::ToBt(m_Scene.getGravity());
    // Bullet's setGravity goes through the world's moving bodies, so it is called only when the
    // vector differs.
    if (gravity != m_World->getGravity())
        m_World->setGravity(gravity);
    btContactSolverInfo& solver = m_World->getSolverInfo();
    solver.m_restitutionVelocityThreshold = m_BounceThreshold = m_Scene.getBounceThresholdVelocity();
    // Starts at the floor; sync raises it to the largest request among the dynamic actors, and it
    // is handed to the solver after the loop.
    m_Iterations = simtask::kMinIterations;
    m_Order.clear();
    PxU32 order = 0;
    // The scene's actor order decides the order numbers of the shapes, and through them the order
    // in which lost pairs are reported. One counter runs through all the actors.
    for (PxActor* actor : m_Scene.m_Actors)
    {
        if (actor->getActorFlags() & PxActorFlag::eDISABLE_SIMULATION)
        {
            // The actor's shortcut to its record is cleared along with the record, so that
            // enabling simulation again goes through the map and builds from nothing. For an actor
            // without a record dropRecord returns at once.
            actor->m_SimulationRecord = nullptr;
            dropRecord(*actor);
            continue;
        }
        // The pointer kept in the actor saves a map lookup on each step. The record itself is
        // owned by m_Records, so whoever erases the map entry must also clear this pointer.
        auto* record = static_cast<ActorRecord*>(actor->m_SimulationRecord);
        if (!record)
        {
            std::unique_ptr<ActorRecord>& slot = m_Records[actor];
            if (!slot)
            {
                slot = std::make_unique<ActorRecord>();
                slot->actor = static_cast<PxRigidActor*>(actor);
            }
            record = slot.get();
            actor->m_SimulationRecord = record;
        }
        sync(*record, order);
        // Static actors have no results to write back and are left out. The raw pointers stay
        // usable until the fetch because removals made during the step leave their records in the
        // map.
        if (record->kind != 0)
            m_Order.push_back(record);
    }
    // With requests of 4 position and 1 velocity iterations the sum of 5 stays under the floor and
    // 20 are used; a request of 200 and 100 is cut to 255.
    solver.m_numIterations = std::min(m_Iterations, 255);
    m_StepContacts.clear();
    m_StepTriggers.clear();
    m_Woken.clear();
    m_Slept.clear();

    // Set before the work starts, so that removals from here on are deferred until the fetch.
    m_Running = true;
    {
        // The flag must be down before the step starts. Cleared later, it could wipe out the
        // signal of a step that had already finished, and a blocking fetch would wait forever.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = false;
    }
    // The completion task gets a reference now and loses it when the work is done.
    m_Completion = completionTask;
    // The reference has to be taken before startStep, since workDone gives it back and could
    // otherwise run first.
    if (auto* lightCompletion = dynamic_cast<PxLightCpuTask*>(completionTask))
        lightCompletion->addReference();
    startStep();
    return true;
}

// Makes the Bullet objects of one actor and adds them to the world. Each trigger gets a collision
// object of its own, each solid shape of a static actor a body of its own, and the solid shapes of
// a dynamic actor share one body. The record must be empty, which is why sync calls unbuild first.
void SceneSimulation::build(ActorRecord& record)
{
    PxRigidActor& actor = *record.actor;
    PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>();
    record.cmLocal = dynamic ? dynamic->getCMassLocalPose() : PxTransform();
    std::vector<ShapeInfo*> solids;
    for (PxShape* shape : actor.m_Shapes)
    {
        const PxShapeFlags flags = shape->getFlags();
        if (!(flags & (PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eTRIGGER_SHAPE)))
            continue;
        ShapeInfo& info = *record.shapes.emplace_back(std::make_unique<ShapeInfo>());
        info.shape = shape;
        info.owner = &record;
        info.trigger = (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0;
        info.geometry = shape->getGeometry();
        // The reference keeps the mesh alive while this record uses it, even if the host meanwhile
        // gives the shape another geometry and the shape lets go of its own reference.
        if ((info.mesh = PxShapeMeshOf(info.geometry)))
            info.mesh->acquireReference();
        info.bt = bullet::MakeShape(info.geometry.any());
        // Without a Bullet shape info.object stays null, and sync then skips moving it but still
        // gives it a place in the order.
        if (!info.bt)
            continue; // kept for the filter and events, never collided
        info.bt->setUserPointer(&info);
        const btTransform world = bullet::ToBt(actor.getGlobalPose() * shape->getLocalPose());
        if (info.trigger)
        {
            info.triggerObject = std::make_unique<btCollisionObject>();
            btCollisionObject& object = *info.triggerObject;
            object.setCollisionShape(info.bt.get());
            // A trigger reports overlaps without pushing anything. On a moving actor it is flagged
            // kinematic, because sync places it by hand at each step.
            object.setCollisionFlags(
                btCollisionObject::CF_NO_CONTACT_RESPONSE |
                (record.kind == 0 ? btCollisionObject::CF_STATIC_OBJECT : btCollisionObject::CF_KINEMATIC_OBJECT));
            object.setWorldTransform(world);
            object.setUserIndex2(1);
            info.object = &object;
        }
        else if (record.kind == 0)
        {
            // Mass 0 makes the body static for Bullet. The shape's world pose is used directly, as
            // a static actor has no centre of mass to allow for.
            btRigidBody::btRigidBodyConstructionInfo construction(0, nullptr, info.bt.get());
            construction.m_startWorldTransform = world;
            info.object = record.statics.emplace_back(std::make_unique<btRigidBody>(construction)).get();
        }
        else
        {
            // Solid shapes of a dynamic actor wait until the loop is over, because the number of
            // them decides what shape the one body gets.
            solids.push_back(&info);
            continue;
        }
        info.object->setUserPointer(&record);
        info.object->setUserIndex(0);
        if (info.trigger)
            m_World->addCollisionObject(info.object);
        else
        {
            // Bullet calls its contact-added callback only for pairs in which at least one object
            // carries this flag.
            info.object->setCollisionFlags(info.object->getCollisionFlags() |
                                           btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
            m_World->addRigidBody(static_cast<btRigidBody*>(info.object));
        }
        // Statics and triggers start asleep, so they do not count as active objects. The forced
        // form sets the state whatever it was before.
        info.object->forceActivationState(ISLAND_SLEEPING);
    }
    if (!dynamic)
        return;

    // One body: its shape alone when it sits on the centre of mass, else a compound (an empty shape
    // for a body without simulation shapes, which pairs with nothing).
    btCollisionShape* shape = nullptr;
    // Bullet puts a body's origin at its centre of mass, so shape poses are taken relative to it.
    // With the centre at (0, 1, 0) and the shape at (0, 3, 0), both unrotated, the shape sits at
    // (0, 2, 0) in the body.
    const PxTransform firstChild =
        solids.empty() ? PxTransform() : record.cmLocal.getInverse() * solids[0]->shape->getLocalPose();
    // A lone convex off the centre can have the offset worked into its points, which spares it the
    // compound. The new shape replaces the first one, so the user pointer has to be set again.
    if (solids.size() == 1 && !simtask::IsIdentity(firstChild) &&
        solids[0]->geometry.getType() == PxGeometryType::eCONVEXMESH)
    {
        // Made again in the body's frame; a hull Bullet cannot make there is not collided at all.
        solids[0]->bt = bullet::MakeShape(solids[0]->geometry.any(), firstChild);
        if (solids[0]->bt)
            solids[0]->bt->setUserPointer(solids[0]);
        else
            solids.clear();
    }
    // This is reached with a convex only when the remake above succeeded; on failure solids is
    // empty and the body takes the empty shape below.
    if (solids.size() == 1 && !simtask::IsIdentity(firstChild) &&
        solids[0]->geometry.getType() == PxGeometryType::eCONVEXMESH)
        shape = solids[0]->bt.get();
    else if (solids.size() == 1 && simtask::IsIdentity(firstChild))
        shape = solids[0]->bt.get();
    else if (solids.empty())
        shape = (record.bodyShape = std::make_unique<btEmptyShape>()).get();
    else
    {
        // The compound only points at the child shapes, which stay owned by their ShapeInfo. The
        // second argument is the expected number of children, so that room is made once.
        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(solids.size()));
        for (ShapeInfo* solid : solids)
            compound->addChildShape(bullet::ToBt(record.cmLocal.getInverse() * solid->shape->getLocalPose()),
                                    solid->bt.get());
        shape = (record.bodyShape = std::move(compound)).get();
    }
    const bool kinematic = record.kind == 1;
    // Mass 0 and zero inertia are what Bullet expects of a kinematic body. The values stored here
    // are also what sync compares with later to notice a change of mass.
    record.mass = kinematic ? 0 : dynamic->getMass();
    record.inertia = dynamic->getMassSpaceInertiaTensor();
    btRigidBody::btRigidBodyConstructionInfo construction(
        record.mass, nullptr, shape, kinematic ? btVector3(0, 0, 0) : bullet::ToBt(record.inertia));
    // The body's transform is that of the centre of mass, not of the actor: pose times cmLocal.
    // Code that reads a pose back from the body has to undo cmLocal.
    construction.m_startWorldTransform = bullet::ToBt(actor.getGlobalPose() * record.cmLocal);
    record.body = std::make_unique<btRigidBody>(construction);
    btRigidBody& body = *record.body;
    body.setUserPointer(&record);
    // The index is -1 for a body left without solid shapes and 0 for one that has them.
    body.setUserIndex(solids.empty() ? -1 : 0);
    body.setCollisionFlags(body.getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK |
                           (kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
    if (!kinematic && !solids.empty())
    {
        // Continuous collision for bodies that move more than about half their size in a step.
        btVector3 lo, hi;
        // The smallest side of the box around the shape is the measure. With a smallest side of 1
        // m the swept test starts at 0.5 m of motion in a step and uses a sphere of radius 0.25 m;
        // a thin plank is judged by its thickness.
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btScalar size = (hi - lo).minAxis() == 0 ? (hi - lo).x() : (hi - lo)[(hi - lo).minAxis()];
        body.setCcdMotionThreshold(0.5f * size);
        body.setCcdSweptSphereRadius(0.25f * size);
    }
    m_World->addRigidBody(&body);
    // The solids now lead to the shared body. A convex that could not be remade is no longer in
    // the list, so its object stays null.
    for (ShapeInfo* solid : solids)
        solid->object = &body;
}

// Takes the actor's objects out of the world before destroying them, as the world holds bare
// pointers. Bodies are then destroyed before the shapes they point at. Calling it on an empty
// record is harmless, as happens on the first sync.
void SceneSimulation::unbuild(ActorRecord& record)
{
    for (auto& info : record.shapes)
        if (info->triggerObject)
            m_World->removeCollisionObject(info->triggerObject.get());
    for (auto& body : record.statics)
        m_World->removeRigidBody(body.get());
    if (record.body)
        m_World->removeRigidBody(record.body.get());
    record.statics.clear();
    record.body.reset();
    record.bodyShape.reset();
    record.shapes.clear();
    // An empty signature makes the next sync take the record as changed.
    record.signature.clear();
}

// Brings one actor into the Bullet world, doing as little as the change calls for: only order
// numbers for an untouched static, poses and velocities for an untouched dynamic, new shape values
// after a revision change, and new Bullet objects when the signature differs. It must run while no
// step is under way, since it writes to the world and to the actor.
void SceneSimulation::sync(ActorRecord& record, PxU32& order)
{
    PxRigidActor& actor = *record.actor;
    // A static actor nothing changed since the last step only takes its shapes' places in the order.
    const PxU32 materials = PxMaterial::s_Revision.load(std::memory_order_relaxed);
    // The material revision is one counter for all materials, so changing any of them refreshes
    // the shape values of all records. That costs a signature each, but no rebuild, as materials
    // are not part of the signature.
    const bool unchanged =
        !record.signature.empty() && record.revision == actor.m_Revision && record.materialRevision == materials;
    if (unchanged && actor.getType() == PxActorType::eRIGID_STATIC)
    {
        // With three shapes and a first place of 4 they hold 4, 5 and 6. If the counter arrives at
        // 4 again they are already right and it just moves on to 7; if an earlier actor gained or
        // lost a shape they are numbered anew.
        if (record.firstOrder != order)
        {
            record.firstOrder = order;
            for (auto& info : record.shapes)
                info->order = order++;
        }
        else
            order += static_cast<PxU32>(record.shapes.size());
        return;
    }
    // A body nothing changed since the last step keeps its Bullet objects and its shapes' values; only
    // their places (it may have moved) are made again.
    const int kind = unchanged ? record.kind : simtask::KindOf(actor);
    record.firstOrder = order;
    bool fresh = false;
    if (!unchanged)
    {
        record.revision = actor.m_Revision;
        record.materialRevision = materials;
        simtask::Signature(actor, kind, m_Signature);
        // The signature is written to a shared member buffer and copied into the record only after
        // a rebuild, so its memory is used again from actor to actor.
        fresh = m_Signature != record.signature;
        if (fresh)
        {
            unbuild(record);
            record.kind = kind;
            build(record);
            record.signature = m_Signature;
        }
        // Reset here because the loop below takes the maximum over the solid shapes; without it a
        // reduced offset would never show.
        record.contactOffset = 0;
    }
    const PxTransform pose = actor.getGlobalPose();
    // The fetch leaves the actor with the record's pose, so a difference here means that the host
    // has placed the actor since.
    const bool moved = fresh || !(pose.p == record.pose.p && pose.q == record.pose.q);
    record.pose = pose;
    for (auto& info : record.shapes)
    {
        const PxShape& shape = *info->shape;
        info->order = order++;
        info->world = pose * shape.getLocalPose();
        if (!unchanged)
        {
            info->filter = shape.getSimulationFilterData();
            // The epoch goes up when the filter data or the flags of the shape change. It is
            // copied next to the filter data it belongs to.
            info->epoch = shape.m_FilterEpoch;
            info->attributes = static_cast<PxFilterObjectAttributes>(
                (kind == 0 ? PxFilterObjectType::eRIGID_STATIC : PxFilterObjectType::eRIGID_DYNAMIC) |
                (kind == 1 ? PxFilterObjectFlag::eKINEMATIC : 0u) |
                (info->trigger ? PxFilterObjectFlag::eTRIGGER : 0u));
            PxMaterial* material = nullptr;
            // Only the first material of a shape is used, for meshes too.
            if (shape.getMaterials(&material, 1, 0) == 1 && material)
            {
                info->staticFriction = material->getStaticFriction();
                info->dynamicFriction = material->getDynamicFriction();
                info->restitution = material->getRestitution();
                info->frictionCombine = material->getFrictionCombineMode();
                info->restitutionCombine = material->getRestitutionCombineMode();
            }
            info->contactOffset = std::max(0.0f, shape.getContactOffset());
            info->oneSided = info->geometry.getType() == PxGeometryType::eTRIANGLEMESH &&
                             !(info->geometry.triangleMesh().meshFlags & PxMeshGeometryFlag::eDOUBLE_SIDED);
            if (!info->trigger)
                record.contactOffset = std::max(record.contactOffset, info->contactOffset);
        }
        // Triggers of moving bodies follow them step by step; statics move only when the host says.
        if (info->object && ((info->trigger && kind != 0) || (moved && kind == 0)))
        {
            info->object->setWorldTransform(bullet::ToBt(info->world));
            m_World->updateSingleAabb(info->object);
        }
    }
    PxRigidDynamic* dynamic = actor.is<PxRigidDynamic>();
    if (!dynamic)
        return;

    btRigidBody& body = *record.body;
    // A new mass or inertia needs no new body. The world inertia is derived from both and from the
    // rotation, so it is made again at once.
    if (kind == 2 && (dynamic->getMass() != record.mass || !(dynamic->getMassSpaceInertiaTensor() == record.inertia)))
    {
        record.mass = dynamic->getMass();
        record.inertia = dynamic->getMassSpaceInertiaTensor();
        body.setMassProps(record.mass, bullet::ToBt(record.inertia));
        body.updateInertiaTensor();
    }
    if (moved)
    {
        body.setWorldTransform(bullet::ToBt(pose * record.cmLocal));
        // Bullet works out a kinematic body's velocity from the difference between its
        // interpolation transform and its world transform. Setting both makes this a jump;
        // otherwise a body placed 10 m away would strike what it touches at the speed of that
        // move.
        body.setInterpolationWorldTransform(body.getWorldTransform());
        m_World->updateSingleAabb(&body);
    }
    const bool gravity = !(dynamic->getActorFlags() & PxActorFlag::eDISABLE_GRAVITY);
    // addRigidBody gives a new body the world's gravity, so a fresh one must have its own setting
    // applied. The flag keeps a later change of the world's gravity from overwriting the zero.
    if (fresh || gravity != record.gravity)
    {
        record.gravity = gravity;
        body.setFlags(gravity ? 0 : BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(gravity ? m_World->getGravity() : btVector3(0, 0, 0));
    }
    // wasSleeping keeps the state at the start of the step; writeBack compares the two to find the
    // bodies that woke or fell asleep.
    record.sleeping = record.wasSleeping = dynamic->m_Sleeping;
    record.wakeCounter = dynamic->m_WakeCounter;
    record.sleepThreshold = dynamic->m_SleepThreshold;
    record.sendSleepNotifies = (dynamic->getActorFlags() & PxActorFlag::eSEND_SLEEP_NOTIFIES) != 0;
    m_Iterations =
        std::max(m_Iterations, static_cast<int>(dynamic->m_PositionIterations + dynamic->m_VelocityIterations));

    // Velocities the host set, then forces (taken for one step) and damping.
    PxVec3 linear = bullet::ToPx(body.getLinearVelocity()), angular = bullet::ToPx(body.getAngularVelocity());
    // The record holds the velocity last written to the actor, so only a value the host has
    // changed replaces the one in the Bullet body.
    if (!(dynamic->m_LinearVelocity == record.linearVelocity))
        linear = record.linearVelocity = dynamic->m_LinearVelocity;
    if (!(dynamic->m_AngularVelocity == record.angularVelocity))
        angular = record.angularVelocity = dynamic->m_AngularVelocity;
    if (kind == 2 && !record.sleeping)
    {
        // Accelerations are scaled by the step and impulses are added whole: 10 m/s² over 0.02 s
        // adds 0.2 m/s, while an impulse entry of 0.2 adds the same whatever the step.
        linear += dynamic->m_LinearAcceleration * m_Dt + dynamic->m_LinearImpulse;
        angular += dynamic->m_AngularAcceleration * m_Dt + dynamic->m_AngularImpulse;
        // A damping of 0.5 over 0.02 s leaves 0.99 of the velocity. A damping of 100 would give a
        // factor of -1 and turn the body round, so the factor stops at 0.
        linear *= std::max(0.0f, 1.0f - dynamic->m_LinearDamping * m_Dt);
        angular *= std::max(0.0f, 1.0f - dynamic->m_AngularDamping * m_Dt);
    }
    // Cleared for kinematic and sleeping bodies too, so that nothing gathered now is applied in a
    // later step.
    dynamic->m_LinearAcceleration = dynamic->m_AngularAcceleration = dynamic->m_LinearImpulse =
        dynamic->m_AngularImpulse = PxVec3();
    record.hasTarget = kind == 1 && dynamic->m_HasKinematicTarget;
    if (kind == 1)
    {
        // Bullet gives a kinematic body the velocity that takes it to its new pose over the step.
        if (record.hasTarget)
            body.setWorldTransform(bullet::ToBt(dynamic->m_KinematicTarget * record.cmLocal));
        // Only the world transform was set to the target, so Bullet finds the velocity from the
        // difference; none is given here. Without a target the body rests.
        linear = angular = PxVec3();
        body.forceActivationState(record.hasTarget ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
    else if (record.sleeping)
    {
        linear = angular = PxVec3();
        body.forceActivationState(ISLAND_SLEEPING);
    }
    else if (fresh || body.getActivationState() == ISLAND_SLEEPING)
        body.forceActivationState(DISABLE_DEACTIVATION);
    body.setLinearVelocity(bullet::ToBt(linear));
    body.setAngularVelocity(bullet::ToBt(angular));
}

// Ends the step: raises the done flag, wakes a waiting fetch and then hands on the completion
// task.
void SceneSimulation::workDone()
{
    // Read before the signal: once m_Done is up, the host's thread may fetch and call simulate
    // again, which overwrites m_Completion.
    PxBaseTask* completion = m_Completion;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Done = true;
        m_DoneSignal.notify_all();
    }
    if (!completion)
        return;
    // Gives back the reference taken in simulate. Other tasks go to their task manager, and one
    // without a manager is run and released right here on the calling thread.
    if (auto* light = dynamic_cast<PxLightCpuTask*>(completion))
        light->removeReference();
    else if (PxTaskManager* tm = completion->getTaskManager())
        tm->submit(*completion);
    else
    {
        completion->run();
        completion->release();
    }
}

// With no step under way there is nothing to wait for and the answer is true, whereas fetchResults
// answers false. Without block it just looks at the flag.
bool SceneSimulation::checkResults(bool block)
{
    if (!m_Running)
        return true;
    std::unique_lock<std::mutex> lock(m_Mutex);
    if (block)
        m_DoneSignal.wait(lock, [this] { return m_Done; });
    return m_Done;
}

// The order of the steps matters: events of removed shapes are taken out, results are written
// back, the pairs of removed shapes are ended, their records are dropped and the callbacks are
// called last.
bool SceneSimulation::fetchResults(bool block)
{
    if (!m_Running)
        return false;
    if (!checkResults(block))
        return false;
    // Cleared before the callbacks run, so a removal made inside one is carried out at once
    // instead of being deferred.
    m_Running = false;

    if (m_Faults)
    {
        if (PxFoundation* foundation = PxGetFoundation())
            foundation->report(PxErrorCode::eINVALID_OPERATION, __FILE__, __LINE__,
                               "PxScene::fetchResults: %u bodies reached a non-finite state and were stopped",
                               m_Faults);
        m_Faults = 0;
    }

    // Removals made while the step ran: their bodies are not written back and their events go.
    std::vector<DeferredRemoval> deferred;
    deferred.swap(m_Deferred);
    std::vector<PxShape*> removedShapes;
    for (const DeferredRemoval& removal : deferred)
        removedShapes.insert(removedShapes.end(), removal.shapes.begin(), removal.shapes.end());
    if (!removedShapes.empty())
    {
        auto removed = [&](PxShape* shape)
        { return std::find(removedShapes.begin(), removedShapes.end(), shape) != removedShapes.end(); };
        // Drops what the step recorded for these shapes. The lost touches that removeShapes adds
        // afterwards go to separate lists and are still delivered.
        std::erase_if(m_StepContacts,
                      [&](const SimContactEvent& e) { return removed(e.shapes[0]) || removed(e.shapes[1]); });
        std::erase_if(m_StepTriggers,
                      [&](const PxTriggerPair& t) { return removed(t.triggerShape) || removed(t.otherShape); });
    }

    writeBack();
    // One pass over all of them: a pair whose two sides went both carry their removed flags.
    std::vector<PxShape*> ofActors;
    bool wakeOnLostTouch = false;
    for (const DeferredRemoval& removal : deferred)
    {
        if (removal.actor)
            ofActors.insert(ofActors.end(), removal.shapes.begin(), removal.shapes.end());
        // One removal that asks for waking makes the whole pass wake the neighbours.
        wakeOnLostTouch |= removal.wakeOnLostTouch;
    }
    removeShapes(removedShapes, ofActors, wakeOnLostTouch);
    // Records go after the pass above, which reads their removed flags, and after writeBack, which
    // follows m_Order into them.
    for (const DeferredRemoval& removal : deferred)
        if (removal.actor)
            dropRecord(*removal.actor);
    deliverEvents();
    return true;
}

void SceneSimulation::writeBack()
{
    for (ActorRecord* record : m_Order)
    {
        PxRigidDynamic* dynamic = record->removed ? nullptr : record->actor->is<PxRigidDynamic>();
        if (!dynamic)
            continue;
        // Queries are told only when the pose really changed, so a resting body costs them
        // nothing.
        if (!(dynamic->m_GlobalPose.p == record->pose.p && dynamic->m_GlobalPose.q == record->pose.q))
            OnQueryShapesChanged(*dynamic);
        dynamic->m_GlobalPose = record->pose;
        dynamic->m_LinearVelocity = record->linearVelocity;
        dynamic->m_AngularVelocity = record->angularVelocity;
        dynamic->m_Sleeping = record->sleeping;
        dynamic->m_WakeCounter = record->wakeCounter;
        // A target serves one step. It is cleared only if this step used it, so one set while a
        // step without a target was running is kept for the next.
        if (record->hasTarget)
            dynamic->m_HasKinematicTarget = false;
        if (record->sendSleepNotifies && record->sleeping != record->wasSleeping)
            (record->sleeping ? m_Slept : m_Woken).push_back(dynamic);
    }
}

// Empties the event lists even without a callback, so that nothing piles up. Lost touches from
// removals come before the step's own contacts; the calls go out as wake, sleep, contact, trigger.
void SceneSimulation::deliverEvents()
{
    PxSimulationEventCallback* callback = m_Scene.getSimulationEventCallback();
    std::vector<SimContactEvent> contacts;
    contacts.swap(m_RemovalContacts);
    contacts.insert(contacts.end(), std::make_move_iterator(m_StepContacts.begin()),
                    std::make_move_iterator(m_StepContacts.end()));
    m_StepContacts.clear();
    std::vector<PxTriggerPair> triggers;
    triggers.swap(m_RemovalTriggers);
    triggers.insert(triggers.end(), m_StepTriggers.begin(), m_StepTriggers.end());
    m_StepTriggers.clear();
    if (!callback)
        return;

    if (!m_Woken.empty())
        callback->onWake(m_Woken.data(), static_cast<PxU32>(m_Woken.size()));
    if (!m_Slept.empty())
        callback->onSleep(m_Slept.data(), static_cast<PxU32>(m_Slept.size()));

    // One call per actor pair, its shape pairs together, in the order the pairs first appeared.
    std::vector<bool> sent(contacts.size(), false);
    std::vector<PxContactPair> pairs;
    for (size_t i = 0; i < contacts.size(); ++i)
    {
        if (sent[i])
            continue;
        PxContactPairHeader header;
        header.actors[0] = contacts[i].actors[0];
        header.actors[1] = contacts[i].actors[1];
        header.flags = contacts[i].headerFlags;
        pairs.clear();
        // Pairs with the same two actors in the same order and the same header flags are gathered.
        // For contacts A-B, A-C, A-B there are two calls: the first with both A-B pairs, the
        // second with A-C.
        for (size_t j = i; j < contacts.size(); ++j)
        {
            const SimContactEvent& e = contacts[j];
            if (sent[j] || e.actors[0] != header.actors[0] || e.actors[1] != header.actors[1] ||
                e.headerFlags != header.flags)
                continue;
            sent[j] = true;
            PxContactPair& pair = pairs.emplace_back();
            pair.shapes[0] = e.shapes[0];
            pair.shapes[1] = e.shapes[1];
            // The count field has 16 bits, so 70000 points are reported as 65535.
            pair.contactCount = static_cast<PxU16>(std::min<size_t>(e.points.size(), 0xFFFF));
            pair.flags = e.flags;
            pair.events = e.events;
            // Points straight into the event list, which is freed when this method returns; a
            // callback that needs the points later has to copy them.
            pair.points = e.points.empty() ? nullptr : e.points.data();
        }
        callback->onContact(header, pairs.data(), static_cast<PxU32>(pairs.size()));
    }
    if (!triggers.empty())
        callback->onTrigger(triggers.data(), static_cast<PxU32>(triggers.size()));
}

// Ends the pairs of the given shapes: records a lost touch where it was asked for, wakes bodies
// that lost their support if wanted, and erases the pair. shapes holds all that went; ofActors
// holds those whose actor went too, which sets the header flags.
void SceneSimulation::removeShapes(const std::vector<PxShape*>& shapes, const std::vector<PxShape*>& ofActors,
                                   bool wakeOnLostTouch)
{
    auto removed = [&](PxShape* shape) { return std::find(shapes.begin(), shapes.end(), shape) != shapes.end(); };
    auto actorGone = [&](PxShape* shape)
    { return std::find(ofActors.begin(), ofActors.end(), shape) != ofActors.end(); };
    // The removed shapes' pairs (once each, a pair of two of them too), in the scene's order as the
    // pairs that end in a step are.
    std::vector<SimPair*> ending;
    // A pair is listed under both its shapes. If both were removed it is taken under shape0 and
    // skipped under shape1. The pairs are collected first because erasePair changes the lists
    // being walked here.
    for (PxShape* shape : shapes)
        if (const auto it = m_ShapePairs.find(shape); it != m_ShapePairs.end())
            for (SimPair* pair : it->second)
                if (shape == pair->shape0 || !removed(pair->shape0))
                    ending.push_back(pair);
    // The two order numbers form one 64-bit key with order0 on top, so (0, 9) comes before (1, 5).
    std::stable_sort(ending.begin(), ending.end(),
                     [](const SimPair* a, const SimPair* b)
                     { return (PxU64(a->order0) << 32 | a->order1) < (PxU64(b->order0) << 32 | b->order1); });
    for (SimPair* ended : ending)
    {
        SimPair& pair = *ended;
        const bool removed0 = removed(pair.shape0), removed1 = removed(pair.shape1);
        if (pair.touching && !pair.filtered && (pair.pairFlags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        {
            if (pair.trigger)
            {
                // Either side of the pair may be the trigger, so the removed flags are turned from
                // shape 0 and 1 into trigger and other.
                const bool firstIsTrigger = (pair.attributes0 & PxFilterObjectFlag::eTRIGGER) != 0;
                const bool triggerRemoved = firstIsTrigger ? removed0 : removed1;
                const bool otherRemoved = firstIsTrigger ? removed1 : removed0;
                appendTriggerPair(
                    m_RemovalTriggers, pair, PxPairFlag::eNOTIFY_TOUCH_LOST,
                    static_cast<PxTriggerPairFlags>((triggerRemoved ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0) |
                                                    (otherRemoved ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : 0)));
            }
            else
            {
                SimContactEvent& e = emitContactEvent(pair, PxPairFlag::eNOTIFY_TOUCH_LOST, true, &m_RemovalContacts);
                e.flags |= (removed0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : 0) |
                           (removed1 ? PxContactPairFlag::eREMOVED_SHAPE_1 : 0);
                e.headerFlags = (actorGone(pair.shape0) ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : 0) |
                                (actorGone(pair.shape1) ? PxContactPairHeaderFlag::eREMOVED_ACTOR_1 : 0);
            }
        }
        // A body resting on what went away starts moving again, unless it went away too.
        if (wakeOnLostTouch && pair.touching && !pair.trigger && removed0 != removed1)
        {
            // Exactly one side went, so the other actor is the one to wake. It is looked up in
            // m_Records, and one marked as removed during the step is passed over.
            const auto survivor = m_Records.find(removed0 ? pair.actor1 : pair.actor0);
            if (survivor != m_Records.end() && !survivor->second->removed)
                if (PxRigidDynamic* dynamic = survivor->second->actor->is<PxRigidDynamic>())
                    if (dynamic->getScene() && dynamic->isSleeping())
                        dynamic->wakeUp();
        }
        erasePair(pair);
    }
}

// Takes the pair out of the lists of both its shapes and then out of m_Pairs. It must be present
// in both lists, as the lookups are not checked, and the reference must not be used afterwards.
void SceneSimulation::erasePair(SimPair& pair)
{
    for (PxShape* shape : {pair.shape0, pair.shape1})
    {
        const auto it = m_ShapePairs.find(shape);
        std::vector<SimPair*>& pairs = it->second;
        pairs.erase(std::find(pairs.begin(), pairs.end(), &pair));
        if (pairs.empty())
            m_ShapePairs.erase(it);
    }
    // The key has the lower address first, so a pair is found whichever of its shapes is shape0.
    // std::less gives an order even for pointers into unrelated objects.
    m_Pairs.erase(std::make_pair(std::min(pair.shape0, pair.shape1, std::less<PxShape*>()),
                                 std::max(pair.shape0, pair.shape1, std::less<PxShape*>())));
}

// Uses the actor only for its address as the map key. It leaves the actor's own record pointer
// alone, so callers clear that themselves.
void SceneSimulation::dropRecord(PxActor& actor)
{
    const auto it = m_Records.find(&actor);
    if (it == m_Records.end())
        return;
    unbuild(*it->second);
    m_Records.erase(it);
}

void SceneSimulation::actorRemoved(PxActor& actor, bool wakeOnLostTouch)
{
    const std::vector<PxShape*>& shapes = static_cast<PxRigidActor&>(actor).m_Shapes;
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxScene::removeActor: called while the scene is simulating");
        // The mark keeps writeBack from writing to this actor and removeShapes from waking it.
        if (const auto it = m_Records.find(&actor); it != m_Records.end())
            it->second->removed = true;
        // The actor may be gone before the fetch that drops its record: it forgets the record now.
        actor.m_SimulationRecord = nullptr;
        m_Deferred.push_back({&actor, shapes, wakeOnLostTouch});
        return;
    }
    // The shapes are passed twice because the actor goes with them. Pairs are ended before the
    // record is dropped.
    removeShapes(shapes, shapes, wakeOnLostTouch);
    actor.m_SimulationRecord = nullptr;
    dropRecord(actor);
}

void SceneSimulation::shapeRemoved(PxShape& shape, bool wakeOnLostTouch)
{
    if (m_Running)
    {
        simtask::ReportSimulationError(PxErrorCode::eINVALID_OPERATION, __LINE__,
                                       "PxRigidActor::detachShape: called while the scene is simulating");
        // A null actor marks a detached shape: its events carry no removed-actor flag, and the
        // actor's record is kept.
        m_Deferred.push_back({nullptr, {&shape}, wakeOnLostTouch});
        return;
    }
    removeShapes({&shape}, {}, wakeOnLostTouch);
}

SceneSimulation* CreateSceneSimulation(PxScene& scene)
{
    return new SceneSimulation(scene);
}

void DestroySceneSimulation(SceneSimulation* simulation)
{
    delete simulation;
}

void OnActorRemoved(PxScene& scene, PxActor& actor, bool wakeOnLostTouch)
{
    if (scene.m_Simulation)
        scene.m_Simulation->actorRemoved(actor, wakeOnLostTouch);
}

void OnShapeRemoved(PxScene& scene, PxShape& shape, bool wakeOnLostTouch)
{
    if (scene.m_Simulation)
        scene.m_Simulation->shapeRemoved(shape, wakeOnLostTouch);
}

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    // Nothing started on a refusal: the completion task is left to its owner's reference.
    if (m_Simulation)
        m_Simulation->simulate(elapsedTime, completionTask);
}

bool PxScene::checkResults(bool block)
{
    // Without a simulation the results count as ready here, while fetchResults returns false
    // because there is nothing to fetch.
    return !m_Simulation || m_Simulation->checkResults(block);
}

bool PxScene::fetchResults(bool block)
{
    return m_Simulation && m_Simulation->fetchResults(block);
}
} // namespace physx
