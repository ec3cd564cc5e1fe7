// The training game record: round trip with replay, torn and damaged files, faulty moves.
#include <gtest/gtest.h>

#include <sstream>

#include "board/move_text.h"
#include "board/movegen.h"
#include "game_record.h"
#include "game_replay.h"

namespace {

using namespace Training;

// A short game from the text of its moves, with made-up scores.
GameRecord recordOf(const std::string& fen, const std::vector<std::string>& moves, GameResult result, bool chess960 = false) {
    GameRecord game;
    game.startFen = fen;
    game.result = result;
    game.flags = chess960 ? FlagChess960 : 0;
    // A deque keeps its elements in place when it grows at the back, so a state already handed to
    // the position stays valid while later moves add theirs. A vector could relocate them.
    std::deque<PositionState> states(1);
    Position pos;
    pos.setFromFen(fen, chess960, &states.back(), nullptr);
    // The scores span almost the whole 16-bit range, both signs included: over nine moves they run
    // from -31000 in steps of 7919 up to -31000 + 8 x 7919 = 32352.
    std::int16_t score = -31000;
    for (const std::string& text : moves) {
        // Each text is resolved against the position before its own move, so the lookup must come
        // before makeMove.
        const Move m = moveFromText(pos, text);
        EXPECT_NE(m, NoMove) << text;
        game.plies.push_back({m, score});
        score = std::int16_t(score + 7919);
        states.emplace_back();
        pos.makeMove(m, states.back());
    }
    return game;
}

// Between them the games hold ordinary castling and captures, promotions to queen and knight,
// Chess960 castling written as the king moving onto its own rook, and an en passant capture.
std::vector<GameRecord> sampleGames() {
    return {recordOf(StartFen, {"e2e4", "e7e5", "g1f3", "b8c6", "f1b5", "a7a6", "b5c6", "d7c6", "e1g1"},
                     GameResult::WhiteWins),
            recordOf("8/6P1/8/k7/8/8/1p6/7K w - - 0 1", {"g7g8q", "b2b1n", "g8g2"}, GameResult::Draw),
            recordOf("4k3/8/8/8/8/8/8/1R2K1R1 w GB - 0 1", {"e1g1", "e8e7"}, GameResult::BlackWins, true),
            recordOf("rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3", {"e5f6"}, GameResult::Draw)};
}

std::string encodeAll(const std::vector<GameRecord>& games) {
    std::string bytes;
    for (const GameRecord& g : games)
        EXPECT_TRUE(encodeGame(g, bytes));
    return bytes;
}

std::vector<GameRecord> decodeAll(const std::string& bytes, std::uint64_t* skipped = nullptr) {
    std::istringstream in(bytes);
    GameReader reader(in);
    std::vector<GameRecord> games;
    for (GameRecord g; reader.next(g);)
        games.push_back(g);
    // Read after the loop has run the reader to its end, so the figure covers the whole input.
    if (skipped)
        *skipped = reader.skippedBytes();
    return games;
}

void expectSame(const GameRecord& a, const GameRecord& b) {
    EXPECT_EQ(a.startFen, b.startFen);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.result, b.result);
    // A length mismatch leaves this helper at once, which keeps the loop below from indexing past
    // the shorter list.
    ASSERT_EQ(a.plies.size(), b.plies.size());
    for (std::size_t i = 0; i < a.plies.size(); ++i) {
        EXPECT_EQ(a.plies[i].move, b.plies[i].move);
        EXPECT_EQ(a.plies[i].score, b.plies[i].score);
    }
}

TEST(GameRecord, RoundTripsAndReplaysEveryMove) {
    const std::vector<GameRecord> games = sampleGames();
    const std::vector<GameRecord> read = decodeAll(encodeAll(games));
    ASSERT_EQ(read.size(), games.size());
    for (std::size_t g = 0; g < games.size(); ++g) {
        expectSame(read[g], games[g]);
        int visited = 0;
        std::string problem;
        EXPECT_TRUE(replayGame(read[g], [&](const Position& pos, const PlyRecord& ply, int index) {
            // The visitor gets the position before the ply is played, which is why the move must
            // be among its legal moves. Indices start at 0.
            EXPECT_EQ(index, visited++);
            EXPECT_TRUE(MoveList(pos).contains(ply.move));
        }, &problem)) << problem;
        EXPECT_EQ(visited, int(games[g].plies.size()));
    }
}

