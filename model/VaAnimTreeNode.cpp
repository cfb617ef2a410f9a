/*
 * Builds a tree of animation nodes from a VaAnimData description. build() loads the model,
 * mapping, motion and scaling it names, hands them to the node and builds the sub-animations as
 * children in the same way; the file variants read the description first. Problems go to the
 * global message chain, which some steps set aside to tell their own messages from older ones.
 * Nodes hold plain pointers to their documents: the destructor leaves them alone, copies share
 * them, and deleteDocuments() frees them.
 */
#include "model/VaAnimTreeNode.h"

#include "capture/VhErrorScope.h"
#include "interchange/VaCameraModel.h"
#include "model/VaBody.h"
#include "model/VaGraphicModelData.h"
#include "motion/VaAnimData.h"
#include "motion/VaGraphicMapping.h"
#include "motion/VaGraphicScaling.h"
#include "motion/VaLocalCoordSystem.h"
#include "motion/VaMotion.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

// Used as a path, this selects the built-in camera model or mapping instead of a file.
const char* const kCameraName = "[camera]";
// The camera mapping turns about Z, then Y, then X.
const int kCameraRotationOrder = 5;

// Runs one reader on the chain set aside (it clears the chain it starts on)
// and puts its messages back on top. True when it reports success and added
// no error.
template <class Read>
bool readAside(Read read) {
  VhChainAside aside;
  const bool ok = read();
  // Looked at while the older messages are still aside, so an error from before this read cannot
  // make it fail.
  return ok && !VhHoldsError(VtGlobalExceptionHandler());
}

void demoteErrors(VtExceptionHandler& chain) {
  for (VtExceptionHandler::Entry* e = chain.newestEntry(); e; e = e->next()) e->setWarning();
}

// The documents one build reads; deleted unless handed to the node.
struct Documents {
  VaGraphicModelData* model = nullptr;
  VaLoadedMapping* mapping = nullptr;
  VaMotion* motion = nullptr;
  VaGraphicScaling* scaling = nullptr;

  void destroy() {
    delete scaling;
    delete motion;
    delete mapping;
    delete model;
    *this = Documents();
  }
};

// An empty path is no error and leaves that pointer null. On false, d still holds what was created
// so far, including the document that failed, and the caller has to destroy it.
bool readDocuments(const VaAnimData& a, Documents& d) {
  if (!a.model.path.isEmpty()) {
    d.model = new VaGraphicModelData;
    if (a.model.path == kCameraName) {
      VaBuildCameraModel(*d.model);
    } else if (!readAside([&] { return d.model->readFile(a.model.path.chars()); })) {
      return false;
    }
  }
  if (!a.mapping.path.isEmpty()) {
    if (a.mapping.path == kCameraName) {
      VaGraphicMapping camera;
      if (!readAside([&] { return VaBuildCameraMapping(camera, kCameraRotationOrder); })) return false;
      d.mapping = new VaLoadedMapping(camera);
    } else {
      d.mapping = new VaLoadedMapping;
      if (!readAside([&] { return d.mapping->readFile(a.mapping.path, true); })) return false;
    }
  }
  if (!a.motion.path.isEmpty()) {
    d.motion = new VaMotion;
    if (!readAside([&] { return d.motion->readFile(a.motion.path); })) return false;
  }
  if (!a.scaling.path.isEmpty()) {
    d.scaling = new VaGraphicScaling;
    if (!readAside([&] { return d.scaling->readFile(a.scaling.path, true); })) return false;
    // Needs the model read above, which is why scaling comes last.
    if (d.model) d.model->applyScaling(*d.scaling);
  }
  return true;
}

}  // namespace

VaAnimTreeNode::VaAnimTreeNode() : marker(kMarker) {}

// The copy points to the same documents and parent body as the original, but gets children of its
// own. After deleteDocuments() on either one, the other's document pointers must not be used.
VaAnimTreeNode::VaAnimTreeNode(const VaAnimTreeNode& other)
    : marker(kMarker),
      parentBody(other.parentBody),
      model(other.model),
      mapping(other.mapping),
      motion(other.motion),
      scaling(other.scaling),
      translation(other.translation),
      rotation(other.rotation),
      scale(other.scale),
      frameRate(other.frameRate),
      name(other.name),
      flag1(other.flag1),
      int1(other.int1),
      flag2(other.flag2),
      int2(other.int2),
      int3(other.int3) {
  for (VtDLListReadRange r(other.children); r.begin() != r.end(); r.begin().next())
    children.append(*VtList<VaAnimTreeNode>::item(r.begin()));
}

VaAnimTreeNode::~VaAnimTreeNode() {
  // The child list then destroys the children, from the last.
  name = VtStr();
  marker = 0;
}

