#include "music/jpeg_segments.h"

#include <array>

namespace vormelind {
namespace {

// Marker codes: the byte after 0xFF.
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kQuantisationTables = 0xDB;
constexpr uint8_t kNumberOfLines = 0xDC;
constexpr uint8_t kRestartInterval = 0xDD;
constexpr uint8_t kHuffmanTables = 0xC4;
constexpr uint8_t kProgressiveFrame = 0xC2;
// The reader's word for a byte other than 0xFF where a marker belongs.
constexpr uint8_t kNoMarker = 0xFF;

constexpr size_t kTableSlots = 4;
constexpr size_t kMaxComponents = 4;
constexpr size_t kCodeLengths = 16;
constexpr size_t kMaxCodes = 256;
constexpr size_t kCoefficients = 64;
constexpr size_t kRestartIntervalBodyBytes = 2;
constexpr size_t kNumberOfLinesBodyBytes = 2;

bool is_frame(uint8_t marker) {
  return marker == 0xC0 || marker == 0xC1 || marker == kProgressiveFrame;
}

bool is_restart(uint8_t marker) { return marker >= 0xD0 && marker <= 0xD7; }

bool is_skipped(uint8_t marker) { return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE; }

// A segment's body, read front to back; nothing is read past its end.
class Body {
 public:
  Body() = default;
  Body(const uint8_t* at, size_t left) : at_(at), left_(left) {}

  size_t left() const { return left_; }
  bool read(uint8_t& byte) {
    if (left_ == 0) return false;
    byte = *at_;
    return skip(1);
  }
  bool skip(size_t count) {
    if (count > left_) return false;
    at_ += count;
    left_ -= count;
    return true;
  }
  size_t sum(size_t count) const {
    size_t total = 0;
    for (size_t i = 0; i < count && i < left_; ++i) total += at_[i];
    return total;
  }

 private:
  const uint8_t* at_ = nullptr;
  size_t left_ = 0;
};

// The segments in the order stb_image's reader takes them, each checked
// for what the reader then relies on.
class SegmentWalk {
 public:
  SegmentWalk(const uint8_t* bytes, size_t size) : bytes_(bytes), size_(size) {}

  JpegSegments run() {
    if (next_marker() != kStartOfImage) return JpegSegments::Sound;
    // The size query: tables and skipped segments up to the frame; stray
    // bytes after a segment are passed over, as the reader does.
    uint8_t marker = next_marker();
    while (!is_frame(marker)) {
      if (!read_segment(marker)) return JpegSegments::BadHeader;
      marker = next_marker();
      while (marker == kNoMarker) {
        if (pos_ >= size_) return JpegSegments::BadHeader;
        marker = next_marker();
      }
    }
    if (!read_frame(marker == kProgressiveFrame)) return JpegSegments::BadImage;
    // The load: scans and the segments between them, to the end of the image.
    marker = next_marker();
    while (marker != kEndOfImage) {
      bool sound = false;
      if (marker == kStartOfScan) {
        sound = read_scan();
      } else if (marker == kNumberOfLines) {
        Body body;
        sound = take_segment(body) && body.left() == kNumberOfLinesBodyBytes;
      } else {
        sound = read_segment(marker);
      }
      if (!sound) return JpegSegments::BadImage;
      marker = marker == kStartOfScan ? end_of_coded_data() : next_marker();
    }
    return JpegSegments::Sound;
  }

 private:
  // As the reader reads: past the end every byte is 0.
  uint8_t next_byte() { return pos_ < size_ ? bytes_[pos_++] : 0; }

  // One byte that is not 0xFF is no marker; 0xFF bytes before a code are fill.
  uint8_t next_marker() {
    if (next_byte() != 0xFF) return kNoMarker;
    uint8_t code = next_byte();
    while (code == 0xFF) code = next_byte();
    return code;
  }

  // The length counts its own two bytes; the segment must end inside the data.
  bool take_segment(Body& body) {
    if (size_ - pos_ < 2) return false;
    const size_t length = size_t{bytes_[pos_]} << 8 | bytes_[pos_ + 1];
    if (length < 2 || length > size_ - pos_) return false;
    body = Body(bytes_ + pos_ + 2, length - 2);
    pos_ += length;
    return true;
  }

  // The segments the reader knows both before and after the frame.
  bool read_segment(uint8_t marker) {
    Body body;
    if (marker == kHuffmanTables) return take_segment(body) && read_huffman_tables(body);
    if (marker == kQuantisationTables) return take_segment(body) && read_quantisation_tables(body);
    if (marker == kRestartInterval) {
      return take_segment(body) && body.left() == kRestartIntervalBodyBytes;
    }
    if (is_skipped(marker)) return take_segment(body);
    return false;
  }

