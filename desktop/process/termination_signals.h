#pragma once

#include <cstdint>

// SIGTERM, SIGINT and SIGHUP (log-out, Ctrl+C, a closed terminal) ask the
// program to end in order; the main loop looks at the flag on every turn,
// and a signal wakes it through termination_fd(). A main thread held
// elsewhere (a toolkit call that waits on a stalled session bus holds it
// for 25 s) would keep the program from ending: a thread of its own then
// ends it without the main thread. As the documents may be written only
// from the main thread, that end closes the saves' gate (a save begun is
// let finish, for a bounded time; none begins after) and saves nothing
// itself.
namespace tavik {

// How long a signal waits for the main thread to take it up (a main
// thread that is only slow, under load or at log-out, still saves), and
// from the signal until the end, unless a save is still finishing then; a
// save finishing is waited for this much longer at most.
inline constexpr uint32_t kTerminationTakeUpMs = 2000;
inline constexpr uint32_t kTerminationEndMs = 2500;
inline constexpr uint32_t kTerminationSaveFinishMs = 5000;

// `end_held` ends the process when the main thread is held, from another
// thread, with why in a few words ("the main thread is held; ...").
// Install before anything that a signal would leave behind exists.
void watch_termination_signals(void (*end_held)(const char* why));
bool termination_requested();
// For a thread of the program's own: every signal blocked (the termination
// signals are the main thread's) but `own` (0: none) and the faults this
// thread itself may make, which must reach their handler (the sanitizers')
// rather than end the process unseen.
void block_signals_but_faults(int own = 0);
// Readable once a signal came; -1 before watch_termination_signals.
int termination_fd();
// The main thread takes the signal up and saves now: true the first time,
// unless the program already ends without it.
bool take_up_termination();
// The main thread's saves for the signal are done; the log then says that
// a main thread held afterwards had saved.
void termination_saved();
// Milliseconds since the first signal came; -1 before one.
long long ms_since_termination();

// An end asked another way (another start's --quit, the tray menu, the
// test API, a log that cannot restart, the session's end) is bounded by
// the same watch, in two stretches: from the request until the
// character's vanish begins (the request's line and the quit's saves), and
// from the shutdown's first save until the process ends. Each has
// kTerminationEndMs from its own start; a save still finishing then is
// waited for as after a signal, and the process ends through `end_held`.
// The vanish between them is not cut: a drag may hold it, and it holds
// nothing else.
enum class EndStretch : uint8_t { Quitting, ShuttingDown };
// A stretch of the same kind already running keeps its start. Without the
// watch, nothing is bounded.
void begin_end_stretch(EndStretch stretch);
// An end asked on another thread (the session's end) while the main thread
// may be held: begins the stretch unless one of either kind runs, which
// keeps its start; should that one finish, the request's own stretch runs
// from when it was asked. Safe from any thread.
void begin_end_stretch_unless_ending(EndStretch stretch);
void end_stretch_finished();

}  // namespace tavik
