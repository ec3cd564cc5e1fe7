#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "../support/test_directory.h"
#include "network_reference.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"
#include "platform/command_line.h"

using namespace Eval::NNUE;

namespace {

// Offsets of the fixed fields in the embedded file, whose description is 177 bytes long.
constexpr std::size_t DescriptionLength = 177;
// Three 4-byte words come first: version at 0, network hash at 4, description length at 8. The
// description starts at 12, so this hash sits at 12 + 177 = 189.
constexpr std::size_t FeatureTransformerHashOffset = 12 + DescriptionLength;
// Steps over the 4-byte hash and the parameters behind it. This works only while the struct in
// memory is exactly as large as its stored form, without padding.
constexpr std::size_t LayerStackHashOffset = FeatureTransformerHashOffset + 4 + sizeof(FeatureTransformer);

// Overwrites four bytes, lowest byte first whatever the host's byte order: 0x7AF32F16 becomes 16
// 2F F3 7A. The string must already reach offset + 4, as nothing here grows it.
void putWord(std::string& bytes, std::size_t offset, std::uint32_t word) {
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((word >> (8 * i)) & 0xFF);
}

TEST(NetworkLoading, EmbeddedFileHasTheDocumentedShape) {
    std::string bytes = NetworkReference::embeddedBytes();
    // Several refusal texts in the next test spell this size out, so a new embedded file means
    // changing both.
    EXPECT_EQ(bytes.size(), 21022697u);
    EXPECT_EQ(bytes.substr(12, DescriptionLength),
              "Features=HalfKP(Friend)[41024->256x2],Network=AffineTransform[1<-32](ClippedReLU[32](AffineTransform"
              "[32<-32](ClippedReLU[32](AffineTransform[32<-512](InputSlice[512(0:512)])))))");
}

// Every damaged file is refused with what is wrong and where, and the network that was held
// stays exactly as it was.
TEST(NetworkLoading, DamagedFilesAreRefusedWithTheReason) {
    const std::string good = NetworkReference::embeddedBytes();
    // The inner lambda captures by value because it runs long after offset and bit have gone out
    // of scope.
    auto flipBit = [](std::size_t offset, int bit) {
        return [=](std::string& b) { b[offset] = char(b[offset] ^ (1 << bit)); };
    };
    const std::string size = std::to_string(good.size());
    // Tail shared by the cases that change the file's length but leave its description length
    // alone.
    const std::string sizeFor177 = " bytes, where its description length of 177 bytes asks for " + size;
    // Stops at "0x", so the position is pinned while the expected hash value itself is left open.
    auto at = [](std::size_t offset) { return " at offset " + std::to_string(offset) + ", expected 0x"; };
    struct Case {
        const char* name;
        // Edits a private copy of the good file in place.
        std::function<void(std::string&)> damage;
        std::string reason;  // a part of the refusal; empty where the file is accepted
    };
    // The loader's order of checks shows in the wanted reasons: a file shorter than the header is
    // refused for its size, while random content is refused for its version or network hash.
    const Case cases[] = {
        {"intact", [](std::string&) {}, ""},
        {"one extra byte", [](std::string& b) { b.push_back('\0'); }, "wrong size: 21022698" + sizeFor177},
        {"last byte missing", [](std::string& b) { b.pop_back(); }, "wrong size: 21022696" + sizeFor177},
        {"cut inside the feature transformer", [](std::string& b) { b.resize(b.size() / 2); },
         "wrong size: 10511348" + sizeFor177},
        {"cut inside the header", [](std::string& b) { b.resize(10); },
         "wrong size: 10 bytes, less than the 12-byte header"},
        {"empty", [](std::string& b) { b.clear(); }, "wrong size: 0 bytes"},
        {"wrong version", [](std::string& b) { putWord(b, 0, NetworkVersion + 1); },
         "wrong version 0x7AF32F17 at offset 0, expected 0x7AF32F16"},
        {"network hash off by one bit", flipBit(4, 0), "wrong network hash 0x"},
        {"feature transformer hash off by one bit", flipBit(FeatureTransformerHashOffset + 3, 7),
         "wrong feature transformer hash 0x"},
        {"layer stack hash off by one bit", flipBit(LayerStackHashOffset + 1, 4), "wrong layer hash 0x"},
        {"description one byte longer", [](std::string& b) { putWord(b, 8, DescriptionLength + 1); },
         "wrong size: " + size + " bytes, where its description length of 178 bytes asks for 21022698"},
        {"huge description length", [](std::string& b) { putWord(b, 8, 0xFFFFFFFFu); },
         "description length of 4294967295 bytes"},
        {"description length of the whole file", [](std::string& b) { putWord(b, 8, std::uint32_t(b.size())); },
         "wrong size: " + size},
        {"description shorter, a byte appended to keep the size",
         [](std::string& b) {
             // The length word now asks for 21022696 bytes while the added byte makes the file
             // 21022698 long, so the two sizes differ by two.
             putWord(b, 8, DescriptionLength - 1);
             b.push_back('\0');
         },
         "wrong size: 21022698 bytes, where its description length of 176 bytes asks for 21022696"},
        {"random bytes of the right size",
         [](std::string& b) {
             // A fixed seed gives the same bytes on every run. The length word at offset 8 becomes
             // random as well, so the version has to be checked before the size it implies.
             RandomGenerator rng(3);
             for (char& c : b)
                 c = char(rng.next());
         },
         "wrong version"},
        {"random bytes behind a valid version",
         [](std::string& b) {
             // Starting at 4 keeps the version word, which lets the loader get as far as the
             // network hash.
             RandomGenerator rng(4);
             for (std::size_t i = 4; i < b.size(); ++i)
                 b[i] = char(rng.next());
         },
         "wrong network hash"},
    };
    // The offsets where they are known.
    const std::string offsets[][2] = {
        {"network hash off by one bit", at(4)},
        {"feature transformer hash off by one bit", at(FeatureTransformerHashOffset)},
        {"layer stack hash off by one bit", at(LayerStackHashOffset)},
    };

    // Loaded once before the loop, so every refused case has a complete network that it could
    // spoil.
    Network held;
    std::istringstream original(good);
    ASSERT_EQ(loadNetwork(original, held), "");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        std::istringstream stream(bytes);
        // Taken anew for each case, since an accepted file may put another block in place.
        const FeatureTransformer* before = held.featureTransformer.get();
        const std::string why = loadNetwork(stream, held);
        // Acceptance is decided here. For the intact case the next check says nothing, because
        // find("") matches at position 0.
        EXPECT_EQ(why.empty(), c.reason.empty()) << why;
        EXPECT_NE(why.find(c.reason), std::string::npos) << why;
        for (const auto& [name, offset] : offsets) {
            // A std::string against a C string, so this compares the text and not the pointers.
            if (name == c.name) {
                EXPECT_NE(why.find(offset), std::string::npos) << why;
            }
        }
        ASSERT_TRUE(held.featureTransformer && held.layerStack);
        // An unchanged address shows that a refused load did not swap the feature transformer; the
        // accepted case is free to do so.
        if (!c.reason.empty()) {
            EXPECT_EQ(held.featureTransformer.get(), before);
        }
    }
}

