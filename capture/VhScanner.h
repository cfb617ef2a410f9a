#pragma once
// Random access by name to the entries of a tagged text: a reader asks for
// entries by tag in any order, descends into sections and back, reads single
// values as text, and gets errors for missing, repeated and malformed
// entries and warnings for entries it never asked for. Each section is read
// (with VtReadTag) only when it is first asked about.
//
// Tags are case-sensitive. Messages name entries by their dotted path
// (KEY.VALUE for the VALUE inside a KEY section).
#include <iosfwd>
#include <map>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VtExceptionHandler;

class VhScanner {
 public:
  class Value {
   public:
    typedef VtDArray<Value*> List;

    Value(const VtStr& name, const VtStr& text, bool isSingle);
    ~Value();
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;

    const VtStr& name() const { return name_; }
    // The entry's own text (for a section its inner text); released once
    // the section has been parsed into children.
    const VtStr& text() const { return text_; }
    bool isSingle() const { return isSingle_; }
    bool isUsed() const { return used_; }
    bool isParsed() const { return parsed_; }
    // The input stream over the value's own text, made when first needed,
    // so that the text can be handed to another reader.
    std::istream& stream();

    // The entries with the tag, parsing first; null when there are none
    // (also when parsing failed).
    const List* lookUp(const VtStr& tag);
    const std::map<VtStr, List>& children() const { return children_; }

   private:
    friend class VhScanner;
    // The root value reads a stream it does not own.
    explicit Value(std::istream& in);
    bool parse();

    VtStr name_;
    VtStr text_;
    std::map<VtStr, List> children_;
    std::istream* stream_ = nullptr;
    bool ownsStream_ = false;
    bool isSingle_ = false;
    bool used_ = false;
    bool parsed_ = false;
    bool parseOk_ = false;
  };

  // The root reads the rest of the stream, which must outlive the scanner.
  explicit VhScanner(std::istream& in);
  ~VhScanner();
  VhScanner(const VhScanner&) = delete;
  VhScanner& operator=(const VhScanner&) = delete;

  // Look-ups in the innermost open value.
  const Value::List* lookUp(const VtStr& tag);
  int count(const VtStr& tag);
  bool has(const VtStr& tag);

  // Opens the only entry with the tag; an error (on the handler, or the
  // process-wide chain) when there is none or more than one.
  bool openValue(const VtStr& tag, VtExceptionHandler& handler);
  bool openValue(const VtStr& tag);
  // Opens the index-th entry with the tag (0-based, file order); the index
  // must be below count(tag).
  void openValueAt(const VtStr& tag, int index);
  // Closes the innermost open value; the root stays open.
  void closeValue();

  // Errors when the open value is not of the expected kind.
  bool expectSection();
  // Copies the open single value's text into valueText().
  bool readValue();
  // The text of the last single value read; callers parse from its front.
  VtStr& valueText() { return valueText_; }
  // Warns when anything but white space and comment lines is left in
  // valueText().
  void checkNoExtra();
  // Warns about every tag of the open value whose first entry was never
  // opened; true.
  bool warnUnknown();

  // The open value itself, unparsed.
  Value* top() { return stack_.last(); }
  // The open value, parsed; null when parsing fails.
  Value* current();
  // The tags of the open values below the root, joined with "."; "" at the
  // root.
  VtStr path() const;
  // path() + "." + tag, or the tag alone at the root.
  VtStr childPath(const VtStr& tag) const;

 private:
  Value root_;
  VtDArray<Value*> stack_;
  VtStr valueText_;
};
