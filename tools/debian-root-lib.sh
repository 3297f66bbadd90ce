# shellcheck shell=bash
# Debian roots for the tools that try the project on another system (tools/fresh-debian.sh,
# tools/debian-root.sh), sourced by them: the machine's own Debian mirror, debootstrap, and the
# mounts a root is used with. Everything here needs root.

# debian_mirror: the Debian archive this machine's apt installs from, as a URL: the first
# "deb" entry of the apt sources (one-line .list files and deb822 .sources files alike) for
# this system's own release, with the main component, and signed by Debian's archive keys or
# by no key of its own. That leaves out the security and updates suites and third-party
# repositories. BT_MIRROR overrides it: a host name (deb.debian.org) or a URL.
debian_mirror() {
  if [ -n "${BT_MIRROR:-}" ]; then
    case $BT_MIRROR in
      *://*) echo "${BT_MIRROR%/}" ;;
      *) echo "http://$BT_MIRROR/debian" ;;
    esac
    return
  fi
  local codename mirror
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  mirror=$(debian_mirror_in /etc/apt "$codename")
  if [ -z "$mirror" ]; then
    echo "debian-root: no Debian mirror for ${codename:-this system} in /etc/apt's sources;" \
         "set BT_MIRROR" >&2
    return 1
  fi
  echo "$mirror"
}

# debian_mirror_in APT_DIR CODENAME: debian_mirror's choice among APT_DIR's sources.
debian_mirror_in() {
  local dir=$1 codename=$2 files=()
  [ -f "$dir/sources.list" ] && files+=("$dir/sources.list")
  local f
  for f in "$dir"/sources.list.d/*.list "$dir"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v codename="$codename" '
    function emit(uris, suites, components, key,   n, i, u) {
      if (found || codename == "") return
      if ((" " suites " ") !~ (" " codename " ") || (" " components " ") !~ / main /) return
      if (key != "" && key !~ /debian-archive/) return
      n = split(uris, u, " ")
      for (i = 1; i <= n; i++) {
        if (u[i] ~ /^https?:\/\//) { sub(/\/+$/, "", u[i]); print u[i]; found = 1; return }
      }
    }
    # deb822: one stanza a source, ended by a blank line or the end of the file.
    function flush() {
      if ((" " types " ") ~ / deb / && tolower(enabled) != "no") emit(uris, suites, components, key)
      types = uris = suites = components = key = enabled = field = ""
    }
    FNR == 1 { flush() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[[:space:]]*$/) { flush(); next }
      value = $0
      if ($0 ~ /^[[:space:]]/) {
        # A continued field: more URIs or suites, or the lines of a key given inline.
        sub(/^[[:space:]]+/, "", value)
        if (field == "key") value = "inline"
      } else {
        field = tolower($0); sub(/:.*/, "", field); sub(/^[^:]*:[[:space:]]*/, "", value)
        if (field == "signed-by") field = "key"
      }
      if (field == "types") types = types " " value
      else if (field == "uris") uris = uris " " value
      else if (field == "suites") suites = suites " " value
      else if (field == "components") components = components " " value
      else if (field == "enabled") enabled = value
      else if (field == "key") key = key value
      next
    }
    {
      line = $0; sub(/#.*/, "", line)
      if (line !~ /^[[:space:]]*deb[[:space:]]/) next
      options = ""
      if (match(line, /\[[^]]*\]/)) {
        options = substr(line, RSTART + 1, RLENGTH - 2)
        line = substr(line, 1, RSTART - 1) " " substr(line, RSTART + RLENGTH)
      }
      signed = ""
      if (match(options, /signed-by=[^[:space:]]+/)) {
        signed = substr(options, RSTART + 10, RLENGTH - 10)
      }
      n = split(line, f, " ")
      rest = ""
      for (i = 4; i <= n; i++) rest = rest " " f[i]
      emit(f[2], f[3], rest, signed)
    }
    END { flush() }
  ' "${files[@]}"
}