// A network file that exists only as its length: a valid header, then zeros. It counts the
// bytes a reader pulls through it, without holding them.
class ZeroFile : public std::streambuf {
public:
    // The header must be filled before setArea(0), which copies the first window out of it.
    ZeroFile(std::uint32_t descriptionLength, std::streamoff length) : length(length) {
        header.resize(12);
        putWord(header, 0, NetworkVersion);
        putWord(header, 4, NetworkHash);
        putWord(header, 8, descriptionLength);
        setArea(0);
    }
    // Grows by a whole window at each refill, also after a seek, so it is an upper bound on the
    // bytes consumed.
    std::streamoff pulled = 0;

protected:
    // Moves on to the window right behind the current one. At the end of the file that window has
    // size 0, which leaves gptr() equal to egptr() and reports eof. The conversion with
    // to_int_type keeps a 0xFF byte from looking like eof.
    int_type underflow() override {
        setArea(position + (egptr() - eback()));
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }
    // Serves position queries too: tellg arrives as offset 0 from cur, gets the current position
    // back and refills the window there.
    pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode) override {
        off_type origin = direction == std::ios_base::beg ? 0 : direction == std::ios_base::cur ? here() : length;
        // The end itself is a valid target and gives an empty window. Anything outside must be
        // turned away before setArea, which would otherwise compute a negative size or index.
        if (origin + offset < 0 || origin + offset > length)
            return pos_type(off_type(-1));
        setArea(origin + offset);
        return pos_type(origin + offset);
    }
    // Needed because the base class version just fails, and seekg with an absolute position comes
    // through here.
    pos_type seekpos(pos_type target, std::ios_base::openmode which) override {
        return seekoff(off_type(target), std::ios_base::beg, which);
    }

