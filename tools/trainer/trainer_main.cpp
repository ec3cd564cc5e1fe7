// Trains a network for the engine from training records and exports it in the engine's file
// format (see the README's "Training a network").
//
//   trainer --data FILE [--data FILE]... --out NET.nnue [--epochs N] [--batch N] [--lr X]
//           [--lr-decay X] [--lambda X] [--win-scale V] [--feature-decay X] [--input-sparsity X] [--threads N] [--seed S]
//           [--validation-every GAMES] [--max-positions N] [--init NET.nnue] [--checkpoint FILE]
//           [--resume] [--csv FILE] [--keep-in-check] [--keep-captures] [--max-score V]
//           [--skip-plies N] [--no-contempt-games] [--no-mirror] [--fit-win-scale]
//
// After every epoch: the validation loss of the float and of the quantised network, the
// network exported to --out, a checkpoint (with --checkpoint) and a line of the loss CSV.
// --resume continues from the checkpoint; --init starts from a network file instead of random
// weights. --fit-win-scale prints the win-rate fit of the data's results against its scores and
// stops.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "board/bitboard.h"
#include "float_network.h"
#include "trainer.h"
#include "training_set.h"

namespace {

using namespace Training;

struct Arguments {
    std::vector<std::string> data;
    std::string out, init, checkpoint, csv;
    bool resume = false, fitWinScale = false;
    int epochs = 10, validationEvery = 50;
    float learningRate = 1e-3f, learningRateDecay = 0.75f;
    std::int64_t maxPositions = 0;
    TrainerSettings settings;
    PositionFilters filters;
};

[[noreturn]] void usage(const std::string& problem) {
    std::cerr << "trainer: " << problem << "\n(see the usage comment in tools/trainer/trainer_main.cpp)\n";
    std::exit(2);
}

double number(const std::string& text, const std::string& what) {
    try {
        std::size_t used = 0;
        const double v = std::stod(text, &used);
        if (used == text.size())
            return v;
    } catch (const std::exception&) {
    }
    usage("not a number for " + what + ": " + text);
}

Arguments parseArguments(int argc, char* argv[]) {
    Arguments a;
    a.settings.threads = int(std::max(1u, std::thread::hardware_concurrency()));
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (++i >= argc)
                usage("missing value for " + arg);
            return argv[i];
        };
        if (arg == "--data") a.data.push_back(value());
        else if (arg == "--out") a.out = value();
        else if (arg == "--init") a.init = value();
        else if (arg == "--checkpoint") a.checkpoint = value();
        else if (arg == "--csv") a.csv = value();
        else if (arg == "--resume") a.resume = true;
        else if (arg == "--fit-win-scale") a.fitWinScale = true;
        else if (arg == "--epochs") a.epochs = int(number(value(), arg));
        else if (arg == "--batch") a.settings.batchSize = int(number(value(), arg));
        else if (arg == "--lr") a.learningRate = float(number(value(), arg));
        else if (arg == "--lr-decay") a.learningRateDecay = float(number(value(), arg));
        else if (arg == "--lambda") a.settings.lambda = float(number(value(), arg));
        else if (arg == "--win-scale") a.settings.winScale = float(number(value(), arg));
        else if (arg == "--feature-decay") a.settings.featureDecay = float(number(value(), arg));
        else if (arg == "--input-sparsity") a.settings.inputSparsity = float(number(value(), arg));
        else if (arg == "--no-mirror") a.settings.mirror = false;
        else if (arg == "--threads") a.settings.threads = int(number(value(), arg));
        else if (arg == "--seed") a.settings.seed = std::uint64_t(number(value(), arg));
        else if (arg == "--validation-every") a.validationEvery = int(number(value(), arg));
        else if (arg == "--max-positions") a.maxPositions = std::int64_t(number(value(), arg));
        else if (arg == "--keep-in-check") a.filters.skipInCheck = false;
        else if (arg == "--keep-captures") a.filters.skipCaptures = false;
        else if (arg == "--max-score") a.filters.maxScore = int(number(value(), arg));
        else if (arg == "--skip-plies") a.filters.skipPlies = int(number(value(), arg));
        else if (arg == "--no-contempt-games") a.filters.useContemptGames = false;
        else usage("unknown argument " + arg);
    }
    if (a.data.empty())
        usage("no --data files");
    if (a.out.empty() && !a.fitWinScale)
        usage("--out is required");
    if (a.resume && a.checkpoint.empty())
        usage("--resume needs --checkpoint");
    if (a.settings.batchSize < 1 || a.settings.threads < 1 || a.epochs < 0 || a.settings.winScale <= 0 ||
        a.settings.lambda < 0 || a.settings.lambda > 1)
        usage("batch, threads and win scale must be positive, lambda within 0..1");
    return a;
}

