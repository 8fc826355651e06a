// The kernel's termios2 view of a line, kept apart from the C library's
// termios, whose declarations clash with it.
#include <asm/termbits.h>
#include <sys/ioctl.h>

unsigned DeviceSpeed(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return 0;
  return t.c_ospeed;
}
