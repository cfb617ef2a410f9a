#pragma once
// The small text files of the file dialogs: the directory history of every
// dialog context, and the per-directory list of hidden names.
#include <iosfwd>
#include <string>
#include <vector>

#include "toolkit/VtList.h"
#include "toolkit/VtStr.h"

// Header check of these files: a first line of at most 80 characters that
// begins with the id, then "v" and a version whose integer part matches.
// Messages on the process-wide chain; false when it fails.
bool VtCheckDirFileHeader(std::istream& in, const char* id, float version);
// The whole content of a regular file (a link to one included), read
// without blocking: a FIFO or device counts as no file. False when there is
// none or it is bigger than the bound.
bool VtReadRegularFile(const VtStr& path, std::string* content, size_t maxBytes);

class VtDirHistLib {
 public:
  struct Context {
    VtStr name;
    std::vector<VtStr> entries;  // newest first
  };
  // Bounds of what a history file may bring in.
  static constexpr int kMaxContexts = 1000;
  static constexpr int kMaxEntries = 1000;

  static VtDirHistLib* instance();
  virtual void dataDirectoryChanged(const VtStr& oldDataDirectory);
  virtual ~VtDirHistLib();

  void addEntry(const VtStr& context, const VtStr& directory);
  void entries(const VtStr& context, VtList<VtStr>& out) const;
  void setEntries(const VtStr& context, const VtList<VtStr>& entries);
  bool hasEntry(const VtStr& context, const VtStr& text) const;
  const Context* findContext(const VtStr& context) const;
  Context* findContext(const VtStr& context);
  void load();
  void save();
  // Whether the file can hold the name so that it reads back: at most
  // kMaxNameBytes, no line break, and no '{' that only blanks part from a
  // '#' (the data-file reader would take it for a block opened before a
  // comment). Other names are left out by read and by write, with a warning.
  static bool canStore(const VtStr& name);
  // The stream forms under load and save (the header included).
  bool read(std::istream& in);
  bool write(std::ostream& out) const;
  void clear();

  VtStr filePath;
  VtStr envVarName;
  std::vector<Context> contexts;  // in the order created or read

 private:
  VtDirHistLib();
};

class VtDirConfig {
 public:
  static constexpr int kMaxNames = 100000;
  static constexpr int kMaxNameBytes = 255;

  static VtStr fileName();
  static VtStr filePath(const VtStr& directory);
  void load(const VtStr& directory);
  void save(const VtStr& directory);
  bool isHidden(const VtStr& name) const;
  void setHidden(const VtStr& name, bool hidden);
  void clear();
  // Whether the file can hold the name so that it reads back: at most
  // kMaxNameBytes, no line break, and no '{' that only blanks part from a
  // '#' (the data-file reader would take it for a block opened before a
  // comment). Other names are left out by read and by write, with a warning.
  static bool canStore(const VtStr& name);
  // The stream forms under load and save (the header included).
  bool read(std::istream& in);
  bool write(std::ostream& out) const;

  std::vector<VtStr> hidden;  // base names, in the order added or read
};
