#include "std/src/sys_common/thread_local_dtor.h"

#include <utility>

#include "alloc/src/vec/vec.h"
#include "std/src/sys_common/thread_local_key.h"

namespace kelp::std::sys_common::thread_local_dtor {

namespace {
using List = Vec<::std::pair<void*, Dtor>>;
constinit thread_local_key::StaticKey DTORS(&run_dtors);
}  // namespace

void register_dtor_fallback(void* t, Dtor dtor) {
    auto* list = static_cast<List*>(DTORS.get());
    if (list == nullptr) {
        list = Box<List>::new_(List()).into_raw();
        if (DTORS.set(list) != 0) {
            // The C library could not make room for the slot: as out of memory.
            Box<List>::from_raw(list);
            ::kelp::alloc::alloc::handle_alloc_error({sizeof(List), alignof(List)});
        }
    }
    list->push({t, dtor});
}

void run_dtors(void* ptr) {
    while (ptr != nullptr) {
        Box<List> list = Box<List>::from_raw(static_cast<List*>(ptr));
        for (usize i = 0; i < list->len(); ++i) (*list)[i].second((*list)[i].first);
        { Box<List> done = ::std::move(list); }
        // The destructors may have registered more, in a new list.
        ptr = DTORS.get();
        (void)DTORS.set(nullptr);
    }
}

}  // namespace kelp::std::sys_common::thread_local_dtor
