"""Env, ParallelEnv and VecEnv: reproducible from their seeds, identical at
any thread count, and their matches the tools' matches."""

import numpy as np
import pytest

from conftest import hex_of, run_trace

RED_FILE = "genotypes/red.txt"


def bits_of(array):
    return np.ascontiguousarray(array).view(np.uint8)


def test_a_genotype_against_genotype_env_episode_equals_evoball_run(evoball, tmp_path):
    from conftest import SOURCE
    red, blue = evoball.bundled("red"), evoball.bundled("blue")
    _, rows = run_trace(SOURCE / "genotypes/red.txt", SOURCE / "genotypes/blue.txt", 92, 2500,
                        tmp_path)
    env = evoball.Env(opponent=red, side="blue", max_steps=2500, goals=1000)
    obs, info = env.reset(options={"clock": 92})
    assert env.clock == 92
    for step, result, values in rows[1:]:
        assert np.array_equal(obs, info["observation"]["features"])
        obs, reward, terminated, truncated, info = env.step(blue.decide(info["observation"]))
        assert hex_of(env.match.state()) == hex_of(values), f"step {step}"
        # Blue scores over the right edge.
        assert reward == {0: 0.0, 1: 1.0, 2: -1.0}[result]
        assert truncated == (step == 2500) and not terminated
    assert sum(r != 0 for _, r, _ in rows) > 0, "the episode must hold a goal"


def play_env(env, seed, steps, actions):
    obs, _ = env.reset(seed=seed)
    record = [obs]
    for k in range(steps):
        obs, reward, terminated, truncated, _ = env.step(actions[k])
        record += [obs, reward, terminated, truncated]
        if terminated or truncated:
            obs, _ = env.reset()
            record.append(obs)
    return record


def same(a, b):
    return len(a) == len(b) and all(bits_of(np.asarray(x)).tobytes() == bits_of(np.asarray(y))
                                    .tobytes() for x, y in zip(a, b))


def test_an_env_reproduces_from_its_seed(evoball):
    actions = np.random.default_rng(3).normal(size=(600, 2))
    runs = [play_env(evoball.Env(max_steps=150), seed, 600, actions) for seed in (11, 11, 12)]
    assert same(runs[0], runs[1])
    assert not same(runs[0], runs[2])


def test_a_vec_env_of_one_plays_the_episodes_of_an_env(evoball):
    # Short episodes, so that auto-reset starts several.
    actions = np.random.default_rng(5).normal(size=(700, 2))
    env = evoball.Env(max_steps=90, goals=1, side="red")
    vec = evoball.VecEnv(1, max_steps=90, goals=1, side="red", jobs=1)
    obs, _ = env.reset(seed=42)
    vobs, _ = vec.reset(seed=42)
    ends = 0
    for k in range(700):
        assert np.array_equal(bits_of(vobs[0]), bits_of(obs)), f"step {k}"
        assert vec.clocks()[0] == env.clock
        obs, reward, terminated, truncated, _ = env.step(actions[k])
        vobs, vreward, vterminated, vtruncated, info = vec.step(actions[k:k + 1])
        assert (vreward[0], vterminated[0], vtruncated[0]) == (reward, terminated, truncated)
        if terminated or truncated:
            ends += 1
            assert info["ended"].tolist() == [0]
            assert np.array_equal(bits_of(info["final_observation"][0]), bits_of(obs))
            obs, _ = env.reset()
        else:
            assert info["ended"].size == 0 and info["final_observation"].shape == (0, 128)
    assert ends >= 7


def play_vec(evoball, jobs, seed=9):
    vec = evoball.VecEnv(37, max_steps=300, goals=2, seed=seed, jobs=jobs)
    assert vec.jobs == jobs
    # Towards the opponent's goal, which every side sees at x = 0.
    actions = np.random.default_rng(seed).normal(size=(700, 37, 2)) - [2.0, 0.0]
    out = [vec.reset()[0]]
    for a in actions:
        obs, reward, terminated, truncated, info = vec.step(a)
        assert info["ended"].tolist() == np.flatnonzero(terminated | truncated).tolist()
        out += [obs, reward, terminated, truncated, info["final_observation"]]
    return out


def test_a_vec_env_gives_the_same_results_at_any_thread_count(evoball):
    one = play_vec(evoball, 1)
    assert same(one, play_vec(evoball, 8))
    assert same(one, play_vec(evoball, 5))
    assert not same(one, play_vec(evoball, 8, seed=10))
    rewards = np.array(one[2::5])
    assert (rewards != 0).any(), "the matches must score for the rewards to be tested"


def test_parallel_env_with_genotype_policies_equals_evoball_run(evoball, tmp_path):
    from conftest import SOURCE
    red, blue = evoball.bundled("red"), evoball.bundled("blue")
    _, rows = run_trace(SOURCE / "genotypes/red.txt", SOURCE / "genotypes/blue.txt", 150461,
                        1500, tmp_path)
    env = evoball.ParallelEnv(max_steps=1500, goals=1000)
    assert env.possible_agents == ["red", "blue"]
    obs, infos = env.reset(options={"clock": 150461})
    total = {"red": 0.0, "blue": 0.0}
    for step, result, values in rows[1:]:
        actions = {"red": red.decide(infos["red"]["observation"]),
                   "blue": blue.decide(infos["blue"]["observation"])}
        obs, rewards, terminations, truncations, infos = env.step(actions)
        assert hex_of(env.match.state()) == hex_of(values), f"step {step}"
        assert rewards["red"] == -rewards["blue"]
        total = {a: total[a] + rewards[a] for a in total}
    assert truncations == {"red": True, "blue": True} and env.agents == []
    assert (total["red"], total["blue"]) != (0.0, 0.0) or env.match.score == (0, 0)


def test_a_callable_opponent_in_env(evoball):
    env = evoball.Env(opponent=lambda observation: (-1.0, 0.0), side="red", max_steps=50)
    env.reset(seed=1)
    start = env.match.state()
    for _ in range(50):
        obs, reward, terminated, truncated, info = env.step((0.0, 0.0))
    assert truncated
    # Blue ran towards the left edge in its own view, the right edge of the
    # field; red stood still.
    end = env.match.state()
    assert end[8] > start[8] + 5.0 and end[10] > 0.0
    assert end[12:14].tolist() == [0.0, 0.0]


def test_spaces_have_the_shapes_and_bounds(evoball):
    env = evoball.Env()
    assert env.observation_space.shape == (128,) and env.action_space.shape == (2,)
    assert (env.action_space.low == -1).all() and (env.action_space.high == 1).all()
    vec = evoball.VecEnv(3, jobs=2)
    assert vec.observation_space.shape == (3, 128) and vec.action_space.shape == (3, 2)
    obs, _ = vec.reset()
    assert obs.shape == (3, 128) and obs.dtype == np.float64


def test_render_draws_the_match_as_it_stands(evoball):
    env = evoball.Env(max_steps=100)
    env.reset(seed=2)
    first = env.render()
    assert first.shape == (720, 720, 3) and first.dtype == np.uint8
    assert np.array_equal(env.render(), first)
    for _ in range(40):
        env.step((-1.0, 0.0))
    moved = env.render()
    assert not np.array_equal(moved, first)
    assert np.array_equal(env.match.picture(), moved)
    assert env.match.picture(width=320, height=200).shape == (200, 320, 3)
