// A read-only input stream buffer over bytes already in memory (the embedded network).
#pragma once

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
};

}  // namespace Eval::NNUE
