// The ASF reader: the document loop, the version, name, units,
// documentation, hierarchy and skin sections, and the root and bone sections.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "capture/VhErrorScope.h"
#include "interchange/VaASFSkeleton.h"
#include "interchange/VaASFTokenizer.h"
#include "model/VaBody.h"
#include "toolkit/VtCompStream.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"
#include "toolkit/VtPath.h"

namespace {

bool same(const char* a, const char* b) { return strcasecmp(a, b) == 0; }
bool atInputEnd(VaASFTokenizer& r, const char* token) { return token[0] == 0 && r.atEnd(); }

// Pushes the message with the reader's line prefix.
void fail(VaASFTokenizer& r, const char* format, ...) __attribute__((format(printf, 2, 3)));
// The text is formatted once, here, and cut to 1023 characters; it goes on as a finished string,
// so a percent sign in a quoted token is not read as a format. The prefix is added after the
// report because it applies to the message just pushed.
void fail(VaASFTokenizer& r, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  VtReportErrorStr(VtStr(text));
  r.addLinePrefix(0);
}

}  // namespace

// Only the front of the token has to be a number: strtof stops at the first character it cannot
// use, so "12abc" gives 12, while "abc" leaves end at the start and is refused with 0. The caller
// picks the handler, which lets readLimits try a token without leaving an error on the global
// chain.
float VaASFParseFloat(const char* token, VtExceptionHandler& handler, bool* ok) {
  char* end = nullptr;
  float v = std::strtof(token, &end);
  const bool good = end != token;
  if (!good) {
    handler.addError("Invalid number.");
    v = 0;
  }
  if (ok) *ok = good;
  return v;
}

// An open bound is held as plus or minus FLT_MAX. The words are caught before strtof, which would
// read them as true infinities, and the convert step in readLimits looks for exactly these two
// values.
float VaASFParseLimit(const char* token, VtExceptionHandler& handler, bool* ok) {
  if (same(token, "-INF")) {
    if (ok) *ok = true;
    return -FLT_MAX;
  }
  if (same(token, "INF")) {
    if (ok) *ok = true;
    return FLT_MAX;
  }
  return VaASFParseFloat(token, handler, ok);
}

int VaASFParseInt(const char* token, bool* ok) {
  int v = 0;
  const bool good = std::sscanf(token, "%d", &v) == 1;
  if (!good) {
    VtReportError("Invalid number.");
    v = 0;
  }
  if (ok) *ok = good;
  return v;
}

// Must run before the other sections, since it sets r.version, by which the later readers decide
// which keywords and dof words they accept. The value has to stand on the keyword's line, because
// readToken, unlike readTokenSkippingNewlines, does not pass over a newline.
bool VaASFReadVersion(VaASFTokenizer& r, float* version) {
  char token[VaASFTokenSize];
  r.readTokenSkippingNewlines(token, sizeof token);
  if (atInputEnd(r, token)) {
    VtReportError("Unexpected end of file.");
    return false;
  }
  if (!same(token, ":VERSION")) {
    VtReportError("Does not contain the ':version' keyword.");
    VtReportError("Does not contain ASF data.");
    return false;
  }
  r.readToken(token, sizeof token);
  if (atInputEnd(r, token)) {
    VtReportError("Unexpected end of file.");
    return false;
  }
  bool ok;
  const float v = VaASFParseFloat(token, VtGlobalExceptionHandler(), &ok);
  if (!ok) {
    fail(r, "Invalid value \"%s\" for :version.", token);
    return false;
  }
  r.readTokenSkippingNewlines(token, sizeof token);
  if (atInputEnd(r, token)) {
    VtReportError("Unexpected end of file.");
    return false;
  }
  if (!VaASFIsEndOfSection(token)) {
    VtReportError("Unexpected value for :version section.");
    return false;
  }
  r.version = v;
  if (version) *version = v;
  return true;
}

// Works towards an absolute path that no longer changes when resolved again. Environment
// references are expanded once, at the start; the later passes only resolve and tidy, at most 64
// times, so a text that does not settle still ends the loop.
VtStr VaASFResolvePath(const VtStr& text, const VtStr& base_) {
  // Runs of separators ('/', and '\\', which the toolkit's resolution also
  // takes as one) become one, and trailing ones go: the resolution removes
  // only one empty part on each pass, so it is repeated until the text no
  // longer changes, and a written path then reads back as the same path.
  auto tidy = [](const VtStr& in) {
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    // The first separator of a run is kept and the rest dropped; then the tail is trimmed down to
    // no less than one character, so "/" survives. "/data//skins/ /" becomes "/data/skins/ /" and
    // then "/data/skins".
    std::string single;
    for (const char* p = in.chars(); *p; ++p)
      if (!separator(*p) || single.empty() || !separator(single.back())) single.push_back(*p);
    // Blanks before a trailing separator go with it: the line the path is
    // written on loses them anyway.
    auto trailing = [&](char c) { return separator(c) || std::isspace(static_cast<unsigned char>(c)); };
    while (single.size() > 1 && trailing(single.back())) single.pop_back();
    return VtStr(single.c_str(), int(single.size()));
  };
  VtStr path = tidy(VtAbsolutePath(tidy(VtStrExpandEnv(text)), base_));
  for (int pass = 0; pass < 64; ++pass) {
    const VtStr again = tidy(VtAbsolutePath(path, base_));
    if (again == path) break;
    path = again;
  }
  return path;
}

namespace {

// Reads one document from r_ into s_. A section method returns false when its section is refused
// or the read is cancelled, and document() stops there. Sections build on earlier ones: lengths
// and angles are converted as they are read, so :units counts only for what follows it, bone names
// and ids are compared with the roots read so far, and :hierarchy links the bones read before it.
class AsfReader {
 public:
  AsfReader(VaASFSkeleton& s, VaASFTokenizer& r, const VtStr& base) : s_(s), r_(r), base_(base) {}
  bool document();

 private:
  bool name();
  bool units();
  bool unitsV1();
  bool documentation();
  bool root();
  bool bonedata();
  bool hierarchy();
  bool checkTree(int lineOffset);
  bool skinPaths();
  bool skinEntries();
  void assignIds();
  bool everyBoneHasAParent();
  VtStr resolvePath(const VtStr& text) const;
  bool fitsToken(const VtStr& resolved, const char* token);

  // Node sections.
  bool readRoot(VaASFRoot& root);
  bool readDofs(VaASFDofList& list, char* token, int size);
  bool rotationOrderConflicts(const VaASFNode& node) const;
  bool readNumbers(float* out, int n, const char* message);
  bool readLimits(VaASFNode& node, char* token, int size, bool* held);
  bool readConstants(VaASFNode& node);
  bool readAttributes(VaASFNode& node);

