#include "tools/league/bradley_terry.hpp"

#include <cmath>

namespace evoball {

namespace {

// A step that moves no rating by more than this many log-odds units (1e-10
// Elo) ends the iteration: Newton's method converges quadratically, so the
// step before it already left the ratings well within that distance.
constexpr double stepTolerance = 1e-10 / eloPerLogOdds;

// Newton steps before giving up: a table of close players needs about 5, one
// where a player wins every match against everyone about 10.
constexpr int maxNewtonSteps = 200;

// Halvings of one Newton step before it counts as making no progress, which
// happens only when the maximum is reached to the last bits.
constexpr int maxHalvings = 60;

// log(1 / (1 + exp(−x))), without overflow for large |x|.
double logSigmoid(double x) {
    return x >= 0.0 ? -std::log1p(std::exp(-x)) : x - std::log1p(std::exp(x));
}

double sigmoid(double x) {
    return x >= 0.0 ? 1.0 / (1.0 + std::exp(-x)) : std::exp(x) / (1.0 + std::exp(x));
}

// The table with the virtual draws added to every pair.
struct Counts {
    std::size_t n;
    std::vector<double> points;  // as ScoreTable::points
    std::vector<double> games;
};

Counts withPrior(const ScoreTable& table, double priorDraws) {
    Counts c{table.players, table.points, table.games};
    for (std::size_t i = 0; i < c.n; ++i)
        for (std::size_t j = 0; j < c.n; ++j)
            if (i != j) {
                c.points[i * c.n + j] += 0.5 * priorDraws;
                c.games[i * c.n + j] += priorDraws;
            }
    return c;
}

// Log-likelihood of the ratings θ (log-odds units), each unordered pair
// summed once, in index order.
double logLikelihood(const Counts& c, const std::vector<double>& theta) {
    double sum = 0.0;
    for (std::size_t i = 0; i < c.n; ++i)
        for (std::size_t j = i + 1; j < c.n; ++j) {
            const double d = theta[i] - theta[j];
            sum += c.points[i * c.n + j] * logSigmoid(d) + c.points[j * c.n + i] * logSigmoid(-d);
        }
    return sum;
}

// The gradient of the log-likelihood and the observed information (its
// negative Hessian, a weighted graph Laplacian), both over all n players.
void derivatives(const Counts& c, const std::vector<double>& theta, std::vector<double>& gradient,
                 std::vector<double>& information) {
    gradient.assign(c.n, 0.0);
    information.assign(c.n * c.n, 0.0);
    for (std::size_t i = 0; i < c.n; ++i)
        for (std::size_t j = 0; j < c.n; ++j) {
            if (i == j) continue;
            const double games = c.games[i * c.n + j];
            const double p = sigmoid(theta[i] - theta[j]);
            gradient[i] += c.points[i * c.n + j] - games * p;
            const double w = games * p * (1.0 - p);
            information[i * c.n + j] = -w;
            information[i * c.n + i] += w;
        }
}

// The information without the row and column of `fixed`: positive definite
// when every player is linked to every other through pairs that played.
std::vector<double> reduced(const std::vector<double>& full, std::size_t n, std::size_t fixed) {
    std::vector<double> out;
    out.reserve((n - 1) * (n - 1));
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (i != fixed && j != fixed) out.push_back(full[i * n + j]);
    return out;
}

// Cholesky factor L (lower, row-major) of a positive definite m × m matrix,
// overwriting it; false if it is not positive definite.
bool cholesky(std::vector<double>& a, std::size_t m) {
    for (std::size_t j = 0; j < m; ++j) {
        double diagonal = a[j * m + j];
        for (std::size_t k = 0; k < j; ++k) diagonal -= a[j * m + k] * a[j * m + k];
        if (!(diagonal > 0.0)) return false;
        const double root = std::sqrt(diagonal);
        a[j * m + j] = root;
        for (std::size_t i = j + 1; i < m; ++i) {
            double v = a[i * m + j];
            for (std::size_t k = 0; k < j; ++k) v -= a[i * m + k] * a[j * m + k];
            a[i * m + j] = v / root;
        }
        for (std::size_t k = j + 1; k < m; ++k) a[j * m + k] = 0.0;
    }
    return true;
}

// Solves L Lᵀ x = b for the factor from cholesky().
std::vector<double> choleskySolve(const std::vector<double>& l, std::size_t m,
                                  std::vector<double> b) {
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < i; ++k) b[i] -= l[i * m + k] * b[k];
        b[i] /= l[i * m + i];
    }
    for (std::size_t i = m; i-- > 0;) {
        for (std::size_t k = i + 1; k < m; ++k) b[i] -= l[k * m + i] * b[k];
        b[i] /= l[i * m + i];
    }
    return b;
}

