// The debug log: the stream buffers that copy standard input and output into it.
#include "uci/debug_log.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

std::string startDebugLog(const std::string& fileName) {
    DebugLog& d = debugLog();
    if (fileName.empty()) {
        if (d.file.is_open()) {
            std::cout << SyncOutput::Lock << std::flush;
            std::cin.rdbuf(d.in.own);
            std::cout.rdbuf(d.out.own);
            std::cout << SyncOutput::Unlock;
            d.file.close();
        }
        return "";
    }
    // A pipe would wait for a reader before the open returns, a device is no log.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(fileName, error);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return fileName + " is not a regular file";
    std::ofstream next;
    errno = 0;
    next.open(fileName, std::ios::out | std::ios::trunc);
    if (!next.is_open())
        return "cannot open " + fileName + ": " + (errno ? std::strerror(errno) : "unknown reason");

    // Under the console lock, so that no line of a running search is cut in two; the buffer
    // the standard streams are tied to stays the same when the file changes.
    const bool wasLogging = d.file.is_open();
    std::cout << SyncOutput::Lock << std::flush;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.file = std::move(next);  // closes the previous log
        d.last = '\n';
    }
    if (!wasLogging) {
        std::cin.rdbuf(&d.in);
        std::cout.rdbuf(&d.out);
    }
    std::cout << SyncOutput::Unlock;
    static bool closeAtExit = std::atexit([] { startDebugLog(""); }) == 0;
    (void)closeAtExit;
    return "";
}