std::string clock(double seconds) {
    char text[32];
    const long s = long(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

bool exportNetwork(const FloatNetwork& net, const std::string& path) {
    std::ofstream out(path + ".partial", std::ios::binary);
    const bool written = NetworkFile::writeNetwork(quantise(net), out) && (out.close(), bool(out));
    return written && std::rename((path + ".partial").c_str(), path.c_str()) == 0;
}

// Least-squares fit of the game results against the win probability 1 / (1 + e^(-score / K))
// over K, with the mean result per score bucket printed beside the fitted curve.
void fitWinScale(const std::vector<TrainingPosition>& positions) {
    constexpr int BucketWidth = 50;
    std::vector<double> sum(121, 0), count(121, 0);
    for (const TrainingPosition& p : positions) {
        const int bucket = std::clamp(int(std::floor(double(p.score) / BucketWidth)) + 60, 0, 120);
        sum[std::size_t(bucket)] += p.result * 0.5;
        count[std::size_t(bucket)] += 1;
    }
    auto error = [&](double k) {
        double e = 0;
        for (int b = 0; b <= 120; ++b)
            if (count[std::size_t(b)] > 0) {
                const double s = (b - 60 + 0.5) * BucketWidth;
                const double d = sum[std::size_t(b)] / count[std::size_t(b)] - 1 / (1 + std::exp(-s / k));
                e += count[std::size_t(b)] * d * d;
            }
        return e;
    };
    double best = 100;
    for (double k = 100; k <= 2000; k += 1)
        if (error(k) < error(best))
            best = k;
    std::cout << "fitted win scale " << best << " Values (" << best * 100 / double(PawnValueEg) << " centipawns)\n"
              << "score bucket (Values)  positions  mean result  fitted\n";
    for (int b = 0; b <= 120; b += 2)
        if (count[std::size_t(b)] > 0) {
            const double s = (b - 60 + 0.5) * BucketWidth;
            std::printf("%8.0f %18.0f %12.3f %8.3f\n", s, count[std::size_t(b)], sum[std::size_t(b)] / count[std::size_t(b)],
                        1 / (1 + std::exp(-s / best)));
        }
}

}  // namespace

int main(int argc, char* argv[]) {
    Arguments args = parseArguments(argc, argv);
    buildAttackTables();
    initZobrist();

    TrainingSet set = loadTrainingSet(args.data, args.filters, args.validationEvery, args.settings.threads,
                                      args.maxPositions);
    std::cerr << "games " << set.games << " (refused " << set.refusedGames << ", damaged bytes skipped "
              << set.skippedBytes << "), positions " << set.training.size() << " training + "
              << set.validation.size() << " validation, " << set.filteredPositions << " filtered out\n";
    if (args.fitWinScale) {
        fitWinScale(set.training);
        return 0;
    }
    if (set.training.size() < std::size_t(args.settings.batchSize))
        usage("fewer training positions than one batch");

    FloatNetwork net;
    if (!args.init.empty()) {
        std::ifstream in(args.init, std::ios::binary);
        NetworkFile::NetworkImage image;
        if (!NetworkFile::readNetwork(in, image))
            usage("cannot read the network " + args.init);
        net = dequantise(image);
    } else
        initialiseNetwork(net, args.settings.seed);
    Trainer trainer(net, args.settings);
    if (args.resume && !trainer.loadCheckpoint(args.checkpoint))
        usage("cannot resume from " + args.checkpoint);

    std::ofstream csv;
    if (!args.csv.empty()) {
        csv.open(args.csv, std::ios::app);
        csv << "epoch,learning_rate,training_loss,validation_loss,quantised_validation_loss,positions_per_second\n";
    }
    // The quantised loss is computed on a sample: the integer reference is not vectorised.
    std::vector<TrainingPosition> sample(set.validation.begin(),
                                         set.validation.begin() + std::min<std::size_t>(set.validation.size(), 200000));
    std::cerr << "start: validation loss " << trainer.validationLoss(set.validation) << "\n";

    const auto start = std::chrono::steady_clock::now();
    float learningRate = args.learningRate * std::pow(args.learningRateDecay, float(trainer.epochsDone()));
    for (int epoch = trainer.epochsDone(); epoch < args.epochs; ++epoch, learningRate *= args.learningRateDecay) {
        const auto epochStart = std::chrono::steady_clock::now();
        auto lastReport = epochStart;
        double rate = 0;
        const double trainingLoss = trainer.trainEpoch(set.training, learningRate, [&](std::int64_t done, double loss) {
            const auto now = std::chrono::steady_clock::now();
            if (now - lastReport < std::chrono::seconds(2) && std::size_t(done) + std::size_t(args.settings.batchSize) <= set.training.size())
                return;
            lastReport = now;
            const double seconds = std::chrono::duration<double>(now - epochStart).count();
            rate = double(done) / seconds;
            const double left = (double(set.training.size()) * (args.epochs - epoch) - double(done)) / rate;
            std::cerr << "\repoch " << epoch + 1 << "/" << args.epochs << "  " << done << "/" << set.training.size()
                      << "  positions/s " << std::int64_t(rate) << "  loss " << loss << "  left " << clock(left) << "   "
                      << std::flush;
        });
        const double validation = trainer.validationLoss(set.validation);
        const double quantised = trainer.quantisedLoss(sample, quantise(net));
        std::cerr << "\nepoch " << epoch + 1 << ": lr " << learningRate << "  training loss " << trainingLoss
                  << "  validation loss " << validation << "  quantised (sample) " << quantised << "  elapsed "
                  << clock(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) << "\n";
        if (csv.is_open())
            csv << epoch + 1 << "," << learningRate << "," << trainingLoss << "," << validation << "," << quantised
                << "," << std::int64_t(rate) << std::endl;
        if (!exportNetwork(net, args.out))
            std::cerr << "trainer: cannot write " << args.out << "\n";
        if (!args.checkpoint.empty() && !trainer.saveCheckpoint(args.checkpoint))
            std::cerr << "trainer: cannot write the checkpoint " << args.checkpoint << "\n";
    }
    return 0;
}
