// The last pass over the work file: a polyline block that holds a single line
// record loses its polyline header.
#ifndef KAGEO_DRIVER_POST_PASS_H_
#define KAGEO_DRIVER_POST_PASS_H_

#include <iosfwd>
#include <string_view>

#include "common/text_sink.h"
#include "files/dos_file_sink.h"
#include "files/dos_line_reader.h"

namespace kageo {

enum class PostPassClass { Header, Line, Separator, Other };
std::ostream& operator<<(std::ostream& os, PostPassClass cls);

// Header: a pl line; Line: a blank first (a line record); Separator: "#"
// first; Other: everything else.
PostPassClass ClassifyPostPassLine(std::string_view line);

// Copies every line of in to out once and in order, through a window of
// three lines; a pl line followed by exactly one line record and then a "#"
// line is replaced by "#pl\n".
// Lines already in the DOS form that the rewrite cannot change are copied
// as they stand, in runs.
void RunPolylinePostPass(DosLineReader& in, DosFileSink& out);

}  // namespace kageo

#endif  // KAGEO_DRIVER_POST_PASS_H_
