# Checks the layering of the library's sources: `core` includes only `core`, `alloc` only `core`
# and `alloc`, and neither includes a platform header; only std/src/sys/unix includes the POSIX
# headers that make system calls; and no library header pulls in a heavy standard header, which
# every includer of kelp.h would pay for.
set(bad "")
file(GLOB_RECURSE sources ${ROOT}/library/*.h ${ROOT}/library/*.cpp)
foreach(src ${sources})
  file(RELATIVE_PATH rel ${ROOT}/library ${src})
  string(REGEX MATCH "^[a-z_]+" layer "${rel}")
  file(STRINGS ${src} includes REGEX "^#include ")
  foreach(line ${includes})
    if(line MATCHES "^#include \"([a-z_]+)/")
      set(dep ${CMAKE_MATCH_1})
      if((layer STREQUAL "core" AND NOT dep STREQUAL "core") OR
         (layer STREQUAL "alloc" AND NOT dep MATCHES "^(core|alloc)$"))
        string(APPEND bad "${rel}: ${line}\n")
      endif()
    elseif(rel MATCHES "\\.h$" AND line MATCHES "^#include <(atomic|algorithm|ranges|functional|vector|string|memory|map|unordered_map|iostream|sstream|ostream|istream|chrono|thread|mutex|optional|variant|deque|list|set|numeric|iterator|locale|stdexcept)>")
      string(APPEND bad "${rel}: ${line} (too costly for every includer of kelp.h)\n")
    elseif(line MATCHES "^#include <(unistd|pthread|fcntl|dlfcn|signal|poll|dirent|netdb|spawn|termios|sched|sys/[a-z_]+)\\.h>")
      if(NOT rel MATCHES "^std/src/sys/unix/")
        string(APPEND bad "${rel}: ${line} (platform headers belong in std/src/sys/unix)\n")
      endif()
    endif()
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "layering broken:\n${bad}")
endif()
