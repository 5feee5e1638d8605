// The settings of the environment (PIPATH, COMSPEC, LECTERN_PIX_KEY) reach
// the interpreter under Node as they reach the native one.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () { Object.assign(ENV, process.env); });
