"""Environments in the conventions of reinforcement learning and
neuroevolution: Env (Gymnasium's reset/step), ParallelEnv (PettingZoo's
parallel API, two agents 'red' and 'blue') and VecEnv (many matches stepped
in C++ by one call).

An observation is the 128 features a genotype controller compares, in the
learning side's own view, as float64; an action is a force, two finite
numbers in that view, which the physics scales to the maximum force unless it
is (0, 0)."""

import pathlib

import numpy as np

from . import _evoball

try:  # a real gymnasium.Env when gymnasium is there; the same API without it
    import gymnasium as _gymnasium
    from gymnasium.spaces import Box  # noqa: F401
    _EnvBase = _gymnasium.Env
except ImportError:
    _gymnasium = None
    _EnvBase = object

    class Box:
        """A box of float64 values: the part of gymnasium.spaces.Box that
        the environments use, for an interpreter without gymnasium."""

        def __init__(self, low, high, shape, dtype=np.float64, seed=None):
            self.shape = tuple(shape)
            self.dtype = np.dtype(dtype)
            self.low = np.full(self.shape, low, dtype=self.dtype)
            self.high = np.full(self.shape, high, dtype=self.dtype)
            self._random = np.random.default_rng(seed)

        def seed(self, seed=None):
            self._random = np.random.default_rng(seed)

        def sample(self):
            low = np.where(np.isfinite(self.low), self.low, -1.0)
            high = np.where(np.isfinite(self.high), self.high, 1.0)
            return self._random.uniform(low, high).astype(self.dtype)

        def contains(self, x):
            x = np.asarray(x)
            return (x.shape == self.shape and np.all(np.isfinite(x) | np.isinf(self.low))
                    and bool(np.all(x >= self.low)) and bool(np.all(x <= self.high)))

        def __repr__(self):
            return f"Box({self.low.min()}, {self.high.max()}, {self.shape}, {self.dtype})"

_GENOTYPES = pathlib.Path(__file__).resolve().parent / "genotypes"
SIDES = ("red", "blue")
FEATURES = 128


def bundled(name):
    """bundled(name: str) -> Genotype: a genotype that comes with evoball:
    'red' and 'blue' (the pair the README plays), 'hand-made-red',
    'hand-made-blue'."""
    names = sorted(p.stem for p in _GENOTYPES.glob("*.txt"))
    if not isinstance(name, str) or name not in names:
        raise ValueError(f"bundled genotypes are {', '.join(names)}, not {name!r}")
    return _evoball.Genotype.from_file(_GENOTYPES / f"{name}.txt")


def _side(side):
    if not isinstance(side, str) or side not in SIDES:
        raise ValueError(f"side must be 'red' or 'blue', not {side!r}")
    return side


def _other(side):
    return "blue" if side == "red" else "red"


def _whole(value, name, smallest, largest=2 ** 63 - 1):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{name} must be a whole number, not a {type(value).__name__}")
    if not smallest <= value <= largest:
        raise ValueError(f"{name} must be a whole number from {smallest} to {largest}, "
                         f"not {value}")
    return int(value)


def _observation_space():
    return Box(-np.inf, np.inf, (FEATURES,), np.float64)


def _action_space():
    return Box(-1.0, 1.0, (2,), np.float64)


