#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# cmake --install into a temporary prefix, then checks the installed layout and
# that the installed parts work from there: the program (through its link in
# bin) answers --version, vandrel-info reads a demo, and a C caller built with
# pkg-config's flags for vandrel loads the library.
#
#   install.sh BUILD CC BINDIR LIBDIR DATADIR INCLUDEDIR MANDIR SAMPLE-DEMOS
set -u
build=$1 cc=$2 bindir=$3 libdir=$4 datadir=$5 includedir=$6 mandir=$7 sampledemos=$8
id=org.example.sorvane.Sorvane2004
sandbox=$(mktemp -d)
trap 'rm -rf "$sandbox"' EXIT
prefix=$sandbox/prefix
export HOME=$sandbox/home XDG_CONFIG_HOME=$sandbox/config XDG_DATA_HOME=$sandbox/data
export XDG_RUNTIME_DIR=$sandbox PATH=/usr/local/bin:/usr/bin:/bin
unset DISPLAY WAYLAND_DISPLAY SORVANE_HOME WINEPREFIX PKG_CONFIG_PATH DESTDIR
mkdir -p "$HOME"
fail=0
bad() { echo "FAIL: $*"; fail=1; }

if ! cmake --install "$build" --prefix "$prefix" >"$sandbox/install.log" 2>&1; then
  cat "$sandbox/install.log"; bad "cmake --install failed"; exit 1
fi

