"""The package from the installed tree and from pip, each in a fresh
interpreter that knows nothing of the build tree."""

import os
import shutil
import subprocess
import sys

import pytest

BUILD = os.environ.get("ZUNVEK_BINARY_DIR")
SOURCE = os.environ.get("ZUNVEK_SOURCE_DIR")
PROBE = ("import zunvek; n = zunvek.element('ebhe20').nodes(); "
         "print(n.shape, zunvek.library_path)")


def clean_env(**extra):
    env = {k: v for k, v in os.environ.items()
           if k not in ("PYTHONPATH", "ZUNVEK_LIBRARY_DIR", "LD_LIBRARY_PATH")}
    env.update(extra)
    return env


@pytest.mark.skipif(not BUILD or not shutil.which("cmake"), reason="no build tree")
def test_import_from_a_moved_install_prefix(tmp_path):
    prefix = tmp_path / "first"
    # the libraries' and the package's components only: the manifests they
    # leave in the build tree are not the one a whole install writes
    for component in ("kernel", "runtime", "python"):
        subprocess.run(["cmake", "--install", BUILD, "--prefix", str(prefix),
                        "--component", component], check=True,
                       stdout=subprocess.DEVNULL)
    moved = tmp_path / "moved"
    prefix.rename(moved)
    site = moved / "lib" / "python3" / "dist-packages"
    out = subprocess.run([sys.executable, "-c", PROBE], check=True, cwd=tmp_path,
                         capture_output=True, text=True,
                         env=clean_env(PYTHONPATH=str(site))).stdout
    assert out.startswith("(20, 3) ")
    assert out.split()[-1].startswith(str(moved / "lib"))


@pytest.mark.skipif(not BUILD or not SOURCE, reason="no build tree")
def test_pip_install_offline(tmp_path):
    venv = tmp_path / "venv"
    made = subprocess.run([sys.executable, "-m", "venv", "--system-site-packages",
                           str(venv)], capture_output=True)
    if made.returncode != 0:
        pytest.skip("no venv module")
    # pip builds in place: keep the checkout clean. setup.py reads the
    # version from the CMakeLists.txt above it, as in a checkout.
    work = tmp_path / "checkout" / "python"
    shutil.copytree(os.path.join(SOURCE, "python"), work,
                    ignore=shutil.ignore_patterns("tests", "__pycache__", "build",
                                                  "*.egg-info"))
    shutil.copy(os.path.join(SOURCE, "CMakeLists.txt"), work.parent)
    subprocess.run([str(venv / "bin" / "python"), "-m", "pip", "install", "-q",
                    "--no-index", "--no-deps", str(work)], check=True, cwd=tmp_path)
    out = subprocess.run([str(venv / "bin" / "python"), "-c", PROBE], check=True,
                         cwd=tmp_path, capture_output=True, text=True,
                         env=clean_env(ZUNVEK_LIBRARY_DIR=BUILD)).stdout
    assert out.startswith("(20, 3) ")


def test_a_missing_library_is_an_import_error(tmp_path):
    # asked in a fresh process: this one has the library loaded already
    system = subprocess.run([sys.executable, "-c",
                             "import ctypes; ctypes.CDLL('libZUNVekElemShared.so.1')"],
                            capture_output=True, env=clean_env())
    if system.returncode == 0:
        pytest.skip("the library is on the system's search path")
    package = os.path.dirname(os.path.dirname(os.path.abspath(
        __import__("zunvek").__file__)))
    shutil.copytree(os.path.join(package, "zunvek"), tmp_path / "zunvek",
                    ignore=shutil.ignore_patterns("_location.py", "__pycache__"))
    run = subprocess.run([sys.executable, "-c", "import zunvek"], cwd=tmp_path,
                         capture_output=True, text=True,
                         env=clean_env(PYTHONPATH=str(tmp_path),
                                       ZUNVEK_LIBRARY_DIR=str(tmp_path)))
    assert run.returncode == 1
    assert "ImportError: zunvek: the element library was not found" in run.stderr
