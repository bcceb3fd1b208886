#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The program's place in the desktop session (XSMP): it joins the session
// manager, saves when the session asks, and ends when the session ends.
// The toolkit would do this on the main thread and wait there for ever on
// a session manager that stops answering half-way, or end the process
// through the library's default handler when one goes away. Here it runs
// on a thread of its own, which the start does not wait for and an end
// waits for a moment at most: a session manager busy at login has a while
// to let it join, every answer
// after that is awaited for a second at most, and whatever the session
// manager does, the program goes on without it and the log says so. The
// main thread only takes the requests.
namespace tavik {

class SessionClient {
 public:
  SessionClient();
  SessionClient(const SessionClient&) = delete;
  SessionClient& operator=(const SessionClient&) = delete;
  ~SessionClient();

  // Joins the session manager that `network_ids` names (the value of
  // SESSION_MANAGER; nothing when empty): its server must be this user's
  // and take the connection set-up, the protocol's set-up and the
  // registration to their end within 30 s in all, which a stop cuts short.
  // `previous_id`: the client id the session handed this start
  // (DESKTOP_AUTOSTART_ID), empty for none; one that no session hands out
  // (too long, or not printable) is left out, and the log says so once.
  // Call once, once the documents
  // the requests save have been read.
  // `unsaved`: the start has changed a document, or will before started().
  void start(const std::string& network_ids, const std::string& previous_id = std::string(),
             bool unsaved = false);
  // The start is over: from now on every save the session asks waits for
  // the main thread. Before, a save while nothing is unsaved is answered at
  // once as saved (a session manager asks a newcomer to save at once,
  // while the start may still hold the main thread).
  void started();
  // Readable while a request waits; -1 before start.
  int request_fd() const;

  // The session is about to end or be saved: the caller saves, then says
  // with saved() whether the documents were written; until then, or for a
  // few seconds, the session waits. Only a save said written within that
  // time is answered as saved. saved() logs any other answer: the answer
  // itself waits on no log, which a stalled disk may hold.
  bool take_save();
  void saved(bool written);
  // The session ends: the program ends. Its end is bounded from the
  // session's word, as a quit's, however long the main thread is held.
  bool take_end();

  // Leaves the session (the program ends on its own), waiting a moment at
  // most for the thread to say goodbye.
  void stop();

  // When the join began, when it ended joined or with the session manager
  // left unused, and when the session's "die" came, on the program's clock
  // (0: not yet).
  struct Times {
    uint32_t began_ms = 0;
    uint32_t joined_ms = 0;
    uint32_t unused_ms = 0;
    uint32_t died_ms = 0;
  };
  Times times() const;

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

}  // namespace tavik
