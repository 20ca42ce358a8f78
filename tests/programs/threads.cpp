// Thread scenarios that need a fresh process; the first argument picks one.
//   panics              a named and an unnamed spawned thread panic; both are joined
//   stack_size VALUE    sets KELP_MIN_STACK to VALUE ("-" leaves it unset), spawns a thread and
//                       prints the stack size the thread was given
#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kelp.h"

using namespace kelp::prelude;
namespace thread = kelp::std::thread;

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    if (!std::strcmp(mode, "panics")) {
        auto named = thread::Builder().name(String::from("worker")).spawn([] { kelp::core::panicking::panic("boom"); });
        bool a = std::move(named).unwrap().join().is_err();
        bool b = thread::spawn([] { kelp::core::panicking::panic("boom too"); }).join().is_err();
        std::printf("joined %d %d\n", a, b);
        return 0;
    }
    if (!std::strcmp(mode, "stack_size") && argc > 2) {
        if (std::strcmp(argv[2], "-") != 0) ::setenv("KELP_MIN_STACK", argv[2], 1);
        usize size = thread::spawn([] {
                         pthread_attr_t attr;
                         size_t s = 0;
                         if (pthread_getattr_np(pthread_self(), &attr) == 0) {
                             pthread_attr_getstacksize(&attr, &s);
                             pthread_attr_destroy(&attr);
                         }
                         return usize{s};
                     })
                         .join()
                         .unwrap();
        std::printf("%zu\n", size);
        return 0;
    }
    return 2;
}
