"""The evoball match simulation: genotypes, matches stepped one frame at a time
with any controller on either side, Gymnasium- and PettingZoo-style
environments, and many matches played on every core. Every match is bit for
bit the one that evoball-run plays with the same genotypes and --clock."""

try:
    from ._evoball import *  # noqa: F401,F403
    from ._evoball import __doc__ as _core_doc, __version__, _VecEnv, episode_clock  # noqa: F401
except ImportError as _error:
    raise ImportError(
        "the evoball module's compiled part is not built or not found here "
        f"({_error}). Build it with\n"
        "    cmake -S . -B build -G Ninja -DEVOBALL_PYTHON=ON && ninja -C build\n"
        "and put build/python on PYTHONPATH, or install it with\n"
        "    cmake --install build --prefix ~/.local") from _error

from .envs import Box, Env, ParallelEnv, VecEnv, bundled  # noqa: E402,F401
