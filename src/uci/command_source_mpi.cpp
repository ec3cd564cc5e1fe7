// In a cluster run rank 0 reads the input and hands every line to the other ranks before it
// runs it, so that every rank runs the same commands in the same order.
#include "uci/command_source.h"

#include <istream>

#include "platform/cluster.h"
#include "platform/cluster_transport.h"
#include "uci/input_text.h"

namespace {

// Stands for the end of rank 0's input: no line read from it holds a newline.
const std::string EndOfInput = "\n";

}  // namespace

bool nextCommandLine(std::istream& in, std::string& line) {
    if (Cluster::size() == 1)
        return readCommandLine(in, line);
    if (Cluster::isLeader() && !readCommandLine(in, line))
        line = EndOfInput;
    Cluster::shareCommandLine(line);
    return line != EndOfInput;
}
