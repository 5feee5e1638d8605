/* What the browser build's C library lacks, for the two places that would
 * reach it. libx86emu's own port I/O touches real hardware ports; lectern
 * serves every port of the virtual PC itself, so these are never reached.
 * No program can be started in a browser: posix_spawnp fails as it does
 * when the command processor cannot be found, and VX: goes on as then. */
#include <errno.h>
#include <spawn.h>

/* The browser's C library declares none of them, so libx86emu calls them
 * as implicitly declared functions: int results, int arguments. */
int inb(int port) { (void)port; return 0xFF; }
int inw(int port) { (void)port; return 0xFFFF; }
int inl(int port) { (void)port; return -1; }
int outb(int value, int port) { (void)value; (void)port; return 0; }
int outw(int value, int port) { (void)value; (void)port; return 0; }
int outl(int value, int port) { (void)value; (void)port; return 0; }

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    (void)pid; (void)file; (void)actions; (void)attributes; (void)argv; (void)envp;
    return ENOENT;
}
