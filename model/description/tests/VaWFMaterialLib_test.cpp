/*
 * Feeds material text to a VaWFMaterialLib through string streams and checks the materials it
 * builds, the newest message on the process-wide exception handler, and the text it writes back.
 * The fixture holds the library under test and clears the handler around the test body, because
 * messages there outlive a single test. Its parse helper returns the newest message, so an empty
 * string means nothing was reported. The file tests work inside a temporary directory, and the
 * default path test replaces environment variables for a scope. Steps within a test build on the
 * same library, so their order matters.
 */
#include "model/description/VaWFMaterialLib.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempDir.h"
#include "toolkit/VtEnv.h"
#include "toolkit/VtExceptionHandler.h"

namespace {

class VaWFMaterialLibTest : public ::testing::Test {
 protected:
  void SetUp() override { VtGlobalExceptionHandler().clear(); }
  void TearDown() override { VtGlobalExceptionHandler().clear(); }

  // Parses text into lib; the newest message or "".
  std::string parse(const std::string& text) {
    // The result of lib.parse is dropped here; tests that need the return value build their own
    // stream and call the library directly.
    std::istringstream in(text);
    lib.parse(in);
    return pvtest::newestMessage();
  }
  std::string written() const {
    std::ostringstream out;
    lib.write(out);
    return out.str();
  }
  // The count check does not stop the test, so the first material is read even after a mismatch.
  // The reference points into lib and is good only while lib keeps that material.
  const VaWFMaterial& only() {
    EXPECT_EQ(lib.materials.count(), 1);
    return *lib.materials[0];
  }

