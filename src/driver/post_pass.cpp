#include "driver/post_pass.h"

#include <ostream>
#include <string>
#include <utility>

namespace kageo {

std::ostream& operator<<(std::ostream& os, PostPassClass cls) {
  switch (cls) {
    case PostPassClass::Header:
      return os << "Header";
    case PostPassClass::Line:
      return os << "Line";
    case PostPassClass::Separator:
      return os << "Separator";
    case PostPassClass::Other:
      return os << "Other";
  }
  return os;
}

PostPassClass ClassifyPostPassLine(std::string_view line) {
  if (line.size() >= 2 && line[0] == 'p' && line[1] == 'l')
    return PostPassClass::Header;
  if (!line.empty() && line[0] == ' ')
    return PostPassClass::Line;
  if (!line.empty() && line[0] == '#')
    return PostPassClass::Separator;
  return PostPassClass::Other;
}

void RunPolylinePostPass(DosLineReader& in, TextSink& out) {
  struct WindowLine {
    std::string text;
    PostPassClass cls = PostPassClass::Other;
  };
  WindowLine oldest, middle, newest;
  unsigned long count = 0;
  while (in.ReadLine(newest.text)) {
    ++count;
    newest.cls = ClassifyPostPassLine(newest.text);
    if (oldest.cls == PostPassClass::Header && middle.cls == PostPassClass::Line &&
        newest.cls == PostPassClass::Separator) {
      oldest.text = "#pl\n";
    }
    if (count >= 3)
      out.Write(oldest.text);
    oldest = std::move(middle);
    middle = std::move(newest);
    newest = WindowLine();
  }
  out.Write(oldest.text);
  out.Write(middle.text);
}

}  // namespace kageo
