/*
 * Shares one memory file with the X server and uses it as a ring of pictures. room gives space to
 * draw in, and put then sends only the offset that room left behind, so room comes first. Marks
 * are focus requests whose replies show how far the server has read. mark_if_due sends them early;
 * room collects them and blocks only while the space it needs may still be unread.
 */
#include "desktop/window/shared_pictures.h"

#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>

namespace tavik {

namespace {

// Several pictures of a character window, so that the server has long read
// a picture before its room comes round.
constexpr size_t kRingBytes = 512 * 1024;

// Files go over the socket from version 1.2 on.
bool shares_files(xcb_connection_t* connection) {
  // This reply belongs to xcb and must not be freed, unlike the version reply below.
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
  if (extension == nullptr || extension->present == 0) return false;
  xcb_shm_query_version_reply_t* version =
      xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr);
  if (version == nullptr) return false;
  const bool files = version->major_version > 1 ||
                     (version->major_version == 1 && version->minor_version >= 2);
  free(version);
  return files;
}

}  // namespace

std::unique_ptr<SharedPictures> SharedPictures::attach(xcb_connection_t* connection) {
  if (connection == nullptr || !shares_files(connection)) return nullptr;
  const int file = memfd_create("quillop-picture", MFD_CLOEXEC);
  if (file < 0) return nullptr;
  // Starts as failed so that a failed ftruncate takes the same way out as a failed mmap.
  void* memory = MAP_FAILED;
  if (ftruncate(file, kRingBytes) == 0) {
    memory = mmap(nullptr, kRingBytes, PROT_READ | PROT_WRITE, MAP_SHARED, file, 0);
  }
  if (memory == MAP_FAILED) {
    close(file);
    return nullptr;
  }
  const xcb_shm_seg_t segment = xcb_generate_id(connection);
  // The request takes the file and closes it once sent.
  xcb_generic_error_t* error =
      xcb_request_check(connection, xcb_shm_attach_fd_checked(connection, segment, file, 1));
  if (error != nullptr) {
    free(error);
    munmap(memory, kRingBytes);
    return nullptr;
  }
  return std::unique_ptr<SharedPictures>(
      new SharedPictures(connection, segment, static_cast<uint8_t*>(memory)));
}

SharedPictures::SharedPictures(xcb_connection_t* connection, uint32_t segment, uint8_t* memory)
    : connection_(connection), segment_(segment), memory_(memory), ring_(kRingBytes) {}

SharedPictures::~SharedPictures() {
  if (connection_ != nullptr) {
    // Replies that will not be fetched are given up here, or xcb would hold them until the
    // connection closes.
    for (; ring_.marks_out(); ring_.answered()) {
      xcb_discard_reply(connection_, ring_.oldest_mark());
    }
    xcb_shm_detach(connection_, segment_);
    xcb_flush(connection_);
  }
  munmap(memory_, kRingBytes);
}

uint32_t* SharedPictures::room(size_t bytes) {
  if (bytes > ring_.capacity()) return nullptr;
  collect(false);
  const uint64_t needed = ring_.must_read_for(bytes);
  // needed is never past what was handed out, so one new mark covers it; each collect(true) takes
  // at least one mark, which ends the loop.
  while (ring_.read() < needed) {
    if (!ring_.mark_covers(needed)) mark();
    collect(true);
  }
  offset_ = ring_.offset_for(bytes);
  ring_.take(bytes);
  return reinterpret_cast<uint32_t*>(memory_ + offset_);
}

void SharedPictures::put(uint32_t drawable, uint32_t gc, int depth, int32_t width, int32_t height,
                         int32_t x, int32_t y) {
  const auto w = static_cast<uint16_t>(width);
  const auto h = static_cast<uint16_t>(height);
  xcb_shm_put_image(connection_, drawable, gc, w, h, 0, 0, w, h, static_cast<int16_t>(x),
                    static_cast<int16_t>(y), static_cast<uint8_t>(depth),
                    XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_, static_cast<uint32_t>(offset_));
}

void SharedPictures::mark_if_due() {
  // A quarter of the ring is 131072 bytes: with pictures of 40000 bytes and no mark yet, three
  // (120000) send none and the fourth (160000) does.
  if (ring_.wants_mark()) mark();
}

// Any request with an answer serves: the server handles them in order.
void SharedPictures::mark() { ring_.mark(xcb_get_input_focus(connection_).sequence); }

void SharedPictures::collect(bool wait) {
  while (ring_.marks_out()) {
    void* reply = nullptr;
    xcb_generic_error_t* error = nullptr;
    if (wait) {
      reply = xcb_wait_for_reply(connection_, ring_.oldest_mark(), &error);
      wait = false;
    } else if (xcb_poll_for_reply(connection_, ring_.oldest_mark(), &reply, &error) == 0) {
      return;
    }
    free(reply);
    free(error);
    // A null reply, as after a lost connection, counts as an answer too, so room does not wait
    // forever.
    ring_.answered();
  }
}

}  // namespace tavik
