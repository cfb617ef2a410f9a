/*
 * Collects the paths that the frames of camera sets are read from, tests each distinct path once
 * and words the failures as a single text. missingSourceFilesWarning owns one Findings for the
 * whole call; checkSet picks the paths by the kind of set and feeds them to it, and list turns its
 * two groups into headed blocks. Since the Findings is shared by the sets, a file used by two of
 * them is reported once.
 */
#include "app/SourceFiles.h"

#include <set>
#include <string>
#include <vector>

#include "toolkit/VtPath.h"

namespace {

// At most this many names of each kind are listed; the rest are counted.
const size_t kListed = 20;

struct Findings {
  std::vector<std::string> missing, unreadable;
  std::set<std::string> seen;

  // Takes the path by value because the expansion rewrites it. Duplicates are judged after
  // expansion, so two spellings that expand to the same name count as one.
  void check(VtStr path) {
    if (path.isNull() || path.isEmpty()) return;
    path.expandEnvKeepSlash();
    const std::string name = path.chars();
    if (!seen.insert(name).second) return;
    if (VtFileIsMissing(path.chars()))
      missing.push_back(name);
    else if (!VtFileIsReadable(path.chars()))
      unreadable.push_back(name);
  }
};

void checkSet(const CameraSet& set, Findings& found) {
  switch (set.kind) {
    case kCameraSetTake:
      // The channels of the cameras only: the others are never shown.
      for (const HostChannels& group : set.take.hosts)
        if (group.host.isNull())
          for (const HostChannels::ChannelInfo& channel : group.channels)
            for (const VtStr& camera : set.channelNames)
              if (!channel.name.isNull() && channel.name == camera) found.check(channel.path);
      break;
    case kCameraSetMovie:
      found.check(set.moviePath);
      break;
    case kCameraSetImageSequence:
      // A missing folder is reported alone; otherwise each image in it would be listed as missing
      // too.
      if (!set.imageDir.isNull() && VtFileIsMissing(set.imageDir.chars())) {
        found.check(set.imageDir);
        break;
      }
      for (const VtStr& file : set.imageFiles)
        found.check(set.imageDir.isNull() ? file : VtJoinPath(set.imageDir, file));
      break;
    case kCameraSetRawData:
      if (!set.imageDir.isNull()) found.check(set.imageDir);
      break;
    default:
      break;
  }
}

void list(std::string& text, const char* heading, const std::vector<std::string>& names) {
  if (names.empty()) return;
  if (!text.empty()) text += "\n";
  text += heading;
  for (size_t k = 0; k < names.size() && k < kListed; ++k) text += "\n  " + names[k];
  // With 23 names, 20 are listed and the last line reads "and 3 more".
  if (names.size() > kListed) text += "\n  and " + std::to_string(names.size() - kListed) + " more";
}

}  // namespace

VtStr missingSourceFilesWarning(const VtDArray<CameraSet*>& sets) {
  Findings found;
  for (const CameraSet* set : sets)
    if (set) checkSet(*set, found);
  std::string text;
  list(text, "These files of the project are missing:", found.missing);
  list(text, "These files of the project cannot be read:", found.unreadable);
  return text.empty() ? VtStr() : VtStr(text.c_str());
}
