#include "view/run_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "faulty_file_system.h"
#include "files/disk_file_system.h"
#include "files/replacement_file.h"
#include "test_folder.h"

namespace kageo::view {
namespace {

using testing::FaultyFileSystem;
using testing::FileExists;
using testing::kEveryCall;
using testing::kReplacement;
using testing::Operation;
using testing::ReadFileBytes;
using testing::TestFolder;
using testing::WriteFileBytes;

struct Result {
  int status;
  std::string out;
  std::string errors;
};

Result RunWith(FileSystem& fs, std::vector<std::string_view> arguments) {
  StringSink out;
  StringSink errors;
  int status = RunView(arguments, fs, out, errors);
  return {status, out.text(), errors.text()};
}

constexpr const char* kSquare =
    "hp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\nhp4+ 0 10\r\n#\r\n 0 5 20 5\r\n";

TEST(RunViewTest, WritesOneOrTwoPanels) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"), kSquare);
  WriteFileBytes(folder.PathOf("after.txt"), " 0 5 0.5 5\r\n 10 5 20 5\r\n");
  DiskFileSystem fs(folder.path());
  Result one = RunWith(fs, {"before.txt", "-o", "one.svg"});
  EXPECT_EQ(one.status, kViewDone);
  EXPECT_EQ(one.errors, "");
  Result two = RunWith(fs, {"before.txt", "after.txt", "-o", "two.svg"});
  EXPECT_EQ(two.status, kViewDone);
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"after.txt", "before.txt", "one.svg", "two.svg"}));
  std::string svg;
  ASSERT_TRUE(ReadFileBytes(folder.PathOf("two.svg"), svg));
  EXPECT_NE(svg.find("<g id=\"before\""), std::string::npos);
  EXPECT_NE(svg.find("<g id=\"after\""), std::string::npos);
  // The after file has no hp records: it shows the region of the before file.
  std::size_t regions = 0;
  for (std::size_t at = svg.find("<polygon"); at != std::string::npos;
       at = svg.find("<polygon", at + 1))
    ++regions;
  EXPECT_EQ(regions, 2u);
}

// Before and after are titled in Japanese, each with its file name beside
// it; --english titles them in English. The words of the key follow.
TEST(RunViewTest, TitlesInJapaneseOrEnglish) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"), std::string(kSquare) + "lc3\r\n 0 1 20 1\r\n");
  WriteFileBytes(folder.PathOf("after.txt"), " 0 5 0.5 5\r\n");
  DiskFileSystem fs(folder.path());
  struct Case {
    std::vector<std::string_view> arguments;
    std::vector<std::string> texts;
  };
  const std::string source = "<tspan class=\"source\" dx=\"8\" font-size=\"11\" fill=\"#777777\">";
  const Case cases[] = {
      {{"before.txt", "after.txt", "-o", "out.svg"},
       {// 実行前, 実行後
        ">\xe5\xae\x9f\xe8\xa1\x8c\xe5\x89\x8d" + source + "before.txt</tspan></text>",
        ">\xe5\xae\x9f\xe8\xa1\x8c\xe5\xbe\x8c" + source + "after.txt</tspan></text>",
        // 線色3, その他, 消去した図形
        ">\xe7\xb7\x9a\xe8\x89\xb2\x33</text>", ">\xe3\x81\x9d\xe3\x81\xae\xe4\xbb\x96</text>",
        ">\xe6\xb6\x88\xe5\x8e\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2</text>"}},
      {{"--english", "before.txt", "after.txt", "-o", "out.svg"},
       {">before" + source + "before.txt</tspan></text>",
        ">after" + source + "after.txt</tspan></text>", ">colour 3</text>", ">other</text>",
        ">erased</text>"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ASSERT_EQ(RunWith(fs, c.arguments).status, kViewDone);
    std::string svg;
    ASSERT_TRUE(ReadFileBytes(folder.PathOf("out.svg"), svg));
    for (const std::string& text : c.texts) EXPECT_NE(svg.find(text), std::string::npos) << text;
  }
}

// A file name that is not UTF-8 (a Windows name in CP932) is decoded for the title.
TEST(RunViewTest, TitleShowsTheFileName) {
  TestFolder folder;
  struct Case {
    std::string name;
    std::string title;
  };
#ifdef _WIN32
  // Windows names are neither bytes nor may they hold < and >: the same
  // escaping with a plain name.
  const Case cases[] = {{"a&b.txt", "a&amp;b.txt"}};
#else
  const Case cases[] = {
      {"\xe4\xba\x9c<&>.txt", "\xe4\xba\x9c&lt;&amp;&gt;.txt"},  // UTF-8: as it is
      {"\x88\x9f.txt", "\xe4\xba\x9c.txt"},                      // CP932
      // A surrogate is no UTF-8: CP932 reads ED A0 as one character, 80 as none.
      {"\xed\xa0\x80.txt", "\xe6\x81\x9d\xef\xbf\xbd.txt"},
  };
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WriteFileBytes(folder.PathOf(c.name), kSquare);
    DiskFileSystem fs(folder.path());
    ASSERT_EQ(RunWith(fs, {c.name, "-o", "out.svg"}).status, kViewDone);
    std::string svg;
    ASSERT_TRUE(ReadFileBytes(folder.PathOf("out.svg"), svg));
    EXPECT_NE(svg.find("fill=\"#222222\">" + c.title + "</text>"), std::string::npos);
  }
}

