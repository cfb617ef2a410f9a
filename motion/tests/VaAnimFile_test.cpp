// The animation file: reading, writing and sub-animation files.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "motion/VaAnimData.h"
#include "motion/tests/MotionTestSupport.h"
#include "testsupport/ScopedCwd.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/EdgeValues.h"
#include "testsupport/TempDir.h"

namespace {

using pvtest::messages;
using pvtest::TempDir;
// Message texts, newest first: the outermost failure leads and its cause comes last.
typedef std::vector<std::string> Messages;

// The chain is cleared only around a whole test, so a test with several reads clears it between
// them, or messages of an earlier read would be compared with those of a later one.
class VaAnimFileTest : public pvtest::MotionTest {};

// The two lines a document starts with. An animation with nothing set is written as exactly this
// text, so expected output is built by appending entries to it.
const std::string kHeader = "Vyr Animation File\nv1.00\n";

// Reads a document from memory. The result of the read is not returned: callers judge a refusal by
// the message chain and by what the animation holds afterwards.
VaAnimData readText(const std::string& text) {
  std::istringstream in(text);
  VaAnimData a;
  a.read(in);
  return a;
}

// Writes an animation that is expected to be writable. A failure is recorded without stopping the
// test, so cases that must fail to write call write directly instead.
std::string written(const VaAnimData& a) {
  std::ostringstream out;
  EXPECT_TRUE(a.write(out));
  return out.str();
}

TEST_F(VaAnimFileTest, HeaderAndEmptyFiles) {
  const VaAnimData empty = readText(kHeader);
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_EQ(empty.kind, VA_ANIM_ZENTU);
  // A file without stream entries still gets the default streams, and these are not written back.
  EXPECT_TRUE(empty.hasDefaultTimecodeStreams());
  EXPECT_EQ(written(empty), kHeader);

  readText("Vyr Animation File\nv1.01\n");
  // The version is refused first and the general message is added on top of it, hence the order.
  EXPECT_EQ(messages(), (Messages{"File is not a valid animation file.",
                                  "Unsupported datafile version 1.01. Application supports version 1.00."}));
  VtGlobalExceptionHandler().clear();
  readText("Vyr Movie File\nv1.00\n");
  EXPECT_EQ(messages(), (Messages{"File is not a valid animation file.", "Invalid datafile type."}));
}

TEST_F(VaAnimFileTest, CompressedModelNamesAndKinds) {
  TempDir dir;
  // Only the compressed file exists. The path drops the suffix, but the modification time must be
  // that of the file on disk.
  const std::string gz = dir.write("body.vmo.gz", "x");
  const VaAnimData a = readText(kHeader + "MODEL: " + gz + "\nHTR: h.htr\n");
  EXPECT_EQ(a.model.path, dir.file("body.vmo").c_str());
  struct stat st;
  ASSERT_EQ(stat(gz.c_str(), &st), 0);
  EXPECT_EQ(a.model.modTime, int64_t(st.st_mtime));
  // MODEL came first and settled the kind; the HTR entry is kept beside it without changing that.
  EXPECT_EQ(a.kind, VA_ANIM_ZENTU);
  EXPECT_NE(written(a).find("HTR: h.htr\n"), std::string::npos);  // kept through a save

  // The refused ASF leaves no path, and the MOTION line after it is not taken either.
  const VaAnimData mixed = readText(kHeader + "MODEL: m.vgm\nASF: s.asf\nMOTION: x.sv\n");
  EXPECT_EQ(pvtest::newestMessage(), "Invalid mixing of ASF, Zentu, HTR, or BVH elements.");
  EXPECT_TRUE(mixed.asf.path.isNull());
  EXPECT_TRUE(mixed.motion.path.isNull());
  VtGlobalExceptionHandler().clear();

  const VaAnimData bvh = readText(kHeader + "BVH: w.bvh\nFRAME_RATE: 120\nEMGDATA: e.emg\n");
  EXPECT_EQ(bvh.kind, VA_ANIM_BVH);
  // The second read checks that the kind follows from the written entries, as no entry names it.
  const VaAnimData back = readText(written(bvh));
  EXPECT_EQ(back.frameRate.value(), 120.0f);
  EXPECT_EQ(back.emgData.path, "e.emg");
  EXPECT_EQ(back.kind, VA_ANIM_BVH);

  // Neither entry belongs to a particular kind, so the animation ends as Zentu.
  const VaAnimData audioOnly = readText(kHeader + "FRAME_RATE: 30\nAUDIO: a.wav\n");
  EXPECT_EQ(audioOnly.kind, VA_ANIM_ZENTU);
}

// One document that must be refused: what labels a failed check, and entries go after the header.
struct BadCase {
  const char* what;
  std::string entries;
  Messages messages;  // newest first
};

TEST_F(VaAnimFileTest, RefusedEntries) {
  // Nested blocks add one message per level: the tiny factor fails as a value, then as UNITS, SKIN
  // and ADDITIONAL_SKINS, which makes four. The lists are compared whole, so an extra or missing
  // message fails the case as well.
  const BadCase cases[] = {
      {"skeleton units on a BVH",
       "BVH: w.bvh\nSKIN_UNITS: SkeletonUnits\n",
       {"BVH animations can not have SKIN_UNITS set to SkeletonUnits."}},
      {"skin without link",
       "ASF: s.asf\nADDITIONAL_SKINS {\n  SKIN {\n    PATH: p\n    NAME: n\n  }\n}\n",
       {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.", "No LINK specified."}},
      {"tiny factor",
       "ASF: s.asf\nADDITIONAL_SKINS {\n  SKIN {\n    PATH: p\n    UNITS {\n      FACTOR: 0.00005\n    }\n  "
       "}\n}\n",
       {"Unable to read ADDITIONAL_SKINS section.", "Unable to read SKIN section.",
        "Unable to read UNITS section.", "Invalid value for FACTOR."}},
      {"linear units", "LINEAR_UNITS: SkeletonUnits\n", {"Invalid value for LINEAR_UNITS."}},
      {"frame rate", "FRAME_RATE: fast\n", {"Invalid value \"fast\" for FRAME_RATE."}},
      {"stream without name",
       "TIMECODE_STREAM {\n  FRAMES_PER_SECOND: 25\n}\n",
       {"Unable to read TIMECODE_STREAM section.", "No NAME specified."}},
      {"indexed placement key",
       "SCALE3: 2 2\n",
       {"Unable to read user defined data.", "Invalid key \"SCALE3\" for a user value."}},
      {"key part that would be a comment",
       "CAMERA.#LENS: 35\n",
       {"Unable to read user defined data.", "Invalid key \"CAMERA.#LENS\" for a user value."}},
      {"key part with a blank",
       "CAMERA.LE NS: 35\n",
       {"Unable to read user defined data.", "Invalid key \"CAMERA.LE NS\" for a user value."}},
      {"block key with an empty part",
       "NOTES. {\n  A: 1\n}\n",
       {"Unable to read user defined data.", "Invalid key \"NOTES.\" for a user value."}},
      {"body name that would close its block",
       "TIMECODE_STREAM {\n  NAME: ltc\n  BODIES {\n    hips }\n    FPS:\n  }\n}\n",
       {"Unable to read TIMECODE_STREAM section.", "Invalid body name \"}\" in BODIES section."}},
      {"body name that would open a block",
       "TIMECODE_STREAM {\n  NAME: ltc\n  BODIES {\n    a{b\n  }\n}\n",
       {"Unable to read TIMECODE_STREAM section.", "Invalid body name \"a{b\" in BODIES section."}},
      {"audio keyword", "AUDIO {\n  VOLUME: 3\n}\n", {"Invalid keyword \"VOLUME\" in AUDIO section."}},
      {"bad scale", "SCALE: 1 0 1\n", {"Animation SCALE components must be greater than zero."}},
  };
  for (const BadCase& c : cases) {
    // Without this, the messages of the previous row would follow the expected ones.
    VtGlobalExceptionHandler().clear();
    readText(kHeader + c.entries);
    EXPECT_EQ(messages(), c.messages) << c.what;
  }
  VtGlobalExceptionHandler().clear();
  const VaAnimData bvh = readText(kHeader + "BVH: w.bvh\nSKIN_UNITS: SkeletonUnits\n");
  // The refused units are not kept, so the field stays as if the entry had not been given.
  EXPECT_TRUE(bvh.skinUnits.isNull());
  VtGlobalExceptionHandler().clear();
  // The second line is no entry at all. Reading fails before any entry has given a kind, and the
  // kind stays unknown instead of falling back to Zentu.
  const VaAnimData syntax = readText(kHeader + "PARENT_BODY: x\nJUST A WORD\nSCALE: 0 0 0\n");
  EXPECT_EQ(syntax.kind, VA_ANIM_UNKNOWN);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
  VtGlobalExceptionHandler().clear();
  // Words that are no index, here x and -1, are skipped, and the numbers after them are still
  // taken.
  const VaAnimData skins = readText(kHeader + "ENABLED_SKINS: 0 2 x -1 5\n");
  EXPECT_EQ(std::vector<int>(skins.enabledSkins.begin(), skins.enabledSkins.end()),
            (std::vector<int>{0, 2, 5}));
}

TEST_F(VaAnimFileTest, InlineAnimationsNestToTheBoundAndOneDeeperIsRefused) {
  // Builds the text from the inside out, wrapping it once per level; two levels give an ANIMATION
  // block that holds another one, which holds the frame rate.
  auto nested = [](int levels) {
    std::string text = "FRAME_RATE: 30\n";
    for (int i = 0; i < levels; ++i) text = "ANIMATION {\n" + text + "}\n";
    return kHeader + text;
  };
  const VaAnimData deepest = readText(nested(VaMaxInlineAnimDepth));
  EXPECT_EQ(messages(), Messages{});
  const VaAnimData* a = &deepest;
  // Walks down one child at a time. The assertion guards the index below it, as a level without
  // its child would otherwise be read out of range.
  for (int i = 0; i < VaMaxInlineAnimDepth; ++i) {
    ASSERT_EQ(a->subAnimations.count(), 1) << i;
    a = a->subAnimations[0];
  }
  EXPECT_EQ(a->subAnimations.count(), 0);

  VtGlobalExceptionHandler().clear();
  const VaAnimData refused = readText(nested(VaMaxInlineAnimDepth + 1));
  const Messages got = messages();
  ASSERT_FALSE(got.empty());
  // The oldest message is the cause, raised at the deepest level; the newer ones come from the
  // enclosing blocks as the failure travels outwards. The text contains the bound itself, so it
  // must change along with VaMaxInlineAnimDepth.
  EXPECT_EQ(got.back(), "Inline sub-animations are nested more than 100 deep.");
  for (size_t i = 0; i + 1 < got.size(); ++i) EXPECT_EQ(got[i], "Unable to read inlined sub animation.") << i;
  // The refusal discards the whole nest, including the levels that were within the bound.
  EXPECT_EQ(refused.subAnimations.count(), 0);
}

TEST_F(VaAnimFileTest, AudioStreamsAndUserValuesRoundTrip) {
  const VaAnimData a =
      readText(kHeader +
               "AUDIO {\n  FILENAME: take.wav\n  OFFSET: 12\n  TIMECODE_RATE: 25\n}\n"
               "TIMECODE_STREAM {\n  NAME: master\n  FRAMES_PER_SECOND: 25\n  DROP_FRAME: false\n}\n"
               "CAMERA {\n  LENS: 35\n}\nEMPTY: \n");
  ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();
  // OFFSET is read inside the AUDIO block but held as the animation's frame offset, so it is
  // written as the user value FRAME_OFFSET at the end.
  EXPECT_EQ(a.frameOffset(), 12);
  // The file's master stream takes the place of the default one instead of joining it.
  EXPECT_EQ(a.timecodeStreams.count(), 1);
  EXPECT_EQ(a.timecodeStreams[0].framesPerSecond, 25.0f);
  const std::string text = written(a);
  // The saved text differs from the text read: ENABLED is spelled out, the offset has moved and
  // the user value without text is gone.
  EXPECT_EQ(text, kHeader +
                      "AUDIO {\n  FILENAME: take.wav\n  ENABLED: true\n  TIMECODE_RATE: 25\n}\n"
                      "TIMECODE_STREAM {\n  NAME: master\n  FRAMES_PER_SECOND: 25\n  DROP_FRAME: false\n}\n"
                      "CAMERA {\n  LENS: 35\n}\nFRAME_OFFSET: 12\n");
  // The first save has settled the layout, so another read and write must give the same bytes.
  EXPECT_EQ(written(readText(text)), text);

  // A dotted user value is written inside a block, whose reader drops
  // carriage returns; read from a line, it drops them too.
  const VaAnimData crs = readText(kHeader + "CAMERA.NOTE: a\r\rb\rc{\n");
  ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();
  // The dotted key is saved as a CAMERA block. Its value ends in a brace, which must stay part of
  // the value and not open another block.
  EXPECT_EQ(written(crs), kHeader + "CAMERA {\n  NOTE: abc{\n}\n");
  EXPECT_EQ(written(readText(written(crs))), written(crs));
}

// A carriage return or a second suffix left at the end of a path once its
// ".gz" is taken off would go when the written line is read: it goes at
// once.
TEST_F(VaAnimFileTest, CompressedPathsLoseBlanksBeforeTheirSuffix) {
  // Suffixes are taken off repeatedly: the last path loses .gz twice, then the carriage return and
  // the blank that have become its end.
  for (const char* line : {"MODEL: m.vgm\r.gz\n", "MODEL: m.vgm.gz.Z\n", "MODEL: m.vgm \r.gz.gz\n"}) {
    const VaAnimData a = readText(kHeader + line);
    EXPECT_EQ(std::string(a.model.path.chars()), "m.vgm") << line;
    EXPECT_EQ(written(readText(written(a))), written(a)) << line;
  }
}

// A path entry that is nothing but a suffix, or a reference to an empty
// variable, names no file: it was kept as an empty path, which is written as
// an empty entry and so was lost (with the kind it gave) on the next read.
TEST_F(VaAnimFileTest, EntriesNamingNoFileAreTakenAsNone) {
  // The variable is set but empty, so a reference to it expands to nothing, which differs from a
  // variable that is unknown.
  pvtest::ScopedEnv empty("PV_TEST_EMPTY_DIR", "");
  struct Case {
    const char* lines;
    const char* skin;  // the skin kept, or null for none
    int kind;
  };
  const Case cases[] = {
      {"SKIN: \r.gz\n", nullptr, VA_ANIM_ZENTU},
      {"SKIN: a.vsk\nSKIN: \r.gz\n", "a.vsk", VA_ANIM_ZENTU},
      {"MODEL: .gz\n", nullptr, VA_ANIM_ZENTU},
      {"AMC: .gz.Z\n", nullptr, VA_ANIM_ZENTU},
      {"ASF: $PV_TEST_EMPTY_DIR\n", nullptr, VA_ANIM_ZENTU},
      {"BVH: $PV_TEST_EMPTY_DIR\nHTR: h.htr\n", nullptr, VA_ANIM_HTR},
  };
  for (const Case& c : cases) {
    // In the second case the later SKIN entry names no file and must not wipe out a.vsk. In the
    // last one the BVH entry gives no kind, which leaves the choice to HTR.
    const VaAnimData a = readText(kHeader + c.lines);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << c.lines;
    VtGlobalExceptionHandler().clear();
    if (c.skin)
      EXPECT_EQ(std::string(a.skin.path.chars()), c.skin) << c.lines;
    else
      EXPECT_TRUE(a.skin.path.isNull()) << c.lines;
    EXPECT_TRUE(a.model.path.isNull() && a.amc.path.isNull() && a.asf.path.isNull() && a.bvh.path.isNull())
        << c.lines;
    EXPECT_EQ(a.kind, c.kind) << c.lines;
    // An empty entry in the saved text would show here, as a difference in the fields or in the
    // kind.
    const VaAnimData back = readText(written(a));
    EXPECT_TRUE(back.equals(a, false, true, false, false, false)) << c.lines << written(a);
    EXPECT_EQ(back.kind, c.kind) << c.lines;
  }
}

TEST_F(VaAnimFileTest, NotesThatLookLikeEntries) {
  VaAnimData a;
  // Written carelessly, the second line would close the block and the third would become a real
  // MODEL entry; the model paths are therefore checked as well.
  a.notes = "a\n}\nMODEL: x.vgm\n";
  // The same notes one level deeper, where a stray closing brace would end the sub-animation's
  // block.
  a.addSubAnimation()->notes = a.notes;
  const VaAnimData back = readText(written(a));
  ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();
  EXPECT_EQ(back.notes, a.notes);
  EXPECT_TRUE(back.model.path.isNull());
  ASSERT_EQ(back.subAnimations.count(), 1);
  EXPECT_EQ(back.subAnimations[0]->notes, a.notes);
  EXPECT_TRUE(back.subAnimations[0]->model.path.isNull());

  // Notes without such lines keep the readable block form, byte for byte.
  const std::string plain = kHeader + "NOTES {\nfirst line\nsecond line\n}\n";
  EXPECT_EQ(written(readText(plain)), plain);
}

// Notes a block cannot hold are written as a continued line; either way
// they come back as they were and the entries after them stay entries.
TEST_F(VaAnimFileTest, NotesWithCommentsBracesAndBackslashesReadBack) {
  // Each text has something the block or the continued form could misread: a comment sign, a
  // brace, a backslash before a line end, a carriage return or an indent.
  const char* cases[] = {
      "# a comment-like line\nsecond\n",
      "a { # b\n",
      "ends in a backslash\\",
      "two lines, the last\nends in a backslash\\\n",
      "inner\\\nbackslash\n",
      "plain\ntext\n",
      "two lines, the last ends in\na backslash and a carriage return\\\r\n",
      "a carriage\rreturn inside a line\n",
      "a first line ending in a backslash\\\nand a second\n",
      "a line\n  and an indented one\n",
  };
  for (const char* notes : cases) {
    VaAnimData a;
    a.notes = notes;
    // The name is written after the notes. If the notes swallowed the following line or ended too
    // late, the name would be missing after the read.
    a.setName("walk");
    const std::string text = written(a);
    VtGlobalExceptionHandler().clear();
    const VaAnimData back = readText(text);
    EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages()) << text;
    // Blanks and line ends at the very end may differ between the two forms, so both sides are
    // trimmed before they are compared.
    VtStr x = back.notes, y = a.notes;
    x.trimRight();
    y.trimRight();
    EXPECT_EQ(std::string(x.chars()), std::string(y.chars())) << text;
    EXPECT_EQ(std::string(back.name().chars()), "walk") << text;
    EXPECT_EQ(written(back), text) << "a second write gives the same text";
  }
}

// Block notes that only the continued form can write back (here a line
// ending in '{' taken in from a nested block) lose their leading empty
// lines and blanks on reading, as the continued form would; plain block
// notes keep them.
TEST_F(VaAnimFileTest, BlockNotesReadAsTheirSavedFormReadsBack) {
  // The outer notes contain an inner NOTES block whose opening line becomes plain text ending in a
  // brace. The empty first line and the indent before MOTION must be gone.
  const VaAnimData nested = readText(kHeader + "NOTES {\n\n  MOTION: m\nNOTES {\nhello\n}\n}\n");
  ASSERT_FALSE(VtGlobalExceptionHandler().hasError()) << VtGlobalExceptionHandler().toStr().chars();
  // Searching backwards from position 0 can match only at the start, so this tests how the notes
  // begin.
  EXPECT_EQ(std::string(nested.notes.chars()).rfind("MOTION: m\nNOTES {\n", 0), 0u) << nested.notes.chars();
  // The same nesting with a blank and a tab at the end of the first line, which are dropped too.
  const VaAnimData blanks = readText(kHeader + "NOTES {\nMOTION: m \t\nNOTES {\nhello\n}\n}\n");
  EXPECT_EQ(std::string(blanks.notes.chars()).rfind("MOTION: m\nNOTES {\n", 0), 0u) << blanks.notes.chars();
  const VaAnimData back = readText(written(nested));
  EXPECT_EQ(back.notes, nested.notes);

  // Read from a continued line, notes lose what that form cannot write
  // back: blanks and carriage returns at the ends of their lines.
  const VaAnimData continued = readText(kHeader + "NOTES: a \r\t\\\nb\r\r\\\nc\n");
  EXPECT_EQ(std::string(continued.notes.chars()), "a\nb\nc\n");
  EXPECT_EQ(readText(written(continued)).notes, continued.notes);

  // No line here needs the continued form, so the empty first line stays.
  const VaAnimData plain = readText(kHeader + "NOTES {\n\nsecond\n}\n");
  EXPECT_EQ(std::string(plain.notes.chars()), "\nsecond\n");
}

// A carriage return in the sound file's path would not survive the AUDIO
// block it is written in (the block reader drops it there): the line form
// that could bring one in is refused.
TEST_F(VaAnimFileTest, SoundPathsWithCarriageReturnsAreRefused) {
  // The first value holds a bare carriage return, the second runs over a line end through a
  // backslash; both are refused with the same message and leave no path.
  for (const std::string& text : {kHeader + "AUDIO: a\rb.wav\n", kHeader + "AUDIO: a\\\nb.wav\n"}) {
    VtGlobalExceptionHandler().clear();
    const VaAnimData a = readText(text);
    EXPECT_EQ(pvtest::newestMessage(), "Invalid value for FILENAME in AUDIO section.") << text;
    EXPECT_TRUE(a.audioFile.path.isNull()) << text;
  }
  VtGlobalExceptionHandler().clear();
  // Inside a block the carriage return is dropped while reading, so the path arrives without it
  // and there is nothing to refuse.
  const VaAnimData block = readText(kHeader + "AUDIO {\n  FILENAME: a\rb.wav\n}\n");
  EXPECT_FALSE(VtGlobalExceptionHandler().hasMessages());
  EXPECT_EQ(std::string(block.audioFile.path.chars()), "ab.wav");
}

TEST_F(VaAnimFileTest, FullDescriptionLayout) {
  // Fills fields of many sections to pin down the order in which they are written. The order of
  // the assignments does not matter: the parent body is set late and still comes first.
  VaAnimData a;
  a.setModel("m.vgm");
  a.setMapping("m.vmp");
  a.setMotion("m.sv");
  a.scaling = VtPath("m.vgs");
  a.frameRate = 120.0f;
  a.emgMap = VtPath("e.map");
  a.parentBody = "root";
  a.notes = "hello\n";
  a.audioFile = VtPath("a.wav");
  a.audioEnabled = false;
  // The stream has neither a rate nor a drop-frame setting; both are written as unknown and not
  // left out.
  VtTimecodeStream s;
  s.name = "ltc";
  s.bodyNames.append("hips");
  a.timecodeStreams.append(s);
  // A sub-animation without a file name is written in full as a block, whereas one with a file
  // name becomes a single line that refers to it.
  a.addSubAnimation()->setModel("child.vgm");
  a.addSubAnimation()->fileName = "other.anim";
  a.setName("walk");
  const std::string text = written(a);
  EXPECT_EQ(text,
            kHeader +
                "PARENT_BODY: root\nMODEL: m.vgm\nMAPPING: m.vmp\nMOTION: m.sv\nSCALING: m.vgs\n"
                "FRAME_RATE: 120\nEMGMAP: e.map\nNOTES {\nhello\n}\n"
                "AUDIO {\n  FILENAME: a.wav\n  ENABLED: false\n}\n"
                "TIMECODE_STREAM {\n  NAME: ltc\n  BODIES {\n    hips\n  }\n  FRAMES_PER_SECOND: unknown\n"
                "  DROP_FRAME: unknown\n}\n"
                "ANIMATION {\n  MODEL: child.vgm\n}\nANIMATION: other.anim\nNAME: walk\n");
  const VaAnimData back = readText(text);
  a.subAnimations[0]->setModified(false);  // sub-animations are compared with their modified flags
  EXPECT_TRUE(back.equals(a, true, false, true, false, false));
}

// A frame rate, the animation's own or a timecode stream's, keeps its short
// text where that reads back as the same float and is written with enough
// digits where it does not.
TEST_F(VaAnimFileTest, FrameRateReadsBackAsWritten) {
  // text is the rate as given in the file, and written is the text a save must produce for it.
  // 29.97 reads back as the same float and stays short; 29.97003 needs nine digits.
  struct Case {
    const char* text;
    const char* written;
  } cases[] = {
      {"30", "30"},
      {"29.97", "29.97"},
      {"29.97003", "29.9700298"},
      {"23.976025", "23.9760246"},
      {"2147483648", "2.14748365e+09"},
      {"1222222222222220", "1.2222222e+15"},
  };
  for (const Case& c : cases) {
    const VaAnimData a =
        readText(kHeader + "MODEL: m.vgm\nFRAME_RATE: " + c.text +
                 "\nTIMECODE_STREAM {\n  NAME: ltc\n  FRAMES_PER_SECOND: " + c.text + "\n}\n");
    ASSERT_FALSE(a.frameRate.isNull()) << c.text;
    // The file names only ltc, and the default master stream stands before it; the stream under
    // test is therefore at index 1.
    ASSERT_EQ(a.timecodeStreams.count(), 2) << c.text;
    const std::string text = written(a);
    EXPECT_NE(text.find(std::string("FRAME_RATE: ") + c.written + "\n"), std::string::npos) << text;
    // The leading blanks tie the match to the indented line inside the stream's block.
    EXPECT_NE(text.find(std::string("  FRAMES_PER_SECOND: ") + c.written + "\n"), std::string::npos) << text;
    const VaAnimData back = readText(text);
    ASSERT_FALSE(back.frameRate.isNull()) << c.text;
    // Compared exactly: a nearby value would mean that too few digits were written.
    EXPECT_EQ(back.frameRate.value(), a.frameRate.value()) << c.text;
    ASSERT_EQ(back.timecodeStreams.count(), 2) << c.text;
    EXPECT_EQ(back.timecodeStreams[1].framesPerSecond, a.timecodeStreams[1].framesPerSecond) << c.text;
  }
}

TEST_F(VaAnimFileTest, AsfSkinsRoundTrip) {
  VaAnimData a;
  a.kind = VA_ANIM_ASF;
  a.asf = VtPath("s.asf");
  a.skinUnits = VA_SKIN_INCHES;
  VaASFSkin skin;
  skin.path = VtPath("skin.obj");
  skin.name = "body";
  skin.link = "root";
  skin.units = VaASFUnit(2.5f, false, 0);
  // Quotes and a backslash inside the text must be escaped when it is written, or the quoted value
  // would end early on reading.
  skin.prefixSource = "say \"x\" \\";
  a.additionalSkins.append(skin);
  a.enabledSkinsSet = true;
  a.enabledSkins.append(1);
  const std::string text = written(a);
  const VaAnimData back = readText(text);
  ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages())
      << VtGlobalExceptionHandler().toStr().chars() << text;
  ASSERT_EQ(back.additionalSkins.count(), 1);
  EXPECT_EQ(back.additionalSkins[0].units, skin.units);
  EXPECT_EQ(back.additionalSkins[0].prefixSource, skin.prefixSource);
  // Comparing the two texts covers the fields that are not checked one by one, such as the enabled
  // skins and the skin units.
  EXPECT_EQ(written(back), text);
}

// A skin's filter texts and names come back from a save as they were read:
// a filter applies when its source text is given (an empty one too), so a
// pair given by half must not be saved whole; a name given as a block is
// its text, as a value's would be.
TEST_F(VaAnimFileTest, SkinFiltersAndNamesReadBackAfterASave) {
  struct Case {
    std::string entries;  // inside SKIN, after its PATH
    const char* name;
    const char* link;
    const char* texts[4];  // REPLACE_PREFIX, WITH_PREFIX, REPLACE_SUFFIX, WITH_SUFFIX; null: not given
  } cases[] = {
      {"NAME: n\nLINK: l\nNAME_FILTER {\n  REPLACE_PREFIX: \"L_\"\n}\n",
       "n",
       "l",
       {"L_", nullptr, nullptr, nullptr}},
      {"NAME: n\nLINK: l\nNAME_FILTER {\n  WITH_SUFFIX: \"_r\"\n}\n",
       "n",
       "l",
       {nullptr, nullptr, nullptr, "_r"}},
      {"NAME: n\nLINK: l\nNAME_FILTER {\n  REPLACE_PREFIX: \"\"\n}\n",
       "n",
       "l",
       {"", nullptr, nullptr, nullptr}},
      {"NAME: n\nLINK: l\nNAME_FILTER {\n  WITH_PREFIX: \"a\"\n  REPLACE_SUFFIX: \"b\"\n}\n",
       "n",
       "l",
       {nullptr, "a", "b", nullptr}},
      {"NAME {\n\n}\nLINK: l\n", "", "l", {nullptr, nullptr, nullptr, nullptr}},
      {"NAME: n\nLINK {\n  root\n}\n", "n", "root", {nullptr, nullptr, nullptr, nullptr}},
  };
  // A text that was not given is null and differs from an empty one. Null is tested first, so the
  // characters of a null string are not used.
  auto same = [](const VtStr& got, const char* want) {
    return want ? !got.isNull() && std::string(got.chars()) == want : got.isNull();
  };
  for (const Case& c : cases) {
    VtGlobalExceptionHandler().clear();
    const VaAnimData first = readText(
        kHeader + "ASF: s.asf\nADDITIONAL_SKINS {\n  SKIN {\n    PATH: skin.obj\n" + c.entries + "  }\n}\n");
    ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();
    const VaAnimData back = readText(written(first));
    ASSERT_FALSE(VtGlobalExceptionHandler().hasMessages()) << VtGlobalExceptionHandler().toStr().chars();
    // Checks the animation as read and as read again after a save, so a failure tells on which
    // side the value was lost.
    for (const VaAnimData* a : {&first, &back}) {
      ASSERT_EQ(a->additionalSkins.count(), 1) << c.entries;
      const VaASFSkin& skin = a->additionalSkins[0];
      // The order must match that of texts in Case, as the two arrays are compared index by index.
      const VtStr* texts[4] = {&skin.prefixSource, &skin.prefixTarget, &skin.suffixSource,
                               &skin.suffixTarget};
      EXPECT_TRUE(same(skin.name, c.name)) << c.entries << (a == &back ? "saved" : "read");
      EXPECT_TRUE(same(skin.link, c.link)) << c.entries << (a == &back ? "saved" : "read");
      for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(same(*texts[i], c.texts[i])) << c.entries << i << (a == &back ? " saved" : " read");
    }
  }
}

// A zero byte in an animation is refused with the file and its line, never
// taken as the end of the block it is in.
TEST_F(VaAnimFileTest, ZeroBytesAreRefusedWithTheFileAndTheLine) {
  std::string text =
      kHeader + "MODEL: m.vgm\nAUDIO {\n  FILENAME: take@.wav\n  ENABLED: false\n  TIMECODE_RATE: 25\n}\n";
  // The zero byte is put in afterwards, because appending a literal that held one would stop at it
  // and cut the document short.
  std::replace(text.begin(), text.end(), '@', '\0');
  TempDir dir;
  const std::string path = dir.write("zero.van", text);
  VaAnimData a;
  a.readFile(path.c_str());
  const Messages got = messages();
  EXPECT_NE(std::find(got.begin(), got.end(), "Line 5 holds a NUL byte, which a text file cannot hold."),
            got.end())
      << testing::PrintToString(got);
  // The path may stand in any message of the chain, so the search does not depend on which level
  // adds it.
  EXPECT_TRUE(std::any_of(got.begin(), got.end(), [&](const std::string& m) {
    return m.find(path) != std::string::npos;
  })) << testing::PrintToString(got);
}

TEST_F(VaAnimFileTest, SubAnimationFiles) {
  TempDir dir;
  // The file refers to itself, spelled with a leading ./ so that comparing the plain names would
  // not be enough to notice it, and to a second file that can be loaded.
  const std::string self =
      dir.write("a.anim", kHeader + "MODEL: a.vgm\nANIMATION: ./a.anim\nANIMATION: b.anim\n");
  dir.write("b.anim", kHeader + "MODEL: b.vgm\n");
  {
    // The references are relative, so the working directory has to be the one that holds both
    // files. It is left again at the end of the scope.
    pvtest::ScopedCwd inDir(dir.path());
    ASSERT_TRUE(inDir.entered());
    VaAnimData a;
    a.readFile(self.c_str());
    // The name is set by hand and before the loading, which needs it to tell that a reference
    // leads back to this file.
    a.fileName = self.c_str();
    a.loadSubAnimations();
    // The W marks a warning: the self-reference is reported but does not stop the loading of the
    // second file.
    EXPECT_EQ(pvtest::chain(),
              (std::vector<std::string>{"W Cannot add animation ./a.anim as a sub-animation of itself."}));
    // The refused reference keeps its place in the list, so b.anim is still at index 1.
    ASSERT_EQ(a.subAnimations.count(), 2);
    EXPECT_EQ(a.subAnimations[1]->model.path, "b.vgm");
    EXPECT_EQ(a.subAnimations[1]->fileName, "b.anim");
    // Filling in sub-animations from their files is not an edit.
    EXPECT_FALSE(a.modified);
  }

  std::string deep = kHeader;
  // Opening all the blocks before closing any nests them 102 deep, beyond the bound, with nothing
  // inside the innermost.
  for (int i = 0; i < 102; ++i) deep += "ANIMATION {\n";
  for (int i = 0; i < 102; ++i) deep += "}\n";
  VtGlobalExceptionHandler().clear();
  readText(deep);
  EXPECT_TRUE(VtGlobalExceptionHandler().hasError());
}

TEST_F(VaAnimFileTest, SavesKeepTheOldFileAndTheModifiedState) {
  TempDir dir;
  VaAnimData a;
  a.setModel("m.vgm");
  // A successful write also ends the modified state that setModel began.
  ASSERT_TRUE(a.writeFile(dir.file("a.anim").c_str()));
  EXPECT_FALSE(a.modified);
  a.setMotion("m.sv");
  // The directory does not exist, so the file cannot be created. The change must still count as
  // unsaved afterwards.
  EXPECT_FALSE(a.writeFile(dir.file("missing/a.anim").c_str()));
  EXPECT_EQ(pvtest::newestMessage(), "Unable to create '" + dir.file("missing/a.anim") + "'.");
  EXPECT_TRUE(a.modified);
  // save takes its target from fileName, here the file written before; reading it again must show
  // the motion added since.
  a.fileName = dir.file("a.anim").c_str();
  ASSERT_TRUE(a.save());
  VaAnimData back;
  back.readFile(dir.file("a.anim").c_str());
  EXPECT_EQ(back.motion.path, "m.sv");
}

}  // namespace