  // The reader lays out one entry per code in arrays of 256 before it
  // looks at the codes, so their number is checked here.
  bool read_huffman_tables(Body body) {
    while (body.left() > 0) {
      uint8_t class_and_slot = 0;
      body.read(class_and_slot);
      const size_t table_class = class_and_slot >> 4;
      const size_t slot = class_and_slot & 15;
      if (table_class > 1 || slot >= kTableSlots || body.left() < kCodeLengths) return false;
      const size_t codes = body.sum(kCodeLengths);
      body.skip(kCodeLengths);
      if (codes > kMaxCodes || !body.skip(codes)) return false;
      (table_class == 0 ? dc_filled_ : ac_filled_)[slot] = true;
    }
    return true;
  }

  bool read_quantisation_tables(Body body) {
    while (body.left() > 0) {
      uint8_t precision_and_slot = 0;
      body.read(precision_and_slot);
      const size_t precision = precision_and_slot >> 4;
      const size_t slot = precision_and_slot & 15;
      if (precision > 1 || slot >= kTableSlots) return false;
      if (!body.skip(kCoefficients * (precision + 1))) return false;
      quantisation_filled_[slot] = true;
    }
    return true;
  }

  // Precision, sides and sampling are the reader's own to refuse; the
  // walk keeps what the scans refer to.
  bool read_frame(bool progressive) {
    Body body;
    if (!take_segment(body) || !body.skip(5)) return false;
    uint8_t count = 0;
    body.read(count);
    if (count < 1 || count > kMaxComponents || body.left() != 3 * size_t{count}) return false;
    for (size_t i = 0; i < count; ++i) {
      uint8_t sampling = 0;
      uint8_t slot = 0;
      body.read(component_ids_[i]);
      body.read(sampling);
      body.read(slot);
      if (slot >= kTableSlots) return false;
      component_quantisation_[i] = slot;
    }
    components_ = count;
    progressive_ = progressive;
    return true;
  }

  // The reader keeps its tables in memory it never clears: a scan may only
  // use tables a segment has filled.
  bool read_scan() {
    Body body;
    uint8_t count = 0;
    if (!take_segment(body) || !body.read(count)) return false;
    if (count < 1 || count > components_ || body.left() != 2 * size_t{count} + 3) return false;
    std::array<uint8_t, kMaxComponents> dc_slots{};
    std::array<uint8_t, kMaxComponents> ac_slots{};
    std::array<uint8_t, kMaxComponents> quantisation_slots{};
    for (size_t i = 0; i < count; ++i) {
      uint8_t id = 0;
      uint8_t slots = 0;
      body.read(id);
      body.read(slots);
      size_t component = 0;
      while (component < components_ && component_ids_[component] != id) ++component;
      if (component == components_) return false;
      dc_slots[i] = slots >> 4;
      ac_slots[i] = slots & 15;
      if (dc_slots[i] >= kTableSlots || ac_slots[i] >= kTableSlots) return false;
      quantisation_slots[i] = component_quantisation_[component];
    }
    uint8_t spectral_start = 0;
    uint8_t spectral_end = 0;
    uint8_t approximation = 0;
    body.read(spectral_start);
    body.read(spectral_end);
    body.read(approximation);
    // A sequential scan decodes with both tables; a progressive one with
    // its DC table on a first DC pass, its AC table on an AC pass and none
    // on a DC refinement.
    const bool uses_dc = !progressive_ || (spectral_start == 0 && approximation >> 4 == 0);
    const bool uses_ac = !progressive_ || spectral_start > 0;
    for (size_t i = 0; i < count; ++i) {
      if (uses_dc && !dc_filled_[dc_slots[i]]) return false;
      if (uses_ac && !ac_filled_[ac_slots[i]]) return false;
      if (!quantisation_filled_[quantisation_slots[i]]) return false;
    }
    return true;
  }

  // Coded data runs to the first marker that is no restart: 0xFF 0x00 is
  // a coded 0xFF, and 0xFF bytes before a code are fill. A corrupt scan
  // may end the reader's decoding earlier; it then takes the byte after
  // the next 0xFF as a marker, which is this one or one it refuses.
  uint8_t end_of_coded_data() {
    while (pos_ < size_) {
      if (bytes_[pos_++] != 0xFF) continue;
      while (pos_ < size_ && bytes_[pos_] == 0xFF) ++pos_;
      if (pos_ == size_) break;
      const uint8_t code = bytes_[pos_++];
      if (code != 0x00 && !is_restart(code)) return code;
    }
    return kNoMarker;
  }

  const uint8_t* bytes_;
  size_t size_;
  size_t pos_ = 0;
  std::array<bool, kTableSlots> dc_filled_{};
  std::array<bool, kTableSlots> ac_filled_{};
  std::array<bool, kTableSlots> quantisation_filled_{};
  std::array<uint8_t, kMaxComponents> component_ids_{};
  std::array<uint8_t, kMaxComponents> component_quantisation_{};
  size_t components_ = 0;
  bool progressive_ = false;
};

}  // namespace

JpegSegments check_jpeg_segments(const uint8_t* bytes, size_t size) {
  if (bytes == nullptr) return JpegSegments::Sound;
  return SegmentWalk(bytes, size).run();
}

}  // namespace vormelind
