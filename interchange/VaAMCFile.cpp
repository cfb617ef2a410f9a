// AMC samples and whole files, and binding a motion to its skeleton.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "capture/VhErrorScope.h"
#include "interchange/VaAMCData.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtPath.h"

namespace {

// The buffer calls below return an int, so this stays an int and cannot be mistaken for a byte
// that was read.
constexpr int kEnd = std::char_traits<char>::eof();

// A zero byte counts as blank, so between words it is skipped like a space. Callers pass a buffer
// result or a char cast to unsigned char, which keeps bytes above 127 from turning negative.
bool isBlank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f' || c == 0;
}
VtStr str(const std::string& s) { return VtStr(s.c_str(), int(s.size())); }

// Gives the key form for names that must match without regard to case: bone names in the index and
// channel names in the duplicate check. The cast is needed because toupper is undefined for
// negative values.
std::string upper(const std::string& s) {
  std::string u = s;
  for (char& c : u) c = char(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Takes characters up to and including the line feed, which is left out of the result. A carriage
// return stays in the text, where the parsers treat it as blank.
std::string restOfLine(std::istream& in) {
  std::string line;
  std::streambuf* buf = in.rdbuf();
  // Zero bytes are kept, so that the reader refuses them (heldZeroByte).
  for (int c = buf->sbumpc(); c != kEnd && c != '\n'; c = buf->sbumpc()) line.push_back(char(c));
  // Calls made straight on the buffer leave the stream's state alone, so the end of the input is
  // marked here by peeking at the next character.
  if (buf->sgetc() == kEnd) in.setstate(std::ios_base::eofbit);
  return line;
}

// A zero byte is no text: it would cut the line where it is written, so a
// line that holds one is refused rather than read without it.
bool heldZeroByte(const std::string& line) {
  if (line.find('\0') == std::string::npos) return false;
  VtReportError("A line holds a NUL byte, which a text file cannot hold.");
  return true;
}

// An integer at the front of the text (optional minus, digits); false when
// there is none or it does not fit an int.
bool leadingInt(const std::string& w, int* v) { return VaAMCIsInteger(w.c_str(), v); }

// Values by position: quoted strings, "unknown", numbers, words.
bool valuesByPosition(const std::string& text, VtDArray<VaAMCChannelValue>& out) {
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    // A '#' ends the values only where a value would begin. For the text 1 a#b # note, the result
    // is the number 1 and the word a#b.
    if (i >= n || text[i] == '#') return true;
    VaAMCChannelValue v;
    if (text[i] == '"') {
      // A quote after a backslash does not close the string. The backslash stays in the stored
      // text: "a\"b" is kept as the four characters a\"b.
      size_t j = i + 1;
      while (j < n && !(text[j] == '"' && text[j - 1] != '\\')) ++j;
      if (j >= n) {
        VtReportError("Expected ending double quote for string value.");
        return false;
      }
      v.kind = VaAMCString;
      v.text = str(text.substr(i + 1, j - i - 1));
      i = j + 1;
    } else {
      size_t j = i;
      while (j < n && !isBlank(static_cast<unsigned char>(text[j]))) {
        // Inside a bare word a quote is accepted only after a backslash, so ab"c is refused and
        // ab\"c is kept as a word.
        if (text[j] == '"' && (j == i || text[j - 1] != '\\')) {
          VtReportError("Unexpected '\"' encountered.");
          return false;
        }
        ++j;
      }
      const std::string word = text.substr(i, j - i);
      i = j;
      char* end = nullptr;
      const double d = std::strtod(word.c_str(), &end);
      // An unknown value keeps the kind it was constructed with; readers must look at the flag
      // before they use number or text.
      if (strcasecmp(word.c_str(), "unknown") == 0) {
        v.unknown = true;
      } else if (end != word.c_str() && *end == 0) {
        // strtod reads "nan" and "inf" as numbers, and gives infinity for an overflow such as
        // 1e999. All three are refused here, while 12a, where strtod stops early, becomes a word.
        if (std::isnan(d)) {
          VtReportError("Invalid floating point value (nan).");
          return false;
        }
        if (std::isinf(d)) {
          VtReportError("Invalid floating point value (inf).");
          return false;
        }
        v.kind = VaAMCDouble;
        v.number = d;
      } else {
        v.kind = VaAMCWord;
        v.text = str(word);
      }
    }
    out.append(std::move(v));
  }
}

// Moves i past one part made of a letter or underscore and then letters, digits or underscores. On
// failure i has not moved, so the caller's message shows the text up to that point.
bool identifierPart(const std::string& t, size_t& i) {
  if (i >= t.size() || !(std::isalpha(static_cast<unsigned char>(t[i])) || t[i] == '_')) return false;
  while (i < t.size() && (std::isalnum(static_cast<unsigned char>(t[i])) || t[i] == '_')) ++i;
  return true;
}

// Values by channel: name=value pairs.
bool valuesByChannel(std::string text, VtDArray<VaAMCChannelValue>& out) {
  // The text is cut at its first '#' before any pair is parsed; that is why it is taken by value.
  const size_t hash = text.find('#');
  if (hash != std::string::npos) text.resize(hash);
  // Holds upper-case names, so Tx and TX on one line count as the same channel.
  std::set<std::string> used;
  size_t i = 0;
  const size_t n = text.size();
  for (;;) {
    while (i < n && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= n) return true;
    const size_t start = i;
    if (!identifierPart(text, i)) {
      VtReportError("Expecting identifier.");
      return false;
    }
    // A name may have several parts, as in a.b:c, but each '.' or ':' must be followed by another
    // part; "a." is refused.
    while (i < n && (text[i] == '.' || text[i] == ':')) {
      ++i;
      if (!identifierPart(text, i)) {
        VtReportError("Invalid channel name \"%s\".", text.substr(start, i - start).c_str());
        return false;
      }
    }
    const std::string name = text.substr(start, i - start);
    if (!used.insert(upper(name)).second) {
      VtReportError("Channel name \"%s\" used more than once.", name.c_str());
      return false;
    }
    // Any blank may stand around the '=', as between the pairs: a value
    // that began with a vertical tab would read as an empty word, which the
    // writer cannot give back.
    while (i < n && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= n || text[i] != '=') {
      VtReportError("'%s' expected.", "=");
      return false;
    }
    ++i;
    while (i < n && isBlank(static_cast<unsigned char>(text[i]))) ++i;
    if (i >= n) {
      VtReportError("No value given for \"%s\".", name.c_str());
      return false;
    }
    VaAMCChannelValue v;
    v.name = str(name);
    if (text[i] == '"') {
      VtStr rest = str(text.substr(i));
      VtStr quoted;
      if (!rest.parseQuotedString(quoted, VtGlobalExceptionHandler())) {
        VtReportError("Unable to read value for \"%s\".", name.c_str());
        return false;
      }
      v.kind = VaAMCString;
      v.text = quoted;
      // parseQuotedString leaves in rest what follows the closing quote, so the new position is
      // counted from the end: with 20 characters in the text and 5 left over, i becomes 15.
      i = n - size_t(rest.length());
    } else {
      size_t j = i;
      while (j < n && !isBlank(static_cast<unsigned char>(text[j]))) {
        // Looking back one character is within bounds even for the first one, because at least a
        // name and '=' precede the value.
        if (text[j] == '"' && text[j - 1] != '\\') {
          VtReportError("Unexpected '\"' encountered.");
          return false;
        }
        ++j;
      }
      const std::string word = text.substr(i, j - i);
      i = j;
      char* end = nullptr;
      const double d = std::strtod(word.c_str(), &end);
      if (strcasecmp(word.c_str(), "unknown") == 0) {
        v.unknown = true;
      } else if (end != word.c_str() && *end == 0 && std::isfinite(d)) {
        v.kind = VaAMCDouble;
        v.number = d;
      } else {
        // Unlike the form by position, a number that is not finite is not refused here: nan, inf
        // or 1e999 is stored as a word with its spelling kept.
        v.kind = VaAMCWord;
        v.text = str(word);
      }
    }
    out.append(std::move(v));
  }
}

// The next word after white space (line ends included); empty at the end.
std::string nextWord(std::istream& in) {
  std::streambuf* buf = in.rdbuf();
  int c = buf->sgetc();
  while (c != kEnd && isBlank(c)) {
    buf->sbumpc();
    c = buf->sgetc();
  }
  std::string w;
  // The blank that ends the word is left unread. If it is the line feed, the restOfLine call that
  // follows returns an empty text instead of swallowing the next line.
  while (c != kEnd && !isBlank(c)) {
    w.push_back(char(buf->sbumpc()));
    c = buf->sgetc();
  }
  if (c == kEnd) in.setstate(std::ios_base::eofbit);
  return w;
}

}  // namespace