// The pieces kageo -l writes of an ellipse of ratio 2 are drawn with -l as
// elliptic arcs (two radii), without it as circular arcs.
TEST(RunViewTest, LDrawsThePiecesOfACutEllipse) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"),
                 "hp1+ 0 0\r\nhp2+ 10 0\r\nhp3+ 10 10\r\nhp4+ 0 10\r\n#\r\n"
                 "ci 10 5 2 0 360 2 0\r\n");
  WriteFileBytes(folder.PathOf("after.txt"),
                 "#\r\nci 1.000000e+01 5.000000e+00 2.000000e+00 2.700000e+02 9.000000e+01 "
                 "2.000000e+00 0.000000e+00\r\n");
  DiskFileSystem fs(folder.path());
  for (bool cutEllipses : {false, true}) {
    SCOPED_TRACE(cutEllipses ? "-l" : "without -l");
    std::vector<std::string_view> arguments = {"before.txt", "after.txt", "-o", "out.svg"};
    if (cutEllipses)
      arguments.insert(arguments.begin(), "-l");
    ASSERT_EQ(RunWith(fs, arguments).status, kViewDone);
    std::string svg;
    ASSERT_TRUE(ReadFileBytes(folder.PathOf("out.svg"), svg));
    // The arcs' radii: "A rx ry ...".
    std::size_t arcs = 0;
    std::size_t elliptic = 0;
    for (std::size_t at = svg.find(" A "); at != std::string::npos; at = svg.find(" A ", at + 1)) {
      double rx = std::stod(svg.substr(at + 3));
      double ry = std::stod(svg.substr(svg.find(' ', at + 3) + 1));
      ++arcs;
      if (std::abs(rx * 2 - ry) < 0.02)  // to the two decimals written
        ++elliptic;
    }
    EXPECT_EQ(arcs, 1u);  // its right half after; the whole before is no path
    EXPECT_EQ(elliptic, cutEllipses ? 1u : 0u);
  }
}