// Returns false only when a document of a VA_ANIM_ZENTU animation cannot be read. The three
// unsupported kinds report an error but still give a node with a transform and no documents, and
// return true; only the message chain tells the difference.
bool VaAnimTreeNode::build(const VaAnimData& a, bool withSubAnimations, Callback callback, void* userData) {
  Documents d;
  switch (a.kind) {
    case VA_ANIM_ZENTU:
      if (!readDocuments(a, d)) {
        d.destroy();
        return false;
      }
      break;
    case VA_ANIM_ASF:
      VtReportError("ASF type animations are not supported.");
      break;
    case VA_ANIM_HTR:
      VtReportError("HTR type animations are not supported.");
      break;
    case VA_ANIM_BVH:
      VtReportError("BVH type animations are not supported.");
      break;
    default:
      break;
  }
  // From here the node holds the documents. Earlier pointers are overwritten, not deleted.
  model = d.model;
  mapping = d.mapping;
  motion = d.motion;
  scaling = d.scaling;
  if (motion) {
    float rate;
    // When the motion gives no rate, frameRate keeps its value; -1 stands for no motion.
    if (motion->getFrameRate(&rate)) frameRate = rate;
  } else {
    frameRate = -1.0f;
  }
  a.getTranslation(translation);
  VtPoint degrees;
  a.getRotation(degrees);
  // Degrees to radians: 90 * 0.017453292 is about 1.5708. transform() uses the stored angles as
  // they are.
  rotation = VtPoint(degrees.x * 0.017453292f, degrees.y * 0.017453292f, degrees.z * 0.017453292f);
  a.getScale(scale);
  // Children come before the callback, so it sees a node with its subtree complete. For a child,
  // it runs before buildChildren() has set parentBody or linked the child to its parent.
  if (withSubAnimations) buildChildren(a, callback, userData);
  if (callback) callback(*this, a, userData);
  return true;
}

void VaAnimTreeNode::buildChildren(const VaAnimData& a, Callback callback, void* userData) {
  for (const VaAnimData* s : a.subAnimations) {
    auto* child = new VaAnimTreeNode;
    bool ok;
    {
      // The block ends before the body lookup, so the warnings below are not held aside. Errors
      // that the callback reports for the child are demoted with the rest.
      VhChainAside aside;
      ok = child->build(*s, true, callback, userData);
      // A failed sub-animation, or one of a kind that cannot be loaded, is
      // left as warnings only.
      demoteErrors(VtGlobalExceptionHandler());
    }
    if (!ok) {
      // build() has already destroyed the documents and returned before making children, so only
      // the node is left.
      delete child;
      continue;
    }
    if (!s->parentBody.isEmpty()) {
      if (!model) {
        VtReportWarningStr(VtStr("Animation is a child of body ") + s->parentBody +
                           " but the parent animation has no model.");
      } else if (VaBody* body = model->bodyByName(s->parentBody.chars())) {
        // Points into this node's model and is valid only as long as that model.
        child->parentBody = body;
      } else {
        VtReportWarningStr(VtStr("Animation is a child of body ") + s->parentBody +
                           " but the parent animation has no body with that name.");
      }
    }
    // The node itself goes on the list: a copy would copy its subtree again
    // at every level.
    children.VtDoubleLinkedList::append(child);
  }
}

VaAnimTreeNode* VaAnimTreeNode::create(const VaAnimData& a, bool withSubAnimations, Callback callback,
                                       void* userData) {
  auto* node = new VaAnimTreeNode;
  if (node->build(a, withSubAnimations, callback, userData)) return node;
  delete node;
  return nullptr;
}

namespace {

// Reads the file (and its sub-animation files) into a; false when that
// reported an error. The reader clears the chain first.
bool readAnimation(VaAnimData& a, const VtStr& path, bool withSubAnimations) {
  a.readFile(path);
  // The outcome is taken from the chain, not from what readFile returns. An error in a
  // sub-animation file fails the whole read, while a sub-animation's document that fails later, in
  // buildChildren(), costs only that branch.
  if (VhHoldsError(VtGlobalExceptionHandler())) return false;
  a.fileName = path;
  if (withSubAnimations) a.loadSubAnimations();
  return !VhHoldsError(VtGlobalExceptionHandler());
}

}  // namespace

bool VaAnimTreeNode::buildFromFile(const VtStr& path, bool withSubAnimations, Callback callback,
                                   void* userData) {
  VaAnimData a;
  if (!readAnimation(a, path, withSubAnimations)) return false;
  return build(a, withSubAnimations, callback, userData);
}

