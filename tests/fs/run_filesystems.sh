#!/usr/bin/env bash
# The program's saves on the file systems players keep their heroes on, each
# mounted for real, once, by this script (as root) with the drivers that
# scripts/deps.sh test installs: FAT (fusefat), exFAT (exfat-fuse), NTFS
# (ntfs-3g), a shared folder over sshfs from a private sshd on 127.0.0.1, xfs and
# btrfs on loop devices, and a full and a read-only tmpfs. On each:
#   save     the program's own "&Speichern" over a hero with its talent values
#            (tests/ui FolderSave, headless), the old pair kept as a version,
#            brought back by "Frühere Fassungen" and by kldsheet fassungen
#   x11      the same save on the real X server (FAT only; tests/x11 StickSave)
#   roll     two `kldsheet roll --count 40 --save` at once: 80 of 80 heroes,
#            80 names, each file byte for byte the hero its roll made
#   pdf      `kldsheet pdf` over an older PDF: the new sheet in its place
#   back     the older PDF kept and brought back by `kldsheet fassungen --nr 1`
# On the full and the read-only one each write must fail with its message and
# leave every file as it was. A driver that cannot be had fails the test.
# Prints the table file system x action -> result.
# Usage: run_filesystems.sh KLDSHEET UI_TESTS [X11_TESTS]
set -uo pipefail

kldsheet=$1
ui_tests=$2
x11_tests=${3:-}
here=$(cd "$(dirname "$0")" && pwd)

die() {
  echo "run_filesystems.sh: $*" >&2
  exit 1
}
[ "$(id -u)" -eq 0 ] || die "must run as root to mount the file systems; nothing was tested"
[ -c /dev/fuse ] || die "/dev/fuse is missing: no FUSE file system can be mounted; nothing was tested"
for tool in fusefat mkfs.vfat mount.exfat-fuse mkfs.exfat mkntfs ntfs-3g sshfs /usr/sbin/sshd ssh-keygen \
  losetup mkfs.xfs mkfs.btrfs mountpoint pdftotext cmp; do
  command -v "$tool" >/dev/null || die "$tool is missing (scripts/deps.sh test installs it); nothing was tested"
done
[ -x "$kldsheet" ] || die "no kldsheet at $kldsheet"
[ -x "$ui_tests" ] || die "no ui tests at $ui_tests"

export LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC QT_QPA_PLATFORM=offscreen GSETTINGS_BACKEND=memory
work=$(mktemp -d /tmp/kld-fs.XXXXXX)
export HOME=$work/home XDG_DATA_HOME=$work/share XDG_STATE_HOME=$work/state XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_DATA_HOME"
mounts=()
loops=()
sshd_pid=""
cleanup() {
  local i busy=0
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || { sleep 0.5; umount "${mounts[i]}" 2>/dev/null; } ||
      umount -l "${mounts[i]}" 2>/dev/null
    mountpoint -q "${mounts[i]}" && busy=1
  done
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null; done
  [ -n "$sshd_pid" ] && kill "$sshd_pid" 2>/dev/null
  wait 2>/dev/null
  # Never remove through a mount that is still there.
  [ "$busy" -eq 0 ] && rm -rf "$work"
}
trap cleanup EXIT

