// Solving with a small symmetric positive-definite matrix through its Cholesky factor.
#pragma once

#include <vector>

struct SquareMatrix {
    explicit SquareMatrix(int size) : size(size), cells(std::size_t(size) * std::size_t(size)) {}
    double& operator()(int row, int column) { return cells[std::size_t(row) * std::size_t(size) + std::size_t(column)]; }
    double operator()(int row, int column) const {
        return cells[std::size_t(row) * std::size_t(size) + std::size_t(column)];
    }

    int size;
    std::vector<double> cells;
};

class Cholesky {
public:
    explicit Cholesky(const SquareMatrix& matrix);  // the matrix must be positive definite

    std::vector<double> solve(std::vector<double> rhs) const;
    SquareMatrix inverse() const;

private:
    SquareMatrix lower;  // L with L L^T = the matrix
};
