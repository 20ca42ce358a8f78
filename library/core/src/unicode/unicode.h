// Unicode 13.0.0 character properties, case mappings and printability, from generated tables.
#pragma once

#include "core/src/unicode/printable.h"
#include "core/src/unicode/unicode_data.h"
