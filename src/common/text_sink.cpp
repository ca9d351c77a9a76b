/*
 * Backs in-place writing with a buffer that grows but never shrinks, passed on through Write.
 */
#include "common/text_sink.h"

namespace kageo {

char* TextSink::Reserve(std::size_t bytes) {
  if (room_.size() < bytes)
    room_.resize(bytes);
  return room_.data();
}

void TextSink::Commit(const char* end) {
  Write(std::string_view(room_.data(), static_cast<std::size_t>(end - room_.data())));
}

}  // namespace kageo