private:
    // File offset of the next unread byte: the window's start plus what has been consumed of it.
    off_type here() const { return position + (gptr() - eback()); }
    // The get area starts at `start`: the header's bytes there, zeros after it.
    void setArea(std::streamoff start) {
        position = start;
        std::streamoff size = std::min<std::streamoff>(sizeof(chunk), length - start);
        // Clears header bytes that an earlier window may have left in the buffer.
        std::fill(chunk, chunk + sizeof(chunk), '\0');
        // Runs only where the window overlaps the 12 header bytes; a start of 10 copies header[10]
        // and header[11] to chunk[0] and chunk[1].
        for (std::streamoff i = start; i < std::streamoff(header.size()) && i < start + size; ++i)
            chunk[i - start] = header[std::size_t(i)];
        pulled += size;
        setg(chunk, chunk, chunk + size);
    }
    std::string header;
    // position is the file offset that chunk[0] stands for.
    std::streamoff length, position = 0;
    char chunk[65536];
};

// A huge description is skipped, not read: the file of exactly the implied length is refused
// (its zero hash words are wrong) after reading little more than the parameters' size.
TEST(NetworkLoading, HugeDescriptionIsSkippedNotRead) {
    // Everything behind the description: 21022697 - 12 - 177 = 21022508 bytes.
    const std::streamoff body = std::streamoff(NetworkReference::embeddedBytes().size()) - 12 - DescriptionLength;
    ZeroFile file(0xFFFFFFF0u, 12 + std::streamoff(0xFFFFFFF0u) + body);
    std::istream stream(&file);
    Network held;
    EXPECT_NE(loadNetwork(stream, held), "");
    // The limit is about 42 million bytes, whereas reading through the description would pull more
    // than 4 billion.
    EXPECT_LT(file.pulled, 2 * body);
}

// Keeps the evaluations reported in use; a missing network is written to standard error, where
// a death test reads what the ending program reported.
struct RecordingReporter : NetworkReporter {
    void onEvaluationInUse(bool network, const std::string& evalFile) override { inUse.emplace_back(network, evalFile); }
    void onNetworkMissing(const std::string& evalFile, const std::string& why) override {
        missing.push_back(evalFile + ": " + why);
    }
    std::vector<std::pair<bool, std::string>> inUse;
    std::vector<std::string> missing;
};

// The on-disk search: working directory (the name as given) and then the program's directory.
class NetworkSearch : public ::testing::Test {
protected:
    void SetUp() override {
        directory = freshTestDirectory("corvatine_nnue_");
        // The program directory is global state, so a test that changes it would otherwise affect
        // those that run later.
        savedProgramDirectory = CommandLine::programDirectory;
        init(choice, true, DefaultNetworkName);  // every case starts with the default network held
    }
    void TearDown() override {
        CommandLine::programDirectory = savedProgramDirectory;
        std::filesystem::remove_all(directory);
    }
    // The temporary stream closes at the end of its statement, so the file is complete before its
    // path is returned. Binary mode keeps newline bytes unchanged on Windows.
    std::string write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = directory / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }

    std::filesystem::path directory;
    std::string savedProgramDirectory;
    NetworkChoice choice;
};