class Env(_EnvBase):
    """Env(opponent: Genotype | Callable | None = None, side: str = 'blue',
    max_steps: int = 3000, goals: int = 1, seed: int = 0)

    One match in Gymnasium's API. The learning side (`side`) is steered by
    step's action; the other side is `opponent`, a Genotype or a callable
    policy(observation) -> force (None: the bundled genotype of its colour,
    'red' or 'blue'). Reward +1 for a goal the learner scores, -1 for one it
    concedes; terminated after `goals` goals, truncated after `max_steps`
    frames. Episode e of seed s kicks off at the clock second
    episode_clock(s, 0, e), which reset(options={'clock': c}) overrides.
    info['observation'] is everything the learner perceives
    (Match.observation), so that a genotype can act: g.decide(...)."""

    metadata = {"render_modes": ["rgb_array"], "render_fps": 33}

    def __init__(self, opponent=None, side="blue", max_steps=3000, goals=1, seed=0):
        self.side = _side(side)
        if opponent is None:
            opponent = bundled(_other(self.side))
        elif not (isinstance(opponent, _evoball.Genotype) or callable(opponent)):
            raise TypeError("opponent must be an evoball.Genotype, a callable "
                            f"policy(observation) -> force, or None, not a "
                            f"{type(opponent).__name__}")
        self.opponent = opponent
        self.max_steps = _whole(max_steps, "max_steps", 1)
        self.goals = _whole(goals, "goals", 1, 2 ** 31 - 1)
        self._seed = _whole(seed, "seed", 0, 2 ** 64 - 1)
        self._episode = -1
        self.match = None
        self.clock = None
        self.observation_space = _observation_space()
        self.action_space = _action_space()
        self.render_mode = "rgb_array"
        self._closed = False

    def _check_open(self):
        if self._closed:
            raise ValueError("this Env is closed")

    def _seen(self):
        seen = self.match.observation(self.side)
        return seen["features"], {"observation": seen, "clock": self.clock,
                                  "score": self._score()}

    def _score(self):
        red, blue = self.match.score
        return (red, blue) if self.side == "red" else (blue, red)

    def reset(self, seed=None, options=None):
        """reset(seed: int | None = None, options: dict | None = None) -> (obs, info)"""
        self._check_open()
        if options is not None and not isinstance(options, dict):
            raise TypeError(f"options must be a dict or None, not a {type(options).__name__}")
        options = options or {}
        unknown = set(options) - {"clock"}
        if unknown:
            raise ValueError(f"options takes only 'clock', not {sorted(unknown)}")
        if seed is not None:
            self._seed = _whole(seed, "seed", 0, 2 ** 64 - 1)
            self._episode = -1
        self._episode += 1
        clock = options.get("clock")
        self.clock = (_whole(clock, "options['clock']", 0, 2 ** 32 - 1) if clock is not None
                      else episode_clock_of(self._seed, 0, self._episode))
        sides = {self.side: None, _other(self.side): self.opponent}
        self.match = _evoball.Match(sides["red"], sides["blue"], self.clock)
        self._steps = 0
        self._goals = 0
        return self._seen()

    def step(self, action):
        """step(action) -> (obs, reward, terminated, truncated, info)"""
        self._check_open()
        if self.match is None:
            raise ValueError("call reset() before step()")
        if self._goals >= self.goals or self._steps >= self.max_steps:
            raise ValueError("the episode has ended: call reset()")
        result = self.match.step(**{f"{self.side}_force": action})
        self._steps += 1
        reward = 0.0
        if result != _evoball.PLAY_ON:
            self._goals += 1
            scored = (result == _evoball.LEFT_GOAL) == (self.side == "red")
            reward = 1.0 if scored else -1.0
        terminated = self._goals >= self.goals
        truncated = not terminated and self._steps >= self.max_steps
        obs, info = self._seen()
        return obs, reward, terminated, truncated, info

    def render(self):
        """render() -> numpy.ndarray: the picture evoball-record draws of the
        match as the latest step left it, (720, 720, 3) uint8 RGB."""
        self._check_open()
        if self.match is None:
            raise ValueError("call reset() before render()")
        return self.match.picture()

    def close(self):
        self._closed = True
        self.match = None


def episode_clock_of(seed, index, episode):
    return _evoball.episode_clock(seed, index, episode)


