#include "view/svg_picture.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "common/angles.h"

namespace kageo::view {
namespace {

// Layout, in pixels.
constexpr double kFitSize = 520.0;  // the longer side of the drawing
constexpr double kPad = 24.0;       // between the drawing and its frame
constexpr double kMinFrameWidth = 220.0;
constexpr double kMinFrameHeight = 120.0;
constexpr double kOuter = 16.0;  // around the picture
constexpr double kGap = 28.0;    // between the panels
constexpr double kTitleHeight = 24.0;
constexpr double kBarHeight = 34.0;  // under the frame, for the scale bar
constexpr double kPointMark = 2.2;   // the radius of a point's dot
constexpr double kStrokeWidth = 1.2;
// FitFrame takes a longer side below this as no size at all, because RenderSvg divides by that
// side.
constexpr double kSmallestExtent = 1e-6;  // drawing units

// lc colours 1 to 9; every other value is grey.
constexpr const char* kPalette[] = {"#1f77b4", "#222222", "#2ca02c", "#b8860b", "#c51b8a",
                                    "#0f8b8d", "#8c564b", "#7b3fbf", "#ff7f0e"};
constexpr const char* kOtherColour = "#9a9a9a";
constexpr const char* kRegionColour = "#e4002b";
// What was erased, under the figures of the after panel: paler than any
// figure's colour, so that every kept figure stands out over its ghost.
constexpr const char* kGhostColour = "#d4d4d4";

const char* ColourOf(int lc) { return lc >= 1 && lc <= 9 ? kPalette[lc - 1] : kOtherColour; }

// Figures kageo -y moved instead of erasing are drawn in the region's
// colour, their lines and arcs dashed.
constexpr const char* kMovedDashes = "3 2";

// How a figure is inked: in its lc colour (in the region's when it was
// moved), or as a ghost.
enum class Ink { ByColour, Ghost };

const char* InkOf(Ink ink, int lc, bool moved) {
  if (ink == Ink::Ghost)
    return kGhostColour;
  return moved ? kRegionColour : ColourOf(lc);
}

// A moved line or arc is dashed, unless it is drawn as a ghost.
bool IsDashed(Ink ink, bool moved) { return moved && ink != Ink::Ghost; }

double Radians(double degrees) { return degrees * Pi() / 180.0; }
double Degrees(double radians) { return radians * 180.0 / Pi(); }

// True when angle (degrees) lies on the arc from start over sweep, ends included.
bool IsOnSweep(double angle, double start, double sweep) {
  // fmod keeps the sign of its first operand, so a negative rest is lifted into one turn. Start
  // 270, sweep 180: angle 0 gives -270, then 90, and lies on the arc; angle 180 gives -90, then
  // 270, and does not.
  double from = std::fmod(angle - start, 360.0);
  if (from < 0.0)
    from += 360.0;
  return from <= sweep;
}

// Grows a box around the points it is given. frame() means something only once empty() is false.
class Extent {
 public:
  void Add(Point2 p) {
    // The first point becomes the whole box. Starting from a zero frame instead would pull the
    // origin into every picture.
    if (empty_) {
      frame_ = {p.x, p.y, p.x, p.y};
      empty_ = false;
      return;
    }
    frame_.minX = std::min(frame_.minX, p.x);
    frame_.minY = std::min(frame_.minY, p.y);
    frame_.maxX = std::max(frame_.maxX, p.x);
    frame_.maxY = std::max(frame_.maxY, p.y);
  }
  bool empty() const { return empty_; }
  Frame frame() const { return frame_; }

