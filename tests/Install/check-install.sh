#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR (prefix /usr, as the Debian
# package does) and checks the result as a desktop would see it:
#   check-install.sh BUILD_DIR
# - the programs, the modules, the data folder and the demo are there, and an
#   installed program finds its data folder and its modules from its own
#   location;
# - the desktop entry and the AppStream metainfo pass the Debian validators;
# - the man pages format without warnings, the bash completion parses;
# - on the installed MIME database a renamed show is recognised by its
#   content and an upper-case .LMO name by its extension.
set -euo pipefail

build=$1
dest=$(mktemp -d)
trap 'rm -rf "$dest"' EXIT

DESTDIR="$dest/root" cmake --install "$build" --prefix /usr >/dev/null
usr="$dest/root/usr"
app=org.lumora.lmoplayer

fail() { echo "check-install: $*" >&2; exit 1; }

for f in bin/lmoplayer bin/lmotool; do [ -x "$usr/$f" ] || fail "$f missing"; done
for f in share/lumora/Data/buttons.png share/lumora/Data/buttons@2x.png share/lumora/Data/typewriter.wav \
         share/lumora/Data/heart.jpg share/lumora/demo/demo.lmo \
         share/icons/hicolor/scalable/apps/$app.svg share/icons/hicolor/48x48/apps/$app.png \
         share/mime/packages/$app.xml share/man/man1/lmoplayer.1 share/man/man1/lmotool.1; do
  [ -f "$usr/$f" ] || fail "$f missing"
done

# The modules loaded on first use sit in lib/lumora, and the installed
# program finds them there: a video is described, not "cannot be played".
for f in lib/lumora/lmo-video.so lib/lumora/lmo-magick.so lib/lumora/lmo-mixer.so; do [ -f "$usr/$f" ] || fail "$f missing"; done
root=$(cd "$(dirname "$0")/../.." && pwd)
cat > "$dest/video.json" <<JSON
{"FileType": 1793, "UserValue": 0, "Slides": [{"Objects": [
 {"Class": "TPVPVideo", "TimingMode": 0, "Duration": 500, "FileName": "$root/examples/demo/media/evening.mp4"}]}]}
JSON
"$usr/bin/lmotool" build "$dest/video.json" -o "$dest/video.lmo" >/dev/null
info=$(env -u LMO_MODULE_DIR "$usr/bin/lmotool" info "$dest/video.lmo" 2>&1) || fail "info of a video show failed: $info"
case $info in *"cannot be played"* | *"not found"*) fail "installed program misses its video module: $info" ;; esac

desktop-file-validate "$usr/share/applications/$app.desktop"
appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml" >/dev/null ||
  appstreamcli validate --no-net "$usr/share/metainfo/$app.metainfo.xml"

for page in lmoplayer lmotool; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$usr/share/man/man1/$page.1" 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done
bash -n "$usr/share/bash-completion/completions/lmotool"

# The installed program finds share/lumora/Data beside its bin/ (no
# LMO_DATA_DIR): rendering the demo does not complain about a missing folder.
err=$(env -u LMO_DATA_DIR "$usr/bin/lmotool" render "$usr/share/lumora/demo/demo.lmo" --size 160x100 \
        --out "$dest/frames" --at 500 2>&1 >/dev/null) || fail "render of the installed demo failed: $err"
case $err in *"no data folder"*) fail "installed program misses its data: $err" ;; esac

# The file type, on the installed database only.
update-mime-database "$usr/share/mime" >/dev/null 2>&1
content_type() {
  env -u DBUS_SESSION_BUS_ADDRESS XDG_DATA_DIRS="$usr/share" XDG_DATA_HOME="$dest/nohome" GIO_USE_VFS=local \
    gio info -a standard::content-type "$1" | sed -n 's/.*standard::content-type: //p'
}
cp "$usr/share/lumora/demo/demo.lmo" "$dest/renamed.data"
printf 'not a presentation\0\1\2\3' > "$dest/OTHER.LMO"
printf 'not a presentation\0\1\2\3' > "$dest/other.data"
[ "$(content_type "$dest/renamed.data")" = application/x-lumora-presentation ] ||
  fail "renamed show not recognised: $(content_type "$dest/renamed.data")"
[ "$(content_type "$dest/OTHER.LMO")" = application/x-lumora-presentation ] ||
  fail ".LMO not recognised by name: $(content_type "$dest/OTHER.LMO")"
[ "$(content_type "$dest/other.data")" != application/x-lumora-presentation ] ||
  fail "a file that is no show counts as one"
echo "check-install: ok"
