// Training the network by mini-batch gradient descent with Adam on the blend of search score
// and game result, both in win-probability space.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "float_network.h"
#include "worker_pool.h"

namespace Training {

struct TrainerSettings {
    int threads = 1;
    int batchSize = 16384;
    float lambda = 0.75f;     // weight of the search score; the game result has the rest
    std::optional<float> lambdaEnd;  // set: lambda moves linearly from `lambda` to it over the epochs
    int epochs = 1;           // the run's length, for the lambda schedule
    float winScale = 293.0f;  // Values per logistic unit: win = 1 / (1 + e^(-v / winScale)), fitted on our games
    float featureDecay = 0.0f;  // decoupled weight decay of the king-specific feature rows, per step
    // Set (> 0): a row seen in n samples so far decays at featureDecay x H / (H + n), so that
    // the rows the data says much about keep what they learn and the thin ones still fall back
    // on the shared factor.
    double featureDecayHalflife = 0;
    float inputSparsity = 0.0f;  // weight of the L1 penalty on the first layer's clamped outputs
    bool mirror = true;  // train on the mirror image (files a and h swapped) of half the samples
    // The forward passes (validation too) compute the exported file's integer network exactly;
    // the float parameters take the gradients as if the rounding were not there.
    bool quantiseAware = false;
    std::uint64_t seed = 1;
};

class Trainer {
public:
    Trainer(FloatNetwork& net, const TrainerSettings& settings);
    ~Trainer();

    // One pass over the positions in a fresh random order at the given learning rate, in
    // batches of batchSize (the last one takes the remainder too); returns the mean loss. `progress` is called after every batch with the positions done so far.
    double trainEpoch(const std::vector<TrainingPosition>& positions, float learningRate,
                      const std::function<void(std::int64_t done, double loss)>& progress);
    // The weight of the search score in the target of an epoch (0 for the first); the losses
    // outside training (validation, quantised) are always taken at the last epoch's, so that
    // they compare across the epochs of a run.
    float lambdaOf(int epoch) const;
    // Mean loss of the float network on the positions.
    double validationLoss(const std::vector<TrainingPosition>& positions);
    // Mean loss of the quantised network (what the engine will compute) on the positions.
    double quantisedLoss(const std::vector<TrainingPosition>& positions, const NetworkFile::NetworkImage& image);

    // The gradient of the batch's mean loss plus its sparsity penalty by every parameter, as a
    // training step on the batch computes it, with sample i read mirrored where mirrored[i]. The
    // parameters are left as they are.
    void batchGradient(const std::vector<TrainingPosition>& batch, const std::vector<bool>& mirrored,
                       FloatNetwork& gradient);

    // Checkpoints hold the parameters, the optimiser's moments, the step count and the feature
    // rows' sample counts.
    bool saveCheckpoint(const std::string& path) const;
    bool loadCheckpoint(const std::string& path);
    int epochsDone() const { return epochs; }

private:
    struct ThreadScratch;
    void trainBatch(const std::vector<TrainingPosition>& positions, const std::uint32_t* order, int count,
                    float learningRate, double& loss);
    void backward(const std::vector<TrainingPosition>& positions, const std::uint32_t* order, int count,
                  const std::function<bool(std::uint32_t)>& mirrored);
    template <typename Use>
    void reduceGradients(bool countSamples, Use&& use);
    void refreshEffectiveWeights(int thread);
    void refreshRoundedLayers();   // with quantiseAware: the small layers as the file holds them
    void refreshForwardWeights();  // every thread's effective rows, then the rounded small layers
    const FloatNetwork& forwardLayers() const;  // the small layers the forward passes read
    float loss(float networkValue, const TrainingPosition& p, float lambda, float* gradient) const;

    FloatNetwork& net;
    TrainerSettings settings;
    WorkerPool pool;
    std::vector<float> effective;  // feature weights plus the factor row: what the forward pass reads
    FloatNetwork rounded;  // with quantiseAware: the small layers as the file holds them
    std::vector<std::vector<float>> moment1, moment2;  // Adam's, one per parameter block
    std::vector<std::uint64_t> rowSamples;  // per feature row: the samples it was active in so far
    std::int64_t step = 0;
    int epochs = 0;
    std::vector<std::unique_ptr<ThreadScratch>> scratch;
    std::uint64_t shuffleSeed;
};

}  // namespace Training