 private:
  Frame frame_;
  bool empty_ = true;
};

// Adds the tight box of an arc: its two ends and those of its four extreme points that the sweep
// reaches. The box of the full ellipse would leave blank space around a short arc.
void AddConic(Extent& extent, const ConicShape& c) {
  double a = c.radius;
  double b = c.radius * c.ratio;
  double phi = Radians(c.tilt);
  // Where the outline runs parallel to an axis.
  double tx = Degrees(std::atan2(-b * std::sin(phi), a * std::cos(phi)));
  // Both angles are parameters as PointAt takes them, found by setting the derivative of x and
  // then of y to zero; the opposite extreme lies 180 further on. An untilted conic gives 0 and 90,
  // so the candidates are 0, 180, 90 and 270.
  double ty = Degrees(std::atan2(b * std::cos(phi), a * std::sin(phi)));
  for (double t : {tx, tx + 180.0, ty, ty + 180.0}) {
    if (IsOnSweep(t, c.start, c.sweep))
      extent.Add(PointAt(c, t));
  }
  // The ends bound the arc when no extreme lies on it, and they make up for an extreme that
  // rounding in IsOnSweep puts just outside an end.
  extent.Add(PointAt(c, c.start));
  extent.Add(PointAt(c, c.start + c.sweep));
}

// The height of a text's characters, in drawing units: a full-width cell
// along the baseline.
double TextHeight(const TextShape& t) {
  double length = std::hypot(t.vector.x, t.vector.y);
  if (t.vertical) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are passed over, so this counts
    // characters, not bytes.
    for (char ch : t.text) count += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return count == 0 ? 0.0 : length / static_cast<double>(count);
  }
  // A baseline of 3 units over 2 cells gives a height of 1.5; no cells give 0 instead of a
  // division by zero.
  return t.cells == 0.0 ? 0.0 : length / t.cells;
}

// Adds the baseline and the corners of the box that the characters fill around it. The box follows
// from the baseline and TextHeight alone, as no font is measured.
void AddText(Extent& extent, const TextShape& t) {
  Point2 end{t.start.x + t.vector.x, t.start.y + t.vector.y};
  extent.Add(t.start);
  extent.Add(end);
  double length = std::hypot(t.vector.x, t.vector.y);
  // Without a length there is no direction to build the normal from, and the division below would
  // fail; the start alone counts.
  if (length == 0.0)
    return;
  double h = TextHeight(t);
  // The normal to the left of the baseline: the characters' up.
  Point2 up{-t.vector.y / length * h, t.vector.x / length * h};
  // Vertical characters are centred on their baseline and reach half a height to either side, as
  // WriteText draws them; level ones stand on it. A level baseline of (10, 0) with height 2 has up
  // = (0, 2) and covers y from 0 to 2 above its start.
  double below = t.vertical ? -0.5 : 0.0;
  double above = t.vertical ? 0.5 : 1.0;
  for (Point2 p : {t.start, end}) {
    extent.Add({p.x + up.x * below, p.y + up.y * below});
    extent.Add({p.x + up.x * above, p.y + up.y * above});
  }
}

// Drawing units to the pixels of one panel.
struct PixelMap {
  double scale;
  double left;    // the pixel x of the frame's minX
  double bottom;  // the pixel y of the frame's minY
  Frame frame;
  double X(double x) const { return left + (x - frame.minX) * scale; }
  // Subtracts because pixel y grows downwards. A single 10 by 10 drawing has scale 52 and bottom
  // 584, so its lower edge lands on 584 and its upper edge on 64.
  double Y(double y) const { return bottom - (y - frame.minY) * scale; }
};

// Collects the document as text. Nothing is escaped here, so text from a drawing or a title goes
// through EscapeXml before it is passed in.
class SvgWriter {
 public:
  void Attribute(std::string_view name, double value) {
    // The view refers to a temporary string, which lives until this call returns; the other
    // overload copies it into out_ before that.
    Attribute(name, std::string_view(FormatNumber(value)));
  }
  void Attribute(std::string_view name, std::string_view value) {
    out_ += ' ';
    out_ += name;
    out_ += "=\"";
    out_ += value;
    out_ += '"';
  }
  // Leaves the tag open so that attributes can follow; the caller ends it with Raw, by "/>" or
  // ">".
  void Open(std::string_view element) {
    out_ += '<';
    out_ += element;
  }
  void Raw(std::string_view text) { out_ += text; }
  std::string& text() { return out_; }

