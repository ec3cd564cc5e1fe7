// Trains a network for the engine from training records and exports it in the engine's file
// format (see docs/training.md; `trainer --help` lists the options).
//
// After every epoch: the validation loss of the float and of the quantised network, the
// network exported to --out, a checkpoint (with --checkpoint) and a line of the loss CSV.
// --resume continues from the checkpoint; --init starts from a network file instead of random
// weights. --fit-win-scale prints the win-rate fit of the data's results against its scores and
// stops.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "board/bitboard.h"
#include "command_line.h"
#include "file_replacement.h"
#include "float_network.h"
#include "path_arguments.h"
#include "platform/usable_processors.h"
#include "trainer.h"
#include "training_set.h"

namespace {

using namespace Training;

// The command line as parseArguments leaves it; an option that is not given keeps the initialiser
// here. An empty path means the option was left out, which is what train tests before it opens a
// file. The learning rate and its decay stay out of `settings` because train works out each
// epoch's rate and hands it to trainEpoch.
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

// More workers than this is a slip of the keyboard, not a machine.
constexpr int MaxThreads = 1024;

// Binds each option to a field of `a`, parses, then refuses combinations that no single option's
// range can express. Defaults are therefore in place before the parse, and the cross-checks come
// after it.
Arguments parseArguments(int argc, char* argv[]) {
    using CommandLine::number;
    using CommandLine::outputFile;
    using Probability = CommandLine::Range<float>;
    // Zero is a meaningful value for the options that share this range: --epochs 0 loads the data
    // and prints the starting loss, --validation-every 0 holds no game back.
    constexpr CommandLine::Range<int> Counted{.min = 0};
    Arguments a;
    // Capped so that the default itself lies in the range --threads accepts, even on a machine
    // with more processors.
    a.settings.threads = std::min(usableProcessorCount(), MaxThreads);
    CLI::App app("Trains a network for the engine from training records and exports it in the engine's file format. "
                 "After every epoch: the float and quantised validation loss, the network written to --out, a "
                 "checkpoint (with --checkpoint) and a line of the loss CSV (with --csv).",
                 "trainer");
    app.add_option("--data", a.data, "Training record file (repeat for more)")
        ->required()
        ->check(CommandLine::inputFile());
    app.add_option("--out", a.out, "The network file written after every epoch")->transform(outputFile());
    app.add_option("--init", a.init, "Start from this network file instead of random weights")
        ->check(CommandLine::inputFile());
    app.add_option("--checkpoint", a.checkpoint, "Checkpoint written after every epoch")->transform(outputFile());
    app.add_flag("--resume", a.resume, "Continue from --checkpoint");
    app.add_option("--csv", a.csv, "Loss CSV: a line per epoch (its header only when the file is new)")
        ->transform(outputFile());
    app.add_flag("--fit-win-scale", a.fitWinScale,
                 "Print the fit of the data's game results against its scores, and stop");
    number(app, "--epochs", a.epochs, "Passes over the training positions", Counted);
    number(app, "--batch", a.settings.batchSize, "Positions per step", {.min = 1});
    number(app, "--lr", a.learningRate, "Learning rate of the first epoch", {.min = 0, .max = 1, .aboveMin = true});
    number(app, "--lr-decay", a.learningRateDecay, "Factor on the learning rate after each epoch",
           {.min = 0, .max = 1, .aboveMin = true});
    number(app, "--lambda", a.settings.lambda, "Weight of the search score in the target (the game result has the rest)",
           Probability{.min = 0, .max = 1});
    // Bound to an optional, so that leaving it out stays distinct from giving 0: unset keeps
    // lambda constant over the run.
    app.add_option("--lambda-end", a.settings.lambdaEnd,
                   "Lambda of the last epoch: it moves linearly from --lambda to this over the epochs (the "
                   "losses measured at each epoch's end are taken at this one)")
        ->transform(CommandLine::checkedNumber(Probability{.min = 0, .max = 1}));
    // The scale divides the score in the win probability, so zero has to be kept out.
    number(app, "--win-scale", a.settings.winScale, "Values per logistic unit of the win probability",
           {.min = 0, .aboveMin = true});
    number(app, "--feature-decay", a.settings.featureDecay,
           "Decay of the king-specific feature rows per step, times the learning rate", {.min = 0});
    number(app, "--feature-decay-halflife", a.settings.featureDecayHalflife,
           "With N > 0, a row seen in n samples so far decays at --feature-decay x N / (N + n)", {.min = 0});
    number(app, "--input-sparsity", a.settings.inputSparsity, "L1 penalty on the first layer's clamped outputs",
           {.min = 0});
    // The field starts out true and the flag clears it. The callback ignores the count it is
    // passed, so giving the flag twice still means off.
    app.add_flag("--no-mirror", [&](std::int64_t) { a.settings.mirror = false; },
                 "Do not train on the mirror image of half the samples");
    app.add_flag("--quantise-aware", a.settings.quantiseAware,
                 "Train through the exported network's rounding: the forward passes compute its integer values");
    number(app, "--threads", a.settings.threads, "Worker threads (default: one per processor this process may use)",
           {.min = 1, .max = MaxThreads});
    number(app, "--seed", a.settings.seed, "Seed of the initial weights and the sample order");
    number(app, "--validation-every", a.validationEvery, "One game in this many goes to validation (0: none)", Counted);
    number(app, "--max-positions", a.maxPositions, "Stop reading once this many positions are kept (0: all)",
           {.min = 0});
    app.add_flag("--keep-in-check", [&](std::int64_t) { a.filters.skipInCheck = false; },
                 "Keep positions in check");
    app.add_flag("--keep-captures", [&](std::int64_t) { a.filters.skipCaptures = false; },
                 "Keep positions whose best move is a capture or promotion");
    number(app, "--max-score", a.filters.maxScore, "Leave out positions scored beyond this many Values", Counted);
    number(app, "--skip-plies", a.filters.skipPlies, "Leave out the first plies of each game", Counted);
    app.add_flag("--no-contempt-games", [&](std::int64_t) { a.filters.useContemptGames = false; },
                 "Leave out the games made with contempt");
    CommandLine::parse(app, argc, argv);

    // The fit of the win scale ends the run before a network exists, so it alone needs no output
    // file.
    if (a.out.empty() && !a.fitWinScale)
        CommandLine::refuse(app, "--out is required");
    if (a.resume && a.checkpoint.empty())
        CommandLine::refuse(app, "--resume needs --checkpoint");
    // Asked here so that a mistyped path is refused before the training data is loaded, which
    // comes ahead of loadCheckpoint.
    if (a.resume && !std::filesystem::is_regular_file(a.checkpoint))
        CommandLine::refuse(app, "--resume: there is no checkpoint " + a.checkpoint);
    // The first epoch's rate is the largest: past 1 a decay step would flip the rows' signs.
    if (double(a.learningRate) * a.settings.featureDecay > 1)
        CommandLine::refuse(app, "--lr times --feature-decay is above 1");
    // With one epoch the first and the last are the same, and lambda could not have both values.
    if (a.settings.lambdaEnd && a.epochs < 2)
        CommandLine::refuse(app, "--lambda-end needs two epochs or more");
    // The option fills only `a.epochs`; the lambda schedule reads its length from the settings, so
    // the two must agree.
    a.settings.epochs = a.epochs;
    return a;
}

// Ends the process with status 1. std::exit does not unwind the stack, so the destructors of the
// callers' local objects do not run.
[[noreturn]] void fail(const std::string& problem) {
    std::cerr << "trainer: " << problem << "\n";
    std::exit(1);
}

// Hours, minutes and seconds with the fraction dropped: 3725.9 gives 3725 / 3600 = 1, 62 % 60 = 2
// and 3725 % 60 = 5, so "1:02:05".
std::string clock(double seconds) {
    char text[32];
    const long s = long(seconds);
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60);
    return text;
}