TEST_F(NetworkSearch, FilesAreFoundByPathAndInTheProgramDirectory) {
    const std::string good = NetworkReference::embeddedBytes();
    std::string absolute = write("copy.nnue", good);
    init(choice, true, absolute);
    EXPECT_EQ(choice.loadedName, absolute);

    CommandLine::programDirectory = directory.string() + "/";
    init(choice, true, "copy.nnue");
    EXPECT_EQ(choice.loadedName, "copy.nnue");

    init(choice, true, "nowhere.nnue");
    EXPECT_EQ(choice.loadedName, "None");

    // A network called "None" that exists nowhere is not mistaken for the missing one.
    init(choice, true, "None");
    RecordingReporter reporter;
    EXPECT_FALSE(verifyNetwork(choice, true, "None", reporter));
    ASSERT_EQ(reporter.missing.size(), 1u);
    EXPECT_EQ(reporter.missing[0].rfind("None: ", 0), 0u) << reporter.missing[0];

    // Back to the default name: the embedded network loads again.
    init(choice, true, DefaultNetworkName);
    EXPECT_EQ(choice.loadedName, DefaultNetworkName);
}

TEST_F(NetworkSearch, DamagedFileOnDiskIsNotHeld) {
    std::string bytes = NetworkReference::embeddedBytes();
    // One surplus byte is enough to fail the size check.
    bytes.push_back('x');
    std::string path = write("long.nnue", bytes);
    init(choice, true, path);
    // Unlike loadNetwork, which leaves its target alone on refusal, init does not fall back to the
    // default network from SetUp.
    EXPECT_EQ(choice.loadedName, "None");
}

TEST_F(NetworkSearch, SwitchedOffNothingIsLoadedOrRequired) {
    choice.useNetwork = true;
    init(choice, false, "nowhere.nnue");
    EXPECT_FALSE(choice.useNetwork);
    EXPECT_EQ(choice.loadedName, DefaultNetworkName);  // kept, not released

    RecordingReporter reporter;
    EXPECT_TRUE(verifyNetwork(choice, false, "nowhere.nnue", reporter));
    init(choice, true, DefaultNetworkName);
    EXPECT_TRUE(choice.useNetwork);
    EXPECT_TRUE(verifyNetwork(choice, true, DefaultNetworkName, reporter));
    const std::vector<std::pair<bool, std::string>> expected = {{false, "nowhere.nnue"}, {true, DefaultNetworkName}};
    EXPECT_EQ(reporter.inUse, expected);
}

// A needed network that is not held is reported with the system's reason for each kind of
// name that gives none; the caller decides what follows, so the check only returns false.
TEST_F(NetworkSearch, MissingNeededNetworkIsReportedWithTheReason) {
    struct Case {
        std::string name;
        std::string why;
    };
    std::vector<Case> cases = {
        {"nowhere.nnue", "not found in the working directory nor in " + CommandLine::programDirectory},
        {directory.string(), directory.string() + " is not a regular file"},
    };
#ifndef _WIN32
    // Symbolic links need a privilege on Windows (and are missing under Wine).
    std::filesystem::create_symlink(directory / "loop-b.nnue", directory / "loop-a.nnue");
    std::filesystem::create_symlink(directory / "loop-a.nnue", directory / "loop-b.nnue");
    const std::string loop = (directory / "loop-a.nnue").string();
    const std::string dangling = (directory / "dangling.nnue").string();
    std::filesystem::create_symlink(directory / "gone.nnue", dangling);
    cases.push_back({loop, loop + ": Too many levels of symbolic links"});
    cases.push_back({dangling, "not found in the working directory nor in " + CommandLine::programDirectory});
#endif
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        init(choice, true, c.name);
        RecordingReporter reporter;
        EXPECT_FALSE(verifyNetwork(choice, true, c.name, reporter));
        EXPECT_EQ(reporter.missing, std::vector<std::string>{c.name + ": " + c.why});
        EXPECT_TRUE(reporter.inUse.empty());
    }
}

}  // namespace