 private:
  std::string out_;
};

// The value of a transform attribute: a turn about (x, y) in pixels, clockwise on the screen for
// positive degrees. Callers therefore negate angles measured with y up.
std::string Rotation(double degrees, double x, double y) {
  return "rotate(" + FormatNumber(degrees) + ' ' + FormatNumber(x) + ' ' + FormatNumber(y) + ')';
}

void WriteLine(SvgWriter& w, const PixelMap& m, const LineShape& line, Ink ink) {
  w.Open("line");
  w.Attribute("x1", m.X(line.from.x));
  w.Attribute("y1", m.Y(line.from.y));
  w.Attribute("x2", m.X(line.to.x));
  w.Attribute("y2", m.Y(line.to.y));
  w.Attribute("stroke", InkOf(ink, line.colour, line.moved));
  if (IsDashed(ink, line.moved))
    w.Attribute("stroke-dasharray", kMovedDashes);
  w.Raw("/>\n");
}

void WriteConic(SvgWriter& w, const PixelMap& m, const ConicShape& c, Ink ink) {
  double cx = m.X(c.centre.x);
  double cy = m.Y(c.centre.y);
  double rx = c.radius * m.scale;
  double ry = c.radius * c.ratio * m.scale;
  bool circle = c.ratio == 1.0;
  if (c.IsWhole()) {
    w.Open(circle ? "circle" : "ellipse");
    w.Attribute("cx", cx);
    w.Attribute("cy", cy);
    if (circle) {
      w.Attribute("r", rx);
    } else {
      w.Attribute("rx", rx);
      w.Attribute("ry", ry);
      // The picture's y runs down, so a counter-clockwise tilt turns the
      // other way round.
      if (c.tilt != 0.0)
        w.Attribute("transform", Rotation(-c.tilt, cx, cy));
    }
  } else {
    Point2 from = PointAt(c, c.start);
    Point2 to = PointAt(c, c.start + c.sweep);
    // Counter-clockwise with y up is sweep flag 0 with y down.
    std::string d = "M " + FormatNumber(m.X(from.x)) + ' ' + FormatNumber(m.Y(from.y)) + " A " +
                    FormatNumber(rx) + ' ' + FormatNumber(ry) + ' ' + FormatNumber(-c.tilt) +
                    (c.sweep > 180.0 ? " 1 0 " : " 0 0 ") + FormatNumber(m.X(to.x)) + ' ' +
                    FormatNumber(m.Y(to.y));
    w.Open("path");
    w.Attribute("d", d);
  }
  w.Attribute("stroke", InkOf(ink, c.colour, c.moved));
  if (IsDashed(ink, c.moved))
    w.Attribute("stroke-dasharray", kMovedDashes);
  w.Raw("/>\n");
}

void WritePoint(SvgWriter& w, const PixelMap& m, const PointShape& p, Ink ink) {
  w.Open("circle");
  w.Attribute("class", "point");
  w.Attribute("cx", m.X(p.at.x));
  w.Attribute("cy", m.Y(p.at.y));
  w.Attribute("r", kPointMark);
  w.Attribute("fill", InkOf(ink, p.colour, p.moved));
  w.Attribute("stroke", "none");
  w.Raw("/>\n");
}

// Splits UTF-8 text into its characters.
std::vector<std::string_view> Characters(std::string_view text) {
  std::vector<std::string_view> characters;
  std::size_t begin = 0;
  for (std::size_t i = 1; i <= text.size(); ++i) {
    // A character ends where the next byte is no continuation byte, or at the end of the text; the
    // loop runs up to size() so that the last one is closed too. The views point into text, which
    // must outlive them.
    if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      characters.push_back(text.substr(begin, i - begin));
      begin = i;
    }
  }
  return characters;
}

