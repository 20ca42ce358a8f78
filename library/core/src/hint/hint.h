// Hints to the processor and the compiler.
#pragma once

namespace kelp::core::hint {

// Tells the processor that the caller is spinning on a value another thread will change (the x86
// `pause`, the Arm `yield`); nothing elsewhere.
inline void spin_loop() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__) || defined(__arm__)
    __asm__ volatile("yield");
#endif
}

}  // namespace kelp::core::hint
