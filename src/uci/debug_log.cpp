// The debug log: the stream buffer that copies standard output into it, a line at a time.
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

constexpr const char* InputPrefix = ">> ";
constexpr const char* OutputPrefix = "<< ";

// Sits under standard output: passes every character through to the stream's own buffer and
// gathers the line it belongs to, which goes into the log whole once its newline has passed.
class OutputTie : public std::streambuf {
public:
    explicit OutputTie(std::streambuf* own) : own(own) {}

    std::streambuf* own;
    std::string line;  // the output line not ended yet; guarded by the log's mutex

protected:
    int sync() override;
    int overflow(int c) override;
};

struct DebugLog {
    std::ofstream file;
    OutputTie out{std::cout.rdbuf()};
    // Input lines come from the command loop while a search thread writes its lines: each line
    // goes into the file whole under this lock, so that the two never mix.
    std::mutex mutex;

    // Under the lock.
    void write(const char* prefix, const std::string& text) { file << prefix << text << '\n'; }
};

// Never destroyed: standard output may still be flushed through it while the program ends.
DebugLog& debugLog() {
    static DebugLog* log = new DebugLog;
    return *log;
}

int OutputTie::overflow(int c) {
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const int passed = own->sputc(traits_type::to_char_type(c));
    if (traits_type::eq_int_type(passed, traits_type::eof()))
        return passed;
    DebugLog& d = debugLog();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (c == '\n') {
        d.write(OutputPrefix, line);
        line.clear();
    } else
        line += traits_type::to_char_type(c);
    return passed;
}

int OutputTie::sync() {
    {
        std::lock_guard<std::mutex> lock(debugLog().mutex);
        debugLog().file.flush();
    }
    return own->pubsync();
}

}  // namespace

std::string startDebugLog(const std::string& fileName) {
    DebugLog& d = debugLog();
    if (fileName.empty()) {
        if (d.file.is_open()) {
            std::cout << SyncOutput::Lock << std::flush;
            std::cout.rdbuf(d.out.own);
            std::cout << SyncOutput::Unlock;
            std::lock_guard<std::mutex> lock(d.mutex);
            if (!d.out.line.empty())  // a line cut short by the end of the program
                d.write(OutputPrefix, d.out.line);
            d.out.line.clear();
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

    // Under the console lock, so that no line of a running search is cut in two.
    const bool wasLogging = d.file.is_open();
    std::cout << SyncOutput::Lock << std::flush;
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.file = std::move(next);  // closes the previous log
    }
    if (!wasLogging)
        std::cout.rdbuf(&d.out);
    std::cout << SyncOutput::Unlock;
    static bool closeAtExit = std::atexit([] { startDebugLog(""); }) == 0;
    (void)closeAtExit;
    return "";
}

void logInputLine(const std::string& line) {
    DebugLog& d = debugLog();
    std::lock_guard<std::mutex> lock(d.mutex);
    if (!d.file.is_open())
        return;
    d.write(InputPrefix, line);
    d.file.flush();
}