  // s_.version is the format step 1, 2 or 3, while r_.version is the number written in the file,
  // such as 2.1; the two must not be compared with each other.
  VaASFSkeleton& s_;
  VaASFTokenizer& r_;
  VtStr base_;
};

bool AsfReader::document() {
  float v;
  if (!VaASFReadVersion(r_, &v)) return false;
  // Exact comparison works because strtof rounds the text 1.1 to the same float as the literal
  // 1.1f. A value such as 2.0 matches none of the three and is refused.
  if (v == 1.1f)
    s_.version = 1;
  else if (v == 2.1f)
    s_.version = 2;
  else if (v == 2.2f)
    s_.version = 3;
  else {
    VtReportError("ASF version %.2f is not supported.", double(v));
    return false;
  }
  char token[VaASFTokenSize];
  for (;;) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    if (atInputEnd(r_, token)) break;
    // An end-of-section token carries no keyword, so it is passed over and the next token names
    // the section.
    if (VaASFIsEndOfSection(token)) continue;
    struct Section {
      const char* keyword;
      bool (AsfReader::*read)();
      // Message put on top of the section's own error; null for :root, whose method adds its own
      // only when the section could not be read, not when it duplicates another root.
      const char* wrapper;
    } sections[] = {
        {":name", &AsfReader::name, "Unable to read :name section."},
        {":units", &AsfReader::units, "Unable to read :units section."},
        {":documentation", &AsfReader::documentation, "Unable to read :documentation section."},
        {":root", &AsfReader::root, nullptr},
        {":bonedata", &AsfReader::bonedata, "Unable to read :bonedata section."},
        {":hierarchy", &AsfReader::hierarchy, "Unable to read :hierarchy section."},
        {":skin", s_.version == 1 ? &AsfReader::skinPaths : &AsfReader::skinEntries,
         "Unable to read :skin section."},
    };
    const Section* found = nullptr;
    for (const Section& section : sections)
      if (same(token, section.keyword)) found = &section;
    if (!found) {
      // In files of version 2.1 or 2.2 this keyword ends the skeleton early; the parent test and
      // the ids below the loop still follow.
      if (s_.version >= 2 && same(token, ":asf-reference-end")) break;
      fail(r_, "Unknown keyword '%s' encountered.", token);
      return false;
    }
    // A section can push an error and still return true, so the chain is compared with this mark
    // as well.
    const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
    if (!(this->*found->read)() || VhErrorAddedSince(mark)) {
      if (found->wrapper) VtReportError("%s", found->wrapper);
      return false;
    }
    // Tested straight after the tree, so that a forgotten bone is reported before a later section
    // can fail. No wrapper goes on top, since VaASFSkeleton::read looks for this message as the
    // newest one.
    if (found->read == &AsfReader::hierarchy && !everyBoneHasAParent()) return false;
  }
  // Bones read after the hierarchy, or without one, have no place in the
  // tree either.
  if (!everyBoneHasAParent()) return false;
  // Ids are given last: a free number is known only when the bones and roots that bring their own
  // ids have been read.
  assignIds();
  return true;
}

// A link to a bone or to a root is enough. The names of unlinked bones are gathered into one
// message, as in "hand, thumb", so a single run shows them all.
bool AsfReader::everyBoneHasAParent() {
  VtStr missing;
  for (const VaASFBone* b : s_.bones) {
    if (b->parentBone || b->parentRoot) continue;
    if (!missing.isNull()) missing += ", ";
    missing = missing.isNull() ? b->name : missing + b->name;
  }
  if (missing.isNull()) return true;
  // VaASFSkeleton::read recognises this case by the opening words of the message and then keeps
  // the skeleton, so the two texts must change together.
  VtReportError("The following bones are not specified in the :hierarchy section: %s", missing.chars());
  return false;
}

bool AsfReader::name() {
  char token[VaASFTokenSize];
  r_.readTokenSkippingNewlines(token, sizeof token);
  if (atInputEnd(r_, token) || VaASFIsEndOfSection(token)) return true;
  s_.name = token;
  // Over the limit is only a warning: the name is kept whole and reading goes on.
  if (s_.version == 1 && std::strlen(token) > 50) {
    VtReportWarning(":name data exceeds limit of 50 characters.");
    r_.addLinePrefix(0);
  }
  for (;;) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    if (atInputEnd(r_, token) || VaASFIsEndOfSection(token)) return true;
    fail(r_, "Unexpected data '%s' encountered for :name section.", token);
    return false;
  }
}

bool AsfReader::units() {
  if (s_.version == 1) return unitsV1();
  // Code 0 stands for a unit not given yet. The units are gathered in locals and copied only when
  // all three are present, so a refused section leaves the skeleton's units alone.
  VaASFUnit mass(1, true, 0), length(1, true, 0), angle(1, true, 0);
  if (!VaASFReadUnits(r_, mass, length, angle)) return false;
  if (mass.code == 0) {
    fail(r_, "No mass units specified.");
    return false;
  }
  if (length.code == 0) {
    fail(r_, "No length units specified.");
    return false;
  }
  if (angle.code == 0) {
    fail(r_, "No angle units specified.");
    return false;
  }
  s_.massUnit = mass;
  s_.lengthUnit = length;
  s_.angleUnit = angle;
  return true;
}

// Version 1 units are optional and may come in any order, but each at most once; one that is
// missing keeps the value the skeleton had.
bool AsfReader::unitsV1() {
  bool seenMass = false, seenLength = false, seenAngle = false;
  char token[VaASFTokenSize];
  for (;;) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    if (VaASFIsEndOfSection(token)) return true;
    const bool isMass = same(token, "mass");
    if (isMass || same(token, "length")) {
      bool& seen = isMass ? seenMass : seenLength;
      if (seen) {
        fail(r_, "Duplicate %s specification in :units section.", isMass ? "mass" : "length");
        return false;
      }
      seen = true;
      r_.readTokenSkippingNewlines(token, sizeof token);
      bool ok;
      // The number is stored inverted: 0.5 becomes the factor 2. Zero, negatives and NaN fail the
      // test for more than zero; 1e-40 fails because 1 / 1e-40 overflows a float; infinity needs a
      // test of its own, as 1 / infinity is a finite 0.
      const float number = VaASFParseFloat(token, VtGlobalExceptionHandler(), &ok);
      // The factor is 1 / number: it must be a positive, finite factor.
      if (!ok || !(number > 0) || !std::isfinite(1.0f / number) || !std::isfinite(number)) {
        fail(r_, "Unable to read %s data in :units section.", isMass ? "mass" : "length");
        return false;
      }
      if (isMass)
        s_.massUnit = VaASFUnit(1.0f / number, true, 3);
      else
        s_.lengthUnit = VaASFUnit(1.0f / number, true, 4);
    } else if (same(token, "angle")) {
      if (seenAngle) {
        fail(r_, "Duplicate angle specification in :units section.");
        return false;
      }
      seenAngle = true;
      r_.readTokenSkippingNewlines(token, sizeof token);
      if (same(token, "deg"))
        s_.angleUnit = VaASFUnit(1, true, 1);
      else if (same(token, "rad"))
        s_.angleUnit = VaASFUnit(1, true, 2);
      else {
        fail(r_, "Illegal value for angle.");
        return false;
      }
    } else {
      fail(r_, "Unexpected '%s' in :units section.", token);
      return false;
    }
  }
}

