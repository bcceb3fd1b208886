#pragma once

// Qt's own messages (a platform plugin that cannot raise a window, a font it
// misses) are the toolkit's, not the program's: they go to the terminal the
// program was started from, never into quillop.log. Without a terminal no
// one reads them; only a fatal one, which ends the program, is logged.
namespace tavik {

// While the toolkit connects to its display, until `toolkit_started`: its
// messages go to the terminal, and a fatal one (it could not connect: the X
// server refused it, or went away since the program's own probe) calls
// `refuse`, which must end the program, in place of the toolkit's abort.
void watch_toolkit_start(void (*refuse)());
void toolkit_started();

// Call before the error stream becomes the log.
void keep_toolkit_messages_out_of_log();

// The messages go to fd from now on; -1 drops them.
void send_toolkit_messages_to(int fd);

}  // namespace tavik