// The callback returns nothing, so a failure of writeNetwork is passed on through the state of the
// stream.
bool exportNetwork(const FloatNetwork& net, const std::string& path) {
    return replaceFile(path, [&](std::ostream& out) {
        if (!NetworkFile::writeNetwork(quantise(net), out))
            out.setstate(std::ios::failbit);
    });
}

// Least-squares fit of the game results against the win probability 1 / (1 + e^(-score / K))
// over K, with the mean result per score bucket printed beside the fitted curve.
void fitWinScale(const std::vector<TrainingPosition>& positions) {
    // With 121 buckets of this width, bucket 60 holds scores 0 to 49 and the two end buckets also
    // collect what lies beyond, below -3000 and from 3050 up.
    constexpr int BucketWidth = 50;
    std::vector<double> sum(121, 0), count(121, 0);
    for (const TrainingPosition& p : positions) {
        // floor keeps the buckets equally wide around zero, where a plain conversion would put -49
        // to 49 into one. A score of -75 gives -1.5, floored to -2, so bucket 58.
        const int bucket = std::clamp(int(std::floor(double(p.score) / BucketWidth)) + 60, 0, 120);
        // Halving brings the result to the 0 to 1 scale of the curve: 2 counts as 1 and 1 as 0.5.
        sum[std::size_t(bucket)] += p.result * 0.5;
        count[std::size_t(bucket)] += 1;
    }
    // Squared distance between bucket means and curve, weighted by the positions in each bucket.
    // The spread of results inside a bucket does not depend on k, so leaving it out does not move
    // the minimum, and a trial costs 121 steps instead of a pass over the positions.
    auto error = [&](double k) {
        double e = 0;
        for (int b = 0; b <= 120; ++b)
            if (count[std::size_t(b)] > 0) {
                // The middle of the bucket stands for its scores: bucket 58 gives (-2 + 0.5) * 50
                // = -75.
                const double s = (b - 60 + 0.5) * BucketWidth;
                const double d = sum[std::size_t(b)] / count[std::size_t(b)] - 1 / (1 + std::exp(-s / k));
                e += count[std::size_t(b)] * d * d;
            }
        return e;
    };
    // Tries whole numbers from 100 to 2000. The strict comparison keeps the smaller k on a tie, so
    // with no positions at all the answer stays 100. A result at either end means the minimum may
    // lie outside the range.
    double best = 100;
    for (double k = 100; k <= 2000; k += 1)
        if (error(k) < error(best))
            best = k;
    std::cout << "fitted win scale " << best << " Values (" << best * 100 / double(PawnValueEg) << " centipawns)\n"
              << "score bucket (Values)  positions  mean result  fitted\n";
    // The table shows every second bucket to stay short; the fit above used all of them.
    for (int b = 0; b <= 120; b += 2)
        if (count[std::size_t(b)] > 0) {
            const double s = (b - 60 + 0.5) * BucketWidth;
            std::printf("%8.0f %18.0f %12.3f %8.3f\n", s, count[std::size_t(b)], sum[std::size_t(b)] / count[std::size_t(b)],
                        1 / (1 + std::exp(-s / best)));
        }
}

}  // namespace