void WriteText(SvgWriter& w, const PixelMap& m, const TextShape& t, Ink ink) {
  if (t.text.empty())
    return;
  double x = m.X(t.start.x);
  double y = m.Y(t.start.y);
  double length = std::hypot(t.vector.x, t.vector.y) * m.scale;
  // Without a baseline the text stands level at a legible size.
  double size = length == 0.0 ? 12.0 : TextHeight(t) * m.scale;
  double angle = length == 0.0 ? 0.0 : Degrees(std::atan2(t.vector.y, t.vector.x));
  if (!t.vertical) {
    w.Open("text");
    w.Attribute("x", x);
    w.Attribute("y", y);
    w.Attribute("font-size", size);
    if (length != 0.0) {
      w.Attribute("textLength", length);
      w.Attribute("lengthAdjust", "spacingAndGlyphs");
    }
    if (angle != 0.0)
      w.Attribute("transform", Rotation(-angle, x, y));
    w.Attribute("fill", InkOf(ink, t.colour, t.moved));
    w.Raw(">");
    w.Raw(EscapeXml(t.text));
    w.Raw("</text>\n");
    return;
  }
  // Upright characters stacked along the baseline: in a frame turned so
  // that the baseline runs down the picture, each one centred on it.
  std::vector<std::string_view> characters = Characters(t.text);
  w.Open("g");
  w.Attribute("class", "vertical");
  w.Attribute("font-size", size);
  w.Attribute("text-anchor", "middle");
  w.Attribute("fill", InkOf(ink, t.colour, t.moved));
  if (length != 0.0 && angle != -90.0)
    w.Attribute("transform", Rotation(-(angle + 90.0), x, y));
  w.Raw(">\n");
  for (std::size_t i = 0; i < characters.size(); ++i) {
    w.Open("text");
    w.Attribute("x", x);
    w.Attribute("y", y + (static_cast<double>(i) + 0.88) * size);
    w.Raw(">");
    w.Raw(EscapeXml(characters[i]));
    w.Raw("</text>\n");
  }
  w.Raw("</g>\n");
}

void WriteRegion(SvgWriter& w, const PixelMap& m, const std::vector<Point2>& corners) {
  if (corners.empty())
    return;
  std::string points;
  double sumX = 0.0;
  double sumY = 0.0;
  for (Point2 p : corners) {
    if (!points.empty())
      points += ' ';
    points += FormatNumber(m.X(p.x)) + ',' + FormatNumber(m.Y(p.y));
    sumX += m.X(p.x);
    sumY += m.Y(p.y);
  }
  // The mean of the corners in pixels, used only to tell which way is outwards for the numbers.
  double middleX = sumX / static_cast<double>(corners.size());
  double middleY = sumY / static_cast<double>(corners.size());
  w.Raw("<g class=\"region\">\n");
  w.Open("polygon");
  w.Attribute("points", points);
  w.Attribute("fill", kRegionColour);
  w.Attribute("fill-opacity", "0.06");
  w.Attribute("stroke", kRegionColour);
  w.Attribute("stroke-width", 1.4);
  w.Attribute("stroke-dasharray", "6 4");
  w.Raw("/>\n");
  for (std::size_t i = 0; i < corners.size(); ++i) {
    double x = m.X(corners[i].x);
    double y = m.Y(corners[i].y);
    w.Open("circle");
    w.Attribute("cx", x);
    w.Attribute("cy", y);
    w.Attribute("r", 2.5);
    w.Attribute("fill", kRegionColour);
    w.Raw("/>\n");
    // The number stands outside the corner, away from the middle.
    double dx = x - middleX;
    double dy = y - middleY;
    double d = std::hypot(dx, dy);
    // A corner on the mean itself, such as a lone corner, has no outward direction; its number
    // goes straight up, which also avoids dividing by zero.
    if (d == 0.0) {
      dx = 0.0;
      dy = -1.0;
      d = 1.0;
    }
    w.Open("text");
    w.Attribute("x", x + dx / d * 11.0);
    // The number is 11 pixels out; the further 4 lower the baseline so that the digits sit about
    // level with that spot.
    w.Attribute("y", y + dy / d * 11.0 + 4.0);
    w.Attribute("font-size", 11.0);
    w.Attribute("text-anchor", "middle");
    w.Attribute("fill", kRegionColour);
    w.Raw(">");
    w.Raw(std::to_string(i + 1));
    w.Raw("</text>\n");
  }
  w.Raw("</g>\n");
}

