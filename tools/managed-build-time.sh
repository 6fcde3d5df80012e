#!/bin/bash
# Compiler time of a clean build of the managed engine classes and their natives (tarvo_managed_engine
# and tarvo_bindings: the member lists generated, unity batches of 24, the ci preset's flags, two
# compilers at a time, no compiler cache) for the tree at TREE, in the scratch folder OUT.
# Prints user+sys CPU seconds (less sensitive to the machine's load than wall time). Compare two
# trees by alternating runs: tools/managed-build-time.sh <tree> <scratch>.
set -u
[ $# -eq 2 ] && [ -n "$2" ] || { echo "usage: $0 <tree> <scratch folder>" >&2; exit 2; }
TREE=$(realpath "$1"); OUT=$2
rm -rf $OUT; mkdir -p $OUT/gen $OUT/u
LISTS=$(cd "$TREE" && git ls-files '*.api' | grep -v CompileChecks | sed "s|^|$TREE/|")
[ -f $TREE/tools/gen-managed-api.py ] && { python3 $TREE/tools/gen-managed-api.py --out $OUT/gen --root $TREE $LISTS || exit 1; }
FLAGS="-O1 -g1 -gz -fno-pie -pipe -Wall -Wextra -mcx16 -Werror -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -std=c++20 -I$TREE -I$OUT/gen"
mk() { # name files...
  local n=$1; shift; for f in "$@"; do echo "#include \"$f\""; done > $OUT/u/$n.cxx; }
M=( $(ls $TREE/Managed/TarvoEngine/*.cpp | sort) $(ls $OUT/gen/Managed/TarvoEngine/*.api.cpp 2>/dev/null) )
B=( $(ls $TREE/Runtime/Bindings/*.cpp | sort) $(ls $OUT/gen/Runtime/Bindings/*.natives.cpp 2>/dev/null) )
mk m0 "${M[@]:0:24}"; mk m1 "${M[@]:24}"
mk b0 "${B[@]:0:24}"; [ ${#B[@]} -gt 24 ] && mk b1 "${B[@]:24}"
cmds=$OUT/cmds; : > $cmds
for u in $OUT/u/*.cxx; do
  case $(basename $u) in m*) extra="-ffp-contract=off";; b*) extra="-isystem /usr/include/bullet -isystem /usr/include/opus";; esac
  echo "/usr/bin/c++ $FLAGS $extra -c $u -o $u.o" >> $cmds
done
/usr/bin/time -f "%U %S %e" xargs -P2 -I{} sh -c "{}" < $cmds 2>&1 | tail -1 | awk -v t=$(basename $TREE) '{printf "%s cpu %.1f (user %s sys %s) wall %s\n", t, $1+$2, $1, $2, $3}'