// Reads one sample up to the number that starts the next one. That number has then been consumed,
// so it goes back through next and comes in again as n on the next call; INT_MIN in n means the
// number must be read here, and INT_MIN in next means the input ended. With growIndex the sample
// defines the bones and their order; without it, names must already be in boneIndex.
bool VaAMCSample::read(std::istream& in, VaAMCData& data, VaAMCBoneIndex& boneIndex, bool growIndex,
                       bool* adjusted, int n, int* next) {
  *next = INT_MIN;
  if (n == INT_MIN) {
    const std::string w = nextWord(in);
    // The input ended before a sample began. This is no error; number is left as constructed,
    // which readFrom tests for.
    if (w.empty()) return true;
    if (!leadingInt(w, &n)) {
      VtReportError("Invalid sample number \"%s\". Sample numbers cannot be less than 1.", w.c_str());
      return false;
    }
  }
  if (n < 1) {
    VtReportError("Invalid sample number \"%d\". Sample numbers cannot be less than 1.", n);
    return false;
  }
  number = n;
  const VaAMCHeader& h = data.header;
  // From this version on, the rest of the number's line holds timecodes, and values may be given
  // by channel. For older files that line is not treated specially.
  const bool v2 = h.version >= 2.1f;
  std::string carried;
  if (v2) {
    std::string line = restOfLine(in);
    if (heldZeroByte(line)) return false;
    const size_t hash = line.find('#');
    if (hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string w;
    int k = 0;
    while (words >> w) {
      // The word at position k belongs to the spec at position k, so the counts must agree
      // exactly. With two specs, a line with one timecode fails after the loop and a line with
      // three fails here.
      if (k >= h.timecodeSpecs.count()) {
        VtReportError("Too many timecode streams specified for sample %d.", n);
        return false;
      }
      VaAMCTimecodeValue t;
      if (!VaAMCReadTimecodeWord(t, str(w), h.timecodeSpecs[k], adjusted)) {
        VtReportError("Unable to read timecode for sample %d.", n);
        return false;
      }
      timecodes.append(t);
      ++k;
    }
    if (k < h.timecodeSpecs.count()) {
      VtReportError("Expecting timecode stream \"%s\" value for sample %d.", h.timecodeSpecs[k].name.chars(),
                    n);
      return false;
    }
  }
  // The defining sample starts without groups and gains one for each bone line, in step with
  // boneIndex.names.
  if (growIndex) setDOFGroupCount(0);
  for (;;) {
    std::string word = nextWord(in);
    if (word.empty()) return true;
    if (word[0] == '#') {
      // The first word may hold more than the '#', so its remainder is put back in front: "#key:
      // 1" is parsed as "key: 1".
      const std::string line = word.substr(1) + restOfLine(in);
      if (heldZeroByte(line)) return false;
      VtStr text = str(line);
      // A comment need not hold tags and values, so complaints from the parser go to a handler
      // that is dropped and do not fail the read.
      VtExceptionHandler ignored;
      VaParseTagValuesColon(text, attributes, ignored);
      continue;
    }
    if (strcasecmp(word.c_str(), ":meta") == 0) {
      const std::string line = restOfLine(in);
      if (heldZeroByte(line)) return false;
      VtStr text = str(line);
      VtExceptionHandler ignored;
      VaParseTagValuesPlain(text, attributes, ignored);
      continue;
    }
    int following;
    // A number where a bone name could stand begins the next sample. A negative one too large for
    // an int is passed on as 0, so the next read refuses it with the "less than 1" message.
    if (leadingInt(word, &following) || (word[0] == '-' && word.size() > 1 && std::isdigit(word[1]))) {
      *next = leadingInt(word, &following) ? following : 0;
      return true;
    }
    // The rest of the line, continued over lines that end in a backslash.
    std::string text = restOfLine(in);
    while (!text.empty() && text.back() == '\\') {
      // The backslash is dropped and the lines are joined without a separator: "1 2 \" followed by
      // "3 4" gives "1 2 3 4". A backslash at the very end of the input is dropped too.
      text.pop_back();
      if (in.rdbuf()->sgetc() == kEnd) break;
      text += restOfLine(in);
    }
    if (heldZeroByte(text)) return false;
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back()))) text.pop_back();
    VtDArray<VaAMCChannelValue> values;
    const bool byChannel = v2 && h.dataFormat == 1;
    if (!(byChannel ? valuesByChannel(text, values) : valuesByPosition(text, values))) {
      VtReportError("Unable to read values for \"%s\", sample %d.", word.c_str(), n);
      return false;
    }
    VaAMCDOFGroup* group = nullptr;
    if (growIndex) {
      if (boneIndex.names.count() >= VaAMCMaxBoneNames) {
        VtReportError("Sample %d names more than %d roots and bones.", n, VaAMCMaxBoneNames);
        return false;
      }
      // Names, positions and groups grow together, so a position in the index is also the position
      // of the bone's group in each sample.
      boneIndex.names.append(str(word));
      boneIndex.positions.emplace(upper(word), boneIndex.names.count() - 1);
      groups.append(VaAMCDOFGroup());
      // Taken after the append, because growing the array may move its elements.
      group = &groups.last();
    } else {
      auto it = boneIndex.positions.find(upper(word));
      if (it == boneIndex.positions.end()) {
        VtReportError("Unexpected root/bone name \"%s\" in sample %d.", word.c_str(), n);
        return false;
      }
      // The groups are made for the whole index at the first bone line, so bones may come in a
      // different order from the first sample, and a bone that is left out still has its place.
      if (groups.count() < boneIndex.names.count()) setDOFGroupCount(boneIndex.names.count());
      group = &groups[it->second];
    }
    // In a later sample, a second line for the same bone replaces the values of the first.
    group->values = std::move(values);
  }
}

