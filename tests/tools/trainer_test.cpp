// The trainer's network against the engine's: exact quantised values, file round trip, and a
// short training run that learns.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <sstream>

#include "board/movegen.h"
#include "float_network.h"
#include "nnue/network_file.h"
#include "nnue/nnue.h"
#include "nnue/refresh_cache.h"
#include "trainer.h"

namespace {

using namespace Training;

const char* const Fens[] = {
    StartFen,
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R b KQkq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "4k3/8/8/8/8/8/8/4K3 w - - 0 1",
    "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R b KQkq - 0 6",
    "1k6/8/8/8/8/8/8/6QK b - - 0 1",
};

// A float network with every block random, the factor included, so that each part of the
// quantisation is exercised.
FloatNetwork randomNetwork(std::uint64_t seed) {
    FloatNetwork net;
    initialiseNetwork(net, seed);
    std::mt19937_64 rng(seed + 1);
    std::uniform_real_distribution<float> small(-0.05f, 0.05f), wide(-1.0f, 1.0f);
    for (float& w : net.factorWeights)
        w = small(rng);
    for (float& b : net.biases1)
        b = wide(rng);
    for (float& w : net.weights3)
        w = wide(rng);
    net.bias3[0] = 0.37f;
    return net;
}

TrainingPosition packed(const Position& pos, int score = 0) {
    TrainingPosition p;
    EXPECT_TRUE(packPosition(pos, score, GameResult::Draw, p));
    return p;
}

TEST(Trainer, QuantisedValueIsTheEnginesAfterLoading) {
    const NetworkFile::NetworkImage image = quantise(randomNetwork(11));
    std::stringstream file;
    ASSERT_TRUE(NetworkFile::writeNetwork(image, file));
    ASSERT_TRUE(Eval::NNUE::loadNetwork(file, Eval::NNUE::network));

    const auto cache = std::make_unique<Eval::NNUE::RefreshCache>();
    for (const char* fen : Fens) {
        PositionState st;
        Position pos;
        pos.setFromFen(fen, false, &st, nullptr);
        FeatureLists features;
        extractFeatures(packed(pos), features);
        EXPECT_EQ(quantisedEvaluate(image, features), int(Eval::NNUE::evaluate(pos, *cache))) << fen;
    }
}

TEST(Trainer, ExportReloadExportIsByteIdentical) {
    std::stringstream first;
    ASSERT_TRUE(NetworkFile::writeNetwork(quantise(randomNetwork(5)), first));
    const std::string bytes = first.str();
    std::istringstream engineCopy(bytes);
    EXPECT_TRUE(Eval::NNUE::loadNetwork(engineCopy, Eval::NNUE::network));

    std::istringstream reread(bytes);
    NetworkFile::NetworkImage image;
    ASSERT_TRUE(NetworkFile::readNetwork(reread, image));
    std::stringstream second;
    ASSERT_TRUE(NetworkFile::writeNetwork(quantise(dequantise(image)), second));
    EXPECT_TRUE(second.str() == bytes);
}

// Random positions scored by their material: a target a network can learn in a few batches.
std::vector<TrainingPosition> materialFixture(int count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<TrainingPosition> positions;
    while (int(positions.size()) < count) {
        std::deque<PositionState> states(1);
        Position pos;
        pos.setFromFen(StartFen, false, &states.back(), nullptr);
        for (int ply = 0; ply < 80; ++ply) {
            MoveList legal(pos);
            if (legal.size() == 0)
                break;
            states.emplace_back();
            pos.makeMove(*(legal.begin() + rng() % legal.size()), states.back());
            int balance = 0;
            for (Piece pc : AllRealPieces)
                balance += (colorOf(pc) == pos.sideToMove() ? 1 : -1) * pos.count(pc) * PieceValues[EndGame][pc];
            if (ply >= 10 && !pos.checkers())
                positions.push_back(packed(pos, std::clamp(balance, -3000, 3000)));
        }
    }
    positions.resize(std::size_t(count));
    return positions;
}

TEST(Trainer, AShortRunLowersTheValidationLoss) {
    const std::vector<TrainingPosition> training = materialFixture(24000, 3), validation = materialFixture(3000, 4);
    FloatNetwork net;
    initialiseNetwork(net, 9);
    TrainerSettings settings;
    settings.threads = 2;
    settings.batchSize = 256;
    settings.lambda = 1.0f;
    Trainer trainer(net, settings);
    const double before = trainer.validationLoss(validation);
    for (int epoch = 0; epoch < 3; ++epoch)
        trainer.trainEpoch(training, 1e-3f, nullptr);
    const double after = trainer.validationLoss(validation);
    EXPECT_LT(after, before * 0.5) << before << " -> " << after;
    // What the engine will compute is close to what was trained.
    EXPECT_NEAR(trainer.quantisedLoss(validation, quantise(net)), after, after * 0.1 + 1e-4);
}

// The positions beyond the last whole batch are trained with it, not dropped.
TEST(Trainer, AnEpochTrainsOnEveryPosition) {
    const std::vector<TrainingPosition> positions = materialFixture(300, 5);
    FloatNetwork net;
    initialiseNetwork(net, 2);
    TrainerSettings settings;
    settings.batchSize = 128;
    Trainer trainer(net, settings);
    std::vector<std::int64_t> done;
    trainer.trainEpoch(positions, 1e-3f, [&](std::int64_t d, double) { done.push_back(d); });
    EXPECT_EQ(done, (std::vector<std::int64_t>{128, 300}));
}

}  // namespace
