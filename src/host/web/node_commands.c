/* Under Node, the web build's interpreter starts commands as the native one
 * does: the program runs to its end on the same standard input, output and
 * error, in the same working directory. */
#include <emscripten.h>
#include <errno.h>
#include <spawn.h>

EM_JS(int, node_run, (char* const* argv), {
    const words = [];
    for (let at = argv; HEAPU32[at >> 2] !== 0; at += 4) words.push(UTF8ToString(HEAPU32[at >> 2]));
    const result = require('child_process').spawnSync(words[0], words.slice(1), {stdio : 'inherit'});
    return result.error ? 0 : 1;
});

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
    (void)file; (void)actions; (void)attributes; (void)envp;
    if (!node_run(argv)) return ENOENT;
    *pid = 1;  /* already ended: waiting for it finds no child */
    return 0;
}