# Mounts: each function makes its image and mounts it at $work/<name>.
# FAT32, as USB sticks have it. (fusefat's FAT16 with 2 KiB clusters fails a
# create after about 63 renames of long names in one folder, a fault of that
# driver alone: its FAT32 and its FAT16 with larger clusters do not.)
mount_fat() {
  truncate -s 64M "$work/fat.img" && mkfs.vfat -F 32 -s 1 -n KLD "$work/fat.img" >/dev/null &&
    fusefat -o rw+ "$work/fat.img" "$1" >/dev/null 2>&1
}
mount_exfat() {
  local loop
  truncate -s 16M "$work/exfat.img" && mkfs.exfat "$work/exfat.img" >/dev/null &&
    loop=$(losetup -f --show "$work/exfat.img") && loops+=("$loop") &&
    mount.exfat-fuse "$loop" "$1" >/dev/null 2>&1
}
mount_ntfs() {
  truncate -s 16M "$work/ntfs.img" && mkntfs -F -Q "$work/ntfs.img" >/dev/null 2>&1 &&
    ntfs-3g "$work/ntfs.img" "$1"
}
mount_sshfs() {
  local keys=$work/ssh port
  mkdir -p "$keys" "$work/shared" /run/sshd
  ssh-keygen -q -t ed25519 -N '' -f "$keys/host" && ssh-keygen -q -t ed25519 -N '' -f "$keys/client" || return 1
  cp "$keys/client.pub" "$keys/authorized_keys"
  cat >"$keys/sshd_config" <<EOF
ListenAddress 127.0.0.1
HostKey $keys/host
AuthorizedKeysFile $keys/authorized_keys
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
Subsystem sftp internal-sftp
EOF
  # A free port: sshd is tried on a few until one listens.
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + RANDOM % 40000))
    : >"$keys/log"
    /usr/sbin/sshd -D -f "$keys/sshd_config" -p "$port" -E "$keys/log" &
    sshd_pid=$!
    for _ in $(seq 1 50); do
      grep -q "Server listening" "$keys/log" && break
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.1
    done
    grep -q "Server listening" "$keys/log" && break
    kill "$sshd_pid" 2>/dev/null
    wait "$sshd_pid" 2>/dev/null
    sshd_pid=""
  done
  [ -n "$sshd_pid" ] || { cat "$keys/log" >&2; return 1; }
  echo "[127.0.0.1]:$port $(cut -d' ' -f1,2 "$keys/host.pub")" >"$keys/known_hosts"
  sshfs -p "$port" -o "IdentityFile=$keys/client,UserKnownHostsFile=$keys/known_hosts,StrictHostKeyChecking=yes" \
    -o BatchMode=yes "root@127.0.0.1:$work/shared" "$1"
}
mount_loop() { # TYPE SIZE MOUNTPOINT
  local loop
  truncate -s "$2" "$work/$1.img" && "mkfs.$1" -q "$work/$1.img" >/dev/null 2>&1 &&
    loop=$(losetup -f --show "$work/$1.img") && loops+=("$loop") && mount "$loop" "$3"
}
mount_xfs() { mount_loop xfs 320M "$1"; }
mount_btrfs() { mount_loop btrfs 128M "$1"; }
mount_full() { mount -t tmpfs -o size=512k,mode=0755 kld-full "$1"; }
mount_readonly() { mount -t tmpfs -o size=1m,mode=0755 kld-readonly "$1"; }

# References made on this machine's own disk: two batches of 40 rolled heroes
# (one per seed), a hero, an older and a newer PDF of it.
ref=$work/ref
mkdir -p "$ref/11" "$ref/22"
"$kldsheet" roll --count 40 --seed 11 --save "$ref/11" >/dev/null &&
  "$kldsheet" roll --count 40 --seed 22 --save "$ref/22" >/dev/null || die "kldsheet roll failed on the local disk"
cp "$ref/11/held-001.kld" "$ref/Alrik.kld"
"$kldsheet" pdf "$ref/22/held-001.kld" "$ref/alt.pdf" >/dev/null && "$kldsheet" pdf "$ref/Alrik.kld" "$ref/neu.pdf" >/dev/null ||
  die "kldsheet pdf failed on the local disk"
pdftotext -layout "$ref/neu.pdf" "$ref/neu.txt" || die "pdftotext failed"

# Fills the table: result[fs.action].
declare -A result
failed=0
note() { # FS ACTION RESULT [DETAIL]
  result[$1.$2]=$3
  if [ "$3" = FAIL ]; then
    failed=1
    echo "FAIL $1 $2: ${4:-}" >&2
  fi
}
# The entries of a folder that are no file of the test: temporary files, claims.
strays() { find "$1" -mindepth 1 -maxdepth 1 \( -name '.*' -o -name '*.kldneu' \) -printf '%f\n' | sort; }