// Runs the whole job and returns the exit status: load the data, set up the network and trainer,
// then per epoch train, measure and write.
int train(int argc, char* argv[]) {
    Arguments args = parseArguments(argc, argv);
    // The board code's tables are filled before the loader or the trainer can come to use them.
    buildAttackTables();
    initZobrist();

    TrainingSet set = loadTrainingSet(args.data, args.filters, args.validationEvery, args.settings.threads,
                                      args.maxPositions);
    std::cerr << "games " << set.games << " (refused " << set.refusedGames << ", damaged bytes skipped "
              << set.skippedBytes << "), positions " << set.training.size() << " training + "
              << set.validation.size() << " validation, " << set.filteredPositions << " filtered out\n";
    // The fit sees only the training part, so games held back for validation are not in it;
    // --validation-every 0 brings them in.
    if (args.fitWinScale) {
        fitWinScale(set.training);
        return 0;
    }
    // trainEpoch works in whole batches and adds the remainder to the last: 40000 positions at
    // 16384 make one batch of 16384 and one of 23616. Fewer than one batch leaves nothing to add
    // to. As the batch is at least 1, this also refuses an empty training set.
    if (set.training.size() < std::size_t(args.settings.batchSize)) {
        std::cerr << "trainer: " << set.training.size() << " training positions are fewer than one batch of "
                  << args.settings.batchSize << ": lower --batch\n";
        return CommandLine::UsageError;
    }

    // The trainer keeps a reference to this object and changes it in place, so it must outlive the
    // trainer, and quantise(net) below sees the trained weights without copying them back.
    FloatNetwork net;
    if (!args.init.empty()) {
        std::ifstream in(args.init, std::ios::binary);
        NetworkFile::NetworkImage image;
        if (!NetworkFile::readNetwork(in, image))
            fail("cannot read the network " + args.init);
        net = dequantise(image);
    } else
        initialiseNetwork(net, args.settings.seed);
    Trainer trainer(net, args.settings);
    // Comes after the starting weights are set, because the checkpoint's parameters replace them.
    if (args.resume && !trainer.loadCheckpoint(args.checkpoint))
        fail("cannot resume from " + args.checkpoint);

    std::ofstream csv;
    if (!args.csv.empty()) {
        std::error_code missing;
        // Must be asked before the file is opened, since opening for append creates it. For a file
        // that does not exist, file_size sets `missing` instead of throwing, and || reads
        // `missing` only after that call.
        const bool fresh = std::filesystem::file_size(args.csv, missing) == 0 || missing;
        csv.open(args.csv, std::ios::app);
        if (!csv)
            fail("cannot write " + args.csv);
        // A resumed run goes on in the same file under the header it already has.
        if (fresh)
            csv << "epoch,learning_rate,training_loss,validation_loss,quantised_validation_loss,positions_per_second,"
                   "training_sample_loss,quantised_training_loss\n";
    }
    // The quantised losses are computed on samples: the integer reference is not vectorised.
    // The training positions are in file order, so theirs is taken evenly from all of them.
    constexpr std::size_t QuantisedSample = 200000;
    std::vector<TrainingPosition> sample(set.validation.begin(),
                                         set.validation.begin() + std::min(set.validation.size(), QuantisedSample));
    std::vector<TrainingPosition> trainingSample;
    // With 1000000 positions the stride is 5 and the sample 200000. The division rounds down, so
    // the sample can be larger than that: 399999 positions give a stride of 1 and are all taken.
    const std::size_t stride = std::max<std::size_t>(1, set.training.size() / QuantisedSample);
    for (std::size_t i = 0; i < set.training.size(); i += stride)
        trainingSample.push_back(set.training[i]);
    std::cerr << "start: validation loss " << trainer.validationLoss(set.validation) << "\n";

    const auto start = std::chrono::steady_clock::now();
    // A resumed run picks up the decay where it stopped: after 3 epochs at the defaults the rate
    // is 0.001 * 0.75^3, about 0.00042.
    float learningRate = args.learningRate * std::pow(args.learningRateDecay, float(trainer.epochsDone()));
    // --epochs is the total, including those in the checkpoint. If the checkpoint already has that
    // many, the loop does not run and nothing is written.
    for (int epoch = trainer.epochsDone(); epoch < args.epochs; ++epoch, learningRate *= args.learningRateDecay) {
        const auto epochStart = std::chrono::steady_clock::now();
        auto lastReport = epochStart;
        double rate = 0;
        const double trainingLoss = trainer.trainEpoch(set.training, learningRate, [&](std::int64_t done, double loss) {
            const auto now = std::chrono::steady_clock::now();
            // At most one report in two seconds, except that the last batch always reports. That
            // one leaves `rate` as the average over the whole epoch, which the CSV line needs.
            if (now - lastReport < std::chrono::seconds(2) && std::size_t(done) < set.training.size())
                return;
            lastReport = now;
            const double seconds = std::chrono::duration<double>(now - epochStart).count();
            rate = double(done) / seconds;
            // Positions left in this and the later epochs at the present speed: with 10 million
            // positions, 10 epochs, `epoch` at 2 and 4 million done, 80 - 4 = 76 million. Time
            // spent on the losses and files is not counted.
            const double left = (double(set.training.size()) * (args.epochs - epoch) - double(done)) / rate;
            // The carriage return writes over the previous report, and the trailing spaces cover
            // what a longer one left behind.
            std::cerr << "\repoch " << epoch + 1 << "/" << args.epochs << "  " << done << "/" << set.training.size()
                      << "  positions/s " << std::int64_t(rate) << "  loss " << loss << "  left " << clock(left) << "   "
                      << std::flush;
        });
        const double validation = trainer.validationLoss(set.validation);
        const NetworkFile::NetworkImage image = quantise(net);
        const double quantised = trainer.quantisedLoss(sample, image);
        // Taken on the same positions as the quantised loss below, so the gap between the two is
        // the cost of rounding. trainingLoss cannot serve for that: it is a mean gathered while
        // the weights were still moving.
        const double sampleTraining = trainer.validationLoss(trainingSample);
        const double quantisedTraining = trainer.quantisedLoss(trainingSample, image);
        std::cerr << "\nepoch " << epoch + 1 << ": lr " << learningRate << "  lambda " << trainer.lambdaOf(epoch)
                  << "  training loss " << trainingLoss
                  << " (at the end, sample " << sampleTraining << ", quantised " << quantisedTraining
                  << ")  validation loss " << validation
                  << " (quantised, sample " << quantised << ")  elapsed "
                  << clock(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()) << "\n";
        // A file that cannot be written ends the run once the others have been tried: the epochs
        // to come would be lost with it.
        bool written = true;
        // The write has already been tried when its result arrives here as an argument, and
        // `written` stays false after the first failure.
        auto check = [&](bool fine, const std::string& what) {
            if (!fine)
                std::cerr << "trainer: cannot write " << what << "\n";
            written = written && fine;
        };
        // std::endl flushes, so a full disk shows in the stream's state now and the line is on
        // file if the run is interrupted later.
        if (csv.is_open())
            check(bool(csv << epoch + 1 << "," << learningRate << "," << trainingLoss << "," << validation << ","
                           << quantised << "," << std::int64_t(rate) << "," << sampleTraining << ","
                           << quantisedTraining << std::endl),
                  args.csv);
        check(exportNetwork(net, args.out), args.out);
        if (!args.checkpoint.empty())
            check(trainer.saveCheckpoint(args.checkpoint), "the checkpoint " + args.checkpoint);
        // Where the checkpoint itself was written, --resume can go on from this epoch.
        if (!written)
            return 1;
    }
    return 0;
}

int main(int argc, char* argv[]) {
    // What the system refuses on the way (memory, threads) ends the run with its reason.
    try {
        // The exception is caught outside train, so its local objects, the trainer among them, are
        // destroyed before fail ends the process.
        return train(argc, argv);
    } catch (const std::exception& e) {
        fail(e.what());
    }
}
