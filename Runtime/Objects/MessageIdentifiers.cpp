#include "Runtime/Objects/MessageIdentifiers.h"

class Collider;
class Collider2D;
class Component;
class CompositeCollider2D;
class GameObject;
class Joint2D;
class Mesh;
class SpriteRenderer;

MessageDescriptor kForceRecreateCollider;
MessageDescriptor kOnAnimatorMoveBuiltin;
MessageDescriptor kOnCompositeColliderAdded;
MessageDescriptor kOnCompositeColliderRemoved;
MessageDescriptor kOnDidAddComponent;
MessageDescriptor kOnDidDeleteMotion;
MessageDescriptor kOnDidModifyAnimatorController;
MessageDescriptor kOnDidModifyAvatar;
MessageDescriptor kOnDidModifyMesh;
MessageDescriptor kOnDidModifyMeshBounds;
MessageDescriptor kOnDidModifyMeshDelete;
MessageDescriptor kOnDidModifyMotion;
MessageDescriptor kOnDidModifyOverrideClip;
MessageDescriptor kOnDidRemoveComponent;
MessageDescriptor kOnLayersChanged;
MessageDescriptor kOnMeshFilterChanged;
MessageDescriptor kOnSetPolygon2D;
MessageDescriptor kOnSpriteTilingPropertyChange;
MessageDescriptor kOnApplicationFocus;
MessageDescriptor kOnApplicationPause;
MessageDescriptor kOnApplicationQuit;
MessageDescriptor kOnBecameInvisible;
MessageDescriptor kOnBecameVisible;
MessageDescriptor kOnBeforeTransformParentChanged;
MessageDescriptor kOnCanvasGroupChanged;
MessageDescriptor kOnCanvasHierarchyChanged;
MessageDescriptor kOnConnectedToServer;
MessageDescriptor kOnControllerColliderHit;
MessageDescriptor kOnDisconnectedFromMasterServer;
MessageDescriptor kOnDisconnectedFromServer;
MessageDescriptor kOnFailedToConnect;
MessageDescriptor kOnFailedToConnectToMasterServer;
MessageDescriptor kOnJointBreak;
MessageDescriptor kOnJointBreak2D;
MessageDescriptor kOnLevelWasLoaded;
MessageDescriptor kOnMasterServerEvent;
MessageDescriptor kOnParticleCollision;
MessageDescriptor kOnParticleTrigger;
MessageDescriptor kOnPlayerConnected;
MessageDescriptor kOnPlayerDisconnected;
MessageDescriptor kOnRectTransformDimensionsChange;
MessageDescriptor kOnRectTransformRemoved;
MessageDescriptor kOnServerInitialized;
MessageDescriptor kOnTerrainChanged;
MessageDescriptor kOnTransformChildrenChanged;
MessageDescriptor kOnTransformParentChanged;
MessageDescriptor kOnTriggerEnter;
MessageDescriptor kOnTriggerEnter2D;
MessageDescriptor kOnTriggerExit;
MessageDescriptor kOnTriggerExit2D;
MessageDescriptor kOnTriggerStay2D;
MessageDescriptor kOnPostRender;
MessageDescriptor kOnPreCull;
MessageDescriptor kOnPreRender;
MessageDescriptor kOnTransformChanged;
MessageDescriptor kOnCollisionEnter;
MessageDescriptor kOnCollisionEnter2D;
MessageDescriptor kOnCollisionExit;
MessageDescriptor kOnCollisionExit2D;
MessageDescriptor kOnCollisionStay;
MessageDescriptor kOnCollisionStay2D;
MessageDescriptor kOnTriggerStay;
MessageDescriptor kOnDidVelocityChange;
MessageDescriptor kOnAnimatorIK;
MessageDescriptor kOnAnimatorMove;
MessageDescriptor kOnWillRenderObject;

