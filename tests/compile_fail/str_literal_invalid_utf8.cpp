// error: string_literal_is_not_valid_utf8
#include "core/src/str/str_type.h"

constexpr kelp::str bad = "\xff";
