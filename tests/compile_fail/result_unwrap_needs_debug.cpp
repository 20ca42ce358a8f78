// error: Result::unwrap, expect, unwrap_err and expect_err show the other side's debug form
#include "kelp.h"

struct Opaque {};
int f(kelp::Result<int, Opaque> r) { return std::move(r).unwrap(); }