bool AsfReader::documentation() {
  if (!r_.skipSpace(true) && !r_.atEnd()) {
    char token[VaASFTokenSize];
    r_.readToken(token, sizeof token);
    fail(r_, "Unexpected \"%s\" encountered.", token);
    return false;
  }
  // The free-text reader takes over here and must start as at the beginning of a line, so the
  // tokenizer's state is set by hand.
  r_.atLineStart = true;
  VtStr text;
  if (!VaASFReadDocumentation(r_, text)) return false;
  s_.documentation = text;
  return true;
}

bool AsfReader::root() {
  if (s_.version == 1 && s_.roots.count() > 0) {
    // A document-level message: no line prefix, as for the duplicate names.
    VtReportError("Multiple roots are specified.");
    return false;
  }
  // The new root belongs to this method until it is appended, so each refusal below has to delete
  // it, and only after its name or id has gone into the message.
  VaASFRoot* root = new VaASFRoot();
  if (!readRoot(*root)) {
    delete root;
    VtReportError("Unable to read :root section.");
    return false;
  }
  for (const VaASFRoot* other : s_.roots) {
    if (other->name == root->name) {
      VtReportError("Duplicate root name \"%s\".", root->name.chars());
      delete root;
      return false;
    }
    // An id below 1 means none was given; assignIds fills those in later, so they are not
    // duplicates of each other.
    if (root->id > 0 && other->id == root->id) {
      VtReportError("Duplicate root id \"%d\".", root->id);
      delete root;
      return false;
    }
  }
  s_.roots.append(root);
  return true;
}

// Each line names a parent first and then its children: after "hips lthigh rthigh" both thighs
// have hips as parentBone and lthigh is its firstChild. A newline token therefore announces a
// parent, and the tokens after that are children of the parent last named.
bool AsfReader::hierarchy() {
  std::unordered_map<std::string, VaASFBone*> byName;
  for (VaASFBone* b : s_.bones) byName[std::string(b->name.chars())] = b;
  char token[VaASFTokenSize];
  r_.readTokenSkippingNewlines(token, sizeof token);
  if (!same(token, "begin")) {
    fail(r_, "Expected 'begin' keyword in :hierarchy section, got '%s'.", token);
    return false;
  }
  VaASFRoot* parentRoot = nullptr;
  VaASFBone* parentBone = nullptr;
  bool firstChild = true;
  int links = 0;
  for (;;) {
    r_.readToken(token, sizeof token);
    if (atInputEnd(r_, token)) {
      fail(r_, "Unexpected end of input.");
      return false;
    }
    if (VaASFIsNewline(token)) {
      r_.readToken(token, sizeof token);
      if (same(token, "end")) {
        const int endLine = r_.lineNumber;
        r_.readTokenSkippingNewlines(token, sizeof token);
        if (atInputEnd(r_, token) || VaASFIsEndOfSection(token)) return checkTree(endLine - r_.lineNumber);
        fail(r_, "Unexpected '%s' encountered after :hierarchy section.", token);
        return false;
      }
      // A missing "end" shows the keyword of the next section.
      if (VaASFIsEndOfSection(token)) r_.readToken(token, sizeof token);
      VaASFRoot* root = nullptr;
      for (VaASFRoot* candidate : s_.roots)
        if (!root && candidate->name == token) root = candidate;
      if (root) {
        parentRoot = root;
        parentBone = nullptr;
        firstChild = true;
        continue;
      }
      auto it = byName.find(token);
      if (it == byName.end()) {
        fail(r_,
             s_.version >= 2 ? "Unable to find bone or root named \"%s\"."
                             : "Unable to find bone named \"%s\".",
             token);
        return false;
      }
      // parentRoot is left standing, so a bone below a bone also records the root named last. Code
      // that wants only the bones directly under a root must therefore test parentBone as well, as
      // VaBuildASFModel does.
      parentBone = it->second;
      firstChild = true;
      continue;
    }
    auto it = byName.find(token);
    if (it == byName.end()) {
      fail(r_, "Unable to find bone named \"%s\".", token);
      return false;
    }
    VaASFBone* child = it->second;
    // Also catches a bone listed twice under the same parent. One parent per bone is what makes
    // the climb in checkTree a single path.
    if (child->parentRoot || child->parentBone) {
      fail(r_, "Bone \"%s\" has been assigned multiple parents.", token);
      return false;
    }
    child->parentRoot = parentRoot;
    child->parentBone = parentBone;
    if (firstChild && parentBone) {
      parentBone->firstChild = child;
      firstChild = false;
    }
    if (++links % 10 == 0 && VtCheckCanceled()) return false;
  }
}

// Refuses parent cycles and chains deeper than the bound, so that no walk
// of the tree loops or exhausts the stack.
bool AsfReader::checkTree(int lineOffset) {
  std::unordered_map<const VaASFBone*, int> depth;
  std::vector<const VaASFBone*> path;
  for (const VaASFBone* b : s_.bones) {
    path.clear();
    const VaASFBone* at = b;
    int known = 0;
    while (at) {
      auto it = depth.find(at);
      if (it != depth.end()) {
        known = it->second;
        break;
      }
      path.push_back(at);
      // A path without repeats holds at most as many bones as the skeleton, so one entry more
      // proves a loop.
      if (path.size() > size_t(s_.bones.count())) {
        VtReportError("Bone \"%s\" is its own ancestor in the :hierarchy section.", b->name.chars());
        r_.addLinePrefix(lineOffset);
        return false;
      }
      at = at->parentBone;
    }
    // Runs from the topmost new bone down to the starting one. The test uses the value before the
    // decrement, so index 0 is still visited and the loop then ends.
    for (size_t i = path.size(); i-- > 0;) {
      const int d = ++known;
      if (d > VaASFMaxHierarchyDepth) {
        VtReportError("Bone \"%s\" lies more than %d bones deep in the :hierarchy section.",
                      path[i]->name.chars(), VaASFMaxHierarchyDepth);
        r_.addLinePrefix(lineOffset);
        return false;
      }
      depth[path[i]] = d;
    }
  }
  return true;
}

VtStr AsfReader::resolvePath(const VtStr& text) const { return VaASFResolvePath(text, base_); }

