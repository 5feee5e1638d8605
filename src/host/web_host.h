// The host of the web page: the lesson's screen on a canvas, keys from the
// page, the speaker through Web Audio, in real time. Every wait of the
// lesson yields to the browser until a key arrives or the deadline passes;
// long stretches without a wait yield now and then, so that the page stays
// alive and shows what the lesson draws. Built only for the browser.
#pragma once
#include <memory>

#include "platform/host.h"
#include "platform/speaker.h"

namespace lectern {

class Machine;

// The one host of the page; the functions the page calls reach it.
std::unique_ptr<Host> make_web_host();
// The speaker as a Web Audio oscillator of the page.
std::unique_ptr<ToneListener> make_web_audio();
// The machine whose screen the page's calls read.
void set_web_machine(Machine* machine);

}  // namespace lectern