// Covariance of the ratings with θ[fixed] held at 0: the inverse of the
// reduced information, padded with a zero row and column for `fixed`.
std::vector<double> covarianceFixing(const std::vector<double>& information, std::size_t n,
                                     std::size_t fixed) {
    const std::size_t m = n - 1;
    std::vector<double> l = reduced(information, n, fixed);
    std::vector<double> cov(n * n, 0.0);
    if (!cholesky(l, m)) return cov;
    std::vector<std::size_t> index;  // full index of each reduced one
    for (std::size_t i = 0; i < n; ++i)
        if (i != fixed) index.push_back(i);
    for (std::size_t col = 0; col < m; ++col) {
        std::vector<double> unit(m, 0.0);
        unit[col] = 1.0;
        const std::vector<double> x = choleskySolve(l, m, unit);
        for (std::size_t row = 0; row < m; ++row) cov[index[row] * n + index[col]] = x[row];
    }
    return cov;
}

// The variances of θ − mean(θ) from the covariance of θ: the diagonal of
// P C P with P = I − 11ᵀ/n.
std::vector<double> centredVariances(const std::vector<double>& cov, std::size_t n) {
    const double count = static_cast<double>(n);
    std::vector<double> rowMean(n, 0.0);
    double grandMean = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) rowMean[i] += cov[i * n + j];
        rowMean[i] /= count;
        grandMean += rowMean[i];
    }
    grandMean /= count;
    std::vector<double> variance(n);
    // C is symmetric, so its column means are its row means.
    for (std::size_t i = 0; i < n; ++i) variance[i] = cov[i * n + i] - 2.0 * rowMean[i] + grandMean;
    return variance;
}

}  // namespace

void ScoreTable::add(std::size_t player, std::size_t opponent, double wins, double draws,
                     double losses) {
    const double matches = wins + draws + losses;
    points[player * players + opponent] += wins + 0.5 * draws;
    points[opponent * players + player] += losses + 0.5 * draws;
    games[player * players + opponent] += matches;
    games[opponent * players + player] += matches;
}

std::vector<Rating> rateBradleyTerry(const ScoreTable& table, double priorDraws,
                                     std::optional<std::size_t> anchor) {
    const std::size_t n = table.players;
    const Counts counts = withPrior(table, priorDraws);
    // The likelihood depends only on differences, so one rating is held at 0
    // while solving: the anchor's, or the first player's.
    const std::size_t fixed = anchor.value_or(0);
    std::vector<double> theta(n, 0.0), gradient, information;
    double current = logLikelihood(counts, theta);
    for (int step = 0; step < maxNewtonSteps; ++step) {
        derivatives(counts, theta, gradient, information);
        std::vector<double> l = reduced(information, n, fixed);
        if (!cholesky(l, n - 1)) break;
        std::vector<double> g;
        for (std::size_t i = 0; i < n; ++i)
            if (i != fixed) g.push_back(gradient[i]);
        const std::vector<double> delta = choleskySolve(l, n - 1, g);
        double largest = 0.0;
        for (double d : delta) largest = std::fmax(largest, std::fabs(d));

        // Halve the step until the likelihood does not fall; at the maximum
        // itself rounding may leave no step that passes, which ends the search.
        double scale = 1.0;
        bool improved = false;
        std::vector<double> trial(n);
        for (int h = 0; h < maxHalvings; ++h) {
            for (std::size_t i = 0, k = 0; i < n; ++i)
                trial[i] = i == fixed ? 0.0 : theta[i] + scale * delta[k++];
            const double value = logLikelihood(counts, trial);
            if (value >= current) {
                theta = trial;
                current = value;
                improved = true;
                break;
            }
            scale *= 0.5;
        }
        if (!improved || largest * scale <= stepTolerance) break;
    }
    derivatives(counts, theta, gradient, information);
    const std::vector<double> cov = covarianceFixing(information, n, fixed);

    std::vector<double> variance(n);
    double shift = 0.0;
    if (anchor) {
        for (std::size_t i = 0; i < n; ++i) variance[i] = cov[i * n + i];
    } else {
        variance = centredVariances(cov, n);
        for (double t : theta) shift += t;
        shift /= static_cast<double>(n);
    }
    std::vector<Rating> ratings(n);
    for (std::size_t i = 0; i < n; ++i) {
        Rating& r = ratings[i];
        r.elo = (theta[i] - shift) * eloPerLogOdds;
        r.standardError = std::sqrt(std::fmax(variance[i], 0.0)) * eloPerLogOdds;
        if (anchor && i == *anchor) r.standardError = 0.0;
        r.low = r.elo - normalQuantile975 * r.standardError;
        r.high = r.elo + normalQuantile975 * r.standardError;
    }
    return ratings;
}

}  // namespace evoball
