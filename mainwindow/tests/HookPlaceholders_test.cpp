// Every user-interface hook that the controller declares is answered by the
// main window (or the road controller beneath it) with real work: a
// definition whose whole body is empty or returns a constant is a stand-in
// left from before its window existed.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void sourcesBelow(const std::string& folder, std::vector<std::string>& out) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == ".." || name == "tests") continue;
    const std::string path = folder + "/" + name;
    if (e->d_type == DT_DIR)
      sourcesBelow(path, out);
    else if (name.size() > 4 && name.compare(name.size() - 4, 4, ".cpp") == 0)
      out.push_back(path);
  }
  closedir(dir);
}

// The hooks: the pure virtual operations from the start to the end of the
// controller's hook block.
std::vector<std::string> hookNames() {
  const std::string header = readFile(std::string(PV_SOURCE_DIR) + "/app/MainWindow.h");
  const size_t first = header.find("// ---- User-interface hooks ----");
  std::vector<std::string> names;
  if (first == std::string::npos) return names;
  const std::regex hook(R"(virtual [^;(]*?\b(\w+)\((?:[^;]|\n)*?\)\s*(?:const\s*)?= 0;)");
  const std::string block = header.substr(first);
  for (std::sregex_iterator i(block.begin(), block.end(), hook), end; i != end; ++i) names.push_back((*i)[1]);
  return names;
}

// Whitespace and comments removed.
std::string squeezed(const std::string& body) {
  std::string out;
  for (size_t i = 0; i < body.size(); ++i) {
    if (body.compare(i, 2, "//") == 0) {
      while (i < body.size() && body[i] != '\n') ++i;
      continue;
    }
    if (!isspace(static_cast<unsigned char>(body[i]))) out += body[i];
  }
  return out;
}

bool isStandIn(const std::string& body) {
  static const std::regex constant(
      R"(return(nullptr|false|true|-?[0-9.]+f?|\{\}|VtStr\(\)|VtNullable<.*>\(\));)");
  const std::string s = squeezed(body);
  return s.empty() || std::regex_match(s, constant);
}

TEST(HookPlaceholders, EveryHookDoesItsWork) {
  const std::vector<std::string> hooks = hookNames();
  ASSERT_GT(hooks.size(), 100u);
  // Progress reports of tracking that the main window ignores on purpose.
  const std::set<std::string> meantToDoNothing = {"trackerMatched", "templateScored"};

  std::vector<std::string> files;
  sourcesBelow(std::string(PV_SOURCE_DIR) + "/mainwindow", files);
  sourcesBelow(std::string(PV_SOURCE_DIR) + "/mainwindow-motif", files);
  // The hooks that are no window's own work are answered once, by the road
  // controller that the main window derives from, in whichever of the
  // road's files defines them.
  sourcesBelow(std::string(PV_SOURCE_DIR) + "/road", files);
  std::map<std::string, std::vector<std::string>> bodies;
  const std::regex definition(
      R"(\b(?:MotifMainWindow::Impl|MW|RoadController)::(\w+)\([^;{]*\)\s*(?:const\s*)?\{)");
  for (const std::string& path : files) {
    const std::string text = readFile(path);
    for (std::sregex_iterator i(text.begin(), text.end(), definition), end; i != end; ++i) {
      size_t at = size_t(i->position(0) + i->length(0));
      int depth = 1;
      const size_t start = at;
      while (at < text.size() && depth > 0) {
        if (text[at] == '{') ++depth;
        if (text[at] == '}') --depth;
        ++at;
      }
      bodies[(*i)[1]].push_back(text.substr(start, at - start - 1));
    }
  }
  for (const std::string& hook : hooks) {
    const auto found = bodies.find(hook);
    ASSERT_NE(found, bodies.end()) << hook << " has no definition in the main window";
    if (meantToDoNothing.count(hook)) continue;
    for (const std::string& body : found->second)
      EXPECT_FALSE(isStandIn(body)) << hook << ": {" << body << "}";
  }
}

}  // namespace
