// Shared set-up of the tablebase tests: the directory of real test tables.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "random_placement.h"
#include "tablebases/tablebases.h"

inline const std::string TestTableDirectory = CORVATINE_SYZYGY_DIR;

// Keeps what the tables report; damage may be reported from several probing threads at once.
class RecordingTablebaseReporter final : public Tablebases::TablebaseReporter {
public:
    using Damage = std::pair<std::string, Tablebases::TableDamage>;

    void onTablebasesFound(std::size_t count) override {
        std::lock_guard<std::mutex> lock(mutex);
        found.push_back(count);
    }
    void onDamagedTable(const std::string& path, Tablebases::TableDamage damage) override {
        std::lock_guard<std::mutex> lock(mutex);
        damaged.emplace_back(path, damage);
    }
    // The counts reported since the last call.
    std::vector<std::size_t> takeFound() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(found, {});
    }
    // The damaged files reported since the last call.
    std::vector<Damage> takeDamaged() {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(damaged, {});
    }

private:
    std::mutex mutex;
    std::vector<std::size_t> found;
    std::vector<Damage> damaged;
};

// The tables every tablebase test probes.
inline Tablebases::Registry& testTables() {
    static Tablebases::Registry registry;
    return registry;
}

// The reporter of every table load in the tablebase tests.
inline RecordingTablebaseReporter& tableReports() {
    static RecordingTablebaseReporter reporter;
    return reporter;
}

inline bool testTablesPresent() { return std::filesystem::exists(TestTableDirectory + "/KRvK.rtbw"); }

// Loads the real tables (whatever an earlier test left loaded) or skips the test without them.
#define REQUIRE_TEST_TABLES()                                                 \
    do {                                                                      \
        if (!testTablesPresent())                                             \
            GTEST_SKIP() << "no tablebases at " << TestTableDirectory;        \
        Tablebases::init(testTables(), TestTableDirectory, tableReports());                 \
    } while (false)

// The table codes present in the test directory.
inline std::vector<std::string> presentCodes() {
    std::vector<std::string> codes;
    for (const auto& entry : std::filesystem::directory_iterator(TestTableDirectory))
        if (entry.path().extension() == ".rtbw")
            codes.push_back(entry.path().stem().string());
    std::sort(codes.begin(), codes.end());
    return codes;
}

// A fresh directory under the system's temporary directory, removed with everything in it.
// Its name is drawn at random: process numbers repeat across runs under Wine.
class TempDirectory {
public:
    explicit TempDirectory(const std::string& name)
        : root(std::filesystem::temp_directory_path() /
               ("corvatine-tb-" + std::to_string(getpid()) + "-" + std::to_string(std::random_device()()) + "-" +
                name)) {
        std::filesystem::create_directories(root);
    }
    TempDirectory(const TempDirectory&) = delete;
    TempDirectory& operator=(const TempDirectory&) = delete;
    // Forgets the loaded tables first: Windows does not delete a file that is mapped.
    ~TempDirectory() {
        Tablebases::init(testTables(), "<empty>", tableReports());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    std::string path() const { return root.string(); }
    // Links a real test table into the directory. Where the system has no symbolic links
    // (Wine) a copy stands in, made writable: Windows deletes no read-only file. (A hard link
    // would share the read-only mode of the original, which must stay as it is.)
    void link(const std::string& file) const {
        const std::filesystem::path table = TestTableDirectory + "/" + file;
        std::error_code error;
        std::filesystem::create_symlink(table, root / file, error);
        if (!error)
            return;
        std::filesystem::copy_file(table, root / file);
        std::filesystem::permissions(root / file, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
    }

private:
    std::filesystem::path root;
};
