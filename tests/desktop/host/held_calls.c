// Preloaded into the program: rename() onto a path that ends in
// $QUILLOP_HOLD_RENAME waits while the file $QUILLOP_HOLD_FLAG exists, as
// on a disk that has stalled, after making "$QUILLOP_HOLD_FLAG.held" to say
// that it holds. Every other call goes through at once.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int ends_with(const char* text, const char* end) {
  size_t text_length = strlen(text);
  size_t end_length = strlen(end);
  return end_length <= text_length && strcmp(text + text_length - end_length, end) == 0;
}

int rename(const char* from, const char* to) {
  int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  const char* name = getenv("QUILLOP_HOLD_RENAME");
  const char* flag = getenv("QUILLOP_HOLD_FLAG");
  if (name != NULL && flag != NULL && ends_with(to, name) && access(flag, F_OK) == 0) {
    char held[4096];
    snprintf(held, sizeof held, "%s.held", flag);
    int fd = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    while (access(flag, F_OK) == 0) usleep(10000);
  }
  return real(from, to);
}