// The text of a path token: without its surrounding quotes, and false for
// a path holding a double quote, which no path text can write back.
bool pathText(VaASFTokenizer& r, const char* token, VtStr& text) {
  text = token;
  const int n = text.length();
  // Quotes go only when something stands between them: "arm.obj" has 9 characters and gives the 7
  // inside, whereas a bare pair has 2, stays as it is and is refused below for holding a quote.
  if (n > 2 && token[0] == '"' && token[n - 1] == '"') text = text.sub(1, n - 2);
  int quote;
  if (text.findChar('"', &quote)) {
    fail(r, "Invalid path '%s' in :skin section.", token);
    return false;
  }
  return true;
}

// A path made absolute must still fit one token of the format, or the
// writer could not give it back.
bool AsfReader::fitsToken(const VtStr& resolved, const char* token) {
  // Nor may it hold a reference that a second reading would expand.
  if (resolved.length() <= VaASFTokenSize - 3 && VtStrExpandEnv(resolved) == resolved) return true;
  fail(r_, "Invalid path '%s' in :skin section.", token);
  return false;
}

bool AsfReader::skinPaths() {
  char token[VaASFTokenSize];
  for (;;) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    if (atInputEnd(r_, token) || VaASFIsEndOfSection(token)) return true;
    VtStr text;
    if (!pathText(r_, token, text)) return false;
    const VtStr resolved = resolvePath(text);
    if (!fitsToken(resolved, token)) return false;
    VtPath path(resolved);
    path.update(true);
    s_.skinPaths.append(path);
  }
}

// Works as a two-state loop: open is null outside an entry and points to the entry between begin
// and end. The entry belongs to this method until end appends it to the skeleton. The lambdas
// share the one token buffer, so a value read overwrites the keyword.
bool AsfReader::skinEntries() {
  char token[VaASFTokenSize];
  VaASFSkin* open = nullptr;
  bool seenName = false, seenLink = false, seenUnits = false, seenPath = false, seenPrefix = false,
       seenSuffix = false;
  auto discard = [&]() {
    delete open;
    open = nullptr;
  };
  // One value on the keyword's line, or the message.
  auto value = [&](const char* what) {
    r_.readToken(token, sizeof token);
    if (!token[0] || VaASFIsNewline(token) || VaASFIsEndOfSection(token)) {
      fail(r_, "No value specified for %s in :skin section.", what);
      return false;
    }
    return true;
  };
  auto quoted = [&](const char* what, const char* side, VtStr& out) {
    r_.readToken(token, sizeof token);
    if (!token[0] || VaASFIsNewline(token) || VaASFIsEndOfSection(token)) {
      fail(r_, "No value specified for %s %s in :skin section.", side, what);
      return false;
    }
    // Parser errors go to a throwaway handler; the one message below takes their place on the
    // global chain.
    VtExceptionHandler local;
    VtStr text(token);
    if (token[0] != '"' || !text.parseQuotedString(out, local)) {
      fail(r_, "Expecting double quoted value for %s.", what);
      return false;
    }
    return true;
  };
  for (;;) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    if (atInputEnd(r_, token) || VaASFIsEndOfSection(token)) {
      if (open) {
        discard();
        VtReportError("Missing \"end\" of skin definition.");
        return false;
      }
      return true;
    }
    if (!open) {
      if (!same(token, "begin")) {
        fail(r_, "Unexpected '%s' in :skin section.", token);
        return false;
      }
      open = new VaASFSkin();
      // The flags describe one entry, so they start afresh with each begin.
      seenName = seenLink = seenUnits = seenPath = seenPrefix = seenSuffix = false;
      continue;
    }
    bool ok = true;
    if (same(token, "name")) {
      if (seenName) {
        fail(r_, "Multiple names specified in :skin section.");
        ok = false;
      } else if ((ok = value("name"))) {
        open->name = token;
        seenName = true;
      }
    } else if (same(token, "link")) {
      if (seenLink) {
        fail(r_, "Multiple links specified in :skin section.");
        ok = false;
      } else if ((ok = value("link"))) {
        open->link = token;
        seenLink = true;
      }
    } else if (same(token, "units")) {
      if (seenUnits) {
        fail(r_, "Multiple units specified in :skin section.");
        ok = false;
      } else if (!VaASFReadLengthUnit(r_, open->units)) {
        VtReportError("Unable to read units from :skin section.");
        ok = false;
      }
      seenUnits = true;
    } else if (same(token, "path")) {
      if (seenPath) {
        fail(r_, "Multiple paths specified in :skin section.");
        ok = false;
      } else if ((ok = value("path"))) {
        VtStr text;
        ok = pathText(r_, token, text);
        const VtStr resolved = ok ? resolvePath(text) : VtStr();
        ok = ok && fitsToken(resolved, token);
        if (ok) {
          open->setPath(resolved);
          seenPath = true;
        }
      }
    } else if (same(token, "prefix") || same(token, "suffix")) {
      const bool prefix = same(token, "prefix");
      bool& seen = prefix ? seenPrefix : seenSuffix;
      if (seen) {
        fail(r_, prefix ? "Multiple prefixes specified in :skin section."
                        : "Multiple suffixes specified in :skin section.");
        ok = false;
      } else {
        const char* what = prefix ? "prefix" : "suffix";
        VtStr source, target;
        // Two quoted strings on the keyword's line, source first. They are stored only when both
        // were read, so an entry has no half-set pair.
        ok = quoted(what, "source", source) && quoted(what, "target", target);
        if (ok) {
          (prefix ? open->prefixSource : open->suffixSource) = source;
          (prefix ? open->prefixTarget : open->suffixTarget) = target;
          seen = true;
        }
      }
    } else if (same(token, "end")) {
      // Only name and path are required; link, units, prefix and suffix may be left out.
      if (!seenName) {
        fail(r_, "No 'name' specified for entry in :skin section.");
        ok = false;
      } else if (!seenPath) {
        fail(r_, "No 'path' specified for entry in :skin section.");
        ok = false;
      } else {
        s_.skins.append(open);
        // The skeleton now owns the entry. Without this reset, a later error would delete it
        // through discard while the skeleton still points to it.
        open = nullptr;
      }
    } else {
      fail(r_, "Unexpected '%s' in :skin section.", token);
      ok = false;
    }
    if (!ok) {
      discard();
      return false;
    }
  }
}

// Gives free ids from 1 upwards to nodes without one, roots first and then bones in array order.
// The id becomes the body id, where 0 is already the reference body. With ids 2, 3 and 5 taken,
// the next three nodes get 1, 4 and 6.
void AsfReader::assignIds() {
  std::vector<int> used;
  for (const VaASFBone* b : s_.bones)
    if (b->id > 0) used.push_back(b->id);
  for (const VaASFRoot* r : s_.roots)
    if (r->id > 0) used.push_back(r->id);
  std::sort(used.begin(), used.end());
  int next = 1;
  size_t at = 0;
  auto give = [&](VaASFNode& node) {
    if (node.id >= 1) return;
    // Relies on the sorted list: at and next move forward together and neither goes back. An entry
    // below next is a repeated id and is just stepped over.
    while (at < used.size() && used[at] <= next) {
      if (used[at] == next) ++next;
      ++at;
    }
    node.id = next++;
  };
  for (VaASFRoot* r : s_.roots) give(*r);
  for (VaASFBone* b : s_.bones) give(*b);
}

