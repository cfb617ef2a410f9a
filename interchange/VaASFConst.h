#pragma once
// Typed constants (boolean, text, real) and bare attributes of ASF nodes,
// with the text form in which the writer lists them.
#include <iosfwd>

#include "toolkit/VtArray.h"
#include "toolkit/VtStr.h"

class VaASFConst {
 public:
  explicit VaASFConst(const VtStr& n) : name(n) {}
  virtual ~VaASFConst() = default;
  virtual VaASFConst* clone() const = 0;
  virtual bool isBoolean() const { return false; }
  virtual bool isFloat() const { return false; }
  virtual bool isString() const { return false; }

  VtStr name;  // as written; may contain '.' (".type", ".overridable")
};

class VaASFBooleanConst : public VaASFConst {
 public:
  VaASFBooleanConst(const VtStr& n, bool v) : VaASFConst(n), value(v) {}
  VaASFConst* clone() const override { return new VaASFBooleanConst(name, value); }
  bool isBoolean() const override { return true; }
  bool value;
};

class VaASFStrConst : public VaASFConst {
 public:
  VaASFStrConst(const VtStr& n, const VtStr& v) : VaASFConst(n), value(v) {}
  VaASFConst* clone() const override { return new VaASFStrConst(name, value); }
  bool isString() const override { return true; }
  VtStr value;  // without its quotes
};

class VaASFRealConst : public VaASFConst {
 public:
  using VaASFConst::VaASFConst;
};

class VaASFFloatConst : public VaASFRealConst {
 public:
  VaASFFloatConst(const VtStr& n, float v) : VaASFRealConst(n), value(v) {}
  VaASFConst* clone() const override { return new VaASFFloatConst(name, value); }
  bool isFloat() const override { return true; }
  float value;
};

class VaASFAttr {
 public:
  explicit VaASFAttr(const VtStr& n) : name(n) {}
  virtual ~VaASFAttr() = default;
  VtStr name;
};

// "attr" and each name after one blank.
void VaASFWriteAttributes(std::ostream& out, const VtArray<VaASFAttr*>& attributes);
// "const" and each constant: its name, then a quoted text, a quoted
// "true"/"false", or the real value with nine decimals.
void VaASFWriteConstants(std::ostream& out, const VtArray<VaASFConst*>& constants);
