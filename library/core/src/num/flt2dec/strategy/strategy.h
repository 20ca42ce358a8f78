// The digit strategies: Grisu (fast, may give up) and Dragon (exact).
#pragma once

#include "core/src/num/flt2dec/strategy/dragon.h"
#include "core/src/num/flt2dec/strategy/grisu.h"