# root_prerequisites: whether roots can be made and used here: root rights, debootstrap
# (installed when missing) and mount namespaces. Otherwise prints what is missing and fails.
root_prerequisites() {
  if [ "$(id -u)" != 0 ]; then
    echo "making a Debian root needs root rights"
    return 1
  fi
  if ! command -v debootstrap >/dev/null && ! bash tools/deps.sh debootstrap >&2; then
    echo "debootstrap is not installed and cannot be installed"
    return 1
  fi
  if ! unshare --mount --propagation private true 2>/dev/null; then
    echo "this system lets no process have mounts of its own (unshare --mount)"
    return 1
  fi
}

# make_root ROOT SUITE LOG: a debootstrap --variant=minbase root of SUITE from the machine's
# mirror in the new folder ROOT, with apt's package lists read. Services never start inside.
make_root() {
  local root=$1 suite=$2 log=$3 mirror
  mirror=$(debian_mirror) || return 1
  echo "debian-root: debootstrap --variant=minbase $suite from $mirror"
  debootstrap --variant=minbase "$suite" "$root" "$mirror" >"$log" 2>&1 ||
    { tail -20 "$log" >&2; return 1; }
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
}

# in_private_mounts SCRIPT "$@" near the top of a script runs the script again in a mount
# namespace of its own: nothing it mounts is seen outside, and whatever it mounted goes away
# with its last process, however it ends. unshare keeps the process, so $$ tells the copy that
# it is the one inside.
in_private_mounts() {
  local script=$1
  shift
  [ "${BT_PRIVATE_MOUNTS:-}" = $$ ] && return 0
  exec unshare --mount --propagation private env BT_PRIVATE_MOUNTS=$$ bash "$script" "$@"
}

# root_mount ROOT [DIR...]: what programs inside ROOT need of the machine (proc, dev, dev/pts,
# a shared memory tmpfs, its name servers) and each DIR bound in at its own path. root_release
# undoes it all; the caller calls it on every way out (see root_traps).
root_mounts=()
root_mount() {
  local root=$1 fs dir
  shift
  for fs in /proc /dev /dev/pts; do root_bind "$fs" "$root$fs"; done
  mount -t tmpfs -o nosuid,nodev,mode=1777 tmpfs "$root/dev/shm"
  root_mounts+=("$root/dev/shm")
  for dir; do root_bind "$dir" "$root$dir"; done
  cp /etc/resolv.conf "$root/etc/resolv.conf"
}
root_bind() {
  mkdir -p "$2"
  mount --bind "$1" "$2"
  root_mounts+=("$2")
}

# root_release: ends what is still running in this script's mount namespace besides the
# script (a daemon a test left behind), then takes back every mount, the last first.
root_release() {
  local ns p i
  ns=$(readlink /proc/$$/ns/mnt)
  for p in /proc/[0-9]*; do
    p=${p#/proc/}
    [ "$p" != $$ ] && [ "$(readlink "/proc/$p/ns/mnt" 2>/dev/null)" = "$ns" ] &&
      kill -KILL "$p" 2>/dev/null
  done
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do umount -l "${root_mounts[i]}" || true; done
  root_mounts=()
}

# root_traps CLEANUP: CLEANUP (which calls root_release) runs however the script ends,
# interrupted or terminated too.
root_traps() {
  trap "$1" EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
}

# remove_root DIR: removes a root, refusing while anything is mounted under it (a bind of the
# machine's own folders is on the same file system, so --one-file-system alone would go in).
remove_root() {
  local dir
  dir=$(realpath -m "$1")
  if awk -v d="$dir" '$5 == d || index($5, d "/") == 1 { found = 1 } END { exit !found }' \
       /proc/self/mountinfo; then
    echo "debian-root: $dir still has mounts; not removing it" >&2
    return 1
  fi
  rm -rf --one-file-system "$dir"
}

# in_root ROOT [VAR=VALUE...] COMMAND...: runs COMMAND inside ROOT as root, in a clean
# environment (with the variables given).
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"
}