namespace {

// Names found by the lenient check. They are sets, so a bone that differs in a thousand samples is
// named once in the warning.
struct ChannelLists {
  std::set<std::string> noChannels, more, fewer, order;
};

// The sample channels against the skeleton's; false on a strict failure.
bool checkReference(const VaAMCData& d, const VaASFSkeleton& s, bool strict) {
  // Each name maps to two channel lists, and the expected order is the first list followed by the
  // second. The lookup below uses the group's name as it stands, without changing case.
  std::map<std::string, std::pair<VtDArray<VtStr>, VtDArray<VtStr>>> channels;
  VtDArray<VaASFNode*> nodes;
  s.allNodes(nodes);
  for (const VaASFNode* node : nodes) VaAMCAddNodeChannels(channels, *node);
  ChannelLists lists;
  for (const VaAMCSample& sample : d.samples) {
    for (const VaAMCDOFGroup& g : sample.groups) {
      const std::string name = g.nameText();
      VtDArray<VtStr> expected;
      auto it = channels.find(name);
      if (it != channels.end()) {
        for (const VtStr& c : it->second.first) expected.append(c);
        for (const VtStr& c : it->second.second) expected.append(c);
      }
      if (expected.count() == 0) {
        if (strict) {
          VtReportError(
              "The amc specifies a root/node named \"%s\" that doesn't have channels in the REFERENCE-ASF.",
              name.c_str());
          return false;
        }
        lists.noChannels.insert(name);
      }
      // A bone that a sample left out has a group without values, so it is counted here as well.
      if (expected.count() > g.values.count()) {
        if (strict) {
          VtReportError(
              "The ASF-REFERENCE specifies more channels for \"%s\" than exist in the amc for sample %d.",
              name.c_str(), sample.number);
          return false;
        }
        lists.more.insert(name);
      } else if (expected.count() < g.values.count()) {
        if (strict) {
          VtReportError(
              "The ASF-REFERENCE specifies fewer channels for \"%s\" than exist in the amc for sample %d.",
              name.c_str(), sample.number);
          return false;
        }
        lists.fewer.insert(name);
      }
      // Only the length common to both lists is compared, since a difference in count has been
      // handled above. One mismatch is enough to list the bone.
      for (int k = 0; k < expected.count() && k < g.values.count(); ++k) {
        if (g.values[k].name == expected[k]) continue;
        if (strict) {
          VtReportError("The ASF-REFERENCE channel order for \"%s\" does not match sample %d of the amc.",
                        name.c_str(), sample.number);
          return false;
        }
        lists.order.insert(name);
        break;
      }
    }
  }
  auto warn = [](const std::set<std::string>& names, const char* text) {
    if (names.empty()) return;
    VtReportWarningStr(VtStr(text) + VaAMCJoinNames(names));
  };
  warn(lists.noChannels,
       "The following bones are specified in the amc but don't have channels in the reference ASF: ");
  warn(lists.more,
       "The reference ASF specifies more channels for the following bones than exist in the AMC: ");
  warn(lists.fewer,
       "The reference ASF specifies fewer channels for the following bones than exist in the AMC: ");
  warn(lists.order, "The reference ASF channel order for the following bones do not match the AMC: ");
  return true;
}

// Makes each timecode's drop frame flag agree with its spec. It corrects and warns rather than
// failing the read, and names each changed spec once.
void checkDropFrame(VaAMCData& d) {
  std::set<std::string> changed;
  for (int p = 0; p < d.header.timecodeSpecs.count(); ++p) {
    const VaAMCTimecodeSpec& spec = d.header.timecodeSpecs[p];
    // A spec that does not know its rate or its drop frame flag gives nothing to correct against.
    if (spec.rateUnknown || spec.dropFrameUnknown) continue;
    for (VaAMCSample& s : d.samples) {
      if (p >= s.timecodes.count() || s.timecodes[p].dropFrame == spec.dropFrame) continue;
      s.timecodes[p].dropFrame = spec.dropFrame;
      changed.insert(std::string(spec.name.chars()));
    }
  }
  if (changed.empty()) return;
  VtReportWarning("Incorrect drop frame indicator in timecode value.");
  VtStr text("Improper timecode values were modified for the following timecode specs:");
  for (const std::string& n : changed) text += VtStr(" ") + str(n);
  VtReportWarningStr(text);
}

}  // namespace

