// The VtStr member forms of the environment operations agree with the free
// functions that the data-file readers and writers use.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "toolkit/VtEnv.h"
#include "toolkit/VtStr.h"

namespace {

// An environment held in a map, so the tests neither depend on the variables of the process nor
// change them.
class MapEnv : public VtAbstractEnv {
 public:
  std::map<std::string, std::string> values;
  // Each call returns a fresh strdup copy, or null for a name that is not set, so a caller never
  // holds a pointer into the map.
  char* get(const char* name) override {
    auto it = values.find(name);
    return it == values.end() ? nullptr : strdup(it->second.c_str());
  }
  void set(const char* name, const char* value) override { values[name] = value; }
};

TEST(VtStrEnv, ExpandAndCollapseRoundTrip) {
  MapEnv env;
  env.values["DATA"] = "/srv/data/";
  VtStr path("$DATA/shots/a.prj");
  path.expandEnv(env);
  // The value ends in a slash and the path goes on with one, yet the result has just one.
  EXPECT_STREQ(path.chars(), "/srv/data/shots/a.prj");
  EXPECT_TRUE(path.collapseEnv("DATA", env));
  EXPECT_STREQ(path.chars(), "$DATA/shots/a.prj");

  VtStr kept("$DATA");
  kept.expandEnvKeepSlash(env);
  // With nothing after the variable, this form leaves the value's final slash in place.
  EXPECT_STREQ(kept.chars(), "/srv/data/");
}

TEST(VtStrEnv, EscapeRegexQuotesMetaCharacters) {
  VtStr text("a.b*(c)");
  text.escapeRegex();
  EXPECT_STREQ(text.chars(), "a\\.b\\*\\(c\\)");
}

}  // namespace
