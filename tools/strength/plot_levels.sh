#!/usr/bin/env bash
# Draws a calibration run's ratings (the CSV of tools/rating) as a PNG beside it: the measured
# Elo of each Skill Level (players named L0 ... L19) and of each UCI_Elo setting (players named
# Elo1350 ...) with their 95% intervals, against the anchors' ratings. Installs gnuplot where it
# is missing.
#
#   tools/strength/plot_levels.sh ratings.csv        # writes ratings.png
set -euo pipefail
if (($# != 1)) || [[ ! -f $1 ]]; then
    echo "usage: $0 RATINGS.csv (tools/rating --csv; the picture goes beside it as RATINGS.png)" >&2
    exit 2
fi
csv=$1
png=${csv%.csv}.png

source "$(dirname "$0")/../debian_packages.sh"
command -v gnuplot >/dev/null || need_debian_packages gnuplot-nox

# Rows for gnuplot: x, rating, low, high, label; a bound has no interval and is left out.
levels=$(mktemp) settings=$(mktemp) anchors=$(mktemp)
trap 'rm -f "$levels" "$settings" "$anchors"' EXIT
awk -F, -v levels="$levels" -v settings="$settings" -v anchors="$anchors" '
    NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
    {
        name = $col["player"]; rating = $col["rating"]; low = $col["low"]; high = $col["high"]
        if ($col["kind"] == "anchor") { print rating, name > anchors; next }
        if (low == "" || high == "") next
        if (name ~ /^L[0-9]+$/) print substr(name, 2), rating, low, high > levels
        else if (name ~ /^Elo[0-9]+$/) print substr(name, 4), rating, low, high > settings
    }' "$csv"
for rows in "$levels" "$settings"; do sort -n -o "$rows" "$rows"; done

{
    echo "set terminal pngcairo size 1000,700 noenhanced"
    echo "set output '$png'"
    echo "set title 'Measured Elo of the strength limit (95% intervals)'"
    echo "set key top left"
    echo "set grid"
    echo "set xlabel 'Skill Level'"
    echo "set xrange [-0.5:19.5]"
    echo "set ylabel 'Elo'"
    if [[ -s $settings ]]; then
        echo "set x2label 'UCI_Elo'"
        echo "set x2range [1300:2900]"
        echo "set x2tics"
        echo "set xtics nomirror"
    fi
    while read -r rating name; do
        echo "set arrow from graph 0, first $rating to graph 1, first $rating nohead dashtype 2 lc rgb 'gray40'"
        echo "set label '$name $rating' at graph 0.98, first $rating right offset 0,0.6 textcolor rgb 'gray30'"
    done < "$anchors"
    plot="plot '$levels' using 1:2:3:4 with yerrorlines title 'Skill Level' lc rgb 'dark-blue'"
    if [[ -s $settings ]]; then
        plot+=", '$settings' using 1:2:3:4 axes x2y1 with yerrorbars title 'UCI_Elo setting' lc rgb 'dark-red'"
        plot+=", x axes x2y1 title 'measured = UCI_Elo' dashtype 3 lc rgb 'dark-red'"
    fi
    echo "$plot"
} | gnuplot
echo "wrote $png"