// Common path of the full read and the first-sample read: header, samples, binding to the bone
// index, then checks over the whole file. A limit of 0 means no limit, and skipFraction is the
// share of samples to leave out.
bool VaAMCData::readFrom(std::istream& in, const VtStr& directory, int limit, float skipFraction,
                         bool readASFFile) {
  // Remembers the newest entry so that the final test counts errors from this read and not earlier
  // ones in the shared handler.
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // Read into a local, so a header that fails leaves the present header and samples untouched.
  // Once it is accepted, later failures clear the samples and index but keep the new header.
  VaAMCHeader h;
  if (!h.read(in, directory, false, readASFFile)) {
    VtReportError("Unable to read AMC header.");
    return false;
  }
  header = h;
  boneIndex.clear();
  samples.clear();
  const double keep = 1.0 - double(skipFraction);
  // Numbers of the samples kept so far. Samples that are skipped are not entered, so a repeated
  // number among them goes unnoticed.
  std::set<int> seen;
  bool adjusted = false;
  int next = INT_MIN;
  long long candidates = 0;
  int kept = 0;
  // A null message means the cause has been reported already or the user cancelled; the samples
  // are dropped all the same.
  auto fail = [this](const char* message) {
    if (message) VtReportError("%s", message);
    boneIndex.clear();
    samples.clear();
    return false;
  };
  bool first = true;
  for (;;) {
    if (!first && next == INT_MIN) break;  // the end of the input
    bool take = true;
    if (!first) {
      ++candidates;
      // Spreads the skipped samples evenly. With skipFraction 0.5, the first sample makes kept 1;
      // candidate 1 gives 0.5 against 1 and is skipped, candidate 2 gives 1 against 1 and is
      // taken, so every second one stays. With 0 each candidate is taken.
      take = keep * double(candidates) >= double(kept);
    }
    if (!take) {
      int after = INT_MIN;
      if (!VaAMCSkipSample(in, next, &after)) return fail("Unable to skip sample.");
      next = after;
      continue;
    }
    VaAMCSample s;
    const int number = next;
    // The first sample is never skipped, because it fills the bone index that the later ones are
    // looked up in.
    if (!s.read(in, *this, boneIndex, first, &adjusted, number, &next)) return fail("Unable to read sample.");
    if (s.number == 0) break;  // no sample: the input ended where one would begin
    first = false;
    if (!seen.insert(s.number).second) {
      VtReportError("Sample %d specified more than once.", s.number);
      return fail(nullptr);
    }
    samples.append(std::move(s));
    ++kept;
    if (limit > 0 && kept >= limit) break;
    if (kept % 20 == 0 && VtCheckCanceled()) return fail(nullptr);
    if (next == INT_MIN) break;
  }
  // Samples named before the index was complete get their groups too.
  for (VaAMCSample& s : samples)
    if (s.groups.count() < boneIndex.names.count()) s.setDOFGroupCount(boneIndex.names.count());
  // Binding waits until the index is complete and each sample has a group for each of its names.
  for (VaAMCSample& s : samples) s.bind(boneIndex);
  if (adjusted)
    VtReportWarning("Timecode sample values were adjusted to conform to their specification's frame rates.");
  // Only the form by channel carries names that can be compared with a skeleton. A reference ASF
  // is held to strictly, while differences from the header's other skeleton bring warnings.
  if (header.dataFormat == 1 && header.version >= 2.1f) {
    if (header.referenceASF)
      checkReference(*this, *header.referenceASF, true);
    else if (header.asf)
      checkReference(*this, *header.asf, false);
  }
  checkDropFrame(*this);
  // The result of the strict check is not used above, because its failure has left an error that
  // is found here. In that case the samples stay in place although false is returned.
  return !VhErrorAddedSince(mark);
}

