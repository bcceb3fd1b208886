// Preloaded into the program: calls held, as on a disk that has stalled,
// while the file $QUILLOP_HOLD_FLAG exists, after making
// "$QUILLOP_HOLD_FLAG.held" to say that one holds. What is held:
//   QUILLOP_HOLD_RENAME=END   a rename() onto a path that ends in END;
//   QUILLOP_HOLD_FOLDER=PATH  every open, mkdir, rename and removal in that
//                             folder, and every write to a file in it (a
//                             formatted one with its stream's lock);
//   QUILLOP_HOLD_LOG=TEXT     a line to the error stream that begins with
//                             TEXT, with the stream's lock, as a write does.
// QUILLOP_END_STAMP=FILE: the process's end (_Exit) writes the time on the
// monotonic clock, in ns, to FILE; QUILLOP_SEND_STAMP=FILE: the first
// sendto() that sends writes the time it began. Every other call goes
// through at once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#define REAL(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

static int ends_with(const char* text, const char* end) {
  size_t text_length = strlen(text);
  size_t end_length = strlen(end);
  return end_length <= text_length && strcmp(text + text_length - end_length, end) == 0;
}

static int flag_up(void) {
  const char* flag = getenv("QUILLOP_HOLD_FLAG");
  return flag != NULL && syscall(SYS_faccessat, AT_FDCWD, flag, F_OK) == 0;
}

// Made through the system call itself: none of the calls held here.
static void make_file_as(const char* path, const char* text, int flags) {
  int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0600);
  if (fd < 0) return;
  if (text != NULL) syscall(SYS_write, fd, text, strlen(text));
  syscall(SYS_close, fd);
}

static void make_file(const char* path, const char* text) { make_file_as(path, text, O_TRUNC); }

static void hold(void) {
  const char* flag = getenv("QUILLOP_HOLD_FLAG");
  char held[PATH_MAX];
  snprintf(held, sizeof held, "%s.held", flag);
  make_file(held, NULL);
  while (flag_up()) usleep(10000);
}

// Whether PATH (relative to the working folder, or at `at`) is in the
// folder held.
static int in_folder(int at, const char* path) {
  const char* folder = getenv("QUILLOP_HOLD_FOLDER");
  if (folder == NULL || path == NULL || !flag_up()) return 0;
  char whole[2 * PATH_MAX + 2];
  if (path[0] == '/') {
    snprintf(whole, sizeof whole, "%s", path);
  } else {
    char base[PATH_MAX];
    if (at == AT_FDCWD) {
      if (getcwd(base, sizeof base) == NULL) return 0;
    } else {
      char link[64];
      snprintf(link, sizeof link, "/proc/self/fd/%d", at);
      ssize_t n = readlink(link, base, sizeof base - 1);
      if (n < 0) return 0;
      base[n] = '\0';
    }
    snprintf(whole, sizeof whole, "%s/%s", base, path);
  }
  size_t length = strlen(folder);
  return strncmp(whole, folder, length) == 0 && (whole[length] == '/' || whole[length] == '\0');
}

static int fd_in_folder(int fd) {
  if (getenv("QUILLOP_HOLD_FOLDER") == NULL || !flag_up()) return 0;
  char link[64];
  char path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0) return 0;
  path[n] = '\0';
  // Pipes, sockets and event counters have names of their own, not paths.
  return path[0] == '/' && in_folder(AT_FDCWD, path);
}

int rename(const char* from, const char* to) {
  const char* name = getenv("QUILLOP_HOLD_RENAME");
  if ((name != NULL && flag_up() && ends_with(to, name)) || in_folder(AT_FDCWD, to)) hold();
  return REAL(rename)(from, to);
}

int renameat(int from_at, const char* from, int to_at, const char* to) {
  if (in_folder(to_at, to)) hold();
  return REAL(renameat)(from_at, from, to_at, to);
}

int remove(const char* path) {
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(remove)(path);
}

int unlink(const char* path) {
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(unlink)(path);
}

int unlinkat(int at, const char* path, int flags) {
  if (in_folder(at, path)) hold();
  return REAL(unlinkat)(at, path, flags);
}

int rmdir(const char* path) {
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(rmdir)(path);
}

int mkdir(const char* path, mode_t mode) {
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(mkdir)(path, mode);
}

static mode_t mode_of(int flags, va_list modes) {
  return (flags & (O_CREAT | O_TMPFILE)) != 0 ? (mode_t)va_arg(modes, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  mode_t mode = mode_of(flags, modes);
  va_end(modes);
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(open)(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  mode_t mode = mode_of(flags, modes);
  va_end(modes);
  if (in_folder(AT_FDCWD, path)) hold();
  return REAL(open64)(path, flags, mode);
}

int openat(int at, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  mode_t mode = mode_of(flags, modes);
  va_end(modes);
  if (in_folder(at, path)) hold();
  return REAL(openat)(at, path, flags, mode);
}

int openat64(int at, const char* path, int flags, ...) {
  va_list modes;
  va_start(modes, flags);
  mode_t mode = mode_of(flags, modes);
  va_end(modes);
  if (in_folder(at, path)) hold();
  return REAL(openat64)(at, path, flags, mode);
}

ssize_t write(int fd, const void* data, size_t size) {
  if (fd_in_folder(fd)) hold();
  return REAL(write)(fd, data, size);
}

int vfprintf(FILE* stream, const char* format, va_list arguments) {
  const char* text = getenv("QUILLOP_HOLD_LOG");
  if ((text != NULL && stream == stderr && strncmp(format, text, strlen(text)) == 0 && flag_up()) ||
      fd_in_folder(fileno(stream))) {
    flockfile(stream);
    hold();
    funlockfile(stream);
  }
  return REAL(vfprintf)(stream, format, arguments);
}

static void monotonic_text(char* text, size_t size) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  snprintf(text, size, "%lld\n", (long long)now.tv_sec * 1000000000LL + now.tv_nsec);
}

ssize_t sendto(int fd, const void* data, size_t size, int flags, const struct sockaddr* to,
               socklen_t to_size) {
  const char* stamp = getenv("QUILLOP_SEND_STAMP");
  if (stamp == NULL) return REAL(sendto)(fd, data, size, flags, to, to_size);
  char began[32];
  monotonic_text(began, sizeof began);
  ssize_t sent = REAL(sendto)(fd, data, size, flags, to, to_size);
  if (sent >= 0) make_file_as(stamp, began, O_EXCL);
  return sent;
}

void _Exit(int code) {
  const char* stamp = getenv("QUILLOP_END_STAMP");
  if (stamp != NULL) {
    char text[32];
    monotonic_text(text, sizeof text);
    make_file(stamp, text);
  }
  REAL(_Exit)(code);
  for (;;) syscall(SYS_exit_group, code);
}
