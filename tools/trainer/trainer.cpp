// The trainer's batch: forward and backward per position in parallel, then a sparse Adam step
// on the feature rows each owned by one thread, then the factor rows and the small layers.
#include "trainer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <numeric>
#include <random>
#include <span>

#include "eval/evaluate.h"
#include "file_replacement.h"

namespace Training {

namespace {

constexpr float Beta1 = 0.9f, Beta2 = 0.999f, AdamEpsilon = 1e-8f;
constexpr std::uint32_t CheckpointMagic = 0x43564B31;  // "1KVC"

enum Block { FeatureWeights, FactorWeights, FeatureBiases, Weights1, Biases1, Weights2, Biases2, Weights3, Bias3, Blocks };

float sigmoid(float x) { return 1.0f / (1.0f + std::exp(-x)); }

// What one position's forward pass leaves for its backward pass.
struct Activations {
    alignas(64) float accumulator[2][Half];
    alignas(64) float input[Inputs];
    float hidden1[Hidden], active1[Hidden], hidden2[Hidden], active2[Hidden];
};

// A hidden layer: its sums and their clamps into 0..1 (or the engine's integer steps of them).
void clippedAffine(const float* weights, const float* biases, const float* input, int inputs, bool rounded,
                   float* sums, float* clipped) {
    for (int i = 0; i < Hidden; ++i) {
        const float* w = weights + i * inputs;
        float sum = biases[i];
        for (int j = 0; j < inputs; ++j)
            sum += w[j] * input[j];
        sums[i] = sum;
        clipped[i] = rounded ? roundedActivation(sum) : std::clamp(sum, 0.0f, 1.0f);
    }
}

// The network's raw value. `net` gives the small layers; with `rounded` they and `effective`
// hold the file's values, and the activations are rounded as the engine's are.
float forward(const FloatNetwork& net, const float* effective, const FeatureLists& features, bool rounded,
              Activations& a) {
    for (int side = 0; side < 2; ++side) {
        float* acc = a.accumulator[side];
        // In tiles that stay in vector registers while every row is added.
        constexpr int Tile = 128;
        for (int t = 0; t < Half; t += Tile) {
            float sum[Tile];
            std::memcpy(sum, &net.featureBiases[std::size_t(t)], sizeof sum);
            for (int k = 0; k < features.count[side]; ++k) {
                const float* row = effective + std::size_t(features.index[side][k]) * Half + t;
                for (int j = 0; j < Tile; ++j)
                    sum[j] += row[j];
            }
            std::memcpy(acc + t, sum, sizeof sum);
        }
        for (int j = 0; j < Half; ++j)
            a.input[side * Half + j] = rounded ? roundedInput(acc[j]) : std::clamp(acc[j], 0.0f, 1.0f);
    }
    clippedAffine(net.weights1.data(), net.biases1.data(), a.input, Inputs, rounded, a.hidden1, a.active1);
    clippedAffine(net.weights2.data(), net.biases2.data(), a.active1, Hidden, rounded, a.hidden2, a.active2);
    float out = net.bias3[0];
    for (int j = 0; j < Hidden; ++j)
        out += net.weights3[j] * a.active2[j];
    return rounded ? roundedOutput(out) : out * OutputValues;
}

bool inside(float v) { return v > 0.0f && v < 1.0f; }

bool coinFlip(std::uint64_t key) {
    key = (key ^ (key >> 30)) * 0xBF58476D1CE4E5B9ULL;
    key = (key ^ (key >> 27)) * 0x94D049BB133111EBULL;
    return (key ^ (key >> 31)) & 1;
}

// The feature rows are far too many for the caches and are read at random: asking for the next
// position's rows while the current one is computed hides most of the memory latency.
void prefetchRows(const float* base, const FeatureLists& features) {
    constexpr int FloatsPerLine = 16;
    for (int side = 0; side < 2; ++side)
        for (int k = 0; k < features.count[side]; ++k) {
            const float* row = base + std::size_t(features.index[side][k]) * Half;
            for (int j = 0; j < Half; j += FloatsPerLine)
                __builtin_prefetch(row + j);
        }
}

void adamUpdate(float* param, float* m, float* v, const float* grad, int n, float stepSize) {
    for (int k = 0; k < n; ++k) {
        m[k] = Beta1 * m[k] + (1.0f - Beta1) * grad[k];
        v[k] = Beta2 * v[k] + (1.0f - Beta2) * grad[k] * grad[k];
        param[k] -= stepSize * m[k] / (std::sqrt(v[k]) + AdamEpsilon);
    }
}

}  // namespace

// Per-thread gradients: dense rows for every feature (only touched rows are non-zero and they
// are zeroed again by their owner), the factor rows owned by this thread, the small layers.
struct Trainer::ThreadScratch {
    std::vector<float> featureGradient = std::vector<float>(std::size_t(Features) * Half);
    std::vector<std::uint32_t> touched = std::vector<std::uint32_t>(Features);  // samples per row
    std::vector<float> factorGradient = std::vector<float>(std::size_t(FactorRows) * Half);
    FloatNetwork smallGradients;  // only the small blocks are used; the big ones stay empty
    double loss = 0;

