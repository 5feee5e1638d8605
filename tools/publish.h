// pixtool publish COURSE_DIR OUT_DIR [--lesson NAME]: a course folder made
// into a static web site that runs its lesson in the browser.
#pragma once

namespace lectern {

// `args` are the words after "publish"; `program` is how pixtool was
// started (argv[0]), used to find the page's files beside an installed
// pixtool. Returns the process's exit status.
int publish_command(int argc, char** args, const char* program);

}  // namespace lectern