act_save() { # FS DIR
  local out
  if out=$(KLD_SAVE_FOLDER=$2/ui "$ui_tests" --gtest_filter='FolderSave.*' 2>&1) && grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then
    note "$1" save ok
  else
    note "$1" save FAIL "$(grep -E 'Failure|Expected|Which is|Value of|actual' <<<"$out" | head -20)"
  fi
}

act_x11() { # FS DIR
  [ -n "$x11_tests" ] || { note "$1" x11 FAIL "no x11 test program given"; return; }
  local out
  if out=$(KLD_SAVE_FOLDER=$2/x11 KLDSHEET=$kldsheet "$here/../x11/run_x11.sh" "$x11_tests" --gtest_filter='StickSave.*' 2>&1) &&
    grep -q '^\[  PASSED  \] 1 test' <<<"$out"; then
    note "$1" x11 ok
  else
    note "$1" x11 FAIL "$(tail -30 <<<"$out")"
  fi
}

act_roll() { # FS DIR: two rolls of 40 at once
  local d=$2/roll why="" i n p saved
  mkdir -p "$d"
  "$kldsheet" roll --count 40 --seed 11 --json --save "$d" >"$work/roll11.json" 2>"$work/roll11.err" &
  local a=$!
  "$kldsheet" roll --count 40 --seed 22 --json --save "$d" >"$work/roll22.json" 2>"$work/roll22.err"
  local rb=$?
  wait "$a"
  local ra=$?
  [ "$ra" -eq 0 ] && [ "$rb" -eq 0 ] || why="exit codes $ra and $rb: $(cat "$work/roll11.err" "$work/roll22.err")"
  # Each roll's hero, byte for byte, under the name that roll reports.
  saved=0
  for seed in 11 22; do
    i=0
    while read -r p; do
      i=$((i + 1))
      if cmp -s "$p" "$ref/$seed/$(printf 'held-%03d.kld' "$i")"; then saved=$((saved + 1)); else why+=" $p differs from roll $i of seed $seed;"; fi
    done < <(grep -o '"saved":"[^"]*"' "$work/roll$seed.json" | cut -d'"' -f4)
  done
  n=$(find "$d" -mindepth 1 -maxdepth 1 -name 'held-*.kld' | wc -l)
  local names
  names=$(grep -ho '"saved":"[^"]*"' "$work/roll11.json" "$work/roll22.json" | sort -u | wc -l)
  [ "$n" -eq 80 ] && [ "$names" -eq 80 ] || why+=" $n files, $names distinct names;"
  [ -z "$(strays "$d")" ] || why+=" left: $(strays "$d" | tr '\n' ' ');"
  if [ -z "$why" ] && [ "$saved" -eq 80 ]; then note "$1" roll "ok 80/80"; else note "$1" roll FAIL "$saved/80 saved; $why"; fi
}

act_pdf() { # FS DIR: kldsheet pdf over an older PDF, the older one kept and brought back
  local d=$2/pdf out
  mkdir -p "$d"
  cp "$ref/alt.pdf" "$d/bogen.pdf" && cp "$ref/Alrik.kld" "$d/Alrik.kld"
  if out=$("$kldsheet" pdf "$d/Alrik.kld" "$d/bogen.pdf" 2>&1) && [ "$(head -c 5 "$d/bogen.pdf")" = "%PDF-" ] &&
    pdftotext -layout "$d/bogen.pdf" "$work/pdf.txt" && cmp -s "$work/pdf.txt" "$ref/neu.txt" &&
    ! cmp -s "$d/bogen.pdf" "$ref/alt.pdf" && [ -z "$(strays "$d")" ]; then
    note "$1" pdf ok
  else
    note "$1" pdf FAIL "$out $(strays "$d")"
  fi
  if out=$("$kldsheet" fassungen "$d/bogen.pdf" --nr 1 -o "$d/zurueck.pdf" 2>&1) && cmp -s "$d/zurueck.pdf" "$ref/alt.pdf"; then
    note "$1" back ok
  else
    note "$1" back FAIL "$out"
  fi
}