  VaWFMaterialLib lib;
};

void expectColor(const VtNullable<VtFColor>& c, float r, float g, float b) {
  // A fatal assertion leaves only this helper, which must return void for that; it keeps value()
  // from being called on a null colour, and the calling test goes on.
  ASSERT_FALSE(c.isNull());
  EXPECT_FLOAT_EQ(c.value().red, r);
  EXPECT_FLOAT_EQ(c.value().green, g);
  EXPECT_FLOAT_EQ(c.value().blue, b);
}

TEST_F(VaWFMaterialLibTest, EmptyBlankAndIndentedInput) {
  std::istringstream empty("");
  EXPECT_TRUE(lib.parse(empty));
  EXPECT_EQ(lib.materials.count(), 0);
  // Kd behind blanks and Ks behind a tab are skipped without a message because a statement has to
  // start in the first column. Only d is read, and the blank line does no harm.
  EXPECT_EQ(parse("newmtl a\n\n   Kd 1 1 1\n\tKs 1 1 1\nd 0.5\n"), "");
  EXPECT_TRUE(only().diffuse.isNull());
  EXPECT_TRUE(only().specular.isNull());
  EXPECT_FLOAT_EQ(only().alpha.value(), 0.5f);
}

TEST_F(VaWFMaterialLibTest, ReadsColoursAndNumbers) {
  // The carriage return must not end up in the name, and the second Kd replaces the first. The
  // spectral and XYZ forms are accepted but leave their colours null, and illum, Tf and Ni pass
  // without a message.
  EXPECT_EQ(parse("newmtl skin\r\nKd 0 0 0\nKd 1 0.5 0.25\nKa spectral a.rfl 1\nKs XYZ 1 1 1\n"
                  "illum 2\nNs 40\nd 0.75\nTf 1 1 1\nNi 1.5\n"),
            "");
  const VaWFMaterial& m = only();
  EXPECT_STREQ(m.name.chars(), "skin");
  expectColor(m.diffuse, 1, 0.5f, 0.25f);
  EXPECT_TRUE(m.ambient.isNull());
  EXPECT_TRUE(m.specular.isNull());
  EXPECT_FLOAT_EQ(m.shininess.value(), 40);
  EXPECT_FLOAT_EQ(m.alpha.value(), 0.75f);
}

TEST_F(VaWFMaterialLibTest, StatementErrors) {
  // The texts mark where a statement ends. "Kd 1" may not borrow numbers from the Ks line below
  // it, and "Ka 1 2" fails at the end of the input just as at a newline. The refl line differs
  // from the accepted one in ReadsMapsAndReflections by its tabs.
  struct Case {
    const char* text;
    const char* message;
  } cases[] = {
      {"newmtl m\nKs shiny\n", "Unknown keyword 'shiny' in the specular attribute section."},
      {"newmtl m\nKd 1\nKs 1 1 1\n", "Unable to read data from diffuse attribute section."},
      {"newmtl m\nKa 1 2", "Unable to read data from ambient attribute section."},
      {"newmtl m\nKa", "Unable to read data from ambient attribute section."},
      {"newmtl m\nd -halo 0.5\n", "Unable to read alpha attribute."},
      {"newmtl m\nNs x\n", "Unable to read shininess attribute."},
      {"newmtl m\nmap_Kd -s 1 x.rgb\n", "Unable to read texture attribute."},
      {"newmtl m\nmap_d", "Unable to read dissolve attribute."},
      {"newmtl m\nrefl\t-type\tsphere\tx.rgb\n", "Invalid reflection parameters."},
      {"newmtl", "Unable to read material name."},
  };
  for (const Case& c : cases) {
    // Handler and library are emptied for each case, so neither a message nor a material of the
    // case before can influence the comparison.
    VtGlobalExceptionHandler().clear();
    lib.clear();
    std::istringstream in(c.text);
    EXPECT_FALSE(lib.parse(in)) << c.text;
    EXPECT_EQ(pvtest::newestMessage(), c.message) << c.text;
  }
}

TEST_F(VaWFMaterialLibTest, ReadsMapsAndReflections) {
  // The -s option is read with two numbers in one material and with three in the other. Trailing
  // blanks after the reflection image are cut. In material b the second map_Kd replaces the first,
  // so its -o takes 1 2 3 and the next word, "-s", becomes the image.
  EXPECT_EQ(parse("newmtl a\nmap_Kd -s 1 1 tex.rgb\nmap_d alpha.rgb\nrefl -type sphere /m/chrome.rgb  \n"
                  "newmtl b\nmap_Kd -s 1 1 1 tex.rgb\nmap_Kd -o 1 2 3 -s 1 1 t.rgb\n"),
            "");
  ASSERT_EQ(lib.materials.count(), 2);
  EXPECT_STREQ(lib.materials[0]->texture.chars(), "tex.rgb");
  EXPECT_STREQ(lib.materials[0]->dissolveMap.chars(), "alpha.rgb");
  EXPECT_STREQ(lib.materials[0]->reflection.chars(), "/m/chrome.rgb");
  // Only one option, directly after the keyword: the next word is the image.
  EXPECT_STREQ(lib.materials[1]->texture.chars(), "-s");
}

TEST_F(VaWFMaterialLibTest, KeywordsAreSixCharactersAndLinesAreSkippedWhole) {
  // The tail looks like a statement. If a long line were read in pieces and a piece taken for a
  // new line, a material "bad" could appear.
  const std::string longComment = "# " + std::string(200, 'x') + " newmtl bad\n";
  // The first Kd has no material to belong to and is ignored without a message. In "newmtlskin"
  // the first six characters are the keyword and the rest is the name.
  EXPECT_EQ(parse("Kd 1 1 1\nnewmtlskin\n" + longComment + "unknownkeyword " + std::string(100, 'K') +
                  " d 0.1\nKd 0.5 0.5 0.5\n"),
            "");
  // A count of one shows that "bad" was not created, and the null alpha shows that "d 0.1" at the
  // end of the unknown statement was dropped with its line.
  const VaWFMaterial& m = only();
  EXPECT_STREQ(m.name.chars(), "skin");
  EXPECT_TRUE(m.alpha.isNull());
  expectColor(m.diffuse, 0.5f, 0.5f, 0.5f);
  EXPECT_STREQ(lib.materialByName("skin")->name.chars(), "skin");
  // Lookup by name is case sensitive and gives null when nothing matches.
  EXPECT_EQ(lib.materialByName("Skin"), nullptr);
}

TEST_F(VaWFMaterialLibTest, Writes) {
  EXPECT_EQ(written(), "");
  VaWFMaterial a;
  a.name = "grey";
  a.diffuse = VtFColor(0.5f, 0.5f, 0.5f);
  // The three image names are set to show that write leaves them out: the expected text has only
  // the name and Kd. Reading a library and writing it again therefore loses its maps.
  a.texture = "t.rgb";
  a.reflection = "r.rgb";
  a.dissolveMap = "d.rgb";
  lib.append(a);
  EXPECT_EQ(written(), "newmtl grey\nKd 0.5 0.5 0.5\n");
  VaWFMaterial b;
  b.name = "b";
  b.ambient = VtFColor(0.1f, 0.2f, 0.3f);
  b.specular = VtFColor(1, 1, 1);
  b.shininess = 12.5f;
  b.alpha = 0.25f;
  lib.append(b);
  // A blank line separates materials but does not follow the last one. Attributes come in the
  // order Ka, Kd, Ks, Ns, d, and a null attribute gives no line instead of a default value.
  EXPECT_EQ(written(),
            "newmtl grey\nKd 0.5 0.5 0.5\n\nnewmtl b\nKa 0.1 0.2 0.3\nKs 1 1 1\nNs 12.5\nd 0.25\n");
  VaWFMaterialLib back;
  std::istringstream in(written());
  ASSERT_TRUE(back.parse(in));
  ASSERT_EQ(back.materials.count(), 2);
  expectColor(back.materials[1]->ambient, 0.1f, 0.2f, 0.3f);
  EXPECT_FLOAT_EQ(back.materials[1]->alpha.value(), 0.25f);
}

TEST_F(VaWFMaterialLibTest, CopiesOwnTheirMaterials) {
  parse("newmtl a\nKd 1 1 1\n");
  lib.directory = "/dir";
  VaWFMaterialLib copy(lib);
  // The copy constructor leaves the directory null, whereas assignment below carries it over.
  EXPECT_TRUE(copy.directory.isNull());
  VaWFMaterialLib assigned;
  assigned = lib;
  EXPECT_STREQ(assigned.directory.chars(), "/dir");
  // Clearing the source removes its materials but keeps its directory. The checks that follow
  // would read destroyed materials if the copies shared them with lib.
  lib.clear();
  EXPECT_STREQ(lib.directory.chars(), "/dir");
  ASSERT_EQ(copy.materials.count(), 1);
  expectColor(copy.materials[0]->diffuse, 1, 1, 1);
  EXPECT_STREQ(assigned.materials[0]->name.chars(), "a");
}

TEST_F(VaWFMaterialLibTest, ReadsFiles) {
  pvtest::TempDir dir;
  const std::string first = dir.write("first.mtl", "newmtl a\nnewmtl b\n");
  const std::string second = dir.write("second.mtl", "newmtl c\nKd 1 1 1\nKs shiny\nnewmtl d\n");
  ASSERT_TRUE(lib.readFile(first.c_str()));
  EXPECT_EQ(lib.materials.count(), 2);
  EXPECT_STREQ(lib.path.path.chars(), first.c_str());
  EXPECT_NE(lib.path.modTime, 0);

  // The second file fails at its third line. The materials of the first file are gone by then, "c"
  // stays because it came before the error, "d" is never reached, and the path already names the
  // failing file.
  EXPECT_FALSE(lib.readFile(second.c_str()));
  // Messages are listed newest first, so the one naming the file precedes the cause that was
  // reported before it.
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Unable to read \"" + second + "\".",
                                      "Unknown keyword 'shiny' in the specular attribute section."}));
  ASSERT_EQ(lib.materials.count(), 1);
  EXPECT_STREQ(lib.materials[0]->name.chars(), "c");
  EXPECT_STREQ(lib.path.path.chars(), second.c_str());

  // A missing file leaves the library and its path alone.
  EXPECT_FALSE(lib.readFile(dir.file("missing.mtl").c_str()));
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  EXPECT_EQ(lib.materials.count(), 1);
  EXPECT_STREQ(lib.path.path.chars(), second.c_str());
}

