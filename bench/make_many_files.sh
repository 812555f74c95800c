#!/usr/bin/env bash
# A disk image for scan_image, one MBR partition from 1 MiB holding a FAT32
# volume with many small files, in folders of 1000;
# every tenth file is a JPEG, so that carving has work too. Not run by the tests.
#
#   make_many_files.sh IMAGE [SIZE [COUNT [FILE_BYTES]]]
#   defaults: SIZE 4G (sparse), COUNT 100000, FILE_BYTES 2000 (random bytes)
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 IMAGE [SIZE [COUNT [FILE_BYTES]]]" >&2; exit 2; }
image=$1 size=${2:-4G} count=${3:-100000} bytes=${4:-2000}
here=$(cd "$(dirname "$0")" && pwd)
jpeg="$here/../tests/engine/FileParser/fixtures/jfif.jpg"
[ ! -e "$image" ] || { echo "$image exists already" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$work/tree" "$count" "$bytes" "$jpeg" <<'PY'
import os, random, sys
root, count, size, jpeg = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
picture = open(jpeg, 'rb').read()
rand = random.Random(38)
for n in range(count):
    folder = os.path.join(root, 'F%03d' % (n // 1000))
    if n % 1000 == 0:
        os.makedirs(folder)
    if n % 10 == 0:
        open(os.path.join(folder, 'p%06d.jpg' % n), 'wb').write(picture)
    else:
        open(os.path.join(folder, 'f%06d.bin' % n), 'wb').write(rand.randbytes(size))
PY
truncate -s "$size" "$image"
echo "label: dos
start=2048, type=c" | sfdisk -q "$image"
mkfs.vfat -F 32 -n MANY --offset 2048 "$image" >/dev/null
MTOOLS_SKIP_CHECK=1 mcopy -s -i "$image@@1M" "$work"/tree/* ::/
echo "$image: $count files"
