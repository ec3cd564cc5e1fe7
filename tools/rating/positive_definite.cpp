// The Cholesky factor and the two triangular solves.
#include "positive_definite.h"

#include <cassert>
#include <cmath>

// Factors a symmetric matrix column by column into a lower triangle, which then answers any
// right-hand side by two substitutions, without factoring again; the inverse is built from one
// such solve per unit vector. Only the diagonal and the cells below it are read from the input, so
// the result holds only if the upper half mirrors them.
Cholesky::Cholesky(const SquareMatrix& matrix) : lower(matrix.size) {
    const int n = matrix.size;
    for (int j = 0; j < n; ++j) {
        double diagonal = matrix(j, j);
        for (int k = 0; k < j; ++k)
            diagonal -= lower(j, k) * lower(j, k);
        assert(diagonal > 0);
        lower(j, j) = std::sqrt(diagonal);
        for (int i = j + 1; i < n; ++i) {
            double v = matrix(i, j);
            for (int k = 0; k < j; ++k)
                v -= lower(i, k) * lower(j, k);
            lower(i, j) = v / lower(j, j);
        }
    }
}

std::vector<double> Cholesky::solve(std::vector<double> x) const {
    const int n = lower.size;
    for (int i = 0; i < n; ++i) {  // L y = b
        for (int k = 0; k < i; ++k)
            x[std::size_t(i)] -= lower(i, k) * x[std::size_t(k)];
        x[std::size_t(i)] /= lower(i, i);
    }
    for (int i = n - 1; i >= 0; --i) {  // L^T x = y
        // Row i of the transpose is column i of the factor, hence lower(k, i). Running upwards
        // means that x[k] is already final for k > i.
        for (int k = i + 1; k < n; ++k)
            x[std::size_t(i)] -= lower(k, i) * x[std::size_t(k)];
        x[std::size_t(i)] /= lower(i, i);
    }
    return x;
}

SquareMatrix Cholesky::inverse() const {
    const int n = lower.size;
    SquareMatrix result(n);
    for (int j = 0; j < n; ++j) {
        std::vector<double> unit(std::size_t(n), 0.0);
        unit[std::size_t(j)] = 1;
        const std::vector<double> column = solve(unit);
        for (int i = 0; i < n; ++i)
            result(i, j) = column[std::size_t(i)];
    }
    return result;
}
