// Buffered streams: `BufReader` (reads in large chunks, serves `BufRead`), `BufWriter` (writes in
// large chunks) and `LineWriter` (hands on every completed line), with their errors.
#pragma once

#include "std/src/io/buffered/bufreader.h"
#include "std/src/io/buffered/bufwriter.h"
#include "std/src/io/buffered/linewriter.h"

namespace kelp::std::io {
using buffered::BufReader;
using buffered::BufWriter;
using buffered::IntoInnerError;
using buffered::LineWriter;
using buffered::LineWriterShim;
using buffered::WriterPanicked;
}  // namespace kelp::std::io
