// The trainer's hand-written back-propagation against central differences of its loss, block by
// block, on a small batch with mirrored samples, the sparsity penalty and the factor rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>

#include "eval/evaluate.h"
#include "float_network.h"
#include "trainer.h"

namespace {

using namespace Training;

// Asymmetric positions (so that their mirror images read other rows); the second and the last
// are the same position, read once plainly and once mirrored.
const char* const Fens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R b KQkq - 0 6",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "r1bq1rk1/pp2ppbp/2np1np1/8/3NP3/2N1BP2/PPPQ2PP/R3KB1R w KQ - 3 9",
    "6k1/5ppp/8/8/8/8/1q3PPP/3R2K1 b - - 0 1",
    "rnbqkb1r/pp1p1ppp/2p5/4P3/2B5/8/PPP1NnPP/RNBQK2R b KQkq - 0 6",
};
const bool Mirrored[] = {true, false, true, false, true, true};
const int Scores[] = {120, -300, 45, 610, -80, -300};
const GameResult Results[] = {GameResult::WhiteWins, GameResult::BlackWins, GameResult::Draw,
                              GameResult::WhiteWins, GameResult::Draw, GameResult::BlackWins};

// A network whose biases spread every layer's sums across the clamp: some units cut off at 0,
// some at 1, most in between, so that each clamp's gradient rule is exercised both ways.
FloatNetwork spreadNetwork() {
    FloatNetwork net;
    initialiseNetwork(net, 21);
    std::mt19937_64 rng(22);
    auto fill = [&](std::vector<float>& v, float low, float high) {
        std::uniform_real_distribution<float> d(low, high);
        for (float& x : v)
            x = d(rng);
    };
    fill(net.factorWeights, -0.03f, 0.03f);
    fill(net.featureBiases, -0.3f, 1.3f);
    fill(net.biases1, -0.4f, 1.2f);
    fill(net.weights2, -0.35f, 0.35f);
    fill(net.biases2, -0.4f, 1.2f);
    fill(net.weights3, -0.12f, 0.12f);
    net.bias3[0] = 0.05f;
    return net;
}

// The trainer's objective in double precision: the batch's mean loss plus the sparsity penalty
// on the clamped accumulators. `regions` gets which side of each clamp every sum lies on.
struct Reference {
    std::vector<std::vector<double>> blocks;  // the FloatNetwork's blocks, in its order
    std::vector<FeatureLists> features;
    TrainerSettings settings;
    std::vector<TrainingPosition> batch;

    static int region(double v) { return v <= 0 ? 0 : v >= 1 ? 2 : 1; }

    double objective(std::vector<std::uint8_t>* regions) const {
        const std::vector<double>&fw = blocks[0], &factor = blocks[1], &fb = blocks[2], &w1 = blocks[3],
                                  &b1 = blocks[4], &w2 = blocks[5], &b2 = blocks[6], &w3 = blocks[7];
        if (regions)
            regions->clear();
        auto clamped = [&](double v) {
            if (regions)
                regions->push_back(std::uint8_t(region(v)));
            return std::clamp(v, 0.0, 1.0);
        };
        double total = 0;
        for (std::size_t b = 0; b < batch.size(); ++b) {
            double input[Inputs], hidden1[Hidden], hidden2[Hidden], penalty = 0;
            for (int side = 0; side < 2; ++side)
                for (int j = 0; j < Half; ++j) {
                    double sum = fb[std::size_t(j)];
                    for (int k = 0; k < features[b].count[side]; ++k) {
                        const std::size_t f = features[b].index[side][k];
                        sum += fw[f * Half + std::size_t(j)] + factor[(f % FactorRows) * Half + std::size_t(j)];
                    }
                    input[side * Half + j] = clamped(sum);
                    penalty += input[side * Half + j];
                }
            for (int i = 0; i < Hidden; ++i) {
                double sum = b1[std::size_t(i)];
                for (int j = 0; j < Inputs; ++j)
                    sum += w1[std::size_t(i * Inputs + j)] * input[j];
                hidden1[i] = clamped(sum);
            }
            double out = blocks[8][0];
            for (int i = 0; i < Hidden; ++i) {
                double sum = b2[std::size_t(i)];
                for (int j = 0; j < Hidden; ++j)
                    sum += w2[std::size_t(i * Hidden + j)] * hidden1[j];
                hidden2[i] = clamped(sum);
                out += w3[std::size_t(i)] * hidden2[i];
            }
            const TrainingPosition& p = batch[b];
            const double scale = materialScale(p) / 1024.0;
            const double predicted = 1 / (1 + std::exp(-(out * OutputValues * scale + double(Eval::Tempo)) / settings.winScale));
            const double target = settings.lambda / (1 + std::exp(-p.score / double(settings.winScale))) +
                                  (1 - settings.lambda) * p.result * 0.5;
            total += (predicted - target) * (predicted - target) + settings.inputSparsity * penalty;
        }
        return total / double(batch.size());
    }
};

std::vector<TrainingPosition> fixtureBatch() {
    std::vector<TrainingPosition> batch;
    for (std::size_t i = 0; i < std::size(Fens); ++i) {
        PositionState st;
        Position pos;
        pos.setFromFen(Fens[i], false, &st, nullptr);
        TrainingPosition p;
        EXPECT_TRUE(packPosition(pos, Scores[i], Results[i], p));
        batch.push_back(p);
    }
    return batch;
}