// Lowers the file size limit for one scope, so that writes past it fail
// as on a full disk.
class FileSizeLimit {
 public:
  // The old limit has to be fetched before it is changed. SIGXFSZ is ignored because its default
  // action ends the process; ignored, an oversized write returns an error instead. Only the soft
  // limit is lowered, since an unprivileged process could not raise a lowered hard limit again.
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &old_);
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit r = old_;
    r.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &r);
  }
  // The limit goes back first, so the signal stays ignored for as long as the low limit is in
  // force.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_;
  void (*oldHandler_)(int);
};

TEST_F(VaWFMaterialLibTest, WriteFileKeepsTheOldFileOnFailure) {
  pvtest::TempDir dir;
  const std::string target = dir.write("lib.mtl", "old\n");
  VaWFMaterial m;
  // The name alone exceeds the limit: "newmtl ", 5000 letters and a newline make 5008 bytes
  // against 1024.
  m.name = std::string(5000, 'n').c_str();
  lib.append(m);
  {
    // The braces end the limit before the directory is examined and before the second writeFile,
    // which must succeed.
    FileSizeLimit limit(1024);
    EXPECT_FALSE(lib.writeFile(target.c_str()));
  }
  EXPECT_EQ(pvtest::newestMessage(), "Unable to write '" + target + "'.");
  EXPECT_EQ(pvtest::TempDir::read(target), "old\n");
  // Only lib.mtl may be in the directory; a second entry would be a leftover of the failed save.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "temporary file left";

  VtGlobalExceptionHandler().clear();
  ASSERT_TRUE(lib.writeFile(target.c_str())) << pvtest::newestMessage();
  EXPECT_EQ(pvtest::TempDir::read(target), written());
}