// A number beyond the float range is refused as an infinite one is, and no
// infinite or NaN value is written, as the saved file would not read back.
TEST_F(VaAnimFileTest, ValuesBeyondTheFloatRangeAreRefusedAndNeverWritten) {
  // 3.5e38 fits a double but not a float, whose largest value is about 3.4e38; converting it
  // without a check would give infinity.
  for (const char* factor : {"3.5e38", "-3.5e38", "1e39", "inf", "nan"}) {
    VtGlobalExceptionHandler().clear();
    const VaAnimData a = readText(kHeader + "ASF: s.asf\nADDITIONAL_SKINS {\n  SKIN {\n    PATH: skin.obj\n" +
                                  "    UNITS {\n      FACTOR: " + factor + "\n    }\n  }\n}\n");
    // A bad factor costs the whole skin, not just its units.
    EXPECT_EQ(a.additionalSkins.count(), 0) << factor;
    const Messages m = messages();
    // The message is searched for anywhere in the chain, since the enclosing sections add their
    // own on top.
    EXPECT_NE(std::find(m.begin(), m.end(), "Invalid floating point value."), m.end()) << factor;
  }
  // These values are set directly in the fields, as reading would have refused them.
  for (float bad : {HUGE_VALF, -HUGE_VALF, NAN}) {
    VaAnimData a;
    a.kind = VA_ANIM_ASF;
    a.asf = VtPath("s.asf");
    VaASFSkin skin;
    skin.path = VtPath("skin.obj");
    skin.units = VaASFUnit(bad, false, 0);
    a.additionalSkins.append(skin);
    VtGlobalExceptionHandler().clear();
    std::ostringstream out;
    EXPECT_FALSE(a.write(out)) << bad;
    Messages m = messages();
    // Only the two newest messages are compared; taking the smaller size keeps a shorter chain
    // from being padded with empty texts.
    m.resize(std::min<size_t>(m.size(), 2));
    EXPECT_EQ(m, (Messages{"Unable to write value for FACTOR.", "Invalid floating point value."})) << bad;

    // The frame rate is written by a different entry, so it is tried on an animation of its own
    // with the same expected cause.
    VaAnimData rate;
    rate.model = VtPath("m.vgm");
    rate.frameRate = bad;
    VtGlobalExceptionHandler().clear();
    std::ostringstream rateOut;
    EXPECT_FALSE(rate.write(rateOut)) << bad;
    m = messages();
    m.resize(std::min<size_t>(m.size(), 2));
    EXPECT_EQ(m, (Messages{"Unable to write value for FRAME_RATE.", "Invalid floating point value."})) << bad;
  }
}