# A write that must fail: ACTION FS MESSAGE EXPECTED-CODE COMMAND...; every file
# of the folder stays as it was.
refused() {
  local fs=$1 action=$2 message=$3 code=$4 d=$5
  shift 5
  local before after out rc
  before=$(cd "$d" && find . -type f -exec sha256sum {} + | sort)
  out=$("$@" 2>&1)
  rc=$?
  after=$(cd "$d" && find . -type f -exec sha256sum {} + | sort)
  if [ "$rc" -eq "$code" ] && grep -q "$message" <<<"$out" && [ "$before" = "$after" ]; then
    note "$fs" "$action" "refused: $message"
  else
    note "$fs" "$action" FAIL "exit $rc, '$out', files $([ "$before" = "$after" ] && echo kept || echo changed)"
  fi
}

writable=(fat exfat ntfs sshfs xfs btrfs)
for fs in "${writable[@]}" full readonly; do
  mnt=$work/$fs
  mkdir -p "$mnt"
  if ! "mount_$fs" "$mnt" || ! mountpoint -q "$mnt"; then
    note "$fs" mount FAIL "could not be mounted"
    continue
  fi
  mounts+=("$mnt")
  note "$fs" mount "$(awk -v m="$mnt" '$2 == m { print $3 }' /proc/mounts)"
done

for fs in "${writable[@]}"; do
  start=$SECONDS
  [ "${result[$fs.mount]}" = FAIL ] && continue
  mnt=$work/$fs
  act_save "$fs" "$mnt"
  act_roll "$fs" "$mnt"
  act_pdf "$fs" "$mnt"
  echo "$fs: $((SECONDS - start)) s" >&2
done
[ "${result[fat.mount]}" != FAIL ] && act_x11 fat "$work/fat"

# Full: a hero and an older PDF, then the disk filled to the last block.
if [ "${result[full.mount]}" != FAIL ]; then
  d=$work/full
  cp "$ref/Alrik.kld" "$ref/alt.pdf" "$d/" && mkdir "$d/roll"
  head -c 2M /dev/zero >"$d/fill" 2>/dev/null
  refused full pdf "Zu wenig Speicherplatz" 3 "$d" "$kldsheet" pdf "$d/Alrik.kld" "$d/alt.pdf"
  refused full roll "Zu wenig Speicherplatz" 3 "$d" "$kldsheet" roll --count 2 --save "$d/roll"
  refused full back "Zu wenig Speicherplatz" 3 "$d" "$kldsheet" fassungen "$work/fat/pdf/bogen.pdf" --nr 1 -o "$d/zurueck.pdf"
fi
# Read-only: the same, on a file system mounted read-only.
if [ "${result[readonly.mount]}" != FAIL ]; then
  d=$work/readonly
  cp "$ref/Alrik.kld" "$ref/alt.pdf" "$d/" && mkdir "$d/roll" && mount -o remount,ro "$d"
  refused readonly pdf "Dateizugriff verweigert" 3 "$d" "$kldsheet" pdf "$d/Alrik.kld" "$d/alt.pdf"
  refused readonly roll "Dateizugriff verweigert" 3 "$d" "$kldsheet" roll --count 2 --save "$d/roll"
  refused readonly back "Dateizugriff verweigert" 3 "$d" "$kldsheet" fassungen "$work/fat/pdf/bogen.pdf" --nr 1 -o "$d/zurueck.pdf"
fi

printf '\n%-9s %-14s %-6s %-6s %-10s %-30s %-30s\n' "system" "driver" "save" "x11" "roll 2x40" "pdf" "back"
for fs in "${writable[@]}" full readonly; do
  printf '%-9s %-14s %-6s %-6s %-10s %-30s %-30s\n' "$fs" "${result[$fs.mount]:--}" "${result[$fs.save]:--}" \
    "${result[$fs.x11]:--}" "${result[$fs.roll]:--}" "${result[$fs.pdf]:--}" "${result[$fs.back]:--}"
done
exit "$failed"
