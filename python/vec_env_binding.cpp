/*
 * Steps a batch of matches together for Python, one side's force coming from the caller and the
 * other side's play from a genotype. makeVecEnv checks the arguments and builds the matches; reset
 * and step then hand ranges of match indices to the worker threads, which write straight into
 * NumPy buffers allocated beforehand. A match whose episode ends restarts within the same step, so
 * its observation row already shows the next episode, and the last observation of the old one
 * leaves through the info dict. Seed, match index and episode number together decide each kick-off
 * clock.
 */
#include <cmath>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <pybind11/numpy.h>

#include "python/bindings.hpp"
#include "python/genotype_value.hpp"
#include "python/initialised_caster.hpp"
#include "python/match_arguments.hpp"
#include "python/step_workers.hpp"
#include "python/stepped_match.hpp"
#include "python/whole_number_argument.hpp"
#include "farm/cores.hpp"
#include "match/mix64.hpp"

namespace py = pybind11;

namespace evoball::python {

namespace {

// Most matches of one batch and most threads stepping them.
constexpr std::uint64_t mostEnvironments = std::uint64_t{1} << 24;
constexpr std::uint64_t mostThreads = 1024;

// The clock second of episode `episode` of environment `index` of a batch
// seeded with `seed`: hashed, so that neighbouring episodes do not start
// alike. An Env seeded with seed plays the episodes of index 0.
std::uint32_t episodeClock(std::uint64_t seed, std::uint64_t index, std::uint64_t episode) {
    // The cast keeps the low 32 bits of the hash, so two different episodes can still draw the
    // same second.
    return static_cast<std::uint32_t>(mix64(mix64(seed, index), episode));
}

// The current episode of one environment.
struct Episode {
    std::uint64_t number = 0;  // episodes begun before it
    std::int64_t steps = 0;    // frames played in it
    int goals = 0;             // goals of either side in it
};

// n matches of a learning side, whose force every step gives, against one
// genotype, stepped together on worker threads.
struct VecEnv {
    // Filled in before the matches are built, because makeVecEnv passes its address to each of
    // their constructors.
    Genotype opponent{};
    bool learnerRed = false;
    std::int64_t maxSteps = 0;
    // Goals of both sides count towards it: with 3, an episode ends at 2 : 1 as well as at 3 : 0.
    int goalsToEnd = 1;
    std::uint64_t seed = 0;
    std::vector<std::unique_ptr<SteppedMatch>> matches;
    // Parallel to matches and finals: entry i of each belongs to the same environment.
    std::vector<Episode> episodes;
    // Each match's last observation of the episode that ended at the
    // latest step, read only for those that ended: kept, not allocated
    // per step.
    std::vector<FeatureVector> finals;
    // Null once closed, which is the mark that checkOpen and the closed property read.
    std::unique_ptr<StepWorkers> workers;

    SteppedMatch& match(std::size_t i) { return *matches[i]; }
    std::size_t size() const { return matches.size(); }

    // Reads episodes[i].number but does not change it, so a caller moves the number on first. It
    // touches entry i alone, which lets the workers call it for different matches at once.
    void begin(std::size_t i) {
        match(i).restart(episodeClock(seed, i, episodes[i].number));
        episodes[i].steps = 0;
        episodes[i].goals = 0;
    }

    // Writes featureCount doubles, seen from the learning side; out must have room for them.
    void features(std::size_t i, double* out) const {
        const Observation seen = matches[i]->observe(learnerRed);
        std::copy(seen.features.begin(), seen.features.end(), out);
    }

    // While a step or reset plays with the interpreter's lock let go:
    // another thread must not step, reset or close the batch meanwhile.
    bool busy = false;

    void checkOpen() const {
        if (!workers) throw py::value_error("this VecEnv is closed");
        if (busy) throw py::value_error("this VecEnv is in the middle of a step or reset");
    }

    // Plays work on every match on the worker threads, the interpreter free.
    void onWorkers(const std::function<void(std::size_t, std::size_t)>& work) {
        // Set before the interpreter's lock is let go and cleared after it is taken back, so
        // checkOpen, which runs under that lock, needs no atomic.
        busy = true;
        {
            py::gil_scoped_release free;
            workers->run(size(), work);
        }
        busy = false;
    }
};

}  // namespace

}  // namespace evoball::python

// Stands ahead of the binding code because a specialisation must be declared before anything
// instantiates the caster for VecEnv.
template <>
class pybind11::detail::type_caster<evoball::python::VecEnv>
    : public evoball::python::InitialisedCaster<evoball::python::VecEnv> {};

