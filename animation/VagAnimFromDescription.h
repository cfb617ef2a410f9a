#pragma once
// Drawable animations from animation descriptions: the description's files
// are read into an animation tree (VaAnimTreeNode::build, which other
// layers call VaBuildAnimTree), and the loaded documents move out of the
// tree's nodes into a tree of animations; sub-animations hang on the body
// of their parent that they name, or on the parent as a whole.
//
// Ownership: an animation does not delete what it is given. The model,
// mapping, motion and body scalings made here belong to the animation's
// owner, who frees them with VagClearAnim before deleting the animation.
// A description of a kind that cannot be loaded gives an empty animation and
// leaves an error on the chain; callers test the chain and delete it.
#include "toolkit/VtStr.h"

class VaAnimData;
class VaAnimTreeNode;
class VagAnim;

// Null when the tree could not be built (a document of the top animation
// did not read).
VagAnim* VagNewAnimFromDescription(const VaAnimData& description, bool withSubAnimations);
// False, the animation untouched, when the tree could not be built.
bool VagBuildAnimFromDescription(VagAnim& anim, const VaAnimData& description, bool withSubAnimations);
// The file (with its sub-animation files when asked) read, then built; false
// when reading it added an error.
bool VagLoadAnimFile(VagAnim& anim, const VtStr& path, bool withSubAnimations);
VagAnim* VagNewAnimFromFile(const VtStr& path, bool withSubAnimations);
// Moves the node's documents into the animation (the model data becomes a
// drawable graphic model and is deleted) and builds its children the same
// way.
void VagBuildAnimFromTree(VagAnim& anim, VaAnimTreeNode& node);
// Deletes the children (deepest first), the body scalings, the motion, the
// mapping and the model of the animation, leaving it empty.
void VagClearAnim(VagAnim& anim);