void RegisterBuiltinMessages()
{
    RegisterMessage(kForceRecreateCollider, "ForceRecreateCollider", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnAnimatorMoveBuiltin, "OnAnimatorMoveBuiltin", kMessageOptionNone, TypeOf<RootMotionData>(),
                    nullptr);
    RegisterMessage(kOnCompositeColliderAdded, "OnCompositeColliderAdded", kMessageOptionNone,
                    TypeOf<CompositeCollider2D>(), nullptr);
    RegisterMessage(kOnCompositeColliderRemoved, "OnCompositeColliderRemoved", kMessageOptionNone,
                    TypeOf<CompositeCollider2D>(), nullptr);
    RegisterMessage(kOnDidAddComponent, "OnDidAddComponent", kMessageOptionNone, TypeOf<Component>(), nullptr);
    RegisterMessage(kOnDidDeleteMotion, "OnDidDeleteMotion", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidModifyAnimatorController, "OnDidModifyAnimatorController", kMessageOptionNone, nullptr,
                    nullptr);
    RegisterMessage(kOnDidModifyAvatar, "OnDidModifyAvatar", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidModifyMesh, "OnDidModifyMesh", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidModifyMeshBounds, "OnDidModifyMeshBounds", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidModifyMeshDelete, "OnDidModifyMeshDelete", kMessageOptionNone, TypeOf<Mesh>(), nullptr);
    RegisterMessage(kOnDidModifyMotion, "OnDidModifyMotion", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidModifyOverrideClip, "OnDidModifyOverrideClip", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnDidRemoveComponent, "OnDidRemoveComponent", kMessageOptionNone, TypeOf<Component>(), nullptr);
    RegisterMessage(kOnLayersChanged, "OnLayersChanged", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnMeshFilterChanged, "OnMeshFilterChanged", kMessageOptionNone, nullptr, nullptr);
    RegisterMessage(kOnSetPolygon2D, "OnSetPolygon2D", kMessageOptionNone, TypeOf<Polygon2D>(), nullptr);
    RegisterMessage(kOnSpriteTilingPropertyChange, "OnSpriteTilingPropertyChange", kMessageOptionNone,
                    TypeOf<SpriteRenderer>(), nullptr);
    RegisterMessage(kOnApplicationFocus, "OnApplicationFocus", kSendToScripts, TypeOf<bool>(), nullptr);
    RegisterMessage(kOnApplicationPause, "OnApplicationPause", kSendToScripts, TypeOf<bool>(), nullptr);
    RegisterMessage(kOnApplicationQuit, "OnApplicationQuit", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnBecameInvisible, "OnBecameInvisible", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnBecameVisible, "OnBecameVisible", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnBeforeTransformParentChanged, "OnBeforeTransformParentChanged", kSendToScripts, nullptr,
                    nullptr);
    RegisterMessage(kOnCanvasGroupChanged, "OnCanvasGroupChanged", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnCanvasHierarchyChanged, "OnCanvasHierarchyChanged", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnConnectedToServer, "OnConnectedToServer", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnControllerColliderHit, "OnControllerColliderHit", kSendToScripts, TypeOf<ManagedObjectType>(),
                    nullptr);
    RegisterMessage(kOnDisconnectedFromMasterServer, "OnDisconnectedFromMasterServer", kSendToScripts, TypeOf<int>(),
                    "NetworkDisconnection");
    RegisterMessage(kOnDisconnectedFromServer, "OnDisconnectedFromServer", kSendToScripts, TypeOf<int>(),
                    "NetworkDisconnection");
    RegisterMessage(kOnFailedToConnect, "OnFailedToConnect", kSendToScripts, TypeOf<int>(), "NetworkConnectionError");
    RegisterMessage(kOnFailedToConnectToMasterServer, "OnFailedToConnectToMasterServer", kSendToScripts, TypeOf<int>(),
                    "NetworkConnectionError");
    RegisterMessage(kOnJointBreak, "OnJointBreak", kSendToScripts, TypeOf<float>(), nullptr);
    RegisterMessage(kOnJointBreak2D, "OnJointBreak2D", kSendToScripts, TypeOf<Joint2D>(), nullptr);
    RegisterMessage(kOnLevelWasLoaded, "OnLevelWasLoaded", kSendToScripts, TypeOf<int>(), nullptr);
    RegisterMessage(kOnMasterServerEvent, "OnMasterServerEvent", kSendToScripts, TypeOf<int>(), "MasterServerEvent");
    RegisterMessage(kOnParticleCollision, "OnParticleCollision", kSendToScripts, TypeOf<GameObject>(), nullptr);
    RegisterMessage(kOnParticleTrigger, "OnParticleTrigger", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnPlayerConnected, "OnPlayerConnected", kSendToScripts, TypeOf<int>(), "NetworkPlayer");
    RegisterMessage(kOnPlayerDisconnected, "OnPlayerDisconnected", kSendToScripts, TypeOf<int>(), "NetworkPlayer");
    RegisterMessage(kOnRectTransformDimensionsChange, "OnRectTransformDimensionsChange", kSendToScripts, nullptr,
                    nullptr);
    RegisterMessage(kOnRectTransformRemoved, "OnRectTransformRemoved", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnServerInitialized, "OnServerInitialized", kSendToScripts, TypeOf<int>(), "NetworkPlayer");
    RegisterMessage(kOnTerrainChanged, "OnTerrainChanged", kSendToScripts, TypeOf<int>(), "TerrainChangedFlags");
    RegisterMessage(kOnTransformChildrenChanged, "OnTransformChildrenChanged", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnTransformParentChanged, "OnTransformParentChanged", kSendToScripts, nullptr, nullptr);
    RegisterMessage(kOnTriggerEnter, "OnTriggerEnter", kSendToScripts, TypeOf<Collider>(), nullptr);
    RegisterMessage(kOnTriggerEnter2D, "OnTriggerEnter2D", kSendToScripts, TypeOf<Collider2D>(), nullptr);
    RegisterMessage(kOnTriggerExit, "OnTriggerExit", kSendToScripts, TypeOf<Collider>(), nullptr);
    RegisterMessage(kOnTriggerExit2D, "OnTriggerExit2D", kSendToScripts, TypeOf<Collider2D>(), nullptr);
    RegisterMessage(kOnTriggerStay2D, "OnTriggerStay2D", kSendToScripts, TypeOf<Collider2D>(), nullptr);
    RegisterMessage(kOnPostRender, "OnPostRender", kSendToScripts | kDontSendToDisabled, nullptr, nullptr);
    RegisterMessage(kOnPreCull, "OnPreCull", kSendToScripts | kDontSendToDisabled, nullptr, nullptr);
    RegisterMessage(kOnPreRender, "OnPreRender", kSendToScripts | kDontSendToDisabled, nullptr, nullptr);
    RegisterMessage(kOnTransformChanged, "OnTransformChanged", kUseComponentMessageMask, TypeOf<int>(), nullptr);
    RegisterMessage(kOnCollisionEnter, "OnCollisionEnter", kSendToScripts | kUseComponentMessageMask,
                    TypeOf<Collision>(), nullptr);
    RegisterMessage(kOnCollisionEnter2D, "OnCollisionEnter2D", kSendToScripts | kUseComponentMessageMask,
                    TypeOf<Collision2D>(), nullptr);
    RegisterMessage(kOnCollisionExit, "OnCollisionExit", kSendToScripts | kUseComponentMessageMask, TypeOf<Collision>(),
                    nullptr);
    RegisterMessage(kOnCollisionExit2D, "OnCollisionExit2D", kSendToScripts | kUseComponentMessageMask,
                    TypeOf<Collision2D>(), nullptr);
    RegisterMessage(kOnCollisionStay, "OnCollisionStay", kSendToScripts | kUseComponentMessageMask, TypeOf<Collision>(),
                    nullptr);
    RegisterMessage(kOnCollisionStay2D, "OnCollisionStay2D", kSendToScripts | kUseComponentMessageMask,
                    TypeOf<Collision2D>(), nullptr);
    RegisterMessage(kOnTriggerStay, "OnTriggerStay", kSendToScripts | kUseComponentMessageMask, TypeOf<Collider>(),
                    nullptr);
    RegisterMessage(kOnDidVelocityChange, "OnDidVelocityChange", kDontSendToDisabled | kUseComponentMessageMask,
                    TypeOf<Vector3f>(), nullptr);
    RegisterMessage(kOnAnimatorIK, "OnAnimatorIK", kSendToScripts | kDontSendToDisabled | kUseComponentMessageMask,
                    TypeOf<int>(), nullptr);
    RegisterMessage(kOnAnimatorMove, "OnAnimatorMove", kSendToScripts | kDontSendToDisabled | kUseComponentMessageMask,
                    nullptr, nullptr);
    RegisterMessage(kOnWillRenderObject, "OnWillRenderObject",
                    kSendToScripts | kDontSendToDisabled | kUseComponentMessageMask, nullptr, nullptr);
}