namespace evoball::python {

namespace {

// The values start uninitialised, so callers fill each row; row i starts at element i *
// featureCount. Zero rows are allowed.
py::array_t<double> featureArray(std::size_t n) {
    return py::array_t<double>({static_cast<py::ssize_t>(n), py::ssize_t{featureCount}});
}

// Arguments are read before any match or thread is made, so a bad one raises without that work.
// Each match starts in episode 0 here, so a first reset without a seed moves on to episode 1,
// while one with a seed plays episode 0.
std::unique_ptr<VecEnv> makeVecEnv(py::handle count, py::handle opponent, py::handle side,
                                   py::handle maxSteps, py::handle goals, py::handle seed,
                                   py::handle jobs) {
    auto env = std::make_unique<VecEnv>();
    const auto n = wholeNumberArgument(count, "n", 1, mostEnvironments);
    env->opponent = genotypeArgument(opponent, "opponent");
    env->learnerRed = sideArgumentName(side);
    // The upper bound is what keeps the cast to a signed type from changing the value.
    env->maxSteps = static_cast<std::int64_t>(wholeNumberArgument(maxSteps, "max_steps", 1, INT64_MAX));
    env->goalsToEnd = static_cast<int>(wholeNumberArgument(goals, "goals", 1, INT32_MAX));
    env->seed = wholeNumberArgument(seed, "seed", UINT64_MAX);
    // None takes the core count as it comes; only a number that was given is held to mostThreads.
    const int threads = jobs.is_none()
                            ? coresAvailable()
                            : static_cast<int>(wholeNumberArgument(jobs, "jobs", 1, mostThreads));
    // The null pointer marks the learning side, the one whose force step supplies through given().
    const Genotype* red = env->learnerRed ? nullptr : &env->opponent;
    const Genotype* blue = env->learnerRed ? &env->opponent : nullptr;
    env->matches.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        env->matches.push_back(std::make_unique<SteppedMatch>(
            red, blue, episodeClock(env->seed, i, 0), false));
    }
    env->episodes.resize(n);
    env->finals.resize(n);
    env->workers = std::make_unique<StepWorkers>(threads);
    return env;
}

// Begins a new episode in every match, even where the current one is unfinished. After reset(7)
// all play episode 0 of seed 7, and a plain reset() then gives episode 1 of the same seed.
py::tuple reset(VecEnv& env, py::handle seed) {
    env.checkOpen();
    if (!seed.is_none()) {
        // Read before any episode number changes, so a bad seed leaves the batch as it was.
        env.seed = wholeNumberArgument(seed, "seed", UINT64_MAX);
        for (Episode& e : env.episodes) e.number = 0;
    } else {
        // An episode that a step has only just begun counts too: if episode 4 ended in the last
        // step, number is 5 and this makes it 6.
        for (Episode& e : env.episodes) ++e.number;
    }
    py::array_t<double> obs = featureArray(env.size());
    double* out = obs.mutable_data();
    env.onWorkers([&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            env.begin(i);
            env.features(i, out + i * featureCount);
        }
    });
    return py::make_tuple(obs, py::dict());
}

