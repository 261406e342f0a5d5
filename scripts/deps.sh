#!/usr/bin/env bash
# Installs the Debian packages that the build, the program and the tests need.
# As root it runs apt-get; otherwise it prints the exact command and stops.
# Usage: scripts/deps.sh [run|test]
set -euo pipefail

# qt6-translations-l10n: Qt's German texts (file dialogs, standard buttons, context menus).
# libglib2.0-dev and pkg-config: the desktop's recently used files (GBookmarkFile).
packages=(cmake g++ make pkg-config qt6-base-dev libglib2.0-dev libjpeg62-turbo-dev fonts-liberation qt6-translations-l10n)
if [ "${1:-run}" = test ]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev poppler-utils clang libclang-rt-14-dev)
  # Validators for the menu entry, the AppStream data, the MIME type and the manual pages.
  packages+=(desktop-file-utils appstream shared-mime-info man-db)
  # The desktop tests (tests/x11): a virtual X server, a window manager, real
  # input through XTest (libxtst-dev) or xdotool, and a second program's window
  # (xmessage) with xprop from x11-utils.
  packages+=(xvfb openbox xdotool x11-utils libxtst-dev)
  # Qt's GTK platform theme: desktop tests under GTK's dark theme (GTK_THEME=Adwaita:dark).
  packages+=(qt6-gtk-platformtheme)
  # The clipboard read back in the desktop tests ("Als Text kopieren").
  packages+=(xclip)
  # The fault table of kldsheet's saves: failing system calls injected from
  # outside (strace -e inject); GNOME's privacy switch for recent files.
  packages+=(strace gsettings-desktop-schemas)
  # The windows natively on Wayland (tests/wayland): a headless weston and Qt's
  # Wayland platform.
  packages+=(weston qt6-wayland)
  # The file systems of USB sticks and shares, mounted for real by
  # tests/fs/run_filesystems.sh: FAT, exFAT and NTFS through FUSE, a shared
  # folder over sshfs from a private sshd on 127.0.0.1, xfs and btrfs.
  packages+=(fuse3 fusefat dosfstools exfat-fuse exfatprogs ntfs-3g sshfs openssh-server openssh-client)
  packages+=(xfsprogs btrfs-progs)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them as root, then run this command again:" >&2
  echo "  sudo sh -c '$cmd'" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
sh -c "$cmd"