TEST(GameRecord, TornOrDamagedBytesCostOnlyTheirOwnGame) {
    const std::vector<GameRecord> games = sampleGames();
    const std::string bytes = encodeAll(games);
    std::string firstTwo;
    encodeGame(games[0], firstTwo);
    encodeGame(games[1], firstTwo);

    // A file cut anywhere inside its last game keeps every game before it.
    for (std::size_t cut = bytes.size() - 1; cut > bytes.size() - 20; --cut)
        EXPECT_EQ(decodeAll(bytes.substr(0, cut)).size(), games.size() - 1) << cut;

    // A torn file followed by another (shards concatenated) loses only the torn game.
    std::string torn = firstTwo.substr(0, firstTwo.size() - 5) + bytes;
    // The input holds game 0, a torn game 1 and then all four games, so 1 + 4 = 5 are expected and
    // read[1] is game 0 again.
    std::uint64_t skipped = 0;
    const std::vector<GameRecord> read = decodeAll(torn, &skipped);
    ASSERT_EQ(read.size(), 1 + games.size());
    expectSame(read[1], games[0]);
    EXPECT_GT(skipped, 0u);

    // One flipped byte inside a game fails its checksum; the games around it are kept.
    std::string damaged = bytes;
    // The offset counts from the start of the third game, and the mask flips a single bit.
    damaged[firstTwo.size() + 20] ^= 0x40;
    EXPECT_EQ(decodeAll(damaged).size(), games.size() - 1);
}

TEST(GameRecord, ADamagedStretchIsCrossedToTheNextMagicAndCountedExactly) {
    const std::vector<GameRecord> games = sampleGames();
    std::string first, rest;
    encodeGame(games[0], first);
    for (std::size_t g = 1; g < games.size(); ++g)
        encodeGame(games[g], rest);
    // A magic that opens no record: a size beyond any record's, then a size that fits and a
    // checksum that does not.
    const std::string falseMagics = std::string("CVG1\xff\xff\xff\xff", 8) + std::string("CVG1\x05\0\0\0", 8) +
                                    std::string(9, 'x');

    // Lengths around the reader's 64 KiB blocks, so that the next magic straddles a block's end.
    struct Case {
        const char* name;
        std::string damage;
    };
    const Case cases[] = {
        {"one zero", std::string(1, '\0')},
        {"three zeros", std::string(3, '\0')},
        {"65533 zeros", std::string(65533, '\0')},
        {"65534 zeros", std::string(65534, '\0')},
        {"65535 zeros", std::string(65535, '\0')},
        {"65536 zeros", std::string(65536, '\0')},
        {"65537 zeros", std::string(65537, '\0')},
        {"a mebibyte and 5", std::string((1 << 20) + 5, '\0')},
        {"magic prefixes", [] { std::string s; while (s.size() < 140000) s += "CVG"; return s; }()},
        {"false magics", falseMagics},
        {"false magics after zeros", std::string(65530, '\0') + falseMagics},
    };
    for (const Case& c : cases) {
        std::uint64_t skipped = 0;
        const std::vector<GameRecord> read = decodeAll(first + c.damage + rest, &skipped);
        ASSERT_EQ(read.size(), games.size()) << c.name;
        for (std::size_t g = 0; g < games.size(); ++g)
            expectSame(read[g], games[g]);
        EXPECT_EQ(skipped, c.damage.size()) << c.name;
    }

    // Damage at the end of the input is counted too, and ends the reading.
    std::uint64_t skipped = 0;
    EXPECT_EQ(decodeAll(first + std::string(70000, '\0') + "CVG", &skipped).size(), 1u);
    EXPECT_EQ(skipped, 70003u);
}

TEST(GameRecord, ReplayRefusesAMoveThatIsNotLegal) {
    GameRecord game = sampleGames()[0];
    game.plies[3].move = makeMove(SqE1, SqE2);  // a White move with Black to move
    int visited = 0;
    std::string problem;
    EXPECT_FALSE(replayGame(game, [&](const Position&, const PlyRecord&, int) { ++visited; }, &problem));
    // The visitor ran for indices 0 to 2 and not for the refused move. The message counts plies
    // from one, so index 3 is reported as ply 4.
    EXPECT_EQ(visited, 3);
    EXPECT_NE(problem.find("ply 4"), std::string::npos) << problem;
}

}  // namespace