void WriteScaleBar(SvgWriter& w, const PixelMap& m, double left, double top) {
  Frame f = m.frame;
  // Aims at a quarter of the longer side, so the bar is at most about 130 pixels long. A side of
  // 10 units gives a limit of 2.5, a bar of 2 units and 104 pixels.
  BarLength bar = NiceLength(std::max(f.maxX - f.minX, f.maxY - f.minY) / 4.0);
  double length = bar.Value() * m.scale;
  double y = top + 14.0;
  w.Raw("<g class=\"scale\" stroke=\"#444444\" stroke-width=\"1\">\n");
  std::string d = "M " + FormatNumber(left) + ' ' + FormatNumber(y - 4.0) + " V " +
                  FormatNumber(y) + " H " + FormatNumber(left + length) + " V " +
                  FormatNumber(y - 4.0);
  w.Open("path");
  w.Attribute("d", d);
  w.Attribute("fill", "none");
  w.Raw("/>\n");
  w.Open("text");
  w.Attribute("x", left + length + 6.0);
  w.Attribute("y", y + 4.0);
  w.Attribute("font-size", 11.0);
  w.Attribute("fill", "#444444");
  w.Attribute("stroke", "none");
  w.Raw(">");
  w.Raw(bar.Text());
  w.Raw("</text>\n</g>\n");
}

// The width of a label in the key's font, as near as a picture without
// fonts can tell: a full-width character (three UTF-8 bytes or more) takes a
// whole cell, any other about 0.6 of one.
double LabelWidth(std::string_view label, double fontSize) {
  double cells = 0.0;
  for (std::string_view c : Characters(label)) cells += c.size() >= 3 ? 1.0 : 0.6;
  return cells * fontSize;
}

// The key's words for an lc value, 0 standing for every value outside 1 to 9.
std::string ColourLabel(int lc, Language language) {
  if (language == Language::English)
    return lc == 0 ? "other" : "colour " + std::to_string(lc);
  // "その他" (other) and "線色" (line colour) with its number, as the host names them.
  return lc == 0 ? "\xe3\x81\x9d\xe3\x81\xae\xe4\xbb\x96"
                 : "\xe7\xb7\x9a\xe8\x89\xb2" + std::to_string(lc);
}

bool IsEmpty(const Drawing& d) {
  return d.lines.empty() && d.conics.empty() && d.points.empty() && d.texts.empty();
}

