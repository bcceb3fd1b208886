#pragma once

// Qt's own messages (a platform plugin that cannot raise a window, a font it
// misses) are the toolkit's, not the program's: they go to the terminal the
// program was started from, never into quillop.log. Without a terminal no
// one reads them; only a fatal one, which ends the program, is logged.
namespace tavik {

// Call before the error stream becomes the log.
void keep_toolkit_messages_out_of_log();

// The messages go to fd from now on; -1 drops them.
void send_toolkit_messages_to(int fd);

}  // namespace tavik
