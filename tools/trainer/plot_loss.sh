#!/usr/bin/env bash
# Draws the trainer's loss CSV (--csv) as a PNG beside it: training and validation loss, float
# and quantised, per epoch. Installs gnuplot where it is missing.
#
#   tools/trainer/plot_loss.sh loss.csv        # writes loss.png
set -euo pipefail
if (($# != 1)) || [[ ! -f $1 ]]; then
    echo "usage: $0 LOSS.csv (the trainer's --csv file; the picture goes beside it as LOSS.png)" >&2
    exit 2
fi
csv=$1
png=${csv%.csv}.png

source "$(dirname "$0")/../debian_packages.sh"
command -v gnuplot >/dev/null || need_debian_packages gnuplot-nox

# The columns are found by their names in the header; a CSV of an older trainer has no losses
# on the training sample and is drawn without them.
header=$(head -n 1 "$csv")
column() {
    local names i=1
    IFS=, read -ra names <<<"$header"
    for name in "${names[@]}"; do
        [[ $name == "$1" ]] && { echo "$i"; return; }
        i=$((i + 1))
    done
    echo 0
}
epoch=$(column epoch)
training=$(column training_loss)
sample_training=$(column training_sample_loss)
quantised_training=$(column quantised_training_loss)
validation=$(column validation_loss)
quantised_validation=$(column quantised_validation_loss)
if ((epoch == 0 || training == 0 || validation == 0)); then
    echo "$0: $csv has no epoch, training_loss and validation_loss columns" >&2
    exit 1
fi

# The epoch's training loss is the mean over the epoch while the network learned; the others are
# measured on the network at the epoch's end, the training ones on an even sample of the training
# positions, the quantised validation loss on (up to) the first 200,000 validation positions.
lines=("'$csv' using $epoch:$training with linespoints lw 1 pt 1 dt 3 lc rgb '#7f7f7f' title 'training, mean over the epoch'")
((sample_training == 0)) ||
    lines+=("'' using $epoch:$sample_training with linespoints lw 2 pt 7 lc rgb '#1f77b4' title 'training (sample, end of epoch)'")
((quantised_training == 0)) ||
    lines+=("'' using $epoch:$quantised_training with linespoints lw 2 pt 6 dt 2 lc rgb '#1f77b4' title 'training, quantised'")
lines+=("'' using $epoch:$validation with linespoints lw 2 pt 7 lc rgb '#d62728' title 'validation'")
((quantised_validation == 0)) ||
    lines+=("'' using $epoch:$quantised_validation with linespoints lw 2 pt 6 dt 2 lc rgb '#d62728' title 'validation, quantised'")
plot=$(IFS=,; echo "${lines[*]}")

gnuplot <<GNUPLOT
set terminal pngcairo size 1000,600 font 'sans,11'
set output '$png'
set datafile separator ','
set key autotitle columnhead
set title "Training loss per epoch: $(basename "$csv")"
set xlabel 'epoch'
set ylabel 'mean squared error in win probability'
set xtics 1
set grid
set key top right box opaque
plot $plot
GNUPLOT
echo "$png"
