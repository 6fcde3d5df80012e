#!/usr/bin/env bash
# Rejects forms that hide managed references from the collector, or hold them where a null would
# crash instead of raising (see docs/ARCHITECTURE.md, "Managed runtime").
#   Everywhere (Runtime/, Managed/, Game/, Platform/ClassLibrary/): standard or engine containers,
#   std::function/any and thread_local variables holding managed references; managed containers
#   of plain pointers.
#   Under Runtime/: managed references (qv::Ref, managed class pointers, Scripting*Ptr) as
#   members of engine structs, whatever the member's name: native memory the collector does not
#   scan; keep a GC handle. A record that only lives on the stack marks them "// lint: allow".
#   Under Game/: containers of unqualified class pointers (game classes are managed).
#   In managed code (Managed/, Game/, Platform/ClassLibrary/): plain pointers to managed classes
#   (managed references are qv::Ref<T>), catch (...) that would swallow engine faults, and a bare
#   `throw;` (rethrow with qv::Raise(e), which keeps the exception visible while it unwinds).
# Statements are read whole (tools/managed-refs-scan.py), so a declaration split over lines is seen.
# Usage: lint-managed-refs.sh [root]   |   lint-managed-refs.sh --self-test
set -uo pipefail

managed_ref='((^|[^A-Za-z0-9_])Ref[[:space:]]*<|(System|TarvoEngine|Game)::[A-Za-z:]+[[:space:]]*\*|Scripting(Object|String|Array|Exception)Ptr)'
containers='std::(unique_ptr|shared_ptr|weak_ptr|span|vector|deque|list|set|multiset|unordered_set|unordered_multiset|array|map|multimap|unordered_map|unordered_multimap|pair|tuple|optional|any)|dynamic_array|core::(vector|hash_map|hash_set|flat_map)|vector_map|vector_set'
all_patterns=(
  "(${containers})[[:space:]]*<[^;]*${managed_ref}"
  'std::function[[:space:]]*<'
  "thread_local[^;]*${managed_ref}"
  'qv::(Array|List|Queue|Stack|HashSet|Dictionary|KeyValuePair)[[:space:]]*<[^;()]*[A-Za-z_>][[:space:]]*\*[[:space:]]*[,>]'
)
managed_class='Object|String|Exception|[A-Za-z]+Exception|Array|Delegate|MulticastDelegate|Type|List|Dictionary|Queue|Stack|HashSet|Action|Func|Predicate|Comparison|StringBuilder|Hashtable|ArrayList|IEnumerator|IEnumerable|IDisposable|CultureInfo|StringComparer'
managed_patterns=(
  '(^|[^A-Za-z_])(Array|List|Queue|Stack|HashSet|Dictionary|KeyValuePair)[[:space:]]*<[^;()]*[A-Za-z_>][[:space:]]*\*[[:space:]]*[,>]'
  "(^|[^A-Za-z_:<])(System::)?(${managed_class})([[:space:]]*<[^;()]*>)?[[:space:]]*\*[[:space:]]*[A-Za-z_(,)]"
  '(TarvoEngine|Game)::[A-Za-z_:]+[[:space:]]*\*[[:space:]]*[A-Za-z_(,)]'
)
# Data members of API and game code: an unqualified class pointer is a managed class there.
api_patterns=(
  '(^|[{;])[[:space:]]*[A-Z][A-Za-z0-9_]+[[:space:]]*\*[[:space:]]*[A-Za-z_][A-Za-z0-9_]*[[:space:]]*(;|=[[:space:]]*nullptr[[:space:]]*;|\{\}[[:space:]]*;)'
)
# Game code: an unqualified class pointer in a container is a game (managed) class.
game_patterns=(
  "(${containers})[[:space:]]*<([^;]*[^A-Za-z0-9_:])?[A-Z][A-Za-z0-9_]*[[:space:]]*\\*[[:space:]]*[,>]"
)
flow_patterns=(
  'catch[[:space:]]*\([[:space:]]*\.\.\.[[:space:]]*\)'
  '(^|[^A-Za-z_])throw[[:space:]]*;'
)

# Lines that may name a managed pointer type: C++ catch clauses (exceptions are thrown as
# pointers) and casts.
allowed='catch[[:space:]]*\(|_cast<|// lint: allow'

scan="$(cd "$(dirname "$0")" && pwd)/managed-refs-scan.py"

