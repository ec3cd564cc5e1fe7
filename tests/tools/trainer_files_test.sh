#!/bin/sh
# The trainer's files: an output (--out, --checkpoint, --csv) that names a FIFO, a device, a
# directory or a file in a missing directory is refused before any work and left as it was; a
# symbolic link is written through and stays a link; a write that fails ends the run with status
# 1; a data or network file that is not a regular file is refused at once instead of read for ever.
# Usage: trainer_files_test.sh DATAGEN TRAINER SCRATCH_DIR
set -u
datagen=$1 trainer=$2 dir=$3
failed=0
fail() { echo "FAILED: $*"; failed=1; }
# status EXPECTED COMMAND...: the command's exit status must be EXPECTED (a hang counts as 124).
status() {
    expected=$1
    shift
    timeout 60 "$@" >out.txt 2>err.txt
    actual=$?
    [ "$actual" = "$expected" ] || { fail "exit status $actual, not $expected: $*"; cat err.txt; }
}
kind() { stat -c %F "$1" 2>/dev/null || echo missing; }
rm -rf "$dir" && mkdir -p "$dir" && cd "$dir" || exit 1
"$datagen" --out games.bin --games 6 --workers 2 --nodes 200 --seed 3 >/dev/null 2>&1 || fail "datagen made no data"
train="--data games.bin --epochs 1 --batch 100 --threads 1"
# A device node of its own (the null device's numbers), so that a faulty trainer cannot replace
# a real one; only root may make it.
mknod device c 1 3 2>/dev/null || echo "no device node made (not root): that case is left out"
mkfifo fifo
mkdir directory

# Refused outputs: each option, each kind of path. The path is left as it was, and no work is
# done (no data read, nothing written).
for option in --out --checkpoint --csv; do
    network="--out net.nnue"
    [ "$option" = --out ] && network=""
    for path in fifo device directory missing/file; do
        [ "$path" = device ] && [ ! -e device ] && continue
        before=$(kind "$path")
        status 2 "$trainer" $train $network "$option" "$path"
        grep -q -- "$option: '$path'" err.txt || fail "$option $path: the refusal does not name the option and path"
        [ "$(kind "$path")" = "$before" ] || fail "$option $path: it became a $(kind "$path")"
        ! grep -q '^read ' err.txt || fail "$option $path: the data was read"
        [ ! -e net.nnue ] && [ ! -e "$path.partial" ] || fail "$option $path: files were written"
    done
done

# A symbolic link is written through: relative to its own directory, dangling or not.
mkdir links
echo old >old-target
ln -s ../old-target links/net
ln -s ../new-target links/checkpoint
ln -s ../csv-target links/csv
status 0 "$trainer" $train --out links/net --checkpoint links/checkpoint --csv links/csv
for link in net checkpoint csv; do
    [ -L links/$link ] || fail "links/$link is a $(kind links/$link), no longer a link"
done
[ "$(wc -c <old-target)" -gt 4 ] || fail "the network did not go to the link's target"
[ -f new-target ] && [ -f csv-target ] || fail "a dangling link's target was not made"
# A checkpoint read through a link resumes the run.
status 0 "$trainer" --data games.bin --batch 100 --threads 1 --epochs 2 --out links/net --checkpoint links/checkpoint \
    --resume
grep -q 'epoch 2:' err.txt || fail "the run did not resume from the linked checkpoint"

# A write that fails after the checks ends the run with status 1 and says which file.
mkdir net.nnue.partial
status 1 "$trainer" $train --out net.nnue
grep -q 'cannot write net.nnue' err.txt || fail "the failed write was not named"
rmdir net.nnue.partial

# Inputs that are not regular files: refused at once, not read (a FIFO or /dev/zero never ends).
for path in fifo /dev/zero directory missing.bin; do
    status 2 "$trainer" --data "$path" --out net.nnue
    grep -q -- "--data: '$path'" err.txt || fail "--data $path: the refusal does not name the option and path"
done
status 2 "$trainer" $train --out net.nnue --init fifo
status 2 "$trainer" $train --out net.nnue --checkpoint none.ckpt --resume
grep -q 'no checkpoint none.ckpt' err.txt || fail "a missing checkpoint to resume from was not named"

[ $failed = 0 ] && echo "trainer files: all checks passed"
exit $failed
