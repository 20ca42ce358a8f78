// error: kelp owners move their values and require moves that cannot panic
#include "kelp.h"

struct Loud {
    Loud() = default;
    Loud(Loud&&) {}
};
void f() { kelp::Vec<Loud> v; v.push(Loud()); }
