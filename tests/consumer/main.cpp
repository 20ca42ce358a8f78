// A program built against an installed libkelp only: it formats, panics, catches the panic and
// reads its payload. Prints what it saw; the consumer check compares it.
#include <cstdio>

#include <kelp.h>

using namespace kelp::prelude;

int main() {
    String line = KELP_FORMAT("{:>5}|{:?}|{:#x}", 42, "q", 255u);
    std::fwrite(line.as_str().data(), 1, line.len(), stdout);
    std::fputc('\n', stdout);

    auto caught = kelp::std::panic::catch_unwind([] { KELP_PANIC("boom {}", 7); });
    if (caught.is_ok()) return 2;
    const Box<Any>& payload = caught.error();
    str text;
    if (auto s = payload.downcast_ref<str>())
        text = *s;
    else if (auto owned = payload.downcast_ref<String>())
        text = owned->as_str();
    else
        return 3;
    std::printf("caught: %.*s\n", static_cast<int>(text.len()), text.data());
    return 0;
}