// -y<h> draws what lies on layer h dashed in the region's colour, with an
// entry in the key; the ghosts under the after panel stay grey and whole.
TEST(RunViewTest, YDrawsTheMovedLayerDashed) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"), "ly2\r\n#\r\n 0 5 3 5\r\n");
  WriteFileBytes(folder.PathOf("after.txt"),
                 "ly2\r\n#\r\n 0 5 1 5\r\nlyF\r\n 1 5 2 5\r\nly2\r\n 2 5 3 5\r\n");
  DiskFileSystem fs(folder.path());
  struct Case {
    std::vector<std::string_view> arguments;
    std::size_t dashed;  // lines dashed in the region's colour
    std::string key;     // the key's entry for them, or nothing
  };
  const Case cases[] = {
      // The middle line, and the key's swatch; 移した図形
      {{"-yf", "before.txt", "after.txt", "-o", "out.svg"},
       2,
       ">\xe7\xa7\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2</text>"},
      {{"--english", "-yF", "before.txt", "after.txt", "-o", "out.svg"}, 2, ">moved</text>"},
      {{"-yF", "--english", "after.txt", "-o", "out.svg"}, 2, ">moved</text>"},
      {{"-y3", "--english", "before.txt", "after.txt", "-o", "out.svg"}, 0, ""},
      {{"before.txt", "after.txt", "-o", "out.svg"}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments[0]);
    ASSERT_EQ(RunWith(fs, c.arguments).status, kViewDone);
    std::string svg;
    ASSERT_TRUE(ReadFileBytes(folder.PathOf("out.svg"), svg));
    std::size_t dashed = 0;
    for (std::size_t at = svg.find("<line"); at != std::string::npos;
         at = svg.find("<line", at + 1)) {
      std::string line = svg.substr(at, svg.find("/>", at) - at);
      if (line.find("stroke-dasharray=\"3 2\"") != std::string::npos &&
          line.find("#e4002b") != std::string::npos)
        ++dashed;
    }
    EXPECT_EQ(dashed, c.dashed);
    if (c.key.empty()) {
      EXPECT_EQ(svg.find(">moved<"), std::string::npos);
    } else {
      EXPECT_NE(svg.find(c.key), std::string::npos);
    }
  }
}

TEST(RunViewTest, HelpAndWrongArguments) {
  TestFolder folder;
  DiskFileSystem fs(folder.path());
  Result help = RunWith(fs, {"--help"});
  EXPECT_EQ(help.status, kViewDone);
  EXPECT_NE(help.out.find("Usage: kageo-view [-l] [-y<h>] [--english] BEFORE AFTER -o OUT.svg"),
            std::string::npos);
  EXPECT_NE(help.out.find("parametric"), std::string::npos);
  struct Case {
    std::vector<std::string_view> arguments;
    const char* message;
  };
  const Case cases[] = {
      {{}, "kageo-view: give one exchange file, or two (before and after)\n"},
      {{"a", "b", "c", "-o", "x.svg"},
       "kageo-view: give one exchange file, or two (before and after)\n"},
      {{"a"}, "kageo-view: no picture file given (-o OUT.svg)\n"},
      {{"a", "-o"}, "kageo-view: -o needs a file name\n"},
      {{"a", "-x", "-o", "x.svg"}, "kageo-view: unknown option -x\n"},
      {{"a", "-y", "-o", "x.svg"}, "kageo-view: unknown option -y\n"},
      {{"a", "-y10", "-o", "x.svg"}, "kageo-view: unknown option -y10\n"},
      {{"a", "-yg", "-o", "x.svg"}, "kageo-view: unknown option -yg\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    Result r = RunWith(fs, c.arguments);
    EXPECT_EQ(r.status, kViewFailed);
    EXPECT_EQ(r.errors.substr(0, r.errors.find('\n') + 1), c.message);
    EXPECT_NE(r.errors.find("Usage:"), std::string::npos);
    EXPECT_EQ(r.out, "");
  }
  EXPECT_TRUE(folder.Files().empty());
}

TEST(RunViewTest, AFileThatCannotBeReadLeavesNoPicture) {
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"), kSquare);
  WriteFileBytes(folder.PathOf("old.svg"), "old");
  DiskFileSystem fs(folder.path());
  Result missing = RunWith(fs, {"before.txt", "missing.txt", "-o", "old.svg"});
  EXPECT_EQ(missing.status, kViewFailed);
  EXPECT_EQ(missing.errors, "kageo-view: cannot open missing.txt\n");
  // The file layer opens regular files only: a folder does not open.
  Result folderInput = RunWith(fs, {".", "-o", "old.svg"});
  EXPECT_EQ(folderInput.status, kViewFailed);
  EXPECT_EQ(folderInput.errors, "kageo-view: cannot open .\n");
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder.PathOf("old.svg"), bytes));
  EXPECT_EQ(bytes, "old");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"before.txt", "old.svg"}));
}

