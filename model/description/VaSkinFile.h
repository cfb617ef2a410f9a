#pragma once
// Skin files: the surface of a skeleton that an animation file read without
// one (ASF, HTR, BVH). A skin is either an OBJ file whose groups are named
// after the skeleton's bodies, matched through a name filter of prefixes and
// suffixes, or a version-2 model description whose geometries name the
// bodies. OBJ skins are in world coordinates and are imported first; the
// model is then brought into body coordinates, and description skins, which
// are already local, follow.
//
// Failures of one skin become warnings on the process-wide chain: the skin is
// skipped and the import goes on. The messages of earlier skins and of the
// caller stay on the chain under those of later skins (each skin runs its
// readers on a chain set aside, so pointers to entries taken before an
// import do not survive it).
#include "model/VaGraphicModelData.h"
#include "model/description/VaModelDescription.h"
#include "model/description/VaWFObjectFile.h"
#include "toolkit/VtArray.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

struct VaASFSkin;

// The body that receives the elements no matching group took.
extern const char* const VaStrayElementBodyName;  // "stray_element_body"

struct VaSkinFileParams {
  VaSkinFileParams() = default;

  // From a skin record of an ASF skeleton: its path, link, replace texts
  // (each pair only when its source text is not null) and the inches in one
  // of its length units. A length unit without inches (code 0 or unknown)
  // leaves the parameters alone, pushes the unit's error and gives false:
  // such a skin must not be imported.
  bool setFromASFSkin(const VaASFSkin& skin);

  VtStr path;  // $NAME references are expanded when it is used
  VtStr link;  // the body below which groups attach; null: every body
  VtStr sourcePrefix{""};
  VtStr targetPrefix{""};
  VtStr sourceSuffix{""};
  VtStr targetSuffix{""};
  float units = 1.0f;  // factor applied to the skin's coordinates
};

// One skin (null texts of the filter count as empty), always with a stray
// body; an OBJ skin is then localised. libraryPath, when given, receives the
// material library the skin used. False when an error is left pending.
bool VaImportSkin(VaGraphicModelData& model, const VtStr& path, const VtStr& link, const VtStr& sourcePrefix,
                  const VtStr& targetPrefix, const VtStr& sourceSuffix, float units,
                  const VtStr& targetSuffix, VtPath* libraryPath, bool removeDuplicates, bool verbose);

// OBJ skins in list order, localising, then description skins in list order.
// libraryPaths, when given, has an entry per skin; skins beyond a shorter
// array get none. False, and the list stops, when a skin leaves an error.
bool VaImportSkinFiles(VaGraphicModelData& model, const VtDArray<VaSkinFileParams>& skins,
                       VtDArray<VtPath>* libraryPaths, bool removeDuplicates, bool verbose, bool alwaysStray);

// One skin without localising. False when an error is left pending.
bool VaImportSkinFile(VaGraphicModelData& model, const VaSkinFileParams& skin, VtPath* libraryPath,
                      bool removeDuplicates, bool verbose, bool alwaysStray);

// Whether the file at the expanded path has the version-2 model header; the
// check leaves no messages.
bool VaIsDescriptionFile(const VaSkinFileParams& skin);

// Attaching a read OBJ skin: into the model (described, attached, rebuilt),
// into a description, or into both at once.
void VaWFAttachSkinToModel(VaGraphicModelData& model, const VaWFObjectFile& file, const VtStr& link,
                           const VtStr& sourcePrefix, const VtStr& targetPrefix, const VtStr& sourceSuffix,
                           float units, const VtStr& targetSuffix, bool transform, bool removeDuplicates,
                           bool verbose, bool alwaysStray);
void VaWFAttachSkinToDescription(VaModelDescription& description, const VaWFObjectFile& file,
                                 const VtStr& link, const VtStr& sourcePrefix, const VtStr& targetPrefix,
                                 const VtStr& sourceSuffix, float units, const VtStr& targetSuffix,
                                 bool transform, bool removeDuplicates, bool verbose, bool alwaysStray);
// The model supplies bodies and materials; the geometry goes into the
// description, and materials and the stray body into both.
void VaWFAttachSkin(VaGraphicModelData& model, VaModelDescription& description, const VaWFObjectFile& file,
                    const VtStr& link, const VtStr& sourcePrefix, const VtStr& targetPrefix, float units,
                    const VtStr& sourceSuffix, const VtStr& targetSuffix, bool transform,
                    bool removeDuplicates, bool verbose, bool alwaysStray);