// ---- Node sections ---------------------------------------------------------------

bool AsfReader::readDofs(VaASFDofList& list, char* token, int size) {
  // Reads dof words, over several lines if need be, until one is not a dof. That word stays in the
  // caller's buffer as the next keyword, so the caller has to set held and not read again.
  for (;;) {
    r_.readTokenSkippingNewlines(token, size);
    const int code = VaASFDofFromWord(token, r_.version);
    if (code < 0) return true;
    if (list.contains(code)) {
      fail(r_, "Dof '%s' specified more than once.", VaASFDofName(code));
      return false;
    }
    list.addDof(code);
  }
}

// The rotation dofs must appear in rotorder's order, though some may be missing. With rotorder x y
// z, the dofs x z fit: p stops at x, steps over y and stops at z. The dofs z x conflict, since p
// has passed the end when x is looked for. Without a full rotorder there is nothing to compare.
bool AsfReader::rotationOrderConflicts(const VaASFNode& node) const {
  if (node.rotOrder.count() != 3) return false;
  const VtDArray<int> axes = node.dofs.rotationAxes();
  int p = 0;
  for (int axis : axes) {
    while (p < 3 && node.rotOrder[p] != axis) ++p;
    if (p >= 3) return true;
    ++p;
  }
  return false;
}

// Takes n numbers, which may be spread over lines. On a failure the caller's message lies on top
// of the "Invalid number." already pushed, and the entries of out after the bad number are not
// set.
bool AsfReader::readNumbers(float* out, int n, const char* message) {
  char token[VaASFTokenSize];
  for (int i = 0; i < n; ++i) {
    r_.readTokenSkippingNewlines(token, sizeof token);
    bool ok;
    out[i] = VaASFParseFloat(token, VtGlobalExceptionHandler(), &ok);
    if (!ok) {
      fail(r_, "%s", message);
      return false;
    }
  }
  return true;
}

// Pairs are handed to the dofs in order, passing over entries that have a limitsSource. Fewer
// pairs than dofs is accepted, more is an error. The list ends at the first token in lower
// position that is no number; held tells the caller that this token is its next keyword.
bool AsfReader::readLimits(VaASFNode& node, char* token, int size, bool* held) {
  int cursor = 0;
  VtDArray<VaASFDof*>& entries = node.dofs.entries;
  for (;;) {
    while (cursor < entries.count() && entries[cursor]->limitsSource) ++cursor;
    r_.readTokenSkippingNewlines(token, size);
    // Failing to read a lower bound is the normal end of the list, so its error goes to a local
    // handler; on the global chain it would make document() refuse the section.
    VtExceptionHandler aside;
    bool ok;
    float lower = VaASFParseLimit(token, aside, &ok);
    if (!ok) {
      *held = true;
      return true;
    }
    r_.readTokenSkippingNewlines(token, size);
    float upper = VaASFParseLimit(token, VtGlobalExceptionHandler(), &ok);
    if (!ok) {
      fail(r_, "Invalid value for upper limit in :bonedata section.");
      return false;
    }
    if (lower > upper) {
      fail(r_, "Lower limit greater than upper limit in :bonedata section.");
      return false;
    }
    if (cursor >= entries.count()) {
      fail(r_, "Too many limits specified in :bonedata section.");
      return false;
    }
    VaASFDof& d = *entries[cursor++];
    // Bounds are held in internal units, as the writer converts them back:
    // rotations in radians, translations and lengths in inches.
    auto convert = [&](float v) {
      // Open bounds must pass unscaled, or they would no longer equal the markers. In a file in
      // degrees, "-INF 90" on a rotation gives -FLT_MAX and about 1.571.
      if (v == -FLT_MAX || v == FLT_MAX) return v;
      if (d.dof >= 4 && d.dof <= 6) return s_.angleFromFile(v);
      if (d.dof <= 3 || d.dof == 7) return s_.lengthUnit.fromFileLength(v);
      return v;
    };
    lower = convert(lower);
    upper = convert(upper);
    d.lower = lower;
    d.upper = upper;
  }
}

// Reads name and value pairs up to the end of the line. The form of the value, the ending of the
// name and a constant already there decide the kind: quoted text makes a string, a number a float,
// and a name ending in .overridable a boolean. A name given again replaces the value, but may not
// change the kind.
bool AsfReader::readConstants(VaASFNode& node) {
  char nameToken[VaASFTokenSize];
  char value[VaASFTokenSize];
  // These words are matched by case, unlike the section keywords: "yes" is taken and "Yes" is not.
  auto booleanWord = [](const char* text, bool* v) {
    if (!std::strcmp(text, "true") || !std::strcmp(text, "yes") || !std::strcmp(text, "on"))
      return *v = true, true;
    if (!std::strcmp(text, "false") || !std::strcmp(text, "no") || !std::strcmp(text, "off"))
      return *v = false, true;
    return false;
  };
  for (;;) {
    r_.readToken(nameToken, sizeof nameToken);
    if (!nameToken[0] || VaASFIsNewline(nameToken)) return true;
    r_.readToken(value, sizeof value);
    if (!value[0] || VaASFIsNewline(value)) {
      fail(r_, "No value given for constant \"%s\".", nameToken);
      return false;
    }
    const VtStr n(nameToken);
    VaASFConst* existing = node.findConstant(n);
    const bool overridable = n.endsWith(".overridable");
    if (value[0] == '"') {
      const size_t len = std::strlen(value);
      // A lone quote has length 1 and would pass as its own closing quote, so at least two
      // characters are needed.
      if (len < 2 || value[len - 1] != '"') {
        fail(r_, "Expected closing '\"'.");
        return false;
      }
      const VtStr text(value + 1, int(len - 2));
      if (existing || overridable) {
        if (existing && existing->isString()) {
          static_cast<VaASFStrConst*>(existing)->value = text;
          continue;
        }
        if (existing && !existing->isBoolean()) {
          fail(r_, "Constant \"%s\" is given two different types of values.", nameToken);
          return false;
        }
        // What remains is an existing boolean or a new .overridable name, so the quoted text has
        // to be a boolean word.
        bool v;
        if (!booleanWord(text.chars(), &v)) {
          fail(r_, "Invalid boolean value \"%s\" for \"%s\".", text.chars(), nameToken);
          return false;
        }
        if (existing)
          static_cast<VaASFBooleanConst*>(existing)->value = v;
        else
          node.addConstant(VaASFBooleanConst(n, v));
      } else {
        node.addConstant(VaASFStrConst(n, text));
      }
      continue;
    }
    // A .type value must be quoted, so a bare one is refused here, even if it is a number.
    if (n.endsWith(".type")) {
      fail(r_, "Expected double quoted string value for constant \"%s\".", nameToken);
      return false;
    }
    float number;
    if (!VtStr(value).toFloat(&number)) {
      fail(r_, "Invalid floating point value given for constant \"%s\".", nameToken);
      return false;
    }
    if (existing) {
      if (existing->isBoolean()) {
        static_cast<VaASFBooleanConst*>(existing)->value = number != 0;
      } else if (existing->isFloat()) {
        static_cast<VaASFFloatConst*>(existing)->value = number;
      } else {
        fail(r_, "Constant \"%s\" is given two different types of values.", nameToken);
        return false;
      }
    } else if (overridable) {
      node.addConstant(VaASFBooleanConst(n, number != 0));
    } else {
      node.addConstant(VaASFFloatConst(n, number));
    }
  }
}

