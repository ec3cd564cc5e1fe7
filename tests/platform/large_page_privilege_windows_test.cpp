// The decisions of the Windows large-page allocation, with scripted system answers, and the
// release failure of the real one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/large_page_memory.h"
#include "platform/large_page_privilege_windows.h"

namespace {

constexpr std::size_t LargePage = std::size_t(2) << 20;

// Answers as scripted and logs every call, so a test sees which steps ran in which order.
class ScriptedSystem : public LargePageSystem {
public:
    std::size_t pageMinimum = LargePage;
    bool tokenOpens = true, privilegeKnown = true, privilegeGranted = true, largePagesGiven = true;
    std::vector<std::string> calls;
    char largeBlock = 0, ordinaryBlock = 0;

    std::size_t largePageMinimum() override { return log("minimum"), pageMinimum; }
    bool openProcessToken() override { return log("open"), tokenOpens; }
    bool lookUpLockMemoryPrivilege() override { return log("lookup"), privilegeKnown; }
    bool enableLockMemoryPrivilege() override { return log("enable"), privilegeGranted; }
    void* allocateLargePages(std::size_t size) override {
        log("large " + std::to_string(size));
        return largePagesGiven ? &largeBlock : nullptr;
    }
    void restorePrivilege() override { log("restore"); }
    void closeToken() override { log("close"); }
    void* allocateOrdinaryPages(std::size_t size) override {
        log("ordinary " + std::to_string(size));
        return &ordinaryBlock;
    }

private:
    void log(const std::string& call) { calls.push_back(call); }
};

// Every refusal falls back to ordinary pages of the size asked for; the token is closed
// whenever it was opened, and the privilege given back whenever it was held.
TEST(LargePagePrivilege, EachRefusalFallsBackToOrdinaryPages) {
    struct Case {
        const char* refusal;
        void (*script)(ScriptedSystem&);
        std::vector<std::string> calls;
        bool large;
    };
    const Case cases[] = {
        {"none", [](ScriptedSystem&) {},
         {"minimum", "open", "lookup", "enable", "large 4194304", "restore", "close"}, true},
        {"no large pages", [](ScriptedSystem& s) { s.pageMinimum = 0; }, {"minimum", "ordinary 3000000"}, false},
        {"token", [](ScriptedSystem& s) { s.tokenOpens = false; }, {"minimum", "open", "ordinary 3000000"}, false},
        {"privilege unknown", [](ScriptedSystem& s) { s.privilegeKnown = false; },
         {"minimum", "open", "lookup", "close", "ordinary 3000000"}, false},
        {"privilege not granted", [](ScriptedSystem& s) { s.privilegeGranted = false; },
         {"minimum", "open", "lookup", "enable", "close", "ordinary 3000000"}, false},
        {"pages refused", [](ScriptedSystem& s) { s.largePagesGiven = false; },
         {"minimum", "open", "lookup", "enable", "large 4194304", "restore", "close", "ordinary 3000000"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        ScriptedSystem system;
        c.script(system);
        void* memory = allocateLargePagesWith(system, 3000000);
        EXPECT_EQ(system.calls, c.calls);
        EXPECT_EQ(memory, c.large ? &system.largeBlock : &system.ordinaryBlock);
    }
}

TEST(LargePagePrivilege, SizesRoundUpToWholeLargePages) {
    const std::size_t max = std::numeric_limits<std::size_t>::max();
    const struct {
        std::size_t size;
        std::string call;
    } cases[] = {
        {1, "large " + std::to_string(LargePage)},
        {LargePage, "large " + std::to_string(LargePage)},
        {LargePage + 1, "large " + std::to_string(2 * LargePage)},
        // Rounding would wrap around: no large-page attempt at all.
        {max, "ordinary " + std::to_string(max)},
    };
    for (const auto& c : cases) {
        ScriptedSystem system;
        allocateLargePagesWith(system, c.size);
        EXPECT_NE(std::find(system.calls.begin(), system.calls.end(), c.call), system.calls.end())
            << c.size << ": " << testing::PrintToString(system.calls);
    }
}

TEST(FreeLargePages, AReleaseTheSystemRefusesEndsTheProgram) {
    void* notFromVirtualAlloc = allocateAligned(64, 64);
    // Windows says invalid parameter (0x57), Wine invalid address (0x1e7).
    EXPECT_EXIT(freeLargePages(notFromVirtualAlloc), testing::ExitedWithCode(1),
                "^Failed to free transposition table\\. Error code: 0x\\w+\n");
    freeAligned(notFromVirtualAlloc);
}

}  // namespace