class ParallelEnv:
    """ParallelEnv(max_steps: int = 3000, goals: int = 1, seed: int = 0)

    Both sides learn, in PettingZoo's parallel API: agents 'red' and 'blue',
    every call takes and gives dicts keyed by them. Each agent's observation
    and action are in its own view, as in Env, so one policy can play either
    colour; rewards are +1 and -1 per goal, zero-sum."""

    metadata = {"name": "evoball_v0", "render_modes": []}
    possible_agents = list(SIDES)

    def __init__(self, max_steps=3000, goals=1, seed=0):
        self.max_steps = _whole(max_steps, "max_steps", 1)
        self.goals = _whole(goals, "goals", 1, 2 ** 31 - 1)
        self._seed = _whole(seed, "seed", 0, 2 ** 64 - 1)
        self._episode = -1
        self.agents = []
        self.match = None
        self.clock = None
        self._spaces = {a: (_observation_space(), _action_space()) for a in SIDES}

    def observation_space(self, agent):
        return self._spaces[_side(agent)][0]

    def action_space(self, agent):
        return self._spaces[_side(agent)][1]

    def _observations(self):
        seen = {a: self.match.observation(a) for a in SIDES}
        return ({a: seen[a]["features"] for a in SIDES},
                {a: {"observation": seen[a], "clock": self.clock} for a in SIDES})

    def reset(self, seed=None, options=None):
        if seed is not None:
            self._seed = _whole(seed, "seed", 0, 2 ** 64 - 1)
            self._episode = -1
        self._episode += 1
        clock = (options or {}).get("clock")
        self.clock = (_whole(clock, "options['clock']", 0, 2 ** 32 - 1) if clock is not None
                      else episode_clock_of(self._seed, 0, self._episode))
        self.match = _evoball.Match(None, None, self.clock)
        self.agents = list(SIDES)
        self._steps = 0
        self._goals = 0
        return self._observations()

    def step(self, actions):
        if not self.agents:
            raise ValueError("the episode has ended: call reset()")
        if not isinstance(actions, dict) or set(actions) != set(SIDES):
            raise ValueError("actions must be a dict with the keys 'red' and 'blue'")
        result = self.match.step(red_force=actions["red"], blue_force=actions["blue"])
        self._steps += 1
        rewards = {a: 0.0 for a in SIDES}
        if result != _evoball.PLAY_ON:
            self._goals += 1
            scorer = "red" if result == _evoball.LEFT_GOAL else "blue"
            rewards = {scorer: 1.0, _other(scorer): -1.0}
        ended = self._goals >= self.goals
        cut = not ended and self._steps >= self.max_steps
        obs, infos = self._observations()
        terminations = {a: ended for a in SIDES}
        truncations = {a: cut for a in SIDES}
        if ended or cut:
            self.agents = []
        return obs, rewards, terminations, truncations, infos

    def close(self):
        self.agents = []
        self.match = None


class VecEnv:
    """VecEnv(n: int, opponent: Genotype | None = None, side: str = 'blue',
    max_steps: int = 3000, goals: int = 1, seed: int = 0, jobs: int | None = None)

    n matches of Env, stepped by one call: step takes an (n, 2) array of
    forces and returns (obs (n, 128), reward (n,), terminated (n,),
    truncated (n,), info). The loop runs in C++ on `jobs` threads (all cores
    when None) with the interpreter's lock released; the results do not
    depend on jobs. A finished match starts its next episode at once: its
    row of obs is the new episode's first; info['ended'] lists the matches
    whose episode ended, in order, and info['final_observation'] (one row
    each) their episodes' last observations.
    Episode e of match i kicks off at episode_clock(seed, i, e), so match 0
    plays the episodes of Env(seed=seed)."""

    def __init__(self, n, opponent=None, side="blue", max_steps=3000, goals=1, seed=0,
                 jobs=None):
        side = _side(side)
        if opponent is None:
            opponent = bundled(_other(side))
        self._core = _evoball._VecEnv(n, opponent, side, max_steps, goals, seed, jobs)
        self.num_envs = self._core.num_envs
        self.side = side
        self.single_observation_space = _observation_space()
        self.single_action_space = _action_space()
        self.observation_space = Box(-np.inf, np.inf, (self.num_envs, FEATURES), np.float64)
        self.action_space = Box(-1.0, 1.0, (self.num_envs, 2), np.float64)

    @property
    def jobs(self):
        return self._core.jobs

    def clocks(self):
        """The clock second of every match's current episode, uint32 (n,)."""
        return self._core.clocks()

    def reset(self, seed=None, options=None):
        """reset(seed: int | None = None, options=None) -> (obs, info): every match
        starts its next episode, or its first under a new seed."""
        if options is not None:
            raise ValueError("VecEnv.reset takes no options")
        return self._core.reset(seed)

    def step(self, actions):
        return self._core.step(actions)

    def close(self):
        self._core.close()

    @property
    def closed(self):
        return self._core.closed