TEST(RunViewTest, APictureThatCannotBeWrittenLeavesNothingBehind) {
  for (Operation failure : {Operation::CreateNew, Operation::Write, Operation::Sync,
                            Operation::Close, Operation::Replace}) {
    SCOPED_TRACE(static_cast<int>(failure));
    TestFolder folder;
    WriteFileBytes(folder.PathOf("before.txt"), kSquare);
    WriteFileBytes(folder.PathOf("old.svg"), "old");
    DiskFileSystem disk(folder.path());
    FaultyFileSystem fs(disk, {failure, kReplacement, kEveryCall}, "old.svg");
    Result r = RunWith(fs, {"before.txt", "-o", "old.svg"});
    EXPECT_EQ(r.status, kViewFailed);
    EXPECT_EQ(r.errors, "kageo-view: cannot write old.svg\n");
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(folder.PathOf("old.svg"), bytes));
    EXPECT_EQ(bytes, "old");
    EXPECT_EQ(folder.Files(), (std::vector<std::string>{"before.txt", "old.svg"}));
  }
  // No such folder for the picture.
  TestFolder folder;
  WriteFileBytes(folder.PathOf("before.txt"), kSquare);
  DiskFileSystem fs(folder.path());
  Result r = RunWith(fs, {"before.txt", "-o", "no/such/folder.svg"});
  EXPECT_EQ(r.status, kViewFailed);
  EXPECT_EQ(r.errors, "kageo-view: cannot write no/such/folder.svg\n");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"before.txt"}));
}

// The picture is written by way of a replacement file, which passes over a
// name that is taken; the names of one seed are the same, so the first one
// can be taken beforehand.
TEST(RunViewTest, ATakenTemporaryNameIsLeftAlone) {
  constexpr std::uint64_t kSeed = 7;
  TestFolder folder;
  DiskFileSystem fs(folder.path());
  std::string taken;
  {
    ReplacementFile first(fs, "out.svg", kSeed);
    ASSERT_TRUE(first.Open());
    taken = first.name();
  }
  WriteFileBytes(folder.PathOf(taken), "someone's");
  std::string error;
  EXPECT_TRUE(WriteReplacing(fs, "out.svg", "<svg>\n</svg>\n", kSeed, error)) << error;
  std::string bytes;
  ASSERT_TRUE(ReadFileBytes(folder.PathOf("out.svg"), bytes));
  EXPECT_EQ(bytes, "<svg>\n</svg>\n") << "line feeds stay as they are";
  ASSERT_TRUE(ReadFileBytes(folder.PathOf(taken), bytes));
  EXPECT_EQ(bytes, "someone's");
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{taken, "out.svg"}));
  // RunView leaves nothing beside the picture either.
  WriteFileBytes(folder.PathOf("before.txt"), kSquare);
  EXPECT_EQ(RunWith(fs, {"before.txt", "-o", "out.svg"}).status, kViewDone);
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"before.txt", taken, "out.svg"}));
}

// A picture in another folder gets its replacement file in that folder,
// whatever dots the folders' names hold.
TEST(RunViewTest, ThePictureIsReplacedInItsOwnFolder) {
  TestFolder folder;
  std::filesystem::create_directory(folder.PathOf("a.b"));
  WriteFileBytes(folder.PathOf("before.txt"), kSquare);
  DiskFileSystem fs(folder.path());
  EXPECT_EQ(RunWith(fs, {"before.txt", "-o", "a.b/out"}).status, kViewDone);
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"a.b", "before.txt"}));
  std::vector<std::string> inside;
  for (const auto& entry : std::filesystem::directory_iterator(folder.PathOf("a.b")))
    inside.push_back(entry.path().filename().string());
  EXPECT_EQ(inside, (std::vector<std::string>{"out"}));
}

}  // namespace
}  // namespace kageo::view
