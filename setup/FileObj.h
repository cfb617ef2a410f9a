#pragma once
// Document holders: a document loaded from a file, with the file it
// belongs to and a snapshot of it as last read from or written to that
// file, so that a save can tell unchanged documents (written into the
// project as a reference) from changed ones (written inline).
//
// The per-type rules (empty document, equality, snapshot copy, readers and
// writer) come from FileObjTraits<T>; this header gives them for the
// camera-set documents, other folders add their own specialisations.
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "capture/VhCalibration.h"
#include "capture/VhRawData.h"
#include "motion/VaMotion.h"
#include "setup/GlobIdData.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtStr.h"

// Where a document comes from: inline contents when present (the path, if
// any, is the file it belongs to), else the file at the path, else none
// (read as an empty document). Only a null string counts as absent.
struct FileSource {
  VtStr path;
  VtStr contents;
};

class FileObjBase;

// What a project save takes from a holder (its path, whether it counts as
// saved, its document), kept to tell later whether the holder still gives
// the same save.
class FileObjCopy {
 public:
  virtual ~FileObjCopy() = default;
  virtual bool sameAs(const FileObjBase& holder) const = 0;
};

class FileObjBase {
 public:
  virtual ~FileObjBase() = default;
  virtual bool isUnchangedSinceSaved() const = 0;
  virtual void markSaved() = 0;
  virtual void dropSnapshot() = 0;
  virtual std::unique_ptr<FileObjCopy> copy() const = 0;

  VtStr path;  // the file the document belongs to; null for none
};

// Specialised per document type with:
//   static T* snapshotOf(const T&);            a deep copy for the snapshot
//   static bool equal(const T&, const T&);     whether the document changed
//   static bool readFile(T&, const VtStr& path, extra...);
//   static bool read(T&, std::istream&, extra...);
//   static bool write(const T&, std::ostream&);  the inline text
// Readers and the writer answer by their own result.
template <class T>
struct FileObjTraits;

template <class T>
class FileObj : public FileObjBase {
 public:
  FileObj() : data(new T), snapshot(new T) {}
  ~FileObj() override {
    delete snapshot;
    snapshot = nullptr;
    delete data;
    data = nullptr;
  }
  FileObj(const FileObj&) = delete;
  FileObj& operator=(const FileObj&) = delete;

  bool isUnchangedSinceSaved() const override {
    if (!data) return true;
    if (!snapshot) return false;
    return FileObjTraits<T>::equal(*data, *snapshot);
  }
  void markSaved() override {
    T* copy = data ? FileObjTraits<T>::snapshotOf(*data) : nullptr;
    delete snapshot;
    snapshot = copy;
  }
  void dropSnapshot() override {
    delete snapshot;
    snapshot = nullptr;
  }
  std::unique_ptr<FileObjCopy> copy() const override;

  // Loads the document of the source (the extra inputs are the type's, for
  // glob ids the camera set's raw data). Inline contents are read and count
  // as changed; a file is read and counts as saved; neither gives an empty
  // document. On a failed read nothing of the holder changes.
  template <class... Extra>
  bool load(const FileSource& source, const Extra&... extra) {
    if (source.contents.isNull() && source.path.isNull()) {
      replace(new T, new T);
      path = VtStr();
      return true;
    }
    T* fresh = new T;
    bool ok;
    if (!source.contents.isNull()) {
      std::istringstream in(std::string(source.contents.chars(), size_t(source.contents.length())));
      ok = FileObjTraits<T>::read(*fresh, in, extra...);
    } else {
      ok = FileObjTraits<T>::readFile(*fresh, source.path, extra...);
    }
    if (!ok) {
      delete fresh;
      return false;
    }
    delete data;
    data = fresh;
    if (source.contents.isNull())
      markSaved();
    else
      dropSnapshot();
    path = source.path;
    return true;
  }

  // Unchanged: the source names the file only (null contents). Changed:
  // the source carries the document's full text. The path is the holder's
  // either way. On a failed write the source is left as it was.
  bool toFileSource(FileSource& source) const {
    if (isUnchangedSinceSaved()) {
      source.contents = VtStr();
    } else {
      std::ostringstream out;
      if (!FileObjTraits<T>::write(*data, out) || !out) return false;
      const std::string text = out.str();
      source.contents = VtStr::fromBytes(text.data(), int(text.size()));
    }
    source.path = path;
    return true;
  }

