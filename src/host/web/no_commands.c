/* No program can be started in a browser: starting one fails as it does
 * when the command processor cannot be found, and VX: goes on as then. */
#include <errno.h>
#include <spawn.h>

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    (void)pid; (void)file; (void)actions; (void)attributes; (void)argv; (void)envp;
    return ENOENT;
}