// Attributes are bare names up to the end of the line. Unlike a constant, one given twice is an
// error.
bool AsfReader::readAttributes(VaASFNode& node) {
  char token[VaASFTokenSize];
  for (;;) {
    r_.readToken(token, sizeof token);
    if (!token[0] || VaASFIsNewline(token)) return true;
    if (node.findAttribute(token)) {
      fail(r_, "Duplicate attribute name \"%s\".", token);
      return false;
    }
    node.addAttribute(VaASFAttr(token));
  }
}

// Keeps reading keywords until the section ends; axis and order are required, and the rest may be
// missing. Position and orientation are converted to internal units on reading, with the units
// known at that point. The caller owns root and drops it on false.
bool AsfReader::readRoot(VaASFRoot& root) {
  bool id = false, nameSeen = false, axis = false, bodymass = false, cofmass = false, rotorder = false,
       order = false, position = false, orientation = false, scale = false;
  // Keywords newer than the file's version fall through to the last branch and are reported as
  // unexpected.
  const bool v2 = r_.version >= 2.1f, v22 = r_.version >= 2.2f;
  char token[VaASFTokenSize];
  bool held = false;
  for (;;) {
    if (!held) r_.readTokenSkippingNewlines(token, sizeof token);
    held = false;
    const bool otherData = axis || rotorder || order || position || orientation || scale;
    if (atInputEnd(r_, token)) {
      fail(r_, "Unexpected end of input.");
      return false;
    }
    if (VaASFIsEndOfSection(token)) {
      if (!axis) {
        VtReportError("No 'axis' specified in :root section.");
        return false;
      }
      if (!order) {
        VtReportError("No 'order' specified in :root section.");
        return false;
      }
      return true;
    }
    auto once = [&](bool& flag, const char* message) {
      if (flag) {
        fail(r_, "%s", message);
        return false;
      }
      flag = true;
      return true;
    };
    if (v2 && same(token, "id")) {
      if (otherData)
        return fail(r_, "The id must come before all other data except name in :root section."), false;
      if (!once(id, "Duplicate id specification in :root section.")) return false;
      r_.readTokenSkippingNewlines(token, sizeof token);
      bool ok;
      const int v = VaASFParseInt(token, &ok);
      // The id later becomes the body id in the model, so it has to lie in the range bodies allow.
      if (!ok || v < 1 || v > VaMaxBodyId)
        return fail(r_, "Invalid value for \"id\" in :root section."), false;
      root.id = v;
    } else if (v2 && same(token, "name")) {
      if (otherData)
        return fail(r_, "Name must come before all other attributes except id in :root section."), false;
      if (!once(nameSeen, "Duplicate name specification in :root section.")) return false;
      r_.readTokenSkippingNewlines(token, sizeof token);
      root.name = token;
    } else if (same(token, "axis")) {
      if (!once(axis, "Duplicate axis keyword in :root section.")) return false;
      r_.readTokenSkippingNewlines(token, sizeof token);
      VtDArray<int> codes = VaASFReadAxisOrder(token, "axis");
      if (codes.count() != 3) return r_.addLinePrefix(0), false;
      root.axis = codes;
    } else if (same(token, "bodymass") || same(token, "cofmass")) {
      const bool body = same(token, "bodymass");
      if (!nameSeen)
        return fail(r_, body ? "Bodymass defined before name in :root section."
                             : "Cofmass defined before name in :root section."),
               false;
      if (!once(body ? bodymass : cofmass, body ? "Duplicate bodymass specification in :root section."
                                                : "Duplicate cofmass specification in :root section."))
        return false;
      float v;
      if (!readNumbers(&v, 1,
                       body ? "Invalid value for bodymass in :root section."
                            : "Invalid value for cofmass in :root section."))
        return false;
      (body ? root.bodyMass : root.cofMass) = v;
    } else if (v2 && same(token, "rotorder")) {
      // rotorder has to be known before the dof list, because the two are compared when the list
      // is read.
      if (order)
        return fail(r_, "The \"rotorder\" cannot be specified after \"order\" in :root section."), false;
      if (!once(rotorder, "Duplicate rotorder keyword in :root section.")) return false;
      r_.readTokenSkippingNewlines(token, sizeof token);
      VtDArray<int> codes = VaASFReadAxisOrder(token, "rotorder");
      if (codes.count() != 3) return r_.addLinePrefix(0), false;
      root.rotOrder = codes;
    } else if (same(token, "order")) {
      if (!once(order, "Duplicate order keyword in :root section.")) return false;
      VaASFDofList list;
      // Noted before the list, since readDofs reads one token beyond it, perhaps on a later line;
      // the conflict message is moved back by the difference.
      const int line = r_.lineNumber;
      if (!readDofs(list, token, sizeof token)) {
        VtReportError("Unable to read order in :root section.");
        return false;
      }
      root.dofs.assignEntries(list);
      if (rotationOrderConflicts(root)) {
        VtReportError("The \"order\" conflicts with \"rotorder\" in :root section.");
        r_.addLinePrefix(line - r_.lineNumber);
        return false;
      }
      // The token that ended the list is a keyword still to be handled, so the next turn must not
      // read over it.
      held = true;
    } else if (same(token, "position")) {
      if (!once(position, "Duplicate position keyword in :root section.")) return false;
      float p[3];
      if (!readNumbers(p, 3, "Invalid value for position in :root section.")) return false;
      // The conversion returns a plain number even when it reports an error, so failure shows only
      // on the chain.
      const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
      for (int i = 0; i < 3; ++i) root.position[i] = s_.lengthUnit.fromFileLength(p[i]);
      if (VhErrorAddedSince(mark)) return r_.addLinePrefix(0), false;
    } else if (same(token, "orientation")) {
      if (!once(orientation, "Duplicate orientation keyword in :root section.")) return false;
      float a[3];
      if (!readNumbers(a, 3, "Invalid value for orientation in :root section.")) return false;
      for (int i = 0; i < 3; ++i) root.orientation[i] = s_.angleFromFile(a[i]);
    } else if (v22 && same(token, "scale")) {
      if (!once(scale, "Duplicate scale keyword in :root section.")) return false;
      float v[3];
      if (!readNumbers(v, 3, "Invalid value for scale in :root section.")) return false;
      for (int i = 0; i < 3; ++i) root.scale[i] = v[i];
    } else if (v2 && same(token, "const")) {
      if (!readConstants(root)) return false;
    } else if (v2 && same(token, "attr")) {
      if (!readAttributes(root)) return false;
    } else {
      fail(r_, "Unexpected '%s' encountered in :root section.", token);
      return false;
    }
  }
}

