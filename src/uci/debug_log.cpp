// The debug log: the stream buffers that copy standard input and output into it.
#include "uci/debug_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <streambuf>

#include "platform/sync_output.h"

namespace {

// Sits under a standard stream: passes every character through to the stream's own buffer
// and copies it into the log, starting each line with the prefix.
class Tie : public std::streambuf {
public:
    Tie(std::streambuf* own, std::streambuf* log, const char* prefix) : own(own), log(log), prefix(prefix) {}

    std::streambuf* own;

protected:
    int sync() override;
    int overflow(int c) override {
        return traits_type::eq_int_type(c, traits_type::eof()) ? traits_type::not_eof(c)
                                                               : copy(own->sputc(traits_type::to_char_type(c)));
    }
    int underflow() override { return own->sgetc(); }
    int uflow() override { return copy(own->sbumpc()); }

private:
    int copy(int c);

    std::streambuf* log;
    const char* prefix;
};

struct DebugLog {
    std::ofstream file;
    Tie in{std::cin.rdbuf(), file.rdbuf(), ">> "};
    Tie out{std::cout.rdbuf(), file.rdbuf(), "<< "};
    // Input is logged by the command loop while a search thread may be writing a line.
    std::mutex mutex;
    int last = '\n';
};

// Never destroyed: standard output may still be flushed through it while the program ends.
DebugLog& debugLog() {
    static DebugLog* log = new DebugLog;
    return *log;
}

// Reading standard input flushes standard output (the streams are tied), so the command loop
// syncs the log while a search thread writes to it: both go under the log's lock.
int Tie::sync() {
    {
        std::lock_guard<std::mutex> lock(debugLog().mutex);
        log->pubsync();
    }
    return own->pubsync();
}

int Tie::copy(int c) {
    if (c == traits_type::eof())
        return c;
    DebugLog& d = debugLog();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (d.last == '\n')
        log->sputn(prefix, 3);
    d.last = c;
    return log->sputc(char(c));
}

}  // namespace

void startDebugLog(const std::string& fileName) {
    DebugLog& d = debugLog();
    if (!fileName.empty() && !d.file.is_open()) {
        errno = 0;
        d.file.open(fileName, std::ios::out | std::ios::trunc);
        if (!d.file.is_open()) {
            // A mistyped name in an interface's dialog must not end the session.
            std::cout << SyncOutput::Lock << "info string Unable to open debug log file " << fileName << ": "
                      << (errno ? std::strerror(errno) : "unknown reason") << "; logging stays off" << std::endl
                      << SyncOutput::Unlock;
            return;
        }
        // Under the console lock, so that no line of a running search is cut in two.
        std::cout << SyncOutput::Lock;
        std::cin.rdbuf(&d.in);
        std::cout.rdbuf(&d.out);
        std::cout << SyncOutput::Unlock;
        static bool closeAtExit = std::atexit([] { startDebugLog(""); }) == 0;
        (void)closeAtExit;
    } else if (fileName.empty() && d.file.is_open()) {
        std::cout << SyncOutput::Lock << std::flush;
        std::cin.rdbuf(d.in.own);
        std::cout.rdbuf(d.out.own);
        std::cout << SyncOutput::Unlock;
        d.file.close();
    }
}
