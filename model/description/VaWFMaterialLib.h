#pragma once
// Wavefront MTL material libraries: the materials an OBJ mesh names, read
// from the small subset of MTL statements the mesh import uses, written back
// with their colours and numbers, and the rule that finds the default
// library when an OBJ file names none.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtColor.h"
#include "toolkit/VtPath.h"
#include "toolkit/VtStr.h"

class VaWFMaterial {
 public:
  VaWFMaterial() = default;
  VaWFMaterial(const VaWFMaterial&) = default;
  VaWFMaterial& operator=(const VaWFMaterial&) = default;

  VtStr name;
  VtNullable<VtFColor> diffuse;   // "Kd"
  VtNullable<VtFColor> specular;  // "Ks"
  VtNullable<VtFColor> ambient;   // "Ka"
  VtNullable<float> alpha;        // "d"
  VtNullable<float> shininess;    // "Ns"
  VtStr texture;                  // "map_Kd" image name
  VtStr reflection;               // "refl" image name
  VtStr dissolveMap;              // "map_d" image name
};

class VaWFMaterialLib {
 public:
  VaWFMaterialLib() = default;
  // Copies the file and the materials; the directory starts null.
  VaWFMaterialLib(const VaWFMaterialLib& other);
  VaWFMaterialLib& operator=(const VaWFMaterialLib& other);
  ~VaWFMaterialLib();

  // Forgets the file and deletes the materials; the directory stays.
  void clear();
  // The first material of that name (exact), or null.
  VaWFMaterial* materialByName(const char* name) const;
  // Appends a copy.
  void append(const VaWFMaterial& material);

  // Reads an MTL file in place of the materials held. Clears the
  // process-wide chain first; false with the reasons there. The path and
  // its stamp are recorded whenever the file could be opened.
  bool readFile(const char* path);
  // The statement loop over a stream; the materials read are appended.
  // False with the message on the process-wide chain.
  bool parse(std::istream& in);

  // Writes through a file beside the target that is renamed over it only
  // when complete: a failed save keeps the old file.
  bool writeFile(const char* path) const;
  void write(std::ostream& out) const;
  // Warns once about the material names an import asked for and this
  // library lacked, then forgets them (see VaWFObjectFile.h).
  void reportMissingMaterials() const;

  VtPath path;
  VtStr directory;                    // the owner's; reading and clearing leave it alone
  VtDArray<VaWFMaterial*> materials;  // owned, in file order
};

// The default library: $WF_MTL_LIB (TO_MTL_LIB under the alternative names),
// relative to $HOME when it holds no '/'; else $HOME/default.mtl when that
// exists, else default.mtl in the application's base directory.
VtStr VaWFDefaultMaterialLibPath();