    ThreadScratch() { releaseFeatureBlocks(smallGradients); }
};

Trainer::Trainer(FloatNetwork& network, const TrainerSettings& s)
    : net(network), settings(s), pool(s.threads), effective(net.featureWeights.size()), rowSamples(Features),
      shuffleSeed(s.seed) {
    releaseFeatureBlocks(rounded);  // only its small layers are used
    for (std::vector<float>* block : net.blocks()) {
        moment1.emplace_back(block->size(), 0.0f);
        moment2.emplace_back(block->size(), 0.0f);
    }
    for (int t = 0; t < pool.size(); ++t)
        scratch.push_back(std::make_unique<ThreadScratch>());
    refreshForwardWeights();
}

Trainer::~Trainer() = default;

void Trainer::refreshEffectiveWeights(int thread) {
    for (std::size_t f = std::size_t(thread); f < std::size_t(Features); f += std::size_t(pool.size())) {
        const float* w = &net.featureWeights[f * Half];
        const float* factor = &net.factorWeights[(f % FactorRows) * Half];
        float* e = &effective[f * Half];
        if (settings.quantiseAware)
            for (int j = 0; j < Half; ++j)
                e[j] = roundedFeatureWeight(w[j] + factor[j]);
        else
            for (int j = 0; j < Half; ++j)
                e[j] = w[j] + factor[j];
    }
}

void Trainer::refreshRoundedLayers() {
    if (settings.quantiseAware)
        roundSmallLayers(net, rounded);
}

void Trainer::refreshForwardWeights() {
    pool.run([&](int t) { refreshEffectiveWeights(t); });
    refreshRoundedLayers();
}

const FloatNetwork& Trainer::forwardLayers() const { return settings.quantiseAware ? rounded : net; }

float Trainer::lambdaOf(int epoch) const {
    if (!settings.lambdaEnd)
        return settings.lambda;
    const float progress =
        settings.epochs > 1 ? float(std::clamp(epoch, 0, settings.epochs - 1)) / float(settings.epochs - 1) : 1.0f;
    return settings.lambda + (*settings.lambdaEnd - settings.lambda) * progress;
}

// The loss of one position and, when asked, its derivative by the network's raw value.
float Trainer::loss(float networkValue, const TrainingPosition& p, float lambda, float* gradient) const {
    const float scale = float(materialScale(p)) / 1024.0f;
    const float predicted = sigmoid((networkValue * scale + float(Eval::Tempo)) / settings.winScale);
    const float target = lambda * sigmoid(float(p.score) / settings.winScale) + (1.0f - lambda) * float(p.result) * 0.5f;
    const float error = predicted - target;
    if (gradient)
        *gradient = 2.0f * error * predicted * (1.0f - predicted) * scale / settings.winScale;
    return error * error;
}

void Trainer::trainBatch(const std::vector<TrainingPosition>& positions, const std::uint32_t* order, int count,
                         float learningRate, double& batchLoss) {
    const int threads = pool.size();
    ++step;
    const float stepSize = learningRate * std::sqrt(1.0f - std::pow(Beta2, float(step))) /
                           (1.0f - std::pow(Beta1, float(step)));
    // Half the samples, chosen afresh each step, are seen in their mirror image.
    backward(positions, order, count,
             [&](std::uint32_t i) { return settings.mirror && coinFlip(std::uint64_t(step) << 32 | i); });
    std::vector<std::vector<float>*> params = net.blocks();
    reduceGradients(true, [&](int block, std::size_t offset, const float* gradient, int n) {
        adamUpdate(params[std::size_t(block)]->data() + offset, moment1[std::size_t(block)].data() + offset,
                   moment2[std::size_t(block)].data() + offset, gradient, n, stepSize);
    });
    clipToQuantisedRange(net);

    // Every king-specific row decays towards zero, seen in the batch or not, so that what the
    // shared factor knows prevails where the data is thin (with a half-life, the less so the
    // more samples the row has seen); then the rows the next forward passes read.
    const float decay = learningRate * settings.featureDecay;
    const double halflife = settings.featureDecayHalflife;
    pool.run([&](int t) {
        if (decay != 0.0f)
            for (std::size_t f = std::size_t(t); f < std::size_t(Features); f += std::size_t(threads)) {
                const float keep =
                    1.0f - (halflife > 0 ? float(double(decay) * halflife / (halflife + double(rowSamples[f]))) : decay);
                for (float& w : std::span(&net.featureWeights[f * Half], Half))
                    w *= keep;
            }
        refreshEffectiveWeights(t);
    });
    refreshRoundedLayers();

    batchLoss = 0;
    for (auto& s : scratch)
        batchLoss += s->loss;
    batchLoss /= count;
}

void Trainer::batchGradient(const std::vector<TrainingPosition>& batch, const std::vector<bool>& mirrored,
                            FloatNetwork& gradient) {
    std::vector<std::uint32_t> order(batch.size());
    std::iota(order.begin(), order.end(), 0u);
    backward(batch, order.data(), int(batch.size()), [&](std::uint32_t i) { return bool(mirrored[i]); });
    std::vector<std::vector<float>*> out = gradient.blocks();
    for (std::vector<float>* block : out)
        std::fill(block->begin(), block->end(), 0.0f);
    reduceGradients(false, [&](int block, std::size_t offset, const float* g, int n) {
        std::copy(g, g + n, out[std::size_t(block)]->data() + offset);
    });
}

// Forward and backward per position in parallel, the gradients into each thread's own buffers.
// The batch is taken in order of the kings' squares, and each thread takes one stretch of it:
// positions with the same kings read and write the same feature rows, which then stay in the
// caches instead of being fetched from memory for every position.
void Trainer::backward(const std::vector<TrainingPosition>& positions, const std::uint32_t* order, int count,
                       const std::function<bool(std::uint32_t)>& mirrored) {
    const int threads = pool.size();
    const float perPosition = 1.0f / float(count);
    // An L1 penalty on the transformed inputs: every input the clamp leaves at zero is one the
    // engine's first layer skips.
    const float sparsity = settings.inputSparsity * perPosition;
    const float lambda = lambdaOf(epochs);
    // Rounded layers pass their gradients on as if the rounding were not there.
    const FloatNetwork& layers = forwardLayers();
    std::vector<std::pair<int, std::uint32_t>> sorted(static_cast<std::size_t>(count));
    for (int b = 0; b < count; ++b)
        sorted[std::size_t(b)] = {kingKey(positions[order[b]]), order[b]};
    std::sort(sorted.begin(), sorted.end());
    pool.run([&](int t) {
        ThreadScratch& s = *scratch[std::size_t(t)];
        FloatNetwork& g = s.smallGradients;
        for (std::vector<float>* block : g.blocks())
            std::fill(block->begin(), block->end(), 0.0f);
        s.loss = 0;
        FeatureLists features, nextFeatures;
        Activations a;
        alignas(64) float inputGradient[Inputs];
        const int begin = count * t / threads, end = count * (t + 1) / threads;
        auto extract = [&](int b, FeatureLists& into) {
            const std::uint32_t i = sorted[std::size_t(b)].second;
            extractFeatures(positions[i], into, mirrored(i));
        };
        if (begin < end)
            extract(begin, nextFeatures);
        for (int b = begin; b < end; ++b) {
            const TrainingPosition& p = positions[sorted[std::size_t(b)].second];
            features = nextFeatures;
            if (b + 1 < end) {
                extract(b + 1, nextFeatures);
                prefetchRows(effective.data(), nextFeatures);
                prefetchRows(s.featureGradient.data(), nextFeatures);
            }
            const float value = forward(layers, effective.data(), features, settings.quantiseAware, a);
            float valueGradient;
            s.loss += loss(value, p, lambda, &valueGradient);
            const float outGradient = valueGradient * OutputValues * perPosition;

            g.bias3[0] += outGradient;
            float hidden2Gradient[Hidden], hidden1Gradient[Hidden] = {};
            for (int i = 0; i < Hidden; ++i) {
                g.weights3[i] += outGradient * a.active2[i];
                hidden2Gradient[i] = inside(a.hidden2[i]) ? outGradient * layers.weights3[i] : 0.0f;
            }
            for (int i = 0; i < Hidden; ++i) {
                if (hidden2Gradient[i] == 0.0f)
                    continue;
                g.biases2[i] += hidden2Gradient[i];
                for (int j = 0; j < Hidden; ++j) {
                    g.weights2[i * Hidden + j] += hidden2Gradient[i] * a.active1[j];
                    hidden1Gradient[j] += hidden2Gradient[i] * layers.weights2[i * Hidden + j];
                }
            }
            std::fill(inputGradient, inputGradient + Inputs, 0.0f);
            for (int i = 0; i < Hidden; ++i) {
                if (!inside(a.hidden1[i]) || hidden1Gradient[i] == 0.0f)
                    continue;
                const float d = hidden1Gradient[i];
                g.biases1[i] += d;
                float* gw = &g.weights1[i * Inputs];
                const float* w = &layers.weights1[i * Inputs];
                for (int j = 0; j < Inputs; ++j) {
                    gw[j] += d * a.input[j];
                    inputGradient[j] += d * w[j];
                }
            }
            for (int side = 0; side < 2; ++side) {
                float* d = inputGradient + side * Half;
                const float* acc = a.accumulator[side];
                for (int j = 0; j < Half; ++j) {
                    d[j] = inside(acc[j]) ? d[j] + sparsity : 0.0f;
                    g.featureBiases[j] += d[j];
                }
                for (int k = 0; k < features.count[side]; ++k) {
                    const std::size_t f = features.index[side][k];
                    float* row = &s.featureGradient[f * Half];
                    for (int j = 0; j < Half; ++j)
                        row[j] += d[j];
                    ++s.touched[f];
                }
            }
        }
    });
}

// Sums the threads' gradients and hands each block's sum to use(block, offset, gradient, n)
// (and with countSamples adds the batch's samples to each feature row's count):
// the feature rows each by the thread that owns it (clearing the buffers for the next batch),
// then the factor rows, which collect the gradients of all their feature rows, then the small
// layers on one thread.
template <typename Use>
void Trainer::reduceGradients(bool countSamples, Use&& use) {
    const int threads = pool.size();
    pool.run([&](int t) {
        ThreadScratch& own = *scratch[std::size_t(t)];
        std::fill(own.factorGradient.begin(), own.factorGradient.end(), 0.0f);
        alignas(64) float gradient[Half];
        for (std::size_t f = std::size_t(t); f < std::size_t(Features); f += std::size_t(threads)) {
            bool any = false;
            for (auto& s : scratch) {
                if (!s->touched[f])
                    continue;
                if (countSamples)
                    rowSamples[f] += s->touched[f];
                float* row = &s->featureGradient[f * Half];
                if (!any)
                    std::memcpy(gradient, row, sizeof gradient);
                else
                    for (int j = 0; j < Half; ++j)
                        gradient[j] += row[j];
                std::memset(row, 0, sizeof gradient);
                s->touched[f] = 0;
                any = true;
            }
            if (!any)
                continue;
            use(FeatureWeights, f * Half, gradient, Half);
            float* factor = &own.factorGradient[(f % FactorRows) * Half];
            for (int j = 0; j < Half; ++j)
                factor[j] += gradient[j];
        }
    });
    pool.run([&](int t) {
        alignas(64) float gradient[Half];
        for (std::size_t r = std::size_t(t); r < std::size_t(FactorRows); r += std::size_t(threads)) {
            std::fill(gradient, gradient + Half, 0.0f);
            for (auto& s : scratch)
                for (int j = 0; j < Half; ++j)
                    gradient[j] += s->factorGradient[r * Half + j];
            use(FactorWeights, r * Half, gradient, Half);
        }
        if (t != 0)
            return;
        for (int block = FeatureBiases; block < Blocks; ++block) {
            std::vector<float> gradientSum;
            for (auto& s : scratch) {
                const std::vector<float>& g = *s->smallGradients.blocks()[std::size_t(block)];
                gradientSum.resize(g.size(), 0.0f);
                for (std::size_t k = 0; k < g.size(); ++k)
                    gradientSum[k] += g[k];
            }
            use(block, 0, gradientSum.data(), int(gradientSum.size()));
        }
    });
}

double Trainer::trainEpoch(const std::vector<TrainingPosition>& positions, float learningRate,
                           const std::function<void(std::int64_t, double)>& progress) {
    std::vector<std::uint32_t> order(positions.size());
    std::iota(order.begin(), order.end(), 0u);
    std::mt19937_64 rng(shuffleSeed++);
    std::shuffle(order.begin(), order.end(), rng);

    // The positions beyond the last whole batch join that batch, so that none is left out and
    // no step is taken on a handful of positions.
    const std::size_t batch = std::size_t(settings.batchSize), batches = order.size() / batch;
    double total = 0;
    std::int64_t done = 0;
    for (std::size_t b = 0; b < batches; ++b) {
        const int count = int(b + 1 < batches ? batch : order.size() - b * batch);
        double batchLoss;
        trainBatch(positions, &order[b * batch], count, learningRate, batchLoss);
        total += batchLoss * count;
        done += count;
        if (progress)
            progress(done, total / double(done));
    }
    ++epochs;
    return done ? total / double(done) : 0.0;
}

double Trainer::validationLoss(const std::vector<TrainingPosition>& positions) {
    const float lambda = lambdaOf(settings.epochs - 1);
    std::vector<double> sums(std::size_t(pool.size()), 0.0);
    pool.run([&](int t) {
        FeatureLists features;
        Activations a;
        for (std::size_t i = std::size_t(t); i < positions.size(); i += std::size_t(pool.size())) {
            extractFeatures(positions[i], features);
            const float value = forward(forwardLayers(), effective.data(), features, settings.quantiseAware, a);
            sums[std::size_t(t)] += loss(value, positions[i], lambda, nullptr);
        }
    });
    return positions.empty() ? 0.0 : std::accumulate(sums.begin(), sums.end(), 0.0) / double(positions.size());
}

double Trainer::quantisedLoss(const std::vector<TrainingPosition>& positions, const NetworkFile::NetworkImage& image) {
    const float lambda = lambdaOf(settings.epochs - 1);
    std::vector<double> sums(std::size_t(pool.size()), 0.0);
    pool.run([&](int t) {
        FeatureLists features;
        for (std::size_t i = std::size_t(t); i < positions.size(); i += std::size_t(pool.size())) {
            extractFeatures(positions[i], features);
            sums[std::size_t(t)] += loss(float(quantisedEvaluate(image, features)), positions[i], lambda, nullptr);
        }
    });
    return positions.empty() ? 0.0 : std::accumulate(sums.begin(), sums.end(), 0.0) / double(positions.size());
}

bool Trainer::saveCheckpoint(const std::string& path) const {
    return replaceFile(path, [&](std::ostream& out) {
        auto write = [&](const void* p, std::size_t n) { out.write(static_cast<const char*>(p), std::streamsize(n)); };
        write(&CheckpointMagic, sizeof CheckpointMagic);
        write(&step, sizeof step);
        write(&shuffleSeed, sizeof shuffleSeed);
        write(&epochs, sizeof epochs);
        std::vector<std::vector<float>*> params = net.blocks();
        for (std::size_t b = 0; b < params.size(); ++b) {
            const std::uint64_t size = params[b]->size();
            write(&size, sizeof size);
            write(params[b]->data(), size * sizeof(float));
            write(moment1[b].data(), size * sizeof(float));
            write(moment2[b].data(), size * sizeof(float));
        }
        write(rowSamples.data(), rowSamples.size() * sizeof(std::uint64_t));
    });
}

bool Trainer::loadCheckpoint(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    auto read = [&](void* p, std::size_t n) { return bool(in.read(static_cast<char*>(p), std::streamsize(n))); };
    std::uint32_t magic = 0;
    if (!read(&magic, sizeof magic) || magic != CheckpointMagic || !read(&step, sizeof step) ||
        !read(&shuffleSeed, sizeof shuffleSeed) || !read(&epochs, sizeof epochs))
        return false;
    std::vector<std::vector<float>*> params = net.blocks();
    for (std::size_t b = 0; b < params.size(); ++b) {
        std::uint64_t size = 0;
        if (!read(&size, sizeof size) || size != params[b]->size() || !read(params[b]->data(), size * sizeof(float)) ||
            !read(moment1[b].data(), size * sizeof(float)) || !read(moment2[b].data(), size * sizeof(float)))
            return false;
    }
    // The rows' sample counts came later: a checkpoint without them counts from zero again.
    if (!read(rowSamples.data(), rowSamples.size() * sizeof(std::uint64_t)))
        std::fill(rowSamples.begin(), rowSamples.end(), 0);
    refreshForwardWeights();
    return true;
}

}  // namespace Training
