// The short-cut file through its stream entry and on disk: what is written,
// what is read back, refusals that leave the table as it was.
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>
#include <string>
#include <vector>

#include "testsupport/ErrorChain.h"
#include "testsupport/TempDir.h"
#include "widgets/VwAccelerator.h"
#include "widgets/VwShortCut.h"

namespace {

// The expectation does not stop the test, so a failed write still hands back whatever reached the
// stream, and the caller's comparison shows how far it got.
std::string written() {
  std::ostringstream out;
  EXPECT_TRUE(VwWriteShortCuts(out));
  return out.str();
}

bool readText(const std::string& text) {
  // HeaderChecks and BlockErrors compare the whole message list after each read, so messages from
  // the case before must not still be there.
  VtGlobalExceptionHandler().clear();
  std::istringstream in(text);
  return VwReadShortCuts(in);
}

// Compares stored function names only and knows no aliases: "oldZoom" finds nothing even when it
// is an alias of "zoom". The pointer leads into the table's own array, so use it before the table
// changes again.
const VwWidgetShortCut* entry(const char* name) {
  const VtDArray<VwWidgetShortCut>& e = VwShortCutEntries();
  for (int i = 0; i < e.count(); ++i)
    if (e[i].function == name) return &e[i];
  return nullptr;
}

std::string binding(const char* name) {
  const VwWidgetShortCut* e = entry(name);
  if (!e) return "<none>";
  return e->key.isNull() ? "" : e->acceleratorText().chars();
}

const char* header = "Vyr Short Cut File\nv1.00\n";

}  // namespace

class VwShortCutFile : public testing::Test {
 protected:
  void SetUp() override {
    // The table and the message list are shared by the whole process, so without this a test would
    // see what the one before it left.
    VwClearShortCutTable();
    VtGlobalExceptionHandler().clear();
  }
  void TearDown() override {
    VwClearShortCutTable();
    // WritesKeysAndModifiers sets an id of its own; left in place, it would no longer match the
    // header text that the other tests read.
    VwSetShortCutFileId(VtStr());
  }
};

TEST_F(VwShortCutFile, WritesKeysAndModifiers) {
  // The four entries cover the forms a block can take: two modifiers give a MODIFIERS section, one
  // gives a single MODIFIER line, none gives neither, and a function without a key gives only its
  // FUNCTION line. Blocks come out in the order of declaration.
  VwDeclareShortCut("step", XK_F, VwShiftMask | VwControlMask);
  // Declared with the lower-case keysym, yet written as "O".
  VwDeclareShortCut("open", XK_o, VwControlMask);
  VwDeclareShortCutFunction("quit");
  VwDeclareShortCut("help", XK_F1, 0);
  EXPECT_EQ(written(), std::string(header) +
                           "SHORT_CUT {\n"
                           "  FUNCTION: \"step\"\n"
                           "  KEY: \"F\"\n"
                           "  MODIFIERS {\n"
                           "    KEY: \"Shift\"\n"
                           "    KEY: \"Control\"\n"
                           "  }\n"
                           "}\n"
                           "SHORT_CUT {\n"
                           "  FUNCTION: \"open\"\n"
                           "  KEY: \"O\"\n"
                           "  MODIFIER: \"Control\"\n"
                           "}\n"
                           "SHORT_CUT {\n"
                           "  FUNCTION: \"quit\"\n"
                           "}\n"
                           "SHORT_CUT {\n"
                           "  FUNCTION: \"help\"\n"
                           "  KEY: \"F1\"\n"
                           "}\n");
  VwSetShortCutFileId("Own Application Keys");
  // The 27 characters are the new id (20), its newline (1) and the version line with its newline
  // (6).
  EXPECT_EQ(written().substr(0, 27), "Own Application Keys\nv1.00\n");
}

TEST_F(VwShortCutFile, ReadingBackSetsAndClearsKeys) {
  VwDeclareShortCut("step", XK_F, VwShiftMask | VwControlMask);
  VwDeclareShortCut("open", XK_O, VwControlMask);
  const std::string saved = written();
  // The table now differs from the saved text in a cleared key, a replaced key and an added entry,
  // so the checks below can pass only if reading really sets each one.
  VwClearShortCutKey("step");
  VwSetShortCutKey("open", XK_P, VwMod1Mask);
  VwDeclareShortCut("extra", XK_E, 0);
  ASSERT_TRUE(readText(saved + "SHORT_CUT {\n  FUNCTION: \"extra\"\n}\n")) << pvtest::newestMessage();
  EXPECT_EQ(binding("step"), "Shift+Ctrl+F");
  EXPECT_EQ(binding("open"), "Ctrl+O");
  EXPECT_EQ(binding("extra"), "");  // a block without key clears it
}