bool VaAMCData::readStream(std::istream& in, const VtStr& directory, float skipFraction, bool readASFFile) {
  return readFrom(in, directory, 0, skipFraction, readASFFile);
}

bool VaAMCData::read(const char* path, float skipFraction) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // The handler is emptied first, so the later test with a null mark counts errors from opening,
  // reading and closing this file alone.
  chain.clear();
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) {
    VtReportError("Unable to open \"%s\".", path);
    return false;
  }
  bool ok = readStream(in, VaAMCDirectoryOf(path), skipFraction);
  // The stream is closed even after a failed read, and a failed close turns a good read into a
  // failure.
  if (!in.close()) ok = false;
  if (!ok || VhErrorAddedSince(nullptr)) {
    VtReportError("Unable to read \"%s\".", path);
    return false;
  }
  return true;
}

bool VaAMCData::write(std::ostream& out, VtExceptionHandler& handler) const {
  if (!header.write(out, handler)) return false;
  // A 1.1 file has no channel form: its samples are written by position,
  // which is how a 1.1 reader reads them.
  const VaAMCData* data = this;
  // Lends its header to the sample writer, so that names are left out. The samples themselves
  // still come from this object.
  VaAMCData byPosition;
  if (header.dataFormat == 1 && header.version < 2.1f) {
    byPosition.header.version = header.version;
    byPosition.header.dataFormat = 0;
    data = &byPosition;
  }
  const int groups = samples.count() ? samples[0].groups.count() : 0;
  for (const VaAMCSample& s : samples) {
    if (!s.write(out, *data, handler)) {
      handler.addError("Unable to write sample.");
      return false;
    }
    // Every sample must have as many groups as the first. The test follows the write, so the
    // stream already holds the sample that is refused; discarding it is up to the caller.
    if (s.groups.count() != groups) {
      handler.addError(
          "The number of skeleton nodes in sample %d differs from the number of skeleton nodes in previous "
          "samples.",
          s.number);
      return false;
    }
  }
  return !out.fail();
}