VaAnimTreeNode* VaAnimTreeNode::createFromFile(const VtStr& path, bool withSubAnimations, Callback callback,
                                               void* userData) {
  VaAnimData a;
  if (!readAnimation(a, path, withSubAnimations)) return nullptr;
  return create(a, withSubAnimations, callback, userData);
}

// Children go first, since their parentBody points into this model. The list ends up empty and the
// pointers null, so a second call does nothing.
void VaAnimTreeNode::deleteDocuments() {
  for (VtDLListReadRange r(children); r.begin() != r.end(); r.begin().next())
    VtList<VaAnimTreeNode>::item(r.begin())->deleteDocuments();
  while (children.count() > 0) delete static_cast<VaAnimTreeNode*>(children.remove(children.lastNode()));
  delete scaling;
  scaling = nullptr;
  delete motion;
  motion = nullptr;
  delete mapping;
  mapping = nullptr;
  delete model;
  model = nullptr;
}

namespace {

bool canRetime(const VaMotion* motion, const VaLoadedMapping* mapping) {
  if (!motion) {
    VtReportError("The animation has no motion to retime.");
    return false;
  }
  if (!mapping) {
    VtReportError("The animation has no mapping to retime its motion with.");
    return false;
  }
  return true;
}

}  // namespace

bool VaAnimTreeNode::retimeSpan(int a, int b, int count, VaMotion& destination, const VtInterpCurve* curve,
                                VaRetimeCallback callback, void* context) {
  if (!canRetime(motion, mapping)) return false;
  return VaRetimeSpan(*motion, *mapping, a, b, count, destination, curve, callback, this, context);
}

bool VaAnimTreeNode::retimeSpanByCount(int a, int b, VaMotion& destination, const VtInterpCurve* curve,
                                       VaRetimeCallback callback, float count, void* context) {
  if (!canRetime(motion, mapping)) return false;
  return VaRetimeSpanByCount(*motion, *mapping, a, b, destination, curve, callback, count, this, context);
}

bool VaAnimTreeNode::retimeSpanBySpeeds(int a, int b, float startSpeed, float endSpeed, VaMotion& destination,
                                        VaRetimeCallback callback, void* context) {
  if (!canRetime(motion, mapping)) return false;
  return VaRetimeSpanBySpeeds(*motion, *mapping, a, b, startSpeed, endSpeed, destination, callback, this,
                              context);
}

// -1 stands for no motion, here and in the two functions below.
int VaAnimTreeNode::firstFrameId() const { return motion ? motion->firstFrameId() : -1; }

int VaAnimTreeNode::lastFrameId() const { return motion ? motion->lastFrameId() : -1; }

int VaAnimTreeNode::nextFrameId(int id) const { return motion ? motion->nextFrameId(id, 1) : -1; }

void VaAnimTreeNode::updateFrameRate() {
  if (!motion) {
    frameRate = -1.0f;
    return;
  }
  float rate;
  if (motion->getFrameRate(&rate)) frameRate = rate;
}

VtCoordSystem VaAnimTreeNode::transform() const {
  VtCoordSystem m;
  m.setTranslation(translation);
  // Rotations do not commute, so the order Z, Y, X is part of what the stored angles mean.
  m.rotateZ(rotation.z);
  m.rotateY(rotation.y);
  m.rotateX(rotation.x);
  m.preScale(scale);
  return m;
}

// Without a mapping or motion this gives the body's rest position. A bad index, a missing model or
// body, or a frame the motion lacks leaves out default-constructed, with no return value to tell
// these cases apart.
void VaAnimTreeNode::bodyGlobalCoordSystem(VtCoordSystem& out, int bodyIndex, int frameId) const {
  out = VtCoordSystem();
  if (!model || bodyIndex < 0 || bodyIndex >= model->bodies.count()) return;
  const VaBody* body = model->bodies[bodyIndex];
  if (!body) return;
  if (!mapping || !motion) {
    VaBodyRestGlobalCoordSystem(out, *body);
    return;
  }
  if (const VaFrame* frame = motion->frame(frameId))
    VaComputeScaledGlobalCoordSystem(out, *frame, *mapping, *body);
}

int VaDofFromIndex(int index) {
  // Indexes 0 to 2 give 4 to 6, and 3 to 5 give 1 to 3. VaIndexFromDof undoes this: 0 gives 4, and
  // 4 gives 0.
  static const int kCodes[6] = {4, 5, 6, 1, 2, 3};
  return index >= 0 && index < 6 ? kCodes[index] : -1;
}

int VaIndexFromDof(int dof) {
  static const int kIndexes[6] = {3, 4, 5, 0, 1, 2};
  // Out of range gives 3, the same as dof 1, so the -1 of VaDofFromIndex comes back as 3.
  return dof >= 1 && dof <= 6 ? kIndexes[dof - 1] : 3;
}
