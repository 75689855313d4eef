#pragma once

namespace corvanta {

// Makes the GL context that the web engine shares with the program's windows, once, before the
// first web page or profile is built. It is not made at start: making it loads the GL driver,
// which would slow down every start, also those that never show a web page.
void prepareWebEngine();

}  // namespace corvanta