bool VaAMCData::write(const char* path, VtExceptionHandler& handler) const {
  if (!VtCheckWritable(path, handler)) return false;
  // The details of the value check are collected here and dropped; the caller's handler gets one
  // message, which depends on whether a file exists at the path.
  VtExceptionHandler check;
  if (!checkValues(check)) {
    VtGlobalExceptionHandler().clear();
    if (VtFileExists(path))
      handler.addError(
          "The AMC data one or more invalid floating point values, save aborted.  The existing file \"%s\" "
          "has not be "
          "overwritten.",
          path);
    else
      handler.addError("The AMC data has one or more invalid floating point values, save aborted.");
    return false;
  }
  VtCompOFStream out;
  out.open(path, handler);
  if (out.fail()) {
    handler.addError("Unable to create \"%s\".", path);
    return false;
  }
  bool ok = write(out, handler);
  // Flushed before the decision below, so that a write error still held back by buffering can
  // prevent the commit.
  out.flush();
  if (out.fail()) ok = false;
  // A refused or failed save is not committed: the old file stays.
  if (!ok) out.setstate(std::ios_base::failbit);
  // close comes first in the expression so that it runs even when ok is already false.
  ok = out.close() && ok;
  if (!ok) handler.addError("Unable to write \"%s\".", path);
  return ok;
}

// ---- Binding --------------------------------------------------------------------------------

VaASFUnits::VaASFUnits(const VaASFSkeleton& skeleton, const VaAMCHeader& motion) {
  // A unit code of 0 means the motion does not state that unit, and the skeleton's is used. Each
  // of the three is chosen separately, so they may come from different sources.
  length = motion.length.code ? motion.length : skeleton.lengthUnit;
  angle = motion.angle.code ? motion.angle : skeleton.angleUnit;
  mass = motion.mass.code ? motion.mass : skeleton.massUnit;
}

// Works out the units, checks that the names in the scale entries exist in the skeleton, then
// converts the sample values to the types the skeleton expects. The new units stay in the header
// even when a later step fails.
bool VaAMCData::bindASF(const VaASFSkeleton& skeleton) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  // The header owns this object, so the one from an earlier binding is freed before it is
  // replaced.
  delete header.effectiveUnits;
  header.effectiveUnits = new VaASFUnits(skeleton, header);
  for (const VaAMCASFScale& s : header.asfScales) {
    if (!s.root.isNull() && !skeleton.findRoot(s.root)) {
      VtReportError("AMC :asf-scale refers to root \"%s\" which is not in the ASF.", s.root.chars());
      return false;
    }
    for (const VaAMCASFScale::Entry& e : s.entries) {
      if (!skeleton.findNode(e.bone)) {
        VtReportError("AMC :asf-scale refers to root/bone \"%s\" which is not in the ASF.", e.bone.chars());
        return false;
      }
      // When a scale names a root, each of its entries must be that root or lie in its hierarchy.
      // Without a root, it is enough that the node exists.
      if (!s.root.isNull() && !(e.bone == s.root) && !skeleton.isAncestor(e.bone, s.root)) {
        VtReportError(
            "AMC :asf-scale refers to root/bone \"%s\" which is not in the hierarchy of root \"%s\".",
            e.bone.chars(), s.root.chars());
        return false;
      }
    }
  }
  if (VhErrorAddedSince(mark)) return false;
  // The expected types come from the reference ASF when there is one, while units and scale names
  // above were taken from the skeleton passed in.
  return convertValueTypes(header.referenceASF ? *header.referenceASF : skeleton);
}