# grep_in <pattern> <folder>...: matches in the statement mirror, named by their real paths.
grep_in() {
  local p=$1
  shift
  [ $# -eq 0 ] && return 1
  grep -rnE --include='*.h' --include='*.cpp' --include='*.icalls' "$p" "$@" | grep -vE "$allowed" | sed "s|^$mirror/|$real/|"
}

check() { # check <root>; prints offending lines, returns 1 when any
  local root=$1 status=0 out
  local all=() managed=() api=() game=()
  real=$root
  mirror=$(mktemp -d)
  # Statements on one line each: a declaration split over lines is matched whole.
  python3 "$scan" mirror "$root" "$mirror" Runtime Managed Game Platform/ClassLibrary
  for d in Runtime Managed Game Platform/ClassLibrary; do [ -d "$mirror/$d" ] && all+=("$mirror/$d"); done
  for d in Managed Game Platform/ClassLibrary; do [ -d "$mirror/$d" ] && managed+=("$mirror/$d"); done
  for d in Managed Game; do [ -d "$mirror/$d" ] && api+=("$mirror/$d"); done
  [ -d "$mirror/Game" ] && game+=("$mirror/Game")
  for p in "${all_patterns[@]}"; do
    if out=$(grep_in "$p" "${all[@]}"); then
      echo "$out"
      status=1
    fi
  done
  # Engine structs live in native memory the collector does not scan: any member, whatever its
  # name, holding a managed reference (keep a GC handle instead).
  if [ -d "$root/Runtime" ] && ! out=$(cd "$root" && python3 "$scan" members Runtime); then
    echo "$out" | sed "s|^|$root/|"
    status=1
  fi
  for p in "${api_patterns[@]}"; do
    if out=$(grep_in "$p" "${api[@]}"); then
      echo "$out"
      status=1
    fi
  done
  for p in "${game_patterns[@]}"; do
    if out=$(grep_in "$p" "${game[@]}"); then
      echo "$out"
      status=1
    fi
  done
  for p in "${managed_patterns[@]}"; do
    if out=$(grep_in "$p" "${managed[@]}"); then
      echo "$out"
      status=1
    fi
  done
  for p in "${flow_patterns[@]}"; do
    [ ${#managed[@]} -eq 0 ] && break
    if out=$(grep -rnE --include='*.h' --include='*.cpp' --include='*.icalls' "$p" "${managed[@]}" | sed "s|^$mirror/|$real/|"); then
      echo "$out"
      status=1
    fi
  done
  rm -rf "$mirror"
  return $status
}

if [ "${1:-}" = "--self-test" ]; then
  # Each deliberate mistake must be refused on its own; the clean file must pass.
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  mistakes=(
    'Managed/A.h|std::vector<qv::Ref<System::String>> names;'
    'Game/B.cpp|std::map<int, System::Object*> byId;'
    'Runtime/Scripting/C.cpp|dynamic_array<ScriptingObjectPtr> pending;'
    'Runtime/Scripting/D.cpp|std::function<void()> callback;'
    'Managed/E.h|thread_local qv::Ref<System::String> t_Last;'
    'Game/F.h|qv::Ref<List<System::String*>> names;'
    'Managed/G.h|qv::Ref<qv::Array<Node*>> nodes;'
    'Game/H.h|System::String* m_Name;'
    'Managed/I.cpp|int32_t Count(List<int32_t>* items);'
    'Game/J.cpp|Game::Face* face = Find();'
    'Managed/K.cpp|try { Run(); } catch (...) { }'
    'Game/L.cpp|catch (System::Exception* e) { Log(e); throw; }'
    'Platform/ClassLibrary/M.h|Dictionary<int32_t, Node*> table;'
    'Runtime/Scripting/N.h|qv::Ref<qv::List<System::String*>> names;'
    'Game/O.h|std::vector<Game::Enemy*> enemies;'
    'Managed/P.h|std::unique_ptr<TarvoEngine::Transform*[]> transforms;'
    'Managed/Q.h|struct Hit { Collider* collider; };'
    'Runtime/Scripting/R.h|struct Slot\n{\n    System::String* m_Name;\n};'
    'Runtime/Physics/S.h|class Contact\n{\n  private:\n    qv::Ref<TarvoEngine::Collision> m_LastCollision;\n};'
    'Runtime/Scripting/T.h|struct Pending { ScriptingObjectPtr target = nullptr; };'
    'Runtime/Audio/U.h|class Voice { qv::Ref<System::Object> owner; };'
    'Game/V.h|std::vector<Enemy*> enemies;'
    'Managed/W.h|std::vector<qv::Ref<System::String>>\n    names;'
    'Runtime/Scripting/X.h|struct Later\n{\n    qv::Ref<System::Object>\n        target;\n};'
  )
  # One file per mistake, one lint run: every file must be named in the findings.
  failures=0
  i=0
  for m in "${mistakes[@]}"; do
    file=${m%%|*}
    file="${file%.*}$i.${file##*.}"
    mkdir -p "$tmp/$(dirname "$file")"
    printf '%b\n' "${m#*|}" >"$tmp/$file"
    i=$((i + 1))
  done
  out=$(check "$tmp")
  i=0
  for m in "${mistakes[@]}"; do
    file=${m%%|*}
    file="${file%.*}$i.${file##*.}"
    if ! grep -q "^$tmp/$file:" <<<"$out"; then
      echo "lint-managed-refs self-test: not refused: $file: ${m#*|}"
      failures=$((failures + 1))
    fi
    i=$((i + 1))
  done
  rm -rf "$tmp"/*
  mkdir -p "$tmp/Managed" "$tmp/Runtime"
  cat >"$tmp/Managed/Clean.h" <<'CLEAN'
qv::Ref<System::String> m_Name;
qv::Ref<qv::Array<qv::Ref<Node>>> nodes;
void Fill(Vector3* out, const char* text);
catch (System::ArgumentException* e) { qv::Raise(e); }
auto* d = static_cast<System::Delegate*>(raw);
CLEAN
  # A native handle type whose name ends in Ref is no managed reference.
  printf '%s\n' 'std::vector<int32_t> counts;' 'CallbackArray<Camera*> cameraPreCull;' \
    'std::map<int, MTLRef<MTLSamplerState>> samplers;' >"$tmp/Runtime/Clean.cpp"
  if ! out=$(check "$tmp"); then
    echo "lint-managed-refs self-test: clean code refused:"
    echo "$out"
    failures=$((failures + 1))
  fi
  [ $failures -eq 0 ] && echo "lint-managed-refs self-test: every mistake refused"
  exit $((failures > 0))
fi

root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
if check "$root"; then
  echo "lint-managed-refs: clean"
  exit 0
fi
echo "lint-managed-refs: managed references hidden from the collector or held as plain pointers (see above)"
exit 1
