# Sourced by the scripts: when setup had to bring its own Node.js (the system's was too old), put it first on PATH
# so the web build, CMake's find_program and the tests all use the same one.
vtn_tools=${VTN_TOOLS_DIR:-"$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/.tools"}
if [[ -x $vtn_tools/node/bin/node ]]; then
  export PATH="$vtn_tools/node/bin:$PATH"
fi