TEST_F(VwShortCutFile, HeaderChecks) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> messages;
  } cases[] = {
      {"version 2",
       "Vyr Short Cut File\nv2.00\n",
       {"Not a valid Vyr Short Cut File.", "Unable to validate datafile header.",
        "Unsupported datafile version 2.00.  Application uses version 1.00."}},
      {"version beyond the int range",
       "Vyr Short Cut File\nv-1e20\n",
       {"Not a valid Vyr Short Cut File.", "Unable to validate datafile header.",
        "Unsupported datafile version -100000000000000000000.00.  Application uses version 1.00."}},
      {"other id",
       "Some Other File\nv1.00\n",
       {"Not a valid Vyr Short Cut File.", "Unable to validate datafile header.",
        "Invalid datafile header id."}},
      {"no version",
       "Vyr Short Cut File\nvx\n",
       {"Not a valid Vyr Short Cut File.", "Unable to validate datafile header.",
        "Unable to read datafile version number."}},
      {"empty",
       "",
       {"Not a valid Vyr Short Cut File.", "Unable to validate datafile header.", "Error reading file."}},
  };
  // Messages run from the general to the particular and are compared as a whole, so a missing,
  // extra or reordered one fails the case. The version -1e20 fits no int, yet has to be printed in
  // full with two decimals.
  for (const Case& c : cases) {
    EXPECT_FALSE(readText(c.text)) << c.what;
    EXPECT_EQ(pvtest::messages(), c.messages) << c.what;
  }
  // A higher minor version is accepted: 1.50 passes where 2.00 was refused.
  EXPECT_TRUE(readText("Vyr Short Cut File\nv1.50\n"));
  // Text after the id does not spoil the first line, even when the line is long: 18 + 100 + 15 =
  // 133 characters here.
  EXPECT_TRUE(readText("Vyr Short Cut File" + std::string(100, ' ') + "long first line\nv1.00\n"));
}

TEST_F(VwShortCutFile, AMisspeltBlockChangesNothingAndNamesThePath) {
  VwDeclareShortCut("open", XK_O, VwControlMask);
  pvtest::TempDir dir;
  // The first block is valid and would move "open" to P; only the second is wrong. That the
  // binding is still Ctrl+O at the end shows that no block takes effect before the whole file has
  // been read.
  const std::string path = dir.write("keys.txt", std::string(header) +
                                                     "SHORT_CUT {\n  FUNCTION: \"open\"\n  KEY: \"P\"\n}\n"
                                                     "SHORTCUT {\n  FUNCTION: \"open\"\n}\n");
  EXPECT_FALSE(VwLoadShortCuts(path.c_str()));
  // Loading from disk puts a message with the path in front of the reader's own.
  EXPECT_EQ(pvtest::messages(),
            (std::vector<std::string>{"Unable to read \"" + path + "\".", "Invalid keyword \"SHORTCUT\"."}));
  EXPECT_EQ(binding("open"), "Ctrl+O");
}