// Holds one bone open between begin and end and frees it when the section is refused. names and
// ids hold only bones of this section that reached their end, for the duplicate tests; roots are
// compared directly.
bool AsfReader::bonedata() {
  const bool v2 = r_.version >= 2.1f, v22 = r_.version >= 2.2f;
  std::set<std::string> names;
  std::set<int> ids;
  VaASFBone* bone = nullptr;
  bool id = false, nameSeen = false, direction = false, length = false, axis = false, bodymass = false,
       cofmass = false, rotorder = false, dof = false, limits = false;
  int count = 0;
  char token[VaASFTokenSize];
  bool held = false;
  auto failBone = [&](const char* message) {
    fail(r_, "%s", message);
    delete bone;
    return false;
  };
  // Unlike the one in readRoot it stays silent: the caller reports through failBone, so that the
  // bone is freed too.
  auto once = [&](bool& flag, const char* message) {
    if (flag) return false;
    flag = true;
    (void)message;
    return true;
  };
  for (;;) {
    if (!held) r_.readTokenSkippingNewlines(token, sizeof token);
    held = false;
    if (VaASFIsEndOfSection(token)) {
      if (bone) return failBone("Expected 'end' keyword in :bonedata section.");
      return true;
    }
    if (same(token, "begin")) {
      if (bone) return failBone("Expected 'end' keyword in :bonedata section.");
      bone = new VaASFBone();
      id = nameSeen = direction = length = axis = bodymass = cofmass = rotorder = dof = limits = false;
      continue;
    }
    if (!bone) {
      if (same(token, "end")) return fail(r_, "Unexpected 'end' encountered in :bonedata section."), false;
      return fail(r_, "Data specified outside of begin/end pair in :bonedata section."), false;
    }
    // Here the masses do count, unlike in a root, so an id must come before them.
    const bool otherData = direction || length || axis || bodymass || cofmass || rotorder || dof || limits;
    if (same(token, "end")) {
      if (!nameSeen) return failBone("Name undefined in :bonedata section.");
      if (!direction) return failBone("Direction undefined in :bonedata section.");
      if (!length) return failBone("Length undefined in :bonedata section.");
      if (!axis) return failBone("Axis undefined in :bonedata section.");
      // From here the skeleton owns the bone, and the pointer is cleared below so that a later
      // refusal does not delete it.
      s_.bones.append(bone);
      names.insert(std::string(bone->name.chars()));
      if (bone->id > 0) ids.insert(bone->id);
      bone = nullptr;
      // Cancellation is looked at only between bones, when none is open and nothing has to be
      // freed.
      if (++count % 10 == 0 && VtCheckCanceled()) return false;
      continue;
    }
    if (same(token, "id")) {
      if (otherData)
        return failBone("The id must come before all other data except name in :bonedata section.");
      if (!once(id, "")) return failBone("Duplicate id specification in :bonedata section.");
      r_.readTokenSkippingNewlines(token, sizeof token);
      bool ok;
      const int v = VaASFParseInt(token, &ok);
      if (!ok || v < 1 || v > VaMaxBodyId) return failBone("Invalid value for 'id' in :bonedata section.");
      char message[128];
      if (ids.count(v)) {
        std::snprintf(message, sizeof message, "Multiple bones have id %d.", v);
        return failBone(message);
      }
      // Bodies of bones and roots share one range of ids, so a bone may not take a root's.
      for (const VaASFRoot* r : s_.roots)
        if (r->id > 0 && r->id == v) {
          std::snprintf(message, sizeof message, "A root uses id %d.", v);
          return failBone(message);
        }
      bone->id = v;
    } else if (same(token, "name")) {
      if (otherData)
        return failBone("Name must come before all other attributes except id in the :bonedata section.");
      if (!once(nameSeen, "")) return failBone("Duplicate name specification in :bonedata section.");
      r_.readTokenSkippingNewlines(token, sizeof token);
      // The hierarchy finds roots and bones by name alone and tries roots first, so a bone of the
      // same name could not be used as a parent.
      for (const VaASFRoot* r : s_.roots)
        if (r->name == token) {
          fail(r_, "A bone cannot have the same name, \"%s\", as a root.", token);
          delete bone;
          return false;
        }
      if (names.count(token)) {
        fail(r_, "More than one bone is named \"%s\".", token);
        delete bone;
        return false;
      }
      bone->name = token;
    } else if (same(token, "direction") || same(token, "length") || same(token, "bodymass") ||
               same(token, "cofmass") || same(token, "axis")) {
      // One table row per keyword lets the five share the order, duplicate and number tests; n is
      // how many numbers follow, at most the 3 that v holds.
      struct Item {
        const char* keyword;
        bool* flag;
        const char* beforeName;
        const char* duplicate;
        const char* invalid;
        int n;
      } items[] = {
          {"direction", &direction, "Direction specification defined before name in :bonedata section.",
           "Duplicate direction specification in :bonedata section.",
           "Invalid value for direction in :bonedata section.", 3},
          {"length", &length, "Length specification defined before name in :bonedata section.",
           "Duplicate length specification in :bonedata section.",
           "Invalid value for length in :bonedata section.", 1},
          {"axis", &axis, "Axis defined before name in :bonedata section.",
           "Duplicate axis specification in :bonedata section.",
           "Invalid value for axis in :bonedata section.", 3},
          {"bodymass", &bodymass, "Bodymass defined before name in :bonedata section.",
           "Duplicate bodymass specification in :bonedata section.",
           "Invalid value for bodymass in :bonedata section.", 1},
          {"cofmass", &cofmass, "Cofmass defined before name in :bonedata section.",
           "Duplicate cofmass specification in :bonedata section.",
           "Invalid value for cofmass in :bonedata section.", 1},
      };
      const Item* item = nullptr;
      for (const Item& candidate : items)
        if (same(token, candidate.keyword)) item = &candidate;
      // item is set, because the branch is entered for just the five keywords of the table; a
      // sixth needs a row as well as a test above.
      if (!nameSeen) return failBone(item->beforeName);
      if (!once(*item->flag, "")) return failBone(item->duplicate);
      float v[3];
      for (int i = 0; i < item->n; ++i) {
        r_.readTokenSkippingNewlines(token, sizeof token);
        bool ok;
        v[i] = VaASFParseFloat(token, VtGlobalExceptionHandler(), &ok);
        if (!ok) return failBone(item->invalid);
      }
      if (item->flag == &direction) {
        for (int i = 0; i < 3; ++i) bone->direction[i] = v[i];
      } else if (item->flag == &length) {
        const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
        bone->length = s_.lengthUnit.fromFileLength(v[0]);
        if (VhErrorAddedSince(mark)) {
          r_.addLinePrefix(0);
          delete bone;
          return false;
        }
      } else if (item->flag == &bodymass) {
        bone->bodyMass = v[0];
      } else if (item->flag == &cofmass) {
        bone->cofMass = v[0];
      } else {
        // Three angles and then the axis order: "axis 0 0 20 XYZ" in a file in degrees stores 0, 0
        // and about 0.349 radians.
        for (int i = 0; i < 3; ++i) bone->axis[i] = s_.angleFromFile(v[i]);
        r_.readTokenSkippingNewlines(token, sizeof token);
        VtDArray<int> codes = VaASFReadAxisOrder(token, "axis orient order");
        if (codes.count() != 3) {
          r_.addLinePrefix(0);
          delete bone;
          return false;
        }
        bone->axisOrder = codes;
      }
    } else if (v2 && same(token, "rotorder")) {
      if (dof) return failBone("The \"rotorder\" cannot be specified after \"dof\" in :bonedata section.");
      if (!once(rotorder, "")) return failBone("Duplicate rotorder keyword in :bonedata section.");
      r_.readTokenSkippingNewlines(token, sizeof token);
      VtDArray<int> codes = VaASFReadAxisOrder(token, "rotorder");
      if (codes.count() != 3) {
        r_.addLinePrefix(0);
        delete bone;
        return false;
      }
      bone->rotOrder = codes;
    } else if (same(token, "dof")) {
      if (limits) return failBone("Limits defined before dof in :bonedata section.");
      if (!nameSeen) return failBone("Dof defined before name in :bonedata section.");
      if (!once(dof, "")) return failBone("Duplicate dof specification in :bonedata section.");
      VaASFDofList list;
      const int line = r_.lineNumber;
      if (!readDofs(list, token, sizeof token)) return failBone("Unable to read dof in :bonedata section.");
      bone->dofs.assignEntries(list);
      if (rotationOrderConflicts(*bone)) {
        // Named on the line of the dof keyword, not of the token after the list.
        VtReportError("The \"dof\" order conflicts with \"rotorder\" in :bonedata section.");
        r_.addLinePrefix(line - r_.lineNumber);
        delete bone;
        return false;
      }
      held = true;
    } else if (same(token, "limits")) {
      if (!dof) return failBone("Limits defined without the definition of dof in :bonedata section.");
      if (!nameSeen) return failBone("Limits defined before name in :bonedata section.");
      if (!once(limits, "")) return failBone("Duplicate limits specification in :bonedata section.");
      // held goes in by address, because the limits end at the next keyword, just as a dof list
      // does.
      if (!readLimits(*bone, token, sizeof token, &held)) {
        delete bone;
        return false;
      }
    } else if (v2 && same(token, "const")) {
      if (!readConstants(*bone)) {
        delete bone;
        return false;
      }
    } else if (v2 && same(token, "attr")) {
      if (!readAttributes(*bone)) {
        delete bone;
        return false;
      }
    } else if (v22 && same(token, "parent-scale-compensate")) {
      r_.readToken(token, sizeof token);
      if (!token[0] || VaASFIsNewline(token)) return failBone("No value given for parent-scale-compensate.");
      bool v;
      if (!VtStr(token).toBool(&v)) {
        fail(r_, "Invalid value '%s' for parent-scale-compensate.", token);
        delete bone;
        return false;
      }
      // The rest of the line must be empty, so a second value is refused instead of being taken
      // for a keyword.
      r_.readToken(token, sizeof token);
      if (token[0] && !VaASFIsNewline(token)) {
        fail(r_, "Unexpected '%s' after value for parent-scale-compensate.", token);
        delete bone;
        return false;
      }
      bone->parentScaleCompensate = v;
    } else {
      fail(r_, "Unexpected '%s' encountered in :bonedata section.", token);
      delete bone;
      return false;
    }
  }
}

}  // namespace

