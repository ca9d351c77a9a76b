// Reading exchange files for the picture, with kageo's library: records are
// classified and their numbers and corners read by kageo's record layer,
// arcs normalised as kageo normalises them and files read through its file
// layer.
#ifndef KAGEO_VIEW_EXCHANGE_READER_H_
#define KAGEO_VIEW_EXCHANGE_READER_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "files/file_system.h"
#include "records/region_corners.h"
#include "view/drawing.h"

namespace kageo::view {

// Collects the figures of a file's records, one record at a time. What kageo
// does not handle as a figure is not drawn; a figure record whose numbers
// kageo cannot read (it writes such records back untouched) is not drawn
// either, nor is a line of length zero (kageo drops it), nor a figure with a
// number that is not finite or lies beyond 1e15.
// How a ci record with a ratio other than 1 is read: as kageo reads it
// without -l (a ratio strictly between 0 and 1 is an ellipse, any other a
// circle) or with -l (every finite ratio above 0 is an ellipse).
enum class EllipseReading { AsWithoutL, AsWithL };

// The figures on this layer (-y: where kageo -y moved what it would erase)
// are marked moved; the layer in force is the last ly record's, read as
// kageo reads it. None: no figure is marked.
using MovedLayer = std::optional<std::int16_t>;

class DrawingReader {
 public:
  DrawingReader() = default;
  explicit DrawingReader(EllipseReading ellipses, MovedLayer movedLayer = {})
      : ellipses_(ellipses), movedLayer_(movedLayer) {}
  // One record, ending in its line feed.
  void Read(std::string_view record);
  // The drawing of every record read.
  Drawing Finish();

 private:
  void ReadLine(std::string_view record);
  void ReadCircle(std::string_view record);
  void ReadText(std::string_view record);
  void ReadPoint(std::string_view record);

  // True when the figures read now lie on the moved layer.
  bool IsMoved() const { return movedLayer_.has_value() && layer_ == *movedLayer_; }

  EllipseReading ellipses_ = EllipseReading::AsWithoutL;
  MovedLayer movedLayer_;
  Drawing drawing_;
  std::int16_t layer_ = 0;     // the ly value in force, 16 bits as kageo keeps it
  int colour_ = 0;             // the lc value in force, 16 bits as kageo keeps it
  bool regionPending_ = true;  // before the first comment record: hp records count
  RegionCorners corners_;      // as kageo -m reads the hp records
};

// Reads the exchange file name through fs with the DOS text convention.
// Returns false, with a message for the user in error, when the file cannot
// be opened or a read fails.
bool ReadExchangeFile(FileSystem& fs,
                      const std::string& name,
                      Drawing& drawing,
                      std::string& error,
                      EllipseReading ellipses = EllipseReading::AsWithoutL,
                      MovedLayer movedLayer = {});

}  // namespace kageo::view

#endif  // KAGEO_VIEW_EXCHANGE_READER_H_
