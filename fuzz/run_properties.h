// What must hold for every whole run, whatever the exchange file holds: the
// checks of the whole-run fuzz target, shared with the test that replays
// its seeds and the inputs it once found.
//
// An input is a header of six bytes, then the exchange file:
//   byte 0  options: 1 -u, 2 -c, 4 -b, 8 -b1, 16 -b2, 32 -m, 64 -o, 128 -e<key>
//   byte 1  the key of -e, as a signed byte written in decimal
//   byte 2  1: the folder holds leftovers of earlier runs and a file of
//              someone else's beside the exchange file;
//           2: 50000 empty records come before the exchange file's bytes,
//              so that any record in them passes the limit of 50000;
//           the other six bits: the most bytes a read hands out (0: all)
//   byte 3  more options: 1 -l, 2 -p, 4 -k, 8 -n, 16 -y<layer>, 32 the strict
//           erase key with its key; 64 and 128 are free
//   byte 4  the low four bits: the hexadecimal digit of -y; the next three
//           its form: 0 ASCII, 1 ASCII capitals, 2 full-width with capitals,
//           3 full-width with small letters, 4 between an ideographic space
//           and a blank, 5 nothing, 6 the digit twice, 7 a letter after f
//   byte 5  the key of the strict erase key, as a signed byte in decimal
// The options are listed, with where each one's argument comes from, in
// kFuzzedOptions (run_properties.cpp); those kageo does not take yet are
// switched off there, and their bits then set nothing. A shorter input has
// zeros for the missing header bytes.
#ifndef KAGEO_FUZZ_RUN_PROPERTIES_H_
#define KAGEO_FUZZ_RUN_PROPERTIES_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/number_writer.h"

namespace kageo::fuzzing {

struct RunInput {
  std::vector<std::string> arguments;
  std::string exchange;                   // the exchange file's bytes
  bool leftovers = false;                 // files of earlier runs and of others in the folder
  std::size_t readChunk = 0;              // the most bytes one read hands out; 0 for no limit
  bool recordCap = true;                  // off with -n: no limit of 50000 records
  NumberText numberText = NumberText::E;  // Shortest with -p
};

RunInput DecodeRunInput(std::string_view bytes);

// The records a run counts in an exchange file: its lines up to the first
// Ctrl-Z, carriage returns dropped, a last line without a line feed
// counting when anything is left of it.
unsigned long CountRecords(std::string_view exchange);

// Each check returns what is wrong, or nothing when the property holds.

// Every line ends in CR LF, a carriage return stands only before a line
// feed, and no Ctrl-Z is left in the bytes.
std::string CheckDosLines(std::string_view result);

// Every figure line of result (a line record, a ci or a pt record) that is
// not one of the input's records copied as read is one kageo wrote itself:
// its kind's numbers in form ("%e", or the shortest texts under -p) and
// nothing else (four for a line record, three or seven for ci, two for pt),
// each reading back, through the record grammar and the number scanner, to
// the value that prints as it stands.
std::string CheckFigureLines(std::string_view result,
                             std::string_view input,
                             NumberText form = NumberText::E);

// Runs kageo on the input in an in-memory folder and checks everything that
// must hold after a run: the status, the exchange file either complete or
// exactly as it was, the lines of the result, the files left in the folder,
// the lock released and the file layer used as it promises; when the input
// asks for short reads, also that whole reads give the same run.
std::string CheckWholeRun(std::string_view bytes);

}  // namespace kageo::fuzzing

#endif  // KAGEO_FUZZ_RUN_PROPERTIES_H_