// The colours the panel's figures use, as a key beside the scale bar: lc 1
// to 9 by number, every other value as one grey "other", the moved figures
// of -y, dashed, then the ghosts' grey when the panel shows any.
void WriteColourKey(SvgWriter& w,
                    const Drawing& d,
                    const Drawing* ghosts,
                    Language language,
                    double right,
                    double top) {
  std::set<int> used;
  bool anyMoved = false;
  auto note = [&](int lc, bool moved) {
    if (moved)
      anyMoved = true;
    else
      used.insert(lc >= 1 && lc <= 9 ? lc : 0);
  };
  for (const LineShape& s : d.lines) note(s.colour, s.moved);
  for (const ConicShape& s : d.conics) note(s.colour, s.moved);
  for (const PointShape& s : d.points) note(s.colour, s.moved);
  for (const TextShape& s : d.texts) note(s.colour, s.moved);
  struct Entry {
    std::string label;
    const char* colour;
    bool dashed;
  };
  std::vector<Entry> entries;
  // Grey last, after the numbered colours.
  for (auto lc = used.upper_bound(0); lc != used.end(); ++lc)
    entries.push_back({ColourLabel(*lc, language), ColourOf(*lc), false});
  if (used.count(0) != 0)
    entries.push_back({ColourLabel(0, language), kOtherColour, false});
  if (anyMoved) {
    // "移した図形" (moved figures)
    entries.push_back({language == Language::English
                           ? "moved"
                           : "\xe7\xa7\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2",
                       kRegionColour, true});
  }
  if (ghosts != nullptr && !IsEmpty(*ghosts)) {
    // "消去した図形" (erased figures)
    entries.push_back(
        {language == Language::English
             ? "erased"
             : "\xe6\xb6\x88\xe5\x8e\xbb\xe3\x81\x97\xe3\x81\x9f\xe5\x9b\xb3\xe5\xbd\xa2",
         kGhostColour, false});
  }
  if (entries.empty())
    return;
  constexpr double kFontSize = 11.0;
  constexpr double kSwatch = 15.0;  // the colour's stroke and the space after it
  constexpr double kSpacing = 10.0;
  double width = 0.0;
  for (const Entry& e : entries) width += kSwatch + LabelWidth(e.label, kFontSize) + kSpacing;
  double x = right - width;
  double y = top + 14.0;
  w.Raw("<g class=\"key\" font-size=\"11\" fill=\"#444444\">\n");
  for (const Entry& e : entries) {
    w.Open("line");
    w.Attribute("x1", x);
    w.Attribute("y1", y);
    w.Attribute("x2", x + 12.0);
    w.Attribute("y2", y);
    w.Attribute("stroke", e.colour);
    w.Attribute("stroke-width", 3.0);
    if (e.dashed)
      w.Attribute("stroke-dasharray", kMovedDashes);
    w.Raw("/>\n");
    w.Open("text");
    w.Attribute("x", x + kSwatch);
    w.Attribute("y", y + 4.0);
    w.Raw(">");
    w.Raw(e.label);
    w.Raw("</text>\n");
    x += kSwatch + LabelWidth(e.label, kFontSize) + kSpacing;
  }
  w.Raw("</g>\n");
}

// The lines, arcs and points of a drawing, which the group around them strokes.
void WriteStrokedFigures(SvgWriter& w, const PixelMap& m, const Drawing& d, Ink ink) {
  for (const LineShape& line : d.lines) WriteLine(w, m, line, ink);
  for (const ConicShape& conic : d.conics) WriteConic(w, m, conic, ink);
  for (const PointShape& point : d.points) WritePoint(w, m, point, ink);
}

}  // namespace

// The angle is the ellipse's parameter, counted from its own first axis before the tilt, not the
// direction seen from the centre. With ratio 2 and no tilt, angle 45 gives a point that lies in
// direction 63.4. Start, sweep and the extremes in AddConic are all meant this way.
Point2 PointAt(const ConicShape& c, double angle) {
  double t = Radians(angle);
  double phi = Radians(c.tilt);
  double u = c.radius * std::cos(t);
  double v = c.radius * c.ratio * std::sin(t);
  if (c.tilt == 0.0)
    return {c.centre.x + u, c.centre.y + v};
  return {c.centre.x + u * std::cos(phi) - v * std::sin(phi),
          c.centre.y + u * std::sin(phi) + v * std::cos(phi)};
}

Frame FitFrame(const std::vector<Panel>& panels) {
  Extent extent;
  auto addDrawing = [&](const Drawing& d) {
    for (const LineShape& l : d.lines) {
      extent.Add(l.from);
      extent.Add(l.to);
    }
    for (const ConicShape& c : d.conics) AddConic(extent, c);
    for (const PointShape& p : d.points) extent.Add(p.at);
    for (const TextShape& t : d.texts) AddText(extent, t);
  };
  for (const Panel& panel : panels) {
    addDrawing(*panel.drawing);
    if (panel.ghosts != nullptr)
      addDrawing(*panel.ghosts);
    for (Point2 p : panel.region) extent.Add(p);
  }
  if (extent.empty())
    return {0.0, 0.0, 1.0, 1.0};
  Frame f = extent.frame();
  // Below a millionth of a unit (down to nothing at all) there is nothing
  // to scale up: the frame becomes one unit around the middle.
  if (std::max(f.maxX - f.minX, f.maxY - f.minY) < kSmallestExtent) {
    double x = f.minX / 2.0 + f.maxX / 2.0;
    double y = f.minY / 2.0 + f.maxY / 2.0;
    f = {x - 0.5, y - 0.5, x + 0.5, y + 0.5};
  }
  return f;
}

