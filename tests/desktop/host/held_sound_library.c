// Stands in for the sound library, under its name, for the calls the
// program makes: a subsystem that starts and knows no device (or as many
// output devices as $QUILLOP_SOUND_DEVICES says, none of which opens), and
// whose end is held while the file $QUILLOP_HOLD_FLAG exists, after making
// "$QUILLOP_HOLD_FLAG.held" to say that it holds (its own threads that a
// busy machine does not run, or a sound server that stopped answering).
#define _GNU_SOURCE
#include <fcntl.h>
#include <limits.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

static int running = 0;

int SDL_InitSubSystem(uint32_t flags) {
  (void)flags;
  running = 1;
  return 0;
}

void SDL_QuitSubSystem(uint32_t flags) {
  (void)flags;
  const char* flag = getenv("QUILLOP_HOLD_FLAG");
  if (flag != NULL && access(flag, F_OK) == 0) {
    char held[PATH_MAX];
    snprintf(held, sizeof held, "%s.held", flag);
    int fd = open(held, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    while (access(flag, F_OK) == 0) usleep(10000);
  }
  running = 0;
}

uint32_t SDL_WasInit(uint32_t flags) { return running ? flags : 0; }

uint32_t SDL_OpenAudioDevice(const char* device, int capture, const void* wanted, void* obtained,
                             int changes) {
  (void)device;
  (void)capture;
  (void)wanted;
  (void)obtained;
  (void)changes;
  return 0;
}

void SDL_PauseAudioDevice(uint32_t device, int paused) {
  (void)device;
  (void)paused;
}

void SDL_CloseAudioDevice(uint32_t device) { (void)device; }

const char* SDL_GetError(void) { return "no device"; }

void SDL_TLSCleanup(void) {}

int SDL_SetHint(const char* name, const char* value) {
  (void)name;
  (void)value;
  return 1;
}

int SDL_GetNumAudioDevices(int capture) {
  const char* devices = getenv("QUILLOP_SOUND_DEVICES");
  return capture || devices == NULL ? 0 : atoi(devices);
}