namespace {

// A node whose values are converted, with what is found once for all
// samples: its AMC name, its expected attribute kinds and its group's
// position in the bone index.
struct ConvertedNode {
  const VaASFNode* node;
  VtStr amcName;
  std::vector<int> kinds;  // 1 float, 2 double, 3 int, 4 bool, 5 string, 0 user-defined
  const VaAMCBoneIndex* knownIndex = nullptr;
  int position = -1;

  // Looks the name up again only when a sample has another index than the last one, so samples
  // that share an index cost one lookup per node. Null means the sample is unbound or has no group
  // for this node.
  VaAMCDOFGroup* groupIn(VaAMCSample& s) {
    if (!s.index) return nullptr;
    if (s.index != knownIndex) {
      knownIndex = s.index;
      position = knownIndex->positionOf(amcName.chars());
    }
    return position >= 0 && position < s.groups.count() ? &s.groups[position] : nullptr;
  }
};

int expectedKind(const VaASFNode& node, const VaASFAttr& a) {
  // The type of an attribute is held in a string constant named after it with ".type" added.
  // Without one, or if it is no string, float is assumed; a type name not listed below gives 0,
  // user-defined.
  const VaASFConst* c = node.findConstant(a.name + ".type");
  const char* t = c && c->isString() ? static_cast<const VaASFStrConst*>(c)->value.chars() : "float";
  return !strcasecmp(t, "float")     ? 1
         : !strcasecmp(t, "double")  ? 2
         : !strcasecmp(t, "int")     ? 3
         : !strcasecmp(t, "boolean") ? 4
         : !strcasecmp(t, "string")  ? 5
                                     : 0;
}

// Converts one attribute value to its expected kind; true when it counts as
// converted (known, and its kind did not already suit).
bool convertAttributeValue(VaAMCChannelValue& v, int kind) {
  bool suits = false;
  switch (kind) {
    case 1:
      suits = v.kind == VaAMCFloat || v.kind == VaAMCDouble;
      // An unknown value that is not numeric keeps its kind; the other cases below set the kind
      // for unknown values too.
      if (!v.unknown || suits) v.kind = VaAMCFloat;
      break;
    case 2:
      suits = v.kind == VaAMCDouble;
      v.kind = VaAMCDouble;
      break;
    case 3:
      suits = v.kind == VaAMCDouble;
      v.kind = VaAMCInt;
      break;
    case 4: {
      suits = v.kind == VaAMCDouble;
      // A number is kept as it is. A word that toBool accepts becomes 1 or 0 and is not counted as
      // converted; other text becomes 0 and is.
      if (!v.unknown && !suits) {
        bool b = false;
        const bool parsed = v.kind == VaAMCWord && v.text.toBool(&b);
        v.number = b ? 1 : 0;
        v.text = VtStr();
        suits = parsed;
      }
      v.kind = VaAMCBool;
      break;
    }
    case 5:
    case 0:
      suits = kind == 5 ? (v.kind == VaAMCString || v.kind == VaAMCWord) : v.kind == VaAMCWord;
      // A plain number has no text to keep, so 3.5 where a string is expected becomes an empty
      // string and its value is lost.
      if (!v.unknown && v.text.isNull()) {
        v.text = "";
        v.number = 0;
      }
      v.kind = kind == 5 ? VaAMCString : VaAMCWord;
      break;
  }
  return !v.unknown && !suits;
}

}  // namespace