// Resets the skeleton, reads one document from the stream and compares the chain with its state at
// entry, so older errors of the caller do not count against this read. A null base directory means
// the current one.
bool VaASFSkeleton::read(std::istream& in, const VtStr& baseDirectory) {
  const VtExceptionHandler::Entry* mark = VtGlobalExceptionHandler().newestEntry();
  clear();
  static_cast<VaASFHeader&>(*this) = VaASFHeader();
  reverseTranslations = false;
  VaASFTokenizer tokenizer(&in);
  AsfReader reader(*this, tokenizer, baseDirectory.isNull() ? VtCurrentDirectory() : baseDirectory);
  const bool ok = reader.document() && !VhErrorAddedSince(mark);
  // A half-read skeleton is emptied again, apart from the one case of unlinked bones. There the
  // data stays but free ids were not assigned, since document() returned before that step.
  if (!ok) {
    // Bones the hierarchy left without a parent are kept for the caller to see.
    const VtExceptionHandler::Entry* newest = VtGlobalExceptionHandler().newestEntry();
    const bool keep =
        newest && VtStr(newest->message()).compareStart("The following bones are not specified") == 0;
    if (!keep) {
      clear();
      static_cast<VaASFHeader&>(*this) = VaASFHeader();
    }
  }
  return ok;
}

bool VaASFSkeleton::read(const char* path) {
  VtExceptionHandler& chain = VtGlobalExceptionHandler();
  // Clears the process-wide chain, so errors reported before the call are gone and marks taken
  // earlier no longer point to an entry.
  chain.clear();
  VtCompIFStream in;
  in.open(path, chain);
  if (in.fail() || chain.hasError()) {
    clear();
    static_cast<VaASFHeader&>(*this) = VaASFHeader();
    return false;
  }
  const VtStr dir = VtDirName(path);
  // Relative skin paths are taken from the folder of the file, or from the current one when the
  // path names no folder.
  const VtStr base = dir.isNull() ? VtCurrentDirectory() : VtAbsolutePath(dir);
  bool ok = read(in, base);
  // Close is part of the result: an error that shows only here fails the read, although the
  // skeleton stays filled.
  if (!in.close()) ok = false;
  if (!ok || VhErrorAddedSince(nullptr)) {
    VtReportError("Unable to read '%s'.", path);
    return false;
  }
  return true;
}