// Plays one frame in every match. The actions are checked in full first, so a refused call moves
// no match.
py::tuple step(VecEnv& env, py::handle actions) {
    env.checkOpen();
    const std::size_t n = env.size();
    const py::array_t<double> array =
        py::module_::import("numpy").attr("asarray")(actions, py::arg("dtype") = "float64");
    // The loops below index two values for each match, so the shape must be exact: for n = 3, (3,
    // 2) passes while (6,) and (2, 3) raise.
    if (array.ndim() != 2 || array.shape(0) != static_cast<py::ssize_t>(n) || array.shape(1) != 2) {
        throw py::value_error("actions must be an array of shape (" + std::to_string(n) +
                              ", 2), not " + shapeText(array));
    }
    // Contiguous and checked before anything moves.
    const py::array_t<double, py::array::c_style | py::array::forcecast> forces(array);
    // Points into forces, which therefore has to live until the workers are done.
    const double* force = forces.data();
    for (std::size_t i = 0; i < n; ++i) {
        const double x = force[2 * i];
        const double y = force[2 * i + 1];
        // The squares are tested as well because finite parts can overflow: (1e200, 0) is refused,
        // (1e154, 0) passes.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(x * x + y * y)) {
            throw py::value_error("actions[" + std::to_string(i) +
                                  "] must be two finite numbers whose squares sum to less than "
                                  "1.8e308, not (" + py::repr(py::float_(x)).cast<std::string>() +
                                  ", " + py::repr(py::float_(y)).cast<std::string>() + ")");
        }
    }
    py::array_t<double> obs = featureArray(n);
    py::array_t<double> rewards(static_cast<py::ssize_t>(n));
    py::array_t<bool> terminated(static_cast<py::ssize_t>(n));
    py::array_t<bool> truncated(static_cast<py::ssize_t>(n));
    // Raw pointers are taken here, under the interpreter's lock, because the workers run without
    // it and must not touch Python objects.
    double* obsOut = obs.mutable_data();
    double* rewardOut = rewards.mutable_data();
    bool* terminatedOut = terminated.mutable_data();
    bool* truncatedOut = truncated.mutable_data();
    {
        env.onWorkers([&](std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                SteppedMatch& m = env.match(i);
                Episode& episode = env.episodes[i];
                m.given(env.learnerRed)->next =
                    fieldForce(Vec2{force[2 * i], force[2 * i + 1]}, env.learnerRed);
                const StepResult result = m.step();
                ++episode.steps;
                double reward = 0.0;
                if (result != StepResult::playOn) {
                    ++episode.goals;
                    // Red scores over the left edge, blue over the right.
                    const bool learnerScored =
                        (result == StepResult::leftGoal) == env.learnerRed;
                    reward = learnerScored ? 1.0 : -1.0;
                }
                // Goals win over the frame limit: with goals 1 and max_steps 100, a goal in frame
                // 100 terminates the episode and does not truncate it.
                const bool ends = episode.goals >= env.goalsToEnd;
                const bool cut = !ends && episode.steps >= env.maxSteps;
                rewardOut[i] = reward;
                terminatedOut[i] = ends;
                truncatedOut[i] = cut;
                if (ends || cut) {
                    // The order matters: the final observation is copied before the restart
                    // replaces it, and number goes up before begin derives the new clock from it.
                    env.features(i, env.finals[i].data());
                    ++episode.number;
                    env.begin(i);
                }
                // After a restart this is the new episode's first observation, while the reward
                // and flags in the same row still describe the old one.
                env.features(i, obsOut + i * featureCount);
            }
        });
    }
    // Gathered in rising index order, which ties the two info arrays together: if matches 2 and 5
    // end, ended is [2, 5] and row 1 of final_observation is match 5's. If none ends, both have
    // length 0.
    std::vector<std::int64_t> ended;
    for (std::size_t i = 0; i < n; ++i) {
        if (terminatedOut[i] || truncatedOut[i]) ended.push_back(static_cast<std::int64_t>(i));
    }
    py::array_t<std::int64_t> endedArray(static_cast<py::ssize_t>(ended.size()));
    std::copy(ended.begin(), ended.end(), endedArray.mutable_data());
    py::array_t<double> finals = featureArray(ended.size());
    for (std::size_t k = 0; k < ended.size(); ++k) {
        const FeatureVector& last = env.finals[static_cast<std::size_t>(ended[k])];
        std::copy(last.begin(), last.end(), finals.mutable_data() + k * featureCount);
    }
    py::dict info;
    info["ended"] = endedArray;
    info["final_observation"] = finals;
    return py::make_tuple(obs, rewards, terminated, truncated, info);
}

}  // namespace

void bindVecEnv(py::module_& module) {
    module.def(
        "episode_clock",
        [](py::handle seed, py::handle index, py::handle episode) {
            return episodeClock(wholeNumberArgument(seed, "seed", UINT64_MAX),
                                wholeNumberArgument(index, "index", UINT64_MAX),
                                wholeNumberArgument(episode, "episode", UINT64_MAX));
        },
        py::arg("seed"), py::arg("index"), py::arg("episode"),
        "episode_clock(seed: int, index: int, episode: int) -> int\n\n"
        "The clock second that episode `episode` of environment `index` of a VecEnv seeded "
        "with seed kicks off with; an Env seeded with seed plays those of index 0.");

    // The bound functions take plain handles, so the argument readers above do the type and range
    // checks and word the errors, not pybind11's conversions.
    py::class_<VecEnv>(module, "_VecEnv")
        .def(py::init(&makeVecEnv), py::arg("n"), py::arg("opponent"), py::arg("side"),
             py::arg("max_steps"), py::arg("goals"), py::arg("seed"), py::arg("jobs"))
        .def("reset", &reset, py::arg("seed") = py::none())
        .def("step", &step, py::arg("actions"))
        .def("close", [](VecEnv& env) {
            // Tests busy alone instead of calling checkOpen, so closing twice is allowed.
            // Afterwards num_envs reads 0, while jobs and clocks raise.
            if (env.busy) throw py::value_error("this VecEnv is in the middle of a step or reset");
            env.workers.reset();
            env.matches.clear();
            env.episodes.clear();
            env.finals.clear();
        })
        .def_property_readonly("num_envs", [](const VecEnv& env) { return env.size(); })
        .def_property_readonly("jobs", [](const VecEnv& env) {
            env.checkOpen();
            return env.workers->threads();
        })
        .def_property_readonly("closed", [](const VecEnv& env) { return !env.workers; })
        .def("clocks", [](VecEnv& env) {
            env.checkOpen();
            py::array_t<std::uint32_t> out(static_cast<py::ssize_t>(env.size()));
            for (std::size_t i = 0; i < env.size(); ++i) {
                out.mutable_data()[i] = env.match(i).match.clock.seconds();
            }
            return out;
        })
        .def("__reduce__", [](const py::object& self) -> py::object {
            // pickle and the copy module both end up here, so copying raises the same TypeError.
            throw py::type_error("cannot pickle '" + typeName(self) + "' object");
        });
}

}  // namespace evoball::python