// Sets each value's kind from the skeleton: dofs must be numeric and become float, attributes are
// converted with a warning. Each sample must be bound to an index, or its groups are not found and
// it is passed over.
bool VaAMCData::convertValueTypes(const VaASFSkeleton& skeleton) {
  if (skeleton.version < 1 || skeleton.version > 3) {
    VtReportError("Invalid ASF version code %d.", skeleton.version);
    return false;
  }
  VtDArray<VaASFNode*> nodes;
  skeleton.allNodes(nodes);
  // With a motion before 2.1 and a skeleton of version 2 or later, the first root not called
  // "root" is looked up in the motion under that name. Further roots keep their own names.
  const bool rootsAreRoot = header.version < 2.1f && skeleton.version >= 2;
  bool otherRootMet = false;
  std::vector<ConvertedNode> converting;
  for (const VaASFNode* node : nodes) {
    VtStr amcName = node->name;
    if (rootsAreRoot && node->isRoot()) {
      if (!(node->name == "root")) {
        if (!otherRootMet) amcName = "root";
        otherRootMet = true;
      }
    }
    if (node->dofs.count() == 0 && node->attributes.count() == 0) continue;
    ConvertedNode c{node, amcName, {}};
    for (const VaASFAttr* a : node->attributes) c.kinds.push_back(expectedKind(*node, *a));
    converting.push_back(std::move(c));
  }

  // Sample by sample, so that each sample's values are visited once while
  // they are in the cache. A dof value that is no number stops the
  // conversion; the one reported is the first in node order, then sample
  // order, wherever the scan met it.
  std::set<std::string> converted[6];
  // Nodes from this position on are not visited in later samples. If the first sample fails at
  // node 4, the second is scanned over nodes 0 to 3, and a failure at node 2 there replaces the
  // earlier one.
  size_t badNode = converting.size();
  const VaAMCDOFGroup* badGroup = nullptr;
  const VaAMCChannelValue* badValue = nullptr;
  for (VaAMCSample& s : samples) {
    for (size_t n = 0; n < converting.size() && n < badNode; ++n) {
      ConvertedNode& c = converting[n];
      VaAMCDOFGroup* g = c.groupIn(s);
      if (!g) continue;
      // A group holds the dof values first and the attributes after them. With 3 dofs and 5
      // values, the attributes are at positions 3 and 4; a group shorter than its dofs has none.
      const int dofs = std::min(c.node->dofs.count(), g->values.count());
      bool failed = false;
      for (int k = 0; k < dofs; ++k) {
        VaAMCChannelValue& v = g->values[k];
        if (v.kind == VaAMCFloat || v.kind == VaAMCDouble) {
          v.kind = VaAMCFloat;
          continue;
        }
        badNode = n;
        badGroup = g;
        badValue = &v;
        failed = true;
        break;
      }
      if (failed) break;
      for (int a = 0; a < int(c.kinds.size()) && dofs + a < g->values.count(); ++a)
        if (convertAttributeValue(g->values[dofs + a], c.kinds[size_t(a)]))
          converted[c.kinds[size_t(a)]].insert(g->nameText());
    }
  }
  // Reported before the warnings, so a failed conversion does not list converted attributes.
  // Values visited before the scan stopped keep their new kinds.
  if (badValue) {
    std::ostringstream text;
    VtExceptionHandler aside;
    badValue->write(text, aside);
    VtReportError("Invalid value of %s for %s dof.", text.str().c_str(), badGroup->nameText());
    return false;
  }
  bool any = false;
  // Fixes the order in which the warnings appear, which is not that of the kind numbers.
  const std::pair<int, const char*> order[] = {{2, "double"}, {1, "float"},  {4, "bool"},
                                               {3, "int"},    {5, "string"}, {0, "user-defined"}};
  for (const auto& k : order)
    if (!converted[k.first].empty()) {
      VaAMCWarnMissingAttributeValues(converted[k.first], k.second);
      any = true;
    }
  if (any) VtReportWarning("Converted amc attr values to expected types.");
  return true;
}

bool VaAMCData::readFirstSample(std::istream& in, const VtStr& directory) {
  const bool ok = readFrom(in, directory, 1, 0);
  // The rest is read away, so that a decompressing program can finish.
  char part[1024];
  // A last short block sets the fail state but still has a count, so the count is tested too: 2500
  // bytes are taken as 1024, 1024 and 452, and the next call gets 0 and ends the loop.
  while (in.read(part, sizeof part) || in.gcount() > 0) {
  }
  return ok;
}

bool VaAMCData::readFirstSample(const char* path) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  chain.clear();
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) {
    VtReportError("Unable to open '%s'.", path);
    return false;
  }
  // Errors in later samples go unnoticed, because what follows the first sample is drained without
  // being parsed.
  bool ok = readFirstSample(in, VaAMCDirectoryOf(path));
  if (!in.close()) ok = false;
  if (!ok || VhErrorAddedSince(nullptr)) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}
