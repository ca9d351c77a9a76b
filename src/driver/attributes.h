// The attribute records' current and first values, and the z value that
// travels with each figure.
#ifndef KAGEO_DRIVER_ATTRIBUTES_H_
#define KAGEO_DRIVER_ATTRIBUTES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace kageo {

// The six attribute records, in the order of the closing attribute block.
enum class Attribute { Cn, Pn, Lg, Ly, Lt, Lc };
inline constexpr int kAttributeCount = 6;
// A first value of 20 stands for "not seen yet".
inline constexpr std::int16_t kUnseen = 20;

// All values are 16-bit: a value read wraps to 16 bits.
struct AttributeState {
  std::int16_t current[kAttributeCount] = {};  // cn, pn, lg, ly, lt, lc as last read
  std::int16_t first[kAttributeCount] = {kUnseen, kUnseen, kUnseen,
                                         kUnseen, kUnseen, kUnseen};  // restated at the end
  std::int16_t pendingZ = 0;  // the last z record's value, until a figure takes it
  std::int16_t latchedZ = 0;  // the z value of the figure being handled
  // cn records that the closing block restates as read, each with its line
  // feed, or empty: the record that set the first cn value when it is a
  // sized text type, and the first font record.
  std::string firstSizedTextType;
  std::string firstFont;

  std::int16_t Current(Attribute a) const { return current[static_cast<int>(a)]; }

  // Stores a value read from an attribute record.
  void Set(Attribute a, std::int16_t value) { current[static_cast<int>(a)] = value; }

  // After every attribute record, parsed or not: a first value that still
  // reads 20 takes the current value, so a first value of 20 is taken again.
  // True when the first value was taken.
  bool ApplyFirstValueRule(Attribute a) {
    int i = static_cast<int>(a);
    if (first[i] != kUnseen)
      return false;
    first[i] = current[i];
    return true;
  }

  // After a cn record's first-value rule: keeps the record when the closing
  // block is to restate it.
  void NoteTextTypeRecord(std::string_view record, bool setFirst);

  // Moves the pending z value to the figure about to be handled.
  void LatchZ() {
    latchedZ = pendingZ;
    pendingZ = 0;
  }
};

// A sized text type: "cn0", a blank and more text ("cn0 3.5 3.5 0.5 2").
bool IsSizedTextType(std::string_view record);

// A font record: a cn record whose third character is '"' ("cn\"$<font>").
bool IsFontRecord(std::string_view record);

// "cn%x\npn%x\nlg%x\nly%x\nlt%d\nlc%d\n" with the first values; %x shows the
// 16-bit pattern. cn and pn are restated in hexadecimal, as they are read.
// The host's text records go back so that its write settings come back
// whole: a sized text type that set the first cn value stands as read in
// place of the cn line, and the first font record as read follows it.
std::string ClosingAttributes(const AttributeState& state);

}  // namespace kageo

#endif  // KAGEO_DRIVER_ATTRIBUTES_H_
