// The smallest libkelp program: it starts through the runtime's entry point, which repairs closed
// standard descriptors, ignores SIGPIPE, names the main thread "main", reports stack overflows,
// turns a panic into exit status 101 and flushes standard output at exit.
#include "kelp.h"

int main(int argc, char** argv) {
    return kelp::std::rt::run([] { KELP_PRINTLN("Hello, world!"); }, argc, argv);
}
