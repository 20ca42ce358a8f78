// Environment and argument scenarios that need a process of their own; the first argument picks
// one.
#include <pwd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelp.h"
#include "std/src/env/env.h"

using namespace kelp::prelude;
namespace env = kelp::std::env;

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (!std::strcmp(mode, "args")) {
        // Everything after the program's own name, as OS strings and then as text.
        env::ArgsOs a = env::args_os();
        (void)a.next();
        String shown = KELP_FORMAT("{:?}\n", a);
        std::fwrite(shown.as_str().data(), 1, shown.len(), stdout);
        std::fflush(stdout);
        env::Args t = env::args();
        (void)t.next();
        for (Option<String> s = t.next(); s.is_some(); s = t.next()) {
            std::printf("[%.*s]\n", static_cast<int>(s->len()), s->as_str().data());
            std::fflush(stdout);
        }
        return 0;
    }
    if (!std::strcmp(mode, "home")) {
        // With HOME removed the password database answers; the C library's own answer beside it.
        // A fixed HOME, so that the result never depends on the environment the tests run in.
        if (argc > 2) ::unsetenv("HOME");
        else ::setenv("HOME", "/kelp-test/home", 1);
        Option<kelp::std::path::PathBuf> home = env::home_dir();
        const passwd* pw = ::getpwuid(::getuid());
        String shown = home.is_some() ? KELP_FORMAT("{}", home->as_path().display()) : String::from("<none>");
        std::printf("%.*s\n%s\n", static_cast<int>(shown.len()), shown.as_str().data(),
                    argc > 2 ? (pw ? pw->pw_dir : "<none>") : std::getenv("HOME"));
        return 0;
    }
    return 2;
}
