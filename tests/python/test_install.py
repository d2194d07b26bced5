"""cmake --install puts the module where the interpreter finds it."""

import os
import pathlib
import subprocess
import sys


def test_the_installed_module_imports_from_its_prefix_as_user_base(tmp_path):
    prefix = tmp_path / "prefix"
    # cmake itself runs without the sanitizer's preloaded run-time, which
    # hangs it.
    plain = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}
    subprocess.run(["cmake", "--install", os.environ["EVOBALL_BUILD"], "--prefix", prefix],
                   check=True, capture_output=True, env=plain, timeout=120)
    environment = {k: v for k, v in os.environ.items() if k != "PYTHONPATH"}
    environment["PYTHONUSERBASE"] = str(prefix)
    found = subprocess.run(
        [sys.executable, "-c",
         "import evoball; print(evoball.__file__); print(evoball.Genotype.random(1))"],
        check=True, capture_output=True, text=True, env=environment, cwd=tmp_path).stdout
    path, bits = found.splitlines()
    assert pathlib.Path(path).is_relative_to(prefix)
    assert len(bits) == 570 and set(bits) <= {"0", "1"}


def test_importing_the_unbuilt_package_says_how_to_build_it(tmp_path):
    environment = dict(os.environ, PYTHONPATH=str(pathlib.Path(os.environ["EVOBALL_SOURCE"]) /
                                                  "python"))
    done = subprocess.run([sys.executable, "-c", "import evoball"], capture_output=True,
                          text=True, env=environment, cwd=tmp_path)
    assert done.returncode != 0
    assert "ImportError" in done.stderr and "-DEVOBALL_PYTHON=ON" in done.stderr
