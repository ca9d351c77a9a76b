// What the tests of whole runs share: the texts kageo writes, the square that
// one line record is cut by, and a fixture that runs kageo on the real disk
// of a temporary folder.
#ifndef KAGEO_TESTS_RUN_TEST_FIXTURE_H_
#define KAGEO_TESTS_RUN_TEST_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/text_sink.h"
#include "driver/run.h"
#include "files/disk_file_system.h"
#include "test_folder.h"

namespace kageo::testing {

// The banner, converted from its text with
// `iconv -f UTF-8 -t CP932`, each line followed by a line feed.
inline constexpr std::string_view kBanner =
    // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
    // □                                                      □
    "\x81\xa0                                                      \x81\xa0\n"
    // ■      アサギリカザミドリ   外部変形 for JW_CAD        ■
    "\x81\xa1      \x83\x41\x83\x54\x83\x4d\x83\x8a\x83\x4a\x83\x55\x83\x7e\x83\x68\x83\x8a"
    "   \x8a\x4f\x95\x94\x95\xcf\x8c\x60 for JW_CAD        \x81\xa1\n"
    // □      KAGEO.exe (多角形内  図形消去プログラム)        □
    "\x81\xa0      KAGEO.exe (\x91\xbd\x8a\x70\x8c\x60\x93\xe0  \x90\x7d\x8c\x60\x8f\xc1"
    "\x8b\x8e\x83\x76\x83\x8d\x83\x4f\x83\x89\x83\x80)        \x81\xa0\n"
    // ■                                                      ■
    "\x81\xa1                                                      \x81\xa1\n"
    // □                    Last Modified: 24Mar1998          □
    "\x81\xa0                    Last Modified: 24Mar1998          \x81\xa0\n"
    // ■                                   Version 1.2        ■
    "\x81\xa1                                   Version 1.2        \x81\xa1\n"
    // □                                                      □
    "\x81\xa0                                                      \x81\xa0\n"
    // ■□■□■□■□■□■□■□■□■□■□■□■□■□■□■
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0"
    "\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\x81\xa0\x81\xa1\n"
    // (empty line)
    "\n"
    //   外部処理実行中 (時間がかかります)     AUTO.JWCに図面を待避しました。
    "  \x8a\x4f\x95\x94\x8f\x88\x97\x9d\x8e\xc0\x8d\x73\x92\x86 (\x8e\x9e\x8a\xd4\x82\xaa"
    "\x82\xa9\x82\xa9\x82\xe8\x82\xdc\x82\xb7)     AUTO.JWC\x82\xc9\x90\x7d\x96\xca\x82\xf0"
    "\x91\xd2\x94\xf0\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42\n"
    // (empty line)
    "\n";

// "要素数オーバー    MAX=50000" on standard error, for the drafter: the host
// only reports that nothing ran.
inline constexpr std::string_view kTooManyRecordsMessage =
    "\x97\x76\x91\x66\x90\x94\x83\x49\x81\x5b\x83\x6f\x81\x5b    MAX=50000\n";
// "he  範囲エラー" and CR LF.
inline constexpr std::string_view kRangeErrorRecord =
    "he  \x94\xcd\x88\xcd\x83\x47\x83\x89\x81\x5b\r\n";
// "消去範囲の指定が変です pp= ".
inline constexpr std::string_view kBadRegionMessage =
    "\x8f\xc1\x8b\x8e\x94\xcd\x88\xcd\x82\xcc\x8e\x77\x92\xe8\x82\xaa\x95\xcf\x82\xc5"
    "\x82\xb7 pp= ";

inline constexpr std::string_view kDefaultClosing =
    "cn14\r\npn14\r\nlg14\r\nly14\r\nlt20\r\nlc20\r\n";

// One line record on its way: the line 0 5 20 5 through the
// square (5, 0), (15, 0), (15, 10), (5, 10), as the host writes it.
inline constexpr std::string_view kSquareInput =
    "hq\r\nhp1+ 5 0\r\nhp2+ 15 0\r\nhp3+ 15 10\r\nhp4+ 5 10\r\nlc1\r\nlt1\r\n#\r\n 0 5 20 5\r\n";
inline constexpr std::string_view kSquareOutput =
    "hd\r\nlc1\r\nlt1\r\n#\r\n"
    " 0.000000e+00 5.000000e+00 5.000000e+00 5.000000e+00\r\n"
    " 1.500000e+01 5.000000e+00 2.000000e+01 5.000000e+00\r\n"
    "cn14\r\npn14\r\nlg14\r\nly14\r\nlt1\r\nlc1\r\n";

inline std::string Progress(unsigned record, unsigned count) {
  return "  Now, processing......" + std::to_string(record) + "/" + std::to_string(count) + "\r";
}

// count records, each "lx<n>\r\n" (an l record, copied unchanged).
inline std::string CopiedRecords(unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += "lx" + std::to_string(i) + "\r\n";
  return text;
}

class RunTest : public ::testing::Test {
 protected:
  int Run(std::vector<std::string_view> arguments, FileSystem& fs) {
    return RunTool(arguments, fs, console_, errors_);
  }
  int Run(std::vector<std::string_view> arguments = {}) { return Run(std::move(arguments), disk_); }

  void WriteExchange(std::string_view bytes) {
    WriteFileBytes(folder_.PathOf(kExchangeFileName), std::string(bytes));
  }
  std::string Exchange() const { return Bytes(kExchangeFileName); }
  std::string Bytes(const std::string& name) const {
    std::string bytes;
    EXPECT_TRUE(ReadFileBytes(folder_.PathOf(name), bytes)) << name << " is missing";
    return bytes;
  }

  TestFolder folder_;
  DiskFileSystem disk_{folder_.path()};
  StringSink console_;
  StringSink errors_;
};

}  // namespace kageo::testing

#endif  // KAGEO_TESTS_RUN_TEST_FIXTURE_H_
