#pragma once

// Qt's own messages (a platform plugin that cannot raise a window, a font it
// misses) are the toolkit's, not the program's: they go to the error stream
// the program was started with, never into quillop.log.
namespace tavik {

// Call before the error stream becomes the log. Takes a copy of the stream
// as it is now; where it was closed, the messages are dropped.
void keep_toolkit_messages_out_of_log();

// The messages go to fd from now on; -1 drops them.
void send_toolkit_messages_to(int fd);

}  // namespace tavik
