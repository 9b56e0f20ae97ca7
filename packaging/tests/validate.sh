#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the desktop files: the desktop entry (desktop-file-validate) and
# the demo file types it opens (shared-mime-info: xmllint and
# update-mime-database into a temporary folder), the
# AppStream metainfo (appstreamcli validate, without network; its release
# entry for this version), the manual pages (groff warnings) and the icons
# (every PNG has the size its folder names, and transparency). Exit 77 when a
# validator is missing, after running the others.
#
#   validate.sh PACKAGING-DIR PROJECT-VERSION
set -u
dir=$1 version=$2
id=org.example.sorvane.Sorvane2004
export HOME=$(mktemp -d) XDG_CACHE_HOME= LC_ALL=C.UTF-8
trap 'rm -rf "$HOME"' EXIT
fail=0 missing=
bad() { echo "FAIL: $*"; fail=1; }

desktop=$dir/$id.desktop metainfo=$dir/$id.metainfo.xml
if command -v desktop-file-validate >/dev/null; then
  out=$(desktop-file-validate "$desktop" 2>&1) || bad "desktop-file-validate: $out"
  [ -z "$out" ] || echo "desktop-file-validate: $out"
else
  missing+=" desktop-file-validate"
fi
grep -qx "Icon=$id" "$desktop" || bad "the desktop entry's Icon is not $id"
grep -qx "Exec=Sorvane2004 %f" "$desktop" || bad "the desktop entry does not start Sorvane2004 with the file"
grep -qx "TryExec=Sorvane2004" "$desktop" || bad "the desktop entry has no TryExec"
types=(application/x-ut2004-demo application/x-unreal-demo)
for t in "${types[@]}"; do
  grep -Eq "^MimeType=(.*;)?$t;" "$desktop" || bad "the desktop entry does not open $t"
done

# The MIME types: well-formed, and update-mime-database takes them (each
# type with its pattern) without a word of complaint.
mime=$dir/$id.mime.xml
if command -v xmllint >/dev/null; then
  out=$(xmllint --noout "$mime" 2>&1) || bad "xmllint $mime: $out"
else
  missing+=" xmllint"
fi
if command -v update-mime-database >/dev/null; then
  mkdir -p "$HOME/mime/packages"
  cp "$mime" "$HOME/mime/packages/"
  out=$(XDG_DATA_DIRS=$HOME update-mime-database "$HOME/mime" 2>&1) || bad "update-mime-database: $out"
  [ -z "$out" ] || bad "update-mime-database warns: $out"
  grep -qx '50:application/x-ut2004-demo:\*.demo4' "$HOME/mime/globs2" || bad "*.demo4 is not application/x-ut2004-demo"
  grep -qx '50:application/x-unreal-demo:\*.dem' "$HOME/mime/globs2" || bad "*.dem is not application/x-unreal-demo"
else
  missing+=" update-mime-database"
fi
grep -Eq '^Categories=(.*;)?Game;' "$desktop" || bad "the desktop entry is not in the category Game"

if command -v appstreamcli >/dev/null; then
  out=$(appstreamcli validate --no-net --pedantic "$metainfo" 2>&1) || bad "appstreamcli validate: $out"
  echo "appstreamcli validate --pedantic: $out"
else
  missing+=" appstreamcli"
fi
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
  bad "the metainfo does not launch $id.desktop"
grep -q "<release version=\"$version\"" "$metainfo" ||
  bad "the metainfo has no release entry for version $version"
python3 - "$metainfo" "$version" "$dir" <<'PYEOF' || bad "the metainfo's release notes or screenshots"
import os, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
release = root.find("releases/release[@version='%s']" % sys.argv[2])
if release is None or not "".join(release.find("description").itertext()).strip():
    sys.exit("no release notes for " + sys.argv[2])
shots = root.findall("screenshots/screenshot/image")
if not shots:
    sys.exit("no screenshots")
for image in shots:
    url = image.text.strip()
    local = os.path.join(sys.argv[3], url.split("/packaging/", 1)[-1])
    if not url.startswith("https://") or not os.path.isfile(local):
        sys.exit("the screenshot %s is not a file under packaging/" % url)
    with open(local, "rb") as f:
        head = f.read(24)
    w, h = int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")
    if head[:8] != b"\x89PNG\r\n\x1a\n" or (str(w), str(h)) != (image.get("width"), image.get("height")):
        sys.exit("%s is not a PNG of %sx%s" % (local, image.get("width"), image.get("height")))
for t in ("application/x-ut2004-demo", "application/x-unreal-demo"):
    if t not in [m.text for m in root.findall("provides/mediatype")]:
        sys.exit("the metainfo does not provide " + t)
PYEOF

for page in "$dir"/man/*.1; do
  if command -v groff >/dev/null; then
    out=$(sed "s/@PROJECT_VERSION@/$version/g" "$page" | groff -man -Tutf8 -ww -z 2>&1)
    [ -z "$out" ] || bad "groff warns on $(basename "$page"): $out"
  else
    missing+=" groff"
  fi
done

# PNG header: width and height at bytes 16..23, colour type at byte 25.
for png in "$dir"/icons/hicolor/*/apps/sorvane2004.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  read -r w h <<<"$(od -An -tu1 -j16 -N8 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4, $5*16777216+$6*65536+$7*256+$8}')"
  ctype=$(od -An -tu1 -j25 -N1 "$png" | tr -d ' ')
  [ "${w}x${h}" = "$size" ] || bad "$png is ${w}x${h}"
  [ "$ctype" = 6 ] || bad "$png has no alpha channel (colour type $ctype)"
done
[ "$(ls -d "$dir"/icons/hicolor/*x*/ | wc -l)" -ge 9 ] || bad "icon sizes are missing"

if [ "$fail" != 0 ]; then exit 1; fi
if [ -n "$missing" ]; then echo "SKIP: not installed:$missing"; exit 77; fi
echo "ok"
