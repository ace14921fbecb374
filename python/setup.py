"""pip install ./python: the pure-Python package zunvek. It finds the
element library through ZUNVEK_LIBRARY_DIR or the dynamic linker's search
path (install the libraries first)."""

from setuptools import setup

setup(
    name="zunvek",
    version="1.0.0",
    description="Python interface to the ZUNVekElemShared element routines",
    packages=["zunvek"],
    python_requires=">=3.8",
    install_requires=["numpy"],
)
