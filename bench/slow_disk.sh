#!/usr/bin/env bash
# The window on a slow disk: an ext4 file system on a loop device whose
# writes the kernel's block throttle holds to RATE bytes a second (default
# 1.5 MB/s, as a network share can be), then a run of RECORDS (default
# 200,000, 18 MB) and its undo, measured by slow_disk_window. Needs root,
# losetup and the blkio controller (cgroup v1 blkio.throttle or cgroup v2
# io.max at the root).
#
#   bench/slow_disk.sh [RECORDS [RATE]]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/build_bench.sh
records=${1:-200000}
rate=${2:-1572864}

build=$(build_bench window)
work=$(mktemp -d /tmp/korvane-slow-disk.XXXXXX)
truncate -s 256M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
loop=$(losetup -f --show "$work/disk.img")
mkdir "$work/mnt"
mount "$loop" "$work/mnt"
limit=""
cleanup() {
  [ -n "$limit" ] && echo "$majmin 0" >"$limit" 2>/dev/null || true
  umount "$work/mnt" 2>/dev/null || true
  losetup -d "$loop" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
majmin=$(lsblk -dno MAJ:MIN "$loop" | tr -d ' ')
# The throttle lets writes through in slices: 100 ms ones for a rotating
# disk, which is what a loop device claims to be, 20 ms for any other. A
# network share answers more evenly than either; ROTATIONAL=1 keeps the
# coarse slices.
echo "${ROTATIONAL:-0}" >"/sys/block/${loop#/dev/}/queue/rotational" 2>/dev/null || true
if [ -w /sys/fs/cgroup/blkio/blkio.throttle.write_bps_device ]; then
  limit=/sys/fs/cgroup/blkio/blkio.throttle.write_bps_device
  echo "$majmin $rate" >"$limit"
elif [ -w /sys/fs/cgroup/io.max ]; then
  echo "$majmin wbps=$rate" >/sys/fs/cgroup/io.max
  limit=/sys/fs/cgroup/io.max
else
  echo "no block throttle here" >&2
  exit 1
fi
echo "writes to $loop held to $rate bytes/s, $records records"
# SLOW_DISK_WINDOW runs another build of it (an earlier one, to compare).
QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} "${SLOW_DISK_WINDOW:-$build/slow_disk_window}" "$work/mnt" "$records"