  // For a document handed on with an exported capture project (only the
  // motion has it): an unchanged document is referenced at its own file,
  // the path becoming that file; a changed one is written to the path. A
  // failed write empties the path and answers false.
  bool saveForExport(VtStr& path);

  T* data;      // owned; the current document
  T* snapshot;  // owned, may be null; the document as last saved

 private:
  void replace(T* newData, T* newSnapshot) {
    delete snapshot;
    delete data;
    data = newData;
    snapshot = newSnapshot;
  }
};

template <class T>
class FileObjCopyOf : public FileObjCopy {
 public:
  explicit FileObjCopyOf(const FileObj<T>& holder)
      : path_(holder.path),
        unchanged_(holder.isUnchangedSinceSaved()),
        data_(holder.data ? FileObjTraits<T>::snapshotOf(*holder.data) : nullptr) {}
  bool sameAs(const FileObjBase& holder) const override {
    const FileObj<T>* other = dynamic_cast<const FileObj<T>*>(&holder);
    if (!other || !(other->path == path_) || !other->data != !data_) return false;
    if (data_ && !FileObjTraits<T>::equal(*other->data, *data_)) return false;
    return other->isUnchangedSinceSaved() == unchanged_;
  }

 private:
  VtStr path_;
  bool unchanged_;
  std::unique_ptr<T> data_;
};

template <class T>
std::unique_ptr<FileObjCopy> FileObj<T>::copy() const {
  return std::make_unique<FileObjCopyOf<T>>(*this);
}

template <>
struct FileObjTraits<VhRawData> {
  static VhRawData* snapshotOf(const VhRawData& d) { return new VhRawData(d); }
  static bool equal(const VhRawData& a, const VhRawData& b) { return a == b; }
  static bool readFile(VhRawData& d, const VtStr& path) { return d.readFile(path); }
  static bool read(VhRawData& d, std::istream& in) { return d.read(in); }
  // Inline raw data is text whatever its file's format: binary bytes would
  // not survive the lines of a project file.
  static bool write(const VhRawData& d, std::ostream& out) { return d.writeText(out); }
};

template <>
struct FileObjTraits<GlobIdData> {
  // A snapshot only tells changes: its records are packed (no list, no index).
  static GlobIdData* snapshotOf(const GlobIdData& d) { return d.snapshot(); }
  static bool equal(const GlobIdData& a, const GlobIdData& b) { return a.sameRecords(b); }
  static bool readFile(GlobIdData& d, const VtStr& path, const VhRawData& raw) {
    return d.readFile(path, raw);
  }
  static bool read(GlobIdData& d, std::istream& in, const VhRawData& raw) { return d.read(in, raw); }
  static bool write(const GlobIdData& d, std::ostream& out) { return d.write(out); }
};

template <>
struct FileObjTraits<VhCalibration> {
  static VhCalibration* snapshotOf(const VhCalibration& d) { return new VhCalibration(d); }
  static bool equal(const VhCalibration& a, const VhCalibration& b) { return a == b; }
  static bool readFile(VhCalibration& d, const VtStr& path) { return d.readFile(path.chars()); }
  static bool read(VhCalibration& d, std::istream& in) { return d.read(in); }
  static bool write(const VhCalibration& d, std::ostream& out) { return d.write(out); }
};

template <>
struct FileObjTraits<VaMotion> {
  static VaMotion* snapshotOf(const VaMotion& d) { return new VaMotion(d); }
  static bool equal(const VaMotion& a, const VaMotion& b) { return a == b; }
  static bool readFile(VaMotion& d, const VtStr& path) { return d.readFile(path); }
  static bool read(VaMotion& d, std::istream& in) { return d.read(in); }
  // Inline, a motion is text whatever its kind: binary bytes (NUL, CR) would
  // not survive the lines of a project file. Its own file keeps its kind.
  static bool write(const VaMotion& d, std::ostream& out) {
    return VaWriteSysVarHeader(out, VA_MOTION_FILE_TEXT, VtGlobalExceptionHandler()) &&
           d.writeTextBody(out, VtGlobalExceptionHandler());
  }
};

template <>
bool FileObj<VaMotion>::saveForExport(VtStr& path);
