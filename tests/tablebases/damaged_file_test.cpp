// Damaged copies of real tables, made in a temporary directory listed before the real one: each
// is reported once and then behaves as missing, or, where the damage passes every check, gives
// some result without reading outside the file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "board/position.h"
#include "platform/file_paths.h"
#include "tablebase_test_support.h"
#include "tablebases/tablebases.h"

namespace {

using namespace Tablebases;

using Bytes = std::vector<char>;

// A file that cannot be opened gives an empty result rather than an error; the size assertion in
// the first test catches that, since 0 % 64 is not 16.
Bytes readFile(const std::string& name) {
    std::ifstream in(TestTableDirectory + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Truncating drops what an earlier, longer variant left at the same path, and an empty vector
// still creates a file of zero bytes. The stream closes on return, so the bytes are out before the
// caller runs init.
void writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

struct ProbeOutcome {
    bool anyFailed = false;
    bool anySucceeded = false;
};

// Probes random positions of the table's material, WDL and DTZ, checking the value ranges.
ProbeOutcome probeMany(const std::string& code, int count) {
    // The fixed seed gives the same positions on each call with the same code, so a failing
    // variant can be repeated.
    std::mt19937_64 random(42);
    ProbeOutcome outcome;
    for (int n = 0; n < count; ++n) {
        PositionState st;
        Position pos;
        const std::string fen = randomFen(code, random);
        pos.setFromFen(fen, false, &st, nullptr);
        ProbeState wdlState, dtzState;
        const int wdl = probeWdl(testTables(), pos, &wdlState);
        probeDtz(testTables(), pos, &dtzState);
        EXPECT_GE(wdl, WdlLoss) << fen;
        EXPECT_LE(wdl, WdlWin) << fen;
        EXPECT_EQ(pos.toFen(), fen);
        // Either probe may fail: only one of the table's two files is damaged, so with a bad .rtbz
        // the WDL probe can still succeed.
        outcome.anyFailed |= wdlState == ProbeFailed || dtzState == ProbeFailed;
        outcome.anySucceeded |= wdlState != ProbeFailed;
    }
    return outcome;
}

// "KRvK.rtbw" gives "KRvK", the material code that randomFen places.
std::string codeOf(const std::string& file) { return file.substr(0, file.find('.')); }

TEST(TablebaseDamagedFiles, DamagedFilesAreReportedOnceAndActAsMissing) {
    REQUIRE_TEST_TABLES();
    TempDirectory damaged("damaged");
    // The real directory stays in the list to supply the table's other, undamaged file.
    const std::string paths = damaged.path() + ";" + TestTableDirectory;
    const char* Files[] = {"KRvK.rtbw", "KRvK.rtbz", "KPvK.rtbw", "KPvK.rtbz", "KRvKR.rtbw", "KPvKP.rtbz"};
    for (const char* file : Files) {
        const Bytes original = readFile(file);
        // The damages below rely on this remainder: one byte less leaves 15 and so the wrong size.
        ASSERT_EQ(original.size() % 64, 16u) << file;
        struct Damage {
            const char* what;
            Bytes bytes;
            TableDamage kind;
        };
        Bytes zeros(original.size(), 0);
        Bytes headerOnly = zeros;
        std::copy(original.begin(), original.begin() + 4, headerOnly.begin());
        // Half the file, cut so that the size still leaves 16 over a multiple of 64 and only the
        // contents can give it away: 1040 bytes become 520 / 64 * 64 + 16 = 528.
        Bytes halved(original.begin(), original.begin() + std::ptrdiff_t((original.size() / 2) / 64 * 64 + 16));
        Bytes shortened(original.begin(), original.end() - 1);
        const Damage damages[] = {
            {"empty", Bytes(), TableDamage::WrongSize},
            {"one byte short", shortened, TableDamage::WrongSize},
            {"zero-filled", zeros, TableDamage::BadContents},
            {"only the magic", headerOnly, TableDamage::BadContents},
            {"halved", halved, TableDamage::BadContents},
        };
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(file) + " " + damage.what);
            const std::string path = damaged.path() + PathSeparator + file;
            writeFile(path, damage.bytes);
            init(testTables(), paths, tableReports());
            // Discards earlier damage reports, so that the comparison below sees only those caused
            // by the probes.
            tableReports().takeDamaged();
            const ProbeOutcome outcome = probeMany(codeOf(file), 50);
            const std::vector<RecordingTablebaseReporter::Damage> once = {{path, damage.kind}};
            // Fifty positions, each probed twice, must still yield a single report, naming the
            // copy and not the real file.
            EXPECT_EQ(tableReports().takeDamaged(), once);
            EXPECT_TRUE(outcome.anyFailed);
            // Left in place, a damaged KRvK.rtbw would still hide the real one while KRvK.rtbz is
            // tested and add a report of its own.
            std::filesystem::remove(path);
        }
    }
}

// Random bytes changed after the magic, in the header or anywhere: every probe returns, with a
// result in range, and at most one report per file.
TEST(TablebaseDamagedFiles, RandomDamageNeverCrashes) {
    REQUIRE_TEST_TABLES();
    TempDirectory damaged("random");
    const std::string paths = damaged.path() + ";" + TestTableDirectory;
    const char* Files[] = {"KRvK.rtbz",  "KPvK.rtbw",  "KPvK.rtbz", "KRvKR.rtbw",
                           "KQvKQ.rtbz", "KPvKP.rtbz", "KBvKP.rtbz"};
    std::mt19937_64 random(7);
    for (const char* file : Files) {
        const Bytes original = readFile(file);
        const std::string path = damaged.path() + PathSeparator + file;
        for (int variant = 0; variant < 24; ++variant) {
            Bytes bytes = original;
            // Even variants change only the first 256 bytes, odd ones any part; the minimum keeps
            // the index inside a shorter file.
            const std::size_t region = variant % 2 ? bytes.size() : std::min<std::size_t>(bytes.size(), 256);
            const int changes = 1 + int(random() % 8);
            // Offsets run from 4 to region - 1, so the first four bytes stay intact and the damage
            // reaches the later checks.
            for (int i = 0; i < changes; ++i)
                bytes[4 + random() % (region - 4)] = char(random());
            writeFile(path, bytes);
            SCOPED_TRACE(std::string(file) + " variant " + std::to_string(variant));
            init(testTables(), paths, tableReports());
            tableReports().takeDamaged();
            probeMany(codeOf(file), 40);
            // None is allowed too, as a changed byte may go unnoticed or get its old value back.
            EXPECT_LE(tableReports().takeDamaged().size(), 1u);
        }
        std::filesystem::remove(path);
    }
}

}  // namespace
