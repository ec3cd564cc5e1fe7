// The trainer's network against the engine's: exact quantised values, file round trip, and a
// short training run that learns.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

#include "board/movegen.h"
#include "float_network.h"
#include "nnue/accumulator.h"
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
    Eval::NNUE::Network network;
    ASSERT_EQ(Eval::NNUE::loadNetwork(file, network), "");

    const auto cache = std::make_unique<Eval::NNUE::RefreshCache>();
    const auto accumulators = std::make_unique<Eval::NNUE::AccumulatorStack>();
    for (const char* fen : Fens) {
        PositionState st;
        Position pos;
        pos.setFromFen(fen, false, &st, nullptr);
        accumulators->reset(pos);
        FeatureLists features;
        extractFeatures(packed(pos), features);
        EXPECT_EQ(quantisedEvaluate(image, features), int(Eval::NNUE::evaluate(network, pos, *accumulators, *cache)))
            << fen;
    }
}

TEST(Trainer, ExportReloadExportIsByteIdentical) {
    std::stringstream first;
    ASSERT_TRUE(NetworkFile::writeNetwork(quantise(randomNetwork(5)), first));
    const std::string bytes = first.str();
    std::istringstream engineCopy(bytes);
    Eval::NNUE::Network network;
    EXPECT_EQ(Eval::NNUE::loadNetwork(engineCopy, network), "");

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

// Training through the rounding: the forward pass is then the exported integer network's, before
// training and after a few steps have moved the float parameters off the file's steps.
TEST(Trainer, QuantiseAwareTrainingComputesTheExportedNetwork) {
    const std::vector<TrainingPosition> training = materialFixture(2048, 8), validation = materialFixture(500, 9);
    FloatNetwork net = randomNetwork(12);
    TrainerSettings settings;
    settings.threads = 2;
    settings.batchSize = 256;
    settings.quantiseAware = true;
    Trainer trainer(net, settings);
    EXPECT_NEAR(trainer.validationLoss(validation), trainer.quantisedLoss(validation, quantise(net)), 1e-9);
    const double before = trainer.validationLoss(validation);
    for (int epoch = 0; epoch < 2; ++epoch)
        trainer.trainEpoch(training, 1e-3f, nullptr);
    const double after = trainer.validationLoss(validation);
    EXPECT_LT(after, before);
    EXPECT_NEAR(after, trainer.quantisedLoss(validation, quantise(net)), 1e-9);

    // Without it the float network's loss is not the file's.
    FloatNetwork plain = randomNetwork(12);
    settings.quantiseAware = false;
    Trainer floatTrainer(plain, settings);
    EXPECT_GT(std::abs(floatTrainer.validationLoss(validation) - floatTrainer.quantisedLoss(validation, quantise(plain))),
              1e-6);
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

// With --lambda-end the target moves from the search score (lambda 1) to the game result
// (lambda 0) over three epochs; validation is measured at the end's target throughout. A zero
// learning rate leaves the network as it is, so each epoch's mean loss is the loss of the start
// network against that epoch's target.
TEST(Trainer, LambdaMovesLinearlyToItsEndOverTheEpochs) {
    const std::vector<TrainingPosition> positions = materialFixture(256, 6);
    TrainerSettings settings;
    settings.batchSize = 256;
    settings.mirror = false;
    auto fixedLambdaLoss = [&](float lambda) {
        FloatNetwork net;
        initialiseNetwork(net, 4);
        TrainerSettings fixed = settings;
        fixed.lambda = lambda;
        fixed.lambdaEnd.reset();
        return Trainer(net, fixed).validationLoss(positions);
    };
    FloatNetwork net;
    initialiseNetwork(net, 4);
    settings.lambda = 1.0f;
    settings.lambdaEnd = 0.0f;
    settings.epochs = 3;
    Trainer trainer(net, settings);
    EXPECT_NEAR(trainer.validationLoss(positions), fixedLambdaLoss(0.0f), 1e-6);
    for (float lambda : {1.0f, 0.5f, 0.0f})
        EXPECT_NEAR(trainer.trainEpoch(positions, 0.0f, nullptr), fixedLambdaLoss(lambda), 1e-6) << lambda;
    EXPECT_NE(fixedLambdaLoss(1.0f), fixedLambdaLoss(0.0f));
}

// With a half-life H, a feature row seen in n samples so far decays at decay x H / (H + n).
// The rows start at 1.0, which saturates every accumulator, so their gradient is zero and the
// decay is all that changes them.
TEST(Trainer, FeatureDecayShrinksWithARowsSamples) {
    const std::vector<TrainingPosition> positions = materialFixture(64, 7);
    FloatNetwork net;
    initialiseNetwork(net, 8);
    std::fill(net.featureWeights.begin(), net.featureWeights.end(), 1.0f);
    TrainerSettings settings;
    settings.threads = 2;
    settings.batchSize = 64;
    settings.mirror = false;
    settings.featureDecay = 1000.0f;
    settings.featureDecayHalflife = 4;
    constexpr float LearningRate = 1e-5f;  // a decay of 1% a step for a row never seen
    Trainer trainer(net, settings);
    for (int epoch = 0; epoch < 2; ++epoch)  // one step each
        trainer.trainEpoch(positions, LearningRate, nullptr);

    std::vector<int> samples(Features, 0);
    for (const TrainingPosition& p : positions) {
        FeatureLists features;
        extractFeatures(p, features);
        for (int side = 0; side < 2; ++side)
            for (int k = 0; k < features.count[side]; ++k)
                ++samples[features.index[side][k]];
    }
    auto keep = [](double n) { return 1 - 0.01 * 4 / (4 + n); };
    int checked = 0;
    for (std::size_t f = 0; f < std::size_t(Features); f += 7) {
        // The count grows by the batch's samples at each step before the decay.
        const double expected = keep(samples[f]) * keep(2 * samples[f]);
        ASSERT_NEAR(net.featureWeights[f * Half], expected, 1e-5) << "row " << f << ", " << samples[f] << " samples";
        checked += samples[f] > 0;
    }
    EXPECT_GT(checked, 20);
}

}  // namespace
