// A read-only input stream buffer over bytes already in memory (the embedded network).
#pragma once

#include <ios>
#include <streambuf>
#include <string_view>

namespace Eval::NNUE {

class MemoryBuffer : public std::streambuf {
public:
    explicit MemoryBuffer(std::string_view bytes) {
        // The get area is never written through: streambuf only wants non-const pointers.
        char* begin = const_cast<char*>(bytes.data());
        setg(begin, begin, begin + bytes.size());
    }

protected:
    // Seeking moves the read position within the bytes, so a reader can learn their length.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override {
        char* origin = direction == std::ios_base::beg ? eback() : direction == std::ios_base::cur ? gptr() : egptr();
        if (!(which & std::ios_base::in) || offset < eback() - origin || offset > egptr() - origin)
            return pos_type(off_type(-1));
        setg(eback(), origin + offset, egptr());
        return pos_type(off_type(gptr() - eback()));
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

}  // namespace Eval::NNUE