TEST_F(VaWFMaterialLibTest, DefaultPath) {
  pvtest::TempDir home;
  pvtest::ScopedEnv homeEnv("HOME", home.path().c_str());
  const VtStr variable = VtMtlLibVariable();
  {
    // Both variables get the same relative value, so the lookup finds lib.mtl through either one.
    // The result is joined to HOME although no such file exists there.
    pvtest::ScopedEnv lib("WF_MTL_LIB", "lib.mtl");
    pvtest::ScopedEnv alt("TO_MTL_LIB", "lib.mtl");
    EXPECT_EQ(std::string(VaWFDefaultMaterialLibPath().chars()), home.path() + "/lib.mtl");
  }
  {
    pvtest::ScopedEnv lib(variable.chars(), "/abs/x.mtl");
    // An absolute value is returned unchanged, without HOME in front.
    EXPECT_STREQ(VaWFDefaultMaterialLibPath().chars(), "/abs/x.mtl");
  }
  pvtest::ScopedEnv unset(variable.chars(), nullptr);
  // This check has to come before default.mtl is written into HOME: while that file is absent, the
  // base directory supplies the default. Once it exists, even empty, the one in HOME is preferred.
  EXPECT_EQ(std::string(VaWFDefaultMaterialLibPath().chars()),
            std::string(VtAppBaseDir().chars()) + "/default.mtl");
  const std::string inHome = home.write("default.mtl", "");
  EXPECT_EQ(std::string(VaWFDefaultMaterialLibPath().chars()), inHome);
}

}  // namespace