namespace {

// Edge values written into a real animation file, opened and saved: each
// comes back in its field as the format holds it, or is refused with a
// message.
TEST_F(VaAnimFileTest, EdgeValuesComeBackOrAreRefused) {
  using namespace std::string_literals;
  // One place in the file that a value can be put in. text chooses between the two sets of edge
  // values and the way a result is compared; get returns the field as text, so numbers and strings
  // go through the same checks.
  struct Field {
    const char* name;
    bool text;
    std::string entries;  // '@' is the value
    std::function<std::string(const VaAnimData&)> get;
  };
  // Nine significant digits tell any two floats apart, so equal texts mean equal values.
  auto number = [](double v) {
    char s[64];
    snprintf(s, sizeof s, "%.9g", v);
    return std::string(s);
  };
  const Field fields[] = {
      {"FRAME_RATE", false, "FRAME_RATE: @\n",
       [number](const VaAnimData& a) { return a.frameRate.isNull() ? "null" : number(a.frameRate.value()); }},
      {"AUDIO OFFSET", false, "AUDIO {\n  FILENAME: take.wav\n  OFFSET: @\n}\n",
       [number](const VaAnimData& a) { return number(a.frameOffset()); }},
      {"NOTES", true, "NOTES: @\n", [](const VaAnimData& a) { return std::string(a.notes.chars()); }},
      {"SKIN NAME", true,
       "ASF: s.asf\nADDITIONAL_SKINS {\n  SKIN {\n    PATH: k.obj\n    NAME: @\n    LINK: root\n  }\n}\n",
       [](const VaAnimData& a) {
         // A skin that was not read gives a text of its own instead of an access beyond the empty
         // list.
         return a.additionalSkins.count() ? std::string(a.additionalSkins[0].name.chars()) : "none"s;
       }},
  };
  const std::vector<std::string> numbers = pvtest::edgeNumbers("25");
  const std::vector<std::string> texts = pvtest::edgeTexts("plain");
  TempDir dir;
  for (const Field& f : fields) {
    for (const std::string& v : f.text ? texts : numbers) {
      // Documents with both kinds of line end are tried, since a carriage return must not become
      // part of the value.
      for (bool crLf : {false, true}) {
        const std::string text = pvtest::edgeDocument(kHeader + f.entries, v, crLf);
        const std::string where = pvtest::edgeCase(f.name, v, crLf);
        VaAnimData a;
        a.readFile(dir.write("probe.van", text).c_str());
        if (VtGlobalExceptionHandler().hasError()) continue;  // refused, with its message
        const std::string first = f.get(a);
        // Notes keep the line end that ends them.
        if (f.text && (v.empty() || v.back() != '\\')) {
          // A value ending in a backslash is left out of this check, because it would continue
          // into the following line.
          EXPECT_TRUE(first == v || first == v + "\n") << where;
        }
        const double given = std::strtod(v.c_str(), nullptr);
        if (f.name == std::string("FRAME_RATE")) {
          // The expected number is rounded to float as the field is: 0.1 is compared as
          // 0.100000001.
          EXPECT_EQ(first, number(double(float(given)))) << where;
        }
        // Within this range the conversion to int is defined and cuts off the fraction, so 2.5 is
        // expected as 2.
        if (f.name == std::string("AUDIO OFFSET") && std::fabs(given) < 2147483648.0) {
          EXPECT_EQ(first, number(double(int(given)))) << where;
        }
        // From 2147483648 on, in either direction, the offset has to be refused, so arriving here
        // with such a value is itself the failure.
        if (f.name == std::string("AUDIO OFFSET") && std::fabs(given) >= 2147483648.0)
          ADD_FAILURE() << where << ": read as " << first << " instead of refused";
        VtGlobalExceptionHandler().clear();
        const std::string saved = dir.file("saved.van");
        // A value that was read may still be refused on writing, provided that an error says so.
        if (!a.writeFile(saved.c_str())) {
          EXPECT_TRUE(VtGlobalExceptionHandler().hasError()) << where;
          continue;
        }
        VaAnimData back;
        back.readFile(saved.c_str());
        EXPECT_FALSE(VtGlobalExceptionHandler().hasError())
            << where << VtGlobalExceptionHandler().toStr().chars();
        // The field after the save is compared with the field as first read and not with the raw
        // input, so a change made by the first read is accepted but a second change is not.
        EXPECT_TRUE(f.get(back) == first) << where;
      }
    }
  }
}

}  // namespace