namespace {

// 10 to the power e by exact steps of the basic operations, so that every
// platform gets the same value (C runtimes' pow and log10 differ in the last
// bit); exact for |e| up to 22, which covers every frame the picture fits.
double PowerOfTen(int e) {
  double power = 1.0;
  for (int i = 0; i < (e < 0 ? -e : e); ++i) power *= 10.0;
  // Dividing once at the end rounds once; multiplying by 0.1, which a double can't hold exactly,
  // would add an error at each step.
  return e < 0 ? 1.0 / power : power;
}

// The powers of ten that NiceLength searches; frames are kept between a
// millionth and 1e15 units.
constexpr int kLowestExponent = -30;
// The two bounds also end the search loops when the limit is zero or infinite.
constexpr int kHighestExponent = 30;

}  // namespace

double BarLength::Value() const { return digit * PowerOfTen(exponent); }

// Builds the digits by hand; digit must be a single one. Digit 2 with exponent 3 gives 2000, digit
// 5 with exponent -2 gives 0.05.
std::string BarLength::Text() const {
  std::string text(1, static_cast<char>('0' + digit));
  if (exponent >= 0)
    return text + std::string(static_cast<std::size_t>(exponent), '0');
  return "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + text;
}

BarLength NiceLength(double limit) {
  // The largest power of ten not above limit.
  int exponent = 0;
  while (exponent < kHighestExponent && PowerOfTen(exponent + 1) <= limit) ++exponent;
  while (exponent > kLowestExponent && PowerOfTen(exponent) > limit) --exponent;
  // The larger digit is tried first, so the first fit is the longest bar.
  for (int digit : {5, 2}) {
    if (BarLength{digit, exponent}.Value() <= limit)
      return {digit, exponent};
  }
  return {1, exponent};
}

// Writes at most two decimals, without trailing zeros and with a point in any locale: 2.5 stays
// 2.5, -3.456 becomes -3.46, and -0.001 rounds to plain 0 with no sign.
std::string FormatNumber(double value) {
  // Hundredths as an integer, so no C runtime formatting is involved.
  constexpr double kLimit = 1e15;
  if (std::isnan(value))
    return "0";
  // Keeps the hundredths within 1e17, which a long long holds; infinities end at the limit too.
  // NaN had to be dealt with before, as llround has no defined result for it.
  double clamped = std::clamp(value, -kLimit, kLimit);
  long long hundredths = std::llround(clamped * 100.0);
  std::string text;
  if (hundredths < 0) {
    text += '-';
    hundredths = -hundredths;
  }
  text += std::to_string(hundredths / 100);
  long long fraction = hundredths % 100;
  if (fraction != 0) {
    text += '.';
    // The tenths are written even when they are 0, so that 2.05 does not turn into 2.5.
    text += static_cast<char>('0' + fraction / 10);
    if (fraction % 10 != 0)
      text += static_cast<char>('0' + fraction % 10);
  }
  return text;
}

// Makes text fit for element content and for attributes in double quotes, the only quotes
// SvgWriter writes; an apostrophe therefore stays as it is.
std::string EscapeXml(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        // XML 1.0 allows no other control characters, not even as references, and one would make
        // the whole file unreadable. The cast keeps UTF-8 bytes from 0x80 up from counting as
        // negative where char is signed.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r')
          out += "\xEF\xBF\xBD";  // U+FFFD
        else
          out += c;
    }
  }
  return out;
}