// Central differences with a step of 1e-4 in double precision: rounding costs about
// 1e-16 x loss / step (below 1e-12 here) and truncation step^2 / 6 x the third derivative
// (below 1e-8 relative for these layers), so the numeric side is exact to far better than the
// float analytic side. That side sums up to a few thousand float products per coordinate, in any
// order (-ffast-math): float's 6e-8 relative rounding grows to at most about 1e-5 of the sum of
// the terms' sizes, and much less in practice (4e-7 at worst on this batch). The bound is 1e-4 of
// the coordinate's central difference plus the block's root-mean-square gradient: the second
// part keeps coordinates whose terms cancel to almost nothing from failing on rounding. A
// dropped or doubled term of the backward pass moves coordinates by a large part of the block's
// gradient (percents to 100%), two orders of magnitude beyond the bound.
// Coordinates whose step moves any sum across a clamp boundary are skipped: there the loss has
// a kink, and a central difference would average two different one-sided slopes.
TEST(TrainerGradient, EveryBlockMatchesCentralDifferencesOfTheLoss) {
    FloatNetwork net = spreadNetwork();
    TrainerSettings settings;
    settings.threads = 2;  // the threads' partial gradients are summed as in training
    settings.lambda = 0.6f;
    settings.inputSparsity = 2e-3f;
    Trainer trainer(net, settings);

    Reference ref;
    ref.settings = settings;
    ref.batch = fixtureBatch();
    const std::vector<bool> mirrored(std::begin(Mirrored), std::end(Mirrored));
    for (std::size_t b = 0; b < ref.batch.size(); ++b) {
        ref.features.emplace_back();
        extractFeatures(ref.batch[b], ref.features.back(), mirrored[b]);
    }
    for (std::vector<float>* block : net.blocks())
        ref.blocks.emplace_back(block->begin(), block->end());

    // The reference computes the trainer's own float loss (plain samples, no penalty).
    {
        Reference plain = ref;
        plain.settings.inputSparsity = 0;
        for (std::size_t b = 0; b < plain.batch.size(); ++b)
            extractFeatures(plain.batch[b], plain.features[b]);
        ASSERT_NEAR(plain.objective(nullptr), trainer.validationLoss(ref.batch), 1e-6);
    }

    FloatNetwork gradient;
    trainer.batchGradient(ref.batch, mirrored, gradient);
    const std::vector<std::vector<float>*> analytic = gradient.blocks();

    std::vector<std::uint8_t> baseRegions, regions;
    ref.objective(&baseRegions);
    int clampedLow = 0, clampedHigh = 0;
    for (std::uint8_t r : baseRegions)
        clampedLow += r == 0, clampedHigh += r == 2;
    ASSERT_GT(clampedLow, 20);
    ASSERT_GT(clampedHigh, 20);

    // The rows any sample reads, plainly or mirrored, for the feature and factor blocks; all
    // rows for the others.
    std::set<std::size_t> featureRows, factorRows;
    for (const TrainingPosition& p : ref.batch)
        for (bool m : {false, true}) {
            FeatureLists lists;
            extractFeatures(p, lists, m);
            for (int side = 0; side < 2; ++side)
                for (int k = 0; k < lists.count[side]; ++k) {
                    featureRows.insert(lists.index[side][k]);
                    factorRows.insert(lists.index[side][k] % FactorRows);
                }
        }

    const char* const names[] = {"feature weights", "factor weights", "feature biases", "weights1", "biases1",
                                 "weights2",        "biases2",        "weights3",       "bias3"};
    constexpr int CoordinatesPerBlock = 160;
    constexpr double Step = 1e-4;
    std::mt19937_64 rng(5);
    for (std::size_t block = 0; block < ref.blocks.size(); ++block) {
        std::vector<std::size_t> coordinates;
        const std::size_t size = ref.blocks[block].size();
        for (int c = 0; c < CoordinatesPerBlock && (block < 2 || std::size_t(c) < size); ++c) {
            if (block < 2) {
                const std::set<std::size_t>& rows = block == 0 ? featureRows : factorRows;
                const std::size_t row = *std::next(rows.begin(), std::ptrdiff_t(rng() % rows.size()));
                coordinates.push_back(row * Half + rng() % Half);
            } else
                coordinates.push_back(size <= std::size_t(CoordinatesPerBlock) ? std::size_t(c) : rng() % size);
        }
        std::vector<double> numeric;
        std::vector<std::size_t> checked;
        for (std::size_t k : coordinates) {
            double& x = ref.blocks[block][k];
            const double saved = x;
            x = saved + Step;
            const double up = ref.objective(&regions);
            bool kink = regions != baseRegions;
            x = saved - Step;
            const double down = ref.objective(&regions);
            kink = kink || regions != baseRegions;
            x = saved;
            if (kink)
                continue;
            numeric.push_back((up - down) / (2 * Step));
            checked.push_back(k);
        }
        ASSERT_GE(checked.size(), coordinates.size() * 3 / 4) << names[block] << ": too many kinks";
        double squares = 0;
        for (double n : numeric)
            squares += n * n;
        const double rms = std::sqrt(squares / double(numeric.size()));
        ASSERT_GT(rms, 0) << names[block] << " has no gradient to check";
        int wrong = 0;
        for (std::size_t c = 0; c < checked.size(); ++c) {
            const double a = (*analytic[block])[checked[c]], n = numeric[c];
            if (std::abs(a - n) > 1e-4 * (std::abs(n) + rms) && wrong++ < 3)
                ADD_FAILURE() << names[block] << "[" << checked[c] << "]: analytic " << a << ", central difference "
                              << n << " (block rms " << rms << ")";
        }
        EXPECT_EQ(wrong, 0) << names[block] << ": " << wrong << " of " << checked.size() << " coordinates wrong";
    }
}

}  // namespace
