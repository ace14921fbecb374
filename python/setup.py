"""The Python package zunvek.

The wheel: `cmake --build <build> --target python_wheel` gathers the package,
its generated _version.py and the two shared libraries of an installed tree
into <build>/python/wheel and runs `pip wheel` there; the wheel carries the
libraries, so `pip install zunvek-*.whl` needs no environment variable.

From the source folder (`pip install ./python`) the package is pure Python:
it finds the element library through ZUNVEK_LIBRARY_DIR or the dynamic
linker's search path (install the libraries first).

The version and the licence are the project's: read from the generated
zunvek/_version.py when there is one, else from the CMakeLists.txt above.
"""

import os
import re

from setuptools import Distribution, setup
from setuptools.command.build_py import build_py

HERE = os.path.dirname(os.path.abspath(__file__))
LIBRARIES = ("libZUNVekElemShared.so.1", "libZUNVEKMathKernel.so.1")


def project_version():
    """(version, licence) of the project."""
    generated = os.path.join(HERE, "zunvek", "_version.py")
    if os.path.exists(generated):
        values = {}
        with open(generated, encoding="utf-8") as f:
            exec(f.read(), values)  # two assignments written by the build
        return values["VERSION"], values["LICENSE"]
    project = os.path.join(HERE, "..", "CMakeLists.txt")
    if not os.path.exists(project):
        raise SystemExit("setup.py: neither zunvek/_version.py (written by the "
                         "build) nor the project's CMakeLists.txt above this "
                         "folder gives the version")
    with open(project, encoding="utf-8") as f:
        text = f.read()
    version = re.search(r"project\(\s*ZUNVekElemShared\s+VERSION\s+([0-9.]+)", text)
    licence = re.search(r"set\(ZUNVEK_LICENSE\s+([^)\s]+)\)", text)
    return version.group(1), licence.group(1)


VERSION, LICENSE = project_version()
BUNDLED = [name for name in LIBRARIES
           if os.path.exists(os.path.join(HERE, "zunvek", name))]


class BuildWithVersion(build_py):
    """Writes zunvek/_version.py into the build when the source has none."""

    def run(self):
        super().run()
        target = os.path.join(self.build_lib, "zunvek", "_version.py")
        if not os.path.exists(target):
            with open(target, "w", encoding="utf-8") as f:
                f.write(f'VERSION = "{VERSION}"\nLICENSE = "{LICENSE}"\n')


commands = {"build_py": BuildWithVersion}
distribution = Distribution
if BUNDLED:
    from wheel.bdist_wheel import bdist_wheel

    class WithLibraries(Distribution):
        """The libraries make the package platform-specific (installed in
        platlib, like an extension module's)."""

        def has_ext_modules(self):
            return True

    class PlatformWheel(bdist_wheel):
        """Tied to the platform, not to a Python ABI: the package reaches
        the libraries through ctypes."""

        def get_tag(self):
            return "py3", "none", super().get_tag()[2]

    distribution = WithLibraries
    commands["bdist_wheel"] = PlatformWheel

setup(
    name="zunvek",
    version=VERSION,
    description="Python interface to the ZUNVekElemShared element routines",
    license=LICENSE,
    license_files=["LICENSE"] if os.path.exists(os.path.join(HERE, "LICENSE")) else [],
    classifiers=["License :: OSI Approved :: BSD License"],
    packages=["zunvek"],
    package_data={"zunvek": BUNDLED},
    python_requires=">=3.8",
    install_requires=["numpy"],
    cmdclass=commands,
    distclass=distribution,
)
