#!/usr/bin/env bash
# Each boundary of the engine has one home: only that home calls what the boundary guards, so a
# later change cannot go around it. This check fails, naming every file and line, when code
# outside a rule's home calls what the rule guards. Run by ctest from the source tree's root.
# What scripts reach around these boundaries through Lua's standard libraries is listed, each
# function guarded or left reachable with why, in tests/scene/lua/lua_reach_test.cpp.
#
# The rules, one a line: name | pattern (extended regular expression, matched against C++ source
# lines with comments and string literals left in) | home (paths, space-separated, a folder ending
# in '/', where the calls belong).
# The exceptions, one a line: name | path | why it may call there.
set -uo pipefail
cd "${1:-$(dirname "$0")/..}" || exit 2

rules=(
  'file write|std::(o|io)?fstream\b|\bfopen[[:space:]]*\(|\bfreopen[[:space:]]*\(|\bcreat[[:space:]]*\(|O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|O_APPEND|platform/files/'
  'ODE setter|\bd(World|Body|Geom|Joint)(Set|Add)[A-Za-z0-9_]*[[:space:]]*\(|\bdGeom[A-Za-z0-9]+Set[A-Za-z0-9_]*[[:space:]]*\(|\bd(Body|Geom)(Enable|Disable)[[:space:]]*\(|\bdGeomClearOffset[[:space:]]*\(|\bdGeomTriMeshDataBuild[A-Za-z0-9_]*[[:space:]]*\(|\bdJoint(Create[A-Za-z0-9_]*|Attach)[[:space:]]*\(|\bdMass[A-Za-z0-9_]*[[:space:]]*\(|\bdCreate[A-Za-z0-9_]*[[:space:]]*\(|\bdCollide[[:space:]]*\(|\bdSet(Message|Error|Debug)Handler[[:space:]]*\(|\bdWorld(Quick)?Step(Fast1)?[[:space:]]*\(|sim/physics/server/ode_convert.cpp sim/physics/server/ode_convert.h'
  'Lua hook|\blua_sethook[[:space:]]*\(|scene/lua/'
  'standard error|std::cerr|std::clog|\bstderr\b|STDERR_FILENO|\bwrite[[:space:]]*\([[:space:]]*2[[:space:]]*,|\bdprintf[[:space:]]*\([[:space:]]*2[[:space:]]*,|core/base/log.cpp'
)

exceptions=(
  'file write|platform/window/instance_lock.cpp|the lock file of the one running instance: opened to hold a lock on it, nothing is written into it'
  'file write|platform/dialogs/desktop_dialogs.cpp|the desktop dialog child points its standard streams at /dev/null before it runs the toolkit; no file is written'
  'file write|mediasrc/|build-time generators of the bundled media and fuzz seeds; not part of the program'
  'standard error|platform/system/debug_output.cpp|the debugger output: the log writer hands its lines to it, and it writes them to standard error'
  'standard error|platform/system/debug_output.h|the debugger output'"'"'s interface, which says it writes to standard error'
  'standard error|platform/dialogs/desktop_dialogs.cpp|the desktop dialog child points its standard error at /dev/null before it runs the toolkit, so its warnings stay out of the log'
  'standard error|mediasrc/|build-time generators of the bundled media and fuzz seeds: their usage and failures go to the build output'
)

# The program's code; tests, benchmarks and fuzz targets write fixtures, reports and findings of
# their own and are outside the rules.
folders=(app core render window scene sim game tools platform mediasrc)

under() {  # under <path> <home or exception path>: whether path lies in it
  [[ $2 == */ ]] && [[ $1 == "$2"* ]] && return 0
  [[ $1 == "$2" ]]
}

broken=0
for rule in "${rules[@]}"; do
  name=${rule%%|*}
  homes=${rule##*|}
  pattern=${rule#*|}
  pattern=${pattern%|*}
  while IFS= read -r hit; do
    [[ -z $hit ]] && continue
    path=${hit%%:*}
    allowed=0
    for home in $homes; do under "$path" "$home" && allowed=1; done
    for exception in "${exceptions[@]}"; do
      [[ ${exception%%|*} == "$name" ]] || continue
      where=${exception#*|}
      where=${where%%|*}
      under "$path" "$where" && allowed=1
    done
    if ((allowed == 0)); then
      echo "$hit"
      echo "  -> $name outside its home ($homes)"
      broken=1
    fi
  done < <(grep -rnE --include='*.cpp' --include='*.h' --include='*.cc' --include='*.hpp' "$pattern" "${folders[@]}" 2>/dev/null)
done

if ((broken)); then
  echo "boundary check: calls outside their homes (see above)"
  exit 1
fi
echo "boundary check: every guarded call is in its home"
