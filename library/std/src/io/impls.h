// `VecWriter`: a `Vec<u8>` used as a `Write` sink, appending everything written to it.
#pragma once

#include "std/src/io/streams.h"

namespace kelp::std::io {

// Appends to a borrowed `Vec<u8>`. Every operation succeeds; `write_vectored` reserves the total
// once and takes every slice.
class KELP_API VecWriter final : public Write {
public:
    explicit VecWriter(Vec<u8>& vec) : vec_(&vec) {}

    Vec<u8>& get_mut() const { return *vec_; }

    Result<usize> write(::std::span<const u8> buf) override;
    Result<usize> write_vectored(::std::span<const IoSlice> bufs) override;
    bool is_write_vectored() const override;
    Result<Unit> write_all(::std::span<const u8> buf) override;
    Result<Unit> flush() override;

private:
    Vec<u8>* vec_;
};

}  // namespace kelp::std::io