std::string RenderSvg(const std::vector<Panel>& panels, Language language) {
  Frame f = FitFrame(panels);
  double width = f.maxX - f.minX;
  double height = f.maxY - f.minY;
  double scale = kFitSize / std::max(width, height);
  double frameWidth = std::max(width * scale + 2.0 * kPad, kMinFrameWidth);
  double frameHeight = std::max(height * scale + 2.0 * kPad, kMinFrameHeight);
  double pictureWidth = 2.0 * kOuter + static_cast<double>(panels.size()) * frameWidth +
                        static_cast<double>(panels.size() - 1) * kGap;
  double pictureHeight = 2.0 * kOuter + kTitleHeight + frameHeight + kBarHeight;

  SvgWriter w;
  w.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  w.Open("svg");
  w.Attribute("xmlns", "http://www.w3.org/2000/svg");
  w.Attribute("width", pictureWidth);
  w.Attribute("height", pictureHeight);
  w.Attribute("viewBox", "0 0 " + FormatNumber(pictureWidth) + ' ' + FormatNumber(pictureHeight));
  w.Attribute("font-family", "sans-serif");
  w.Raw(">\n");
  w.Open("rect");
  w.Attribute("width", pictureWidth);
  w.Attribute("height", pictureHeight);
  w.Attribute("fill", "#ffffff");
  w.Raw("/>\n");
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const Panel& panel = panels[i];
    double left = kOuter + static_cast<double>(i) * (frameWidth + kGap);
    double top = kOuter + kTitleHeight;
    PixelMap m{scale, left + (frameWidth - width * scale) / 2.0,
               top + frameHeight - (frameHeight - height * scale) / 2.0, f};
    w.Open("g");
    w.Attribute("id", panel.id);
    w.Attribute("class", "panel");
    w.Raw(">\n");
    w.Open("text");
    w.Attribute("class", "title");
    w.Attribute("x", left);
    w.Attribute("y", top - 8.0);
    w.Attribute("font-size", 13.0);
    w.Attribute("fill", "#222222");
    w.Raw(">");
    w.Raw(EscapeXml(panel.title));
    if (!panel.source.empty()) {
      w.Raw("<tspan class=\"source\" dx=\"8\" font-size=\"11\" fill=\"#777777\">");
      w.Raw(EscapeXml(panel.source));
      w.Raw("</tspan>");
    }
    w.Raw("</text>\n");
    w.Open("rect");
    w.Attribute("class", "frame");
    w.Attribute("x", left);
    w.Attribute("y", top);
    w.Attribute("width", frameWidth);
    w.Attribute("height", frameHeight);
    w.Attribute("fill", "none");
    w.Attribute("stroke", "#cccccc");
    w.Raw("/>\n");
    WriteRegion(w, m, panel.region);
    auto openStrokes = [&](const char* group) {
      w.Open("g");
      w.Attribute("class", group);
      w.Attribute("fill", "none");
      w.Attribute("stroke-width", kStrokeWidth);
      w.Attribute("stroke-linecap", "round");
      w.Raw(">\n");
    };
    if (panel.ghosts != nullptr) {
      // Under everything kept; its texts fill themselves.
      openStrokes("ghosts");
      WriteStrokedFigures(w, m, *panel.ghosts, Ink::Ghost);
      for (const TextShape& text : panel.ghosts->texts) WriteText(w, m, text, Ink::Ghost);
      w.Raw("</g>\n");
    }
    const Drawing& d = *panel.drawing;
    openStrokes("figures");
    WriteStrokedFigures(w, m, d, Ink::ByColour);
    w.Raw("</g>\n");
    // Texts are filled, not stroked.
    w.Raw("<g class=\"texts\">\n");
    for (const TextShape& text : d.texts) WriteText(w, m, text, Ink::ByColour);
    w.Raw("</g>\n");
    WriteScaleBar(w, m, left, top + frameHeight);
    WriteColourKey(w, d, panel.ghosts, language, left + frameWidth, top + frameHeight);
    w.Raw("</g>\n");
  }
  w.Raw("</svg>\n");
  return w.text();
}

}  // namespace kageo::view
