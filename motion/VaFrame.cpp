#include "motion/VaFrame.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "motion/VaMotion.h"

namespace {

const char* const kMaster = "master";

bool isMaster(const VtStr& stream) { return stream == kMaster; }

VtStr streamTag(const VtStr& stream) { return VtStr(VaTimecodeTagPrefix) + stream; }

}  // namespace

VaVar::VaVar(const VaAnalyzedSysVar& record) : value(record.value) {}

// ------------------------------------------------------------------ VaFrame

VaFrame::VaFrame(int id, int n) : values(n > 0 ? n : 0, VaVar()), id(id) {}

VaFrame::VaFrame(int id, const VtFloatArray& v) : id(id) {
  values.setCount(v.count());
  for (int i = 0; i < v.count(); ++i) values[i] = v[i];
}

VaFrame::VaFrame(int id, const VtDArray<VaVar>& v) : values(v), id(id) {}

VaFrame::VaFrame(const VaFrame& other)
    : values(other.values),
      id(other.id),
      attributes(other.attributes),
      masterTimecode(other.masterTimecode),
      subframe(other.subframe) {}

VaFrame& VaFrame::operator=(const VaFrame& other) {
  if (this == &other) return *this;
  values = other.values;
  id = other.id;
  attributes = other.attributes;
  masterTimecode = other.masterTimecode;
  subframe = other.subframe;
  return *this;
}

VaFrame::~VaFrame() {
  clear();
  attributes.reset();
}

bool VaFrame::operator==(const VaFrame& other) const {
  if (id != other.id || attributes != other.attributes) return false;
  if (masterTimecode.isNull() != other.masterTimecode.isNull()) return false;
  if (!masterTimecode.isNull() && masterTimecode.value() != other.masterTimecode.value()) return false;
  if (values.count() != other.values.count()) return false;
  for (int i = 0; i < values.count(); ++i)
    if (!(values[i].value == other.values[i].value)) return false;
  return true;
}

void VaFrame::clear() {
  values.clear();
  masterTimecode.setNull();
}

void VaFrame::setNumSysVars(int n) {
  if (n < 0) n = 0;
  values.setCount(n, VaVar());
}

void VaFrame::remapSysVars(const VtIntArray& map) {
  VtDArray<VaVar> remapped(map.count(), VaVar());
  for (int k = 0; k < map.count(); ++k) {
    const int from = map[k];
    if (from >= 1 && from <= values.count()) remapped[k] = values[from - 1];
  }
  values = std::move(remapped);
}

// ---------------------------------------------------------------- timecodes

bool VaFrame::hasTimecode(const VtStr& stream) const {
  VtTimecode tc;
  float fraction;
  return getTimecode(stream, &tc, &fraction);
}

VtTimecode VaFrame::timecode(const VtStr& stream) const {
  VtTimecode tc = 0;
  float fraction;
  getTimecode(stream, &tc, &fraction);
  return tc;
}

bool VaFrame::getTimecode(const VtStr& stream, VtTimecode* tc, float* subframeOut) const {
  if (isMaster(stream)) {
    if (masterTimecode.isNull()) return false;
    *tc = masterTimecode.value();
    *subframeOut = subframe;
    return true;
  }
  const VtStr text = attributes.get(streamTag(stream));
  if (text.isNull()) return false;
  bool dropFrame;
  VtTimecode parsed;
  float fraction;
  if (!VtParseTimecode(text.chars(), &parsed, &fraction, &dropFrame, false)) return false;
  *tc = parsed;
  *subframeOut = fraction;
  return true;
}

void VaFrame::setTimecode(const VtStr& stream, VtTimecode tc, float subframeIn) {
  if (isMaster(stream)) {
    masterTimecode = tc;
    subframe = subframeIn;
    return;
  }
  attributes.set(streamTag(stream), VtFormatTimecode(tc, false, false, subframeIn));
}

void VaFrame::clearTimecode(const VtStr& stream) {
  if (isMaster(stream)) {
    masterTimecode.setNull();
    return;
  }
  attributes.set(streamTag(stream), VtStr());
}

void VaFrame::collectTimecodeStreams(VaStreamNameSet& streams) const {
  streams.insert(VtStr(kMaster));
  const VaTagValueList* list = attributes.list();
  if (!list) return;
  const int prefix = int(std::strlen(VaTimecodeTagPrefix));
  for (const VtDLListNode* n = list->pairs().head(); n; n = n->next) {
    if (n->deleted) continue;
    const VtStr& tag = static_cast<const VaTagValue*>(n->data)->tag;
    if (VaIsTimecodeTag(tag)) streams.insert(tag.tail(prefix));
  }
}

void VaFrame::addAttributesRenamed(const VaFrame& other, const VaStreamNameSet* excluded) {
  const VaTagValueList* list = other.attributes.list();
  if (!list) return;
  // A copy, so that adding to this frame's list never walks the list being added.
  const VaTagValueList pairs(*list);
  for (const VtDLListNode* n = pairs.pairs().head(); n; n = n->next) {
    if (n->deleted) continue;
    const VaTagValue& p = *static_cast<const VaTagValue*>(n->data);
    if (excluded && excluded->count(p.tag)) continue;
    VtStr tag = p.tag;
    for (int k = 2; !attributes.get(tag).isNull(); ++k) tag.format("%s%d", p.tag.chars(), k);
    attributes.set(tag, p.value);
  }
}

void VaInterpolateTimecode(const VaFrame& a, const VaFrame& b, float t, VtTimecode* tc, float* subframe) {
  VtInterpolateTimecode(tc, subframe, a.masterTimecode.value(), b.masterTimecode.value(), a.subframe,
                        b.subframe, t);
}

int VaFramePairBytes(const VaFrame& frame) {
  const VaTagValueList* list = frame.attributes.list();
  if (!list) return 0;
  long long sum = 0;
  for (const VtDLListNode* n = list->pairs().head(); n; n = n->next) {
    if (n->deleted) continue;
    const VaTagValue& p = *static_cast<const VaTagValue*>(n->data);
    sum += p.tag.length() + 1 + p.value.length() + 1;
    if (sum > 0x7fffffff) return 0x7fffffff;
  }
  return int(sum);
}

int VaFormatValue(char* buffer, int size, float value) {
  // to_chars with a precision is printf's %.*g, only faster.
  auto r = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general, 8);
  double back = 0;
  std::from_chars(buffer, r.ptr, back);
  if (float(back) != value && !std::isnan(value))
    r = std::to_chars(buffer, buffer + size - 1, value, std::chars_format::general, 9);
  *r.ptr = 0;
  return int(r.ptr - buffer);
}
