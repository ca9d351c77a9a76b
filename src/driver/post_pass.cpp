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

namespace {

// The class of a line from its first one or two characters: only a p needs
// the second.
PostPassClass ClassOfStart(char first, char second) {
  char start[2] = {first, second};
  return ClassifyPostPassLine(std::string_view(start, first == '\n' ? 1 : 2));
}

}  // namespace

// Streams every line but the ones the rewrite may change: a pl line and the
// line record after it wait for the class of the line after them. So a
// long line is held at most once, and only when it follows a pl line.
void RunPolylinePostPass(DosLineReader& in, DosFileSink& out) {
  enum class Held { Nothing, Header, HeaderAndLine };
  Held held = Held::Nothing;
  std::string header;
  std::string line;
  std::string_view piece;
  for (;;) {
    if (held == Held::Nothing) {
      // A line that is never held: all but a pl line.
      std::string_view lines = in.ReadDosLinesNotBeginningWith("pl");
      if (!lines.empty()) {
        out.WriteDos(lines);
        continue;
      }
      if (in.midLine()) {
        // The rest of a line whose start came with the lines before it.
        while (in.ReadPiece(piece)) {
          out.Write(piece);
          if (piece.back() == '\n')
            break;
        }
        continue;
      }
    }
    if (!in.ReadPiece(piece))
      break;
    // The first piece of a line; a lone "p" needs the next one as well.
    std::string_view first = piece;
    char second = first.size() > 1 ? first[1] : '\n';
    if (first == "p") {
      first = "p";  // the next read may reuse the buffer the piece lies in
      in.ReadPiece(piece);
      second = piece[0];
    } else {
      piece = std::string_view();
    }
    PostPassClass cls = ClassOfStart(first[0], second);
    bool ended = (piece.empty() ? first : piece).back() == '\n';

    if (held == Held::HeaderAndLine) {
      out.Write(cls == PostPassClass::Separator ? std::string_view("#pl\n") : header);
      out.Write(line);
      held = Held::Nothing;
    } else if (held == Held::Header && cls != PostPassClass::Line) {
      out.Write(header);
      held = Held::Nothing;
    }
    std::string* keep = nullptr;
    if (held == Held::Header) {
      keep = &line;
      held = Held::HeaderAndLine;
    } else if (cls == PostPassClass::Header) {
      keep = &header;
      held = Held::Header;
    }
    // The rest of the line: kept, or written on the way.
    auto take = [&](std::string_view text) {
      if (keep != nullptr) {
        keep->append(text);
      } else {
        out.Write(text);
      }
    };
    if (keep != nullptr)
      keep->clear();
    take(first);
    if (!piece.empty())
      take(piece);
    while (!ended && in.ReadPiece(piece)) {
      take(piece);
      ended = piece.back() == '\n';
    }
  }
  if (held != Held::Nothing)
    out.Write(header);
  if (held == Held::HeaderAndLine)
    out.Write(line);
}

}  // namespace kageo
