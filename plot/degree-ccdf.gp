# The degree distribution of the AS graph: the share of ASes whose degree is
# at least d, against d, on log-log axes, where the heavy tail shows.
#
# Input: the output of `asdegree -n 0` (every AS, "ASN: degree", highest
# degree first), or the same as CSV (`asdegree -n 0 --format=csv`, with
# names or not; with --each-family, the rows of FAMILY, 4 or 6). The AS on
# line i has the i-th highest degree, so i / N is the share of ASes of at
# least its degree.
#
# Usage: gnuplot -e "in='degrees.txt'; out='ccdf.png'" plot/degree-ccdf.gp
#        gnuplot -e "in='ranking.csv'; out='ccdf.png'" plot/degree-ccdf.gp
#        gnuplot -e "in='both.csv'; family=6; out='ccdf6.png'" plot/degree-ccdf.gp
if (!exists("in")) in = '/dev/stdin'
if (!exists("out")) out = 'degree-ccdf.png'
if (!exists("title")) title = 'AS degree distribution'
# CSV by the name of the file, or by csv=1.
if (!exists("csv")) csv = strlen(in) > 4 && in[strlen(in) - 3:] eq '.csv'

set terminal pngcairo size 800,560 noenhanced font ',11'
set output out
# The input is read once, into a block of data, so that standard input
# serves as well as a file.
set table $degrees
if (csv) {
    # rank,asn,degree[,name,country], or family,rank,asn,degree[,...]:
    # the degree is the third column, or the fourth after a family.
    set datafile separator comma
    if (exists("family")) {
        plot in using 3:4 with table if (strcol(1) eq sprintf('%d', family))
    } else {
        plot in every ::1 using 2:3 with table
    }
} else {
    set datafile separator ':'
    plot in using 1:2 with table
}
unset table
set datafile separator whitespace
stats $degrees using 2 nooutput
total = STATS_records
set logscale xy
set format x '10^{%L}'
set format y '10^{%L}'
set terminal pngcairo enhanced
set xlabel 'degree d (distinct neighbours)'
set ylabel 'share of ASes with degree >= d'
set title sprintf('%s: %d ASes, largest degree %d', title, total, STATS_max)
set grid
set xrange [0.8:*]
unset key
plot $degrees using 2:(($0 + 1) / total) with steps lw 2 lc rgb '#1f4e9a'