private=$libdir/sorvane
expected=(
  "$private/Sorvane2004"
  "$private/libVandrel.so"
  "$bindir/Sorvane2004"
  "$bindir/vandrel-info"
  "$bindir/sorvane-uz2"
  "$includedir/Vandrel.h"
  "$libdir/pkgconfig/vandrel.pc"
  "$datadir/applications/$id.desktop"
  "$datadir/metainfo/$id.metainfo.xml"
  "$datadir/mime/packages/$id.xml"
  "$datadir/icons/hicolor/scalable/apps/$id.svg"
  "$mandir/man1/Sorvane2004.1.gz"
  "$mandir/man1/vandrel-info.1.gz"
  "$bindir/sorvane-deps"
  "$mandir/man1/sorvane-deps.1.gz"
  "$mandir/man1/sorvane-uz2.1.gz"
  "$datadir/doc/sorvane/copyright"
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("$datadir/icons/hicolor/${size}x${size}/apps/$id.png")
done
for f in "${expected[@]}"; do
  [ -e "$prefix/$f" ] || bad "not installed: $f"
done
# Nothing else: every installed file is one of the expected ones.
( cd "$prefix" && find . \( -type f -o -type l \) | sed 's|^\./||' | sort ) >"$sandbox/installed"
printf '%s\n' "${expected[@]}" "$datadir/doc/sorvane/changelog.Debian.gz" | sort >"$sandbox/expected"
if ! diff -u "$sandbox/expected" "$sandbox/installed" >"$sandbox/diff"; then
  cat "$sandbox/diff"; bad "the installed files differ from the layout"
fi

# The program in bin is a relative link to the real file beside the library.
link=$prefix/$bindir/Sorvane2004
if [ -L "$link" ]; then
  case "$(readlink "$link")" in /*) bad "bin/Sorvane2004 links to an absolute path";; esac
  [ "$(readlink -f "$link")" = "$(readlink -f "$prefix/$private/Sorvane2004")" ] ||
    bad "bin/Sorvane2004 does not lead to $private/Sorvane2004"
else
  bad "bin/Sorvane2004 is not a symbolic link"
fi
for f in "$private/Sorvane2004" "$bindir/vandrel-info"; do
  [ -x "$prefix/$f" ] || bad "$f is not executable"
done
# No build folder leaks into the installed binaries.
for f in "$private/Sorvane2004" "$private/libVandrel.so" "$bindir/vandrel-info"; do
  if readelf -d "$prefix/$f" 2>/dev/null | grep -E 'R(UN)?PATH' | grep -q "$build"; then
    bad "$f keeps a search path into the build folder"
  fi
done

# The installed program answers from its installed place, without a display.
out=$("$link" --version 2>&1); rc=$?
[ "$rc" = 0 ] && [[ "$out" == "Sorvane2004 "[0-9]* ]] || bad "installed Sorvane2004 --version: status $rc, '$out'"

out=$("$prefix/$bindir/vandrel-info" --version 2>&1); rc=$?
[ "$rc" = 0 ] && [[ "$out" == "vandrel-info "[0-9]*.[0-9]*.[0-9]* ]] || bad "installed vandrel-info --version: status $rc, '$out'"
# The installed sorvane-deps answers and refuses what is not a package.
out=$("$prefix/$bindir/sorvane-deps" --version 2>&1); rc=$?
[ "$rc" = 0 ] && [[ "$out" == "sorvane-deps "[0-9]* ]] || bad "installed sorvane-deps --version: status $rc, '$out'"
out=$("$prefix/$bindir/sorvane-deps" --game "$sandbox" "$prefix/$includedir/Vandrel.h" 2>&1); rc=$?
[ "$rc" = 2 ] && grep -q 'is not a package' <<<"$out" || bad "installed sorvane-deps on a header: status $rc: $out"

# The installed tools use the installed library (no LD_LIBRARY_PATH, no
# search path into the build folder, checked above).
unset LD_LIBRARY_PATH
mkdir -p "$sandbox/game"
"$sampledemos" "$sandbox/game" >/dev/null 2>&1 || bad "sample-demos failed"
demo=$(find "$sandbox/game" -name '*.demo4' | sort | head -n1)
if [ -n "$demo" ]; then
  out=$("$prefix/$bindir/vandrel-info" "$demo" 2>&1); rc=$?
  [ "$rc" = 0 ] && grep -q '^Level:' <<<"$out" || bad "installed vandrel-info on $demo: status $rc: $out"
  # A caller of the library built from the installed header and vandrel.pc.
  cat >"$sandbox/caller.c" <<'CEOF'
#include <Vandrel.h>
#include <stdio.h>
#include <string.h>
int main(int argc, char **argv)
{
    char guid[VD_GUID_CHARS + 1], name[VD_TEXT_CHARS + 1], file[VD_TEXT_CHARS + 1], level[VD_TEXT_CHARS + 1];
    PackInfo info = {guid, name, 0, 0, 0, file, 0, level};
    int n = 0;
    int r = FindFirstPack(argv[1], argv[2], &info);
    while (r == 1) { ++n; r = FindNextPack(&info); }
    FindClosePack();
    printf("%d packages, level %s\n", n, level);
    return r < 0 || n == 0;
    (void)argc;
}
CEOF
  pc="$prefix/$libdir/pkgconfig"
  if command -v pkg-config >/dev/null; then
    version=$(PKG_CONFIG_PATH=$pc pkg-config --modversion vandrel) || bad "pkg-config does not know vandrel"
    flags=$(PKG_CONFIG_PATH=$pc pkg-config --cflags --libs vandrel)
    # shellcheck disable=SC2086
    if "$cc" -o "$sandbox/caller" "$sandbox/caller.c" $flags 2>"$sandbox/cc.log"; then
      out=$("$sandbox/caller" "$(basename "$demo")" "$(dirname "$demo")/" 2>&1) ||
        bad "the caller built with vandrel.pc ($flags) fails: $out"
    else
      cat "$sandbox/cc.log"; bad "a caller does not build with vandrel.pc: $flags"
    fi
  else
    echo "note: pkg-config is missing; the caller of vandrel.pc is not built"
  fi
else
  bad "sample-demos wrote no demo"
fi

[ "$fail" = 0 ] && echo "ok: installed into $prefix and checked"
exit "$fail"