TEST_F(VwShortCutFile, BlockErrors) {
  struct Case {
    const char* body;
    std::vector<std::string> messages;
  } cases[] = {
      {"  KEY: \"F\"\n",
       {"Unable to read SHORT_CUT section.", "No FUNCTION specified in SHORT_CUT section."}},
      {"  FUNCTION: step\n", {"Unable to read SHORT_CUT section.", "Unable to read value for FUNCTION."}},
      {"  FUNCTION: \"step\"\n  KEY: \"NoSuchKey\"\n",
       {"Unable to read SHORT_CUT section.", "Invalid value for KEY in SHORT_CUT section."}},
      {"  FUNCTION: \"step\"\n  MODIFIER: \"Hyper\"\n",
       {"Unable to read SHORT_CUT section.", "Unable to read MODIFIER.", "Unknown modifier \"Hyper\"."}},
      {"  FUNCTION: \"step\"\n  MODIFIERS {\n    KEY: \"Meta\"\n  }\n",
       {"Unable to read SHORT_CUT section.", "Unable to read MODIFIERS section.",
        "Unable to read MODIFIER.\n", "Unknown modifier \"Meta\"."}},
      {"  FUNCTION: \"step\"\n  COLOUR: \"red\"\n",
       {"Unable to read SHORT_CUT section.", "Invalid keyword \"COLOUR\"."}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(readText(std::string(header) + "SHORT_CUT {\n" + c.body + "}\n")) << c.body;
    EXPECT_EQ(pvtest::messages(), c.messages) << c.body;
    // Nothing was declared, so the count stays 0 only if a failed block adds no entry, even when
    // its FUNCTION line was read before the bad one.
    EXPECT_EQ(VwShortCutEntries().count(), 0) << c.body;
  }
}

TEST_F(VwShortCutFile, UnknownFunctionsAliasesAndMovingBindings) {
  VwDeclareShortCut("findNext", XK_G, VwControlMask);
  VwDeclareShortCut("zoom", XK_Z, 0);
  VwAddShortCutAlias("oldZoom", "zoom");
  // The blocks bring, in turn, a function the table does not know, an alias, and a key that
  // another function already holds (Ctrl+G on "findNext").
  ASSERT_TRUE(readText(std::string(header) +
                       "SHORT_CUT {\n  FUNCTION: \"later\"\n  KEY: \"L\"\n  MODIFIER: \"alt\"\n}\n"
                       "SHORT_CUT {\n  FUNCTION: \"oldZoom\"\n  KEY: \"F2\"\n}\n"
                       "SHORT_CUT {\n  FUNCTION: \"newFind\"\n  KEY: \"G\"\n  MODIFIER: \"CONTROL\"\n}\n"));
  const VwWidgetShortCut* later = entry("later");
  ASSERT_NE(later, nullptr);
  // Reading adds an entry for an unknown function and keeps its key, but leaves it marked as not
  // declared.
  EXPECT_FALSE(later->isDeclared);
  EXPECT_EQ(binding("later"), "Alt+L");
  EXPECT_EQ(binding("zoom"), "F2");
  EXPECT_EQ(entry("oldZoom"), nullptr);
  EXPECT_EQ(binding("newFind"), "Ctrl+G");
  EXPECT_EQ(binding("findNext"), "");  // the binding moved
}

TEST_F(VwShortCutFile, ModifierNamesInAnyCase) {
  for (const char* name : {"alt", "Alt", "ALT"}) {
    // Otherwise the entry read for the previous spelling could satisfy the check for this one.
    VwClearShortCutTable();
    ASSERT_TRUE(readText(std::string(header) +
                         "SHORT_CUT {\n  FUNCTION: \"f\"\n  KEY: \"F\"\n  MODIFIER: \"" + name + "\"\n}\n"))
        << name;
    EXPECT_EQ(entry("f")->modifiers, 8) << name;
  }
}

TEST_F(VwShortCutFile, NamesWithQuotesAndBackslashesAndModifierKeysRoundTrip) {
  // The name holds two quotes and one backslash. Inside a quoted value they would end or garble
  // the text unless writer and reader agree on how to escape them.
  VwDeclareShortCut("say \"hi\" \\ now", XK_Shift_L, 0);
  // A modifier key can itself be the key of a binding; its text is a readable name, not the
  // keysym's.
  EXPECT_EQ(VwShortCutEntries()[0].acceleratorText(), "Left Shift");
  const std::string saved = written();
  VwClearShortCutTable();
  ASSERT_TRUE(readText(saved)) << pvtest::newestMessage();
  ASSERT_NE(entry("say \"hi\" \\ now"), nullptr);
  EXPECT_EQ(entry("say \"hi\" \\ now")->key.value(), KeySym(XK_Shift_L));
  // Writing what was read gives the same text again, so repeated saving and loading does not add
  // escapes.
  EXPECT_EQ(written(), saved);
}

TEST_F(VwShortCutFile, SaveAndLoadOnDisk) {
  pvtest::TempDir dir;
  VwDeclareShortCut("step", XK_F, VwShiftMask | VwControlMask);
  const std::string path = dir.file("sub/keys.txt");
  ASSERT_TRUE(VwSaveShortCuts(path.c_str())) << pvtest::newestMessage();
  EXPECT_TRUE(VwIsShortCutFile(path.c_str()));
  EXPECT_EQ(pvtest::TempDir::read(path), written());
  // Without this the binding would be right even if loading did nothing.
  VwClearShortCutKey("step");
  ASSERT_TRUE(VwLoadShortCuts(path.c_str()));
  EXPECT_EQ(binding("step"), "Shift+Ctrl+F");
  EXPECT_FALSE(VwIsShortCutFile(dir.write("other.txt", "Other\nv1.00\n").c_str()));
  EXPECT_FALSE(VwLoadShortCuts(dir.file("missing.txt").c_str()));
  // The front message has to be the load's own, so the refused "other.txt" just before may leave
  // none ahead of it.
  EXPECT_EQ(pvtest::messages().front(), "Unable to read \"" + dir.file("missing.txt") + "\".");
}

// In a child process: a file size limit makes the writes fail, as a full
// disk would. Exits 0 when the save failed, said so and kept the old file.
void saveUnderSizeLimit(const std::string& path) {
  // By default this signal ends the process at the first write past the limit. Ignored, it lets
  // the write fail with an error that the save can report.
  signal(SIGXFSZ, SIG_IGN);
  // Even a block without key and modifier takes 46 bytes for "function number 0", so 2000 of them
  // come to at least 92000, far past the limit of 4096.
  for (int i = 0; i < 2000; ++i)
    VwDeclareShortCut(VtStr("function number ") + std::to_string(i).c_str(), XK_F, VwControlMask);
  rlimit limit = {4096, 4096};
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool saved = VwSaveShortCuts(path.c_str());
  const bool reported =
      !pvtest::messages().empty() && pvtest::messages().front() == "Unable to save \"" + path + "\".";
  // Holds only if the save leaves the existing file untouched until the new text is completely
  // written.
  const bool kept = pvtest::TempDir::read(path) == "old contents\n";
  // The death test sees only the exit code, so the three results are folded into it. Leaving by
  // exit also ends the limit and the ignored signal with the child.
  exit(!saved && reported && kept ? 0 : 1);
}

TEST_F(VwShortCutFile, AFailedSaveKeepsTheOldFile) {
  pvtest::TempDir dir;
  const std::string path = dir.write("keys.txt", "old contents\n");
  EXPECT_EXIT(saveUnderSizeLimit(path), testing::ExitedWithCode(0), "");
}
