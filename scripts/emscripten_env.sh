# Sourced by the scripts that run Debian's emscripten (scripts/web.sh, scripts/test.sh).
#
# It runs its JavaScript tools with the machine's node; a node that is not Debian's own finds
# Debian's modules (acorn) only when told where they are.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
# Its compiler drivers are Python scripts started once for every source; Debian's python
# starts them directly, where a python3 found first on the PATH may be a version manager's
# shim that costs more than the compile of a small source.
export EMSDK_PYTHON=${EMSDK_PYTHON:-/usr/bin/python3}
