# The topology over time: the degree of the top N ASes of the last bucket
# of a series, over every bucket, one line each, so that who rose and who
# fell shows at a glance.
#
# Input: the CSV of a series, `asdegree --by=STEP -n 0 --format=csv`
# (time,rank,asn,degree, then name,country with --names; rank one family
# with -4 or -6, not --each-family). Rows come bucket by bucket, in order
# of time, best first in each, as asdegree writes them. An AS missing from
# a bucket's rows (not ranked there, or cut by -n) has no point there, its
# line drawn straight across: rank with -n 0, or a -n well above N.
# The line of an AS is labelled with its name where --names gave one, else
# with "AS" and its number. Whether the rows have names is told from the
# file's columns, or from names=1 (or 0) where the rows come on standard
# input, which is read once.
#
# Usage: gnuplot -e "in='series.csv'; out='series.png'" plot/degree-series.gp
#        gnuplot -e "in='series.csv'; top=5; out='series.png'" plot/degree-series.gp
#        asdegree --by=1y -n 0 --format=csv ... | gnuplot -e "names=0; out='series.png'" plot/degree-series.gp
if (!exists("in")) in = '/dev/stdin'
if (!exists("out")) out = 'degree-series.png'
if (!exists("top")) top = 10
if (!exists("title")) title = 'AS degree over time'

set terminal pngcairo size 960,600 noenhanced font ',11'
set output out
set datafile separator comma
if (!exists("names")) {
    stats in every ::1::1 using 1 nooutput
    names = STATS_columns >= 6
}
# The input is read once, into a block of data, so that standard input
# serves as well as a file: each row's bucket by its number from 1, its
# time, AS, degree and name.
bucket = 0
previous = ''
set table $rows
plot in every ::1 using (strcol(1) ne previous ? (bucket = bucket + 1, previous = strcol(1), bucket) : bucket):\
    (column(3)):(column(4)):(strcol(1)):(names && strcol(5) ne '' ? strcol(5) : sprintf('AS%d', column(3))) with table
unset table
buckets = bucket
# A field of the block without the blanks that pad it.
trimmed(s) = strlen(s) > 0 && s[strlen(s):] eq ' ' ? trimmed(s[:strlen(s) - 1]) : \
             strlen(s) > 0 && s[1:1] eq ' ' ? trimmed(s[2:]) : s
# The top ASes of the last bucket, in its order, and their labels.
shown = 0
array asn[top]
array label[top]
set datafile separator tab
stats $rows using ((column(1) == buckets && shown < top) ? (shown = shown + 1, asn[shown] = column(2), \
    label[shown] = trimmed(strcol(5)), 0) : 0) nooutput
# The time of each bucket, for the ticks below.
array time[buckets]
stats $rows using (time[int(column(1))] = trimmed(strcol(4)), 0) nooutput

# The rows again, sorted by AS and then bucket (one number of both, as
# smooth unique sorts), so that each AS's line runs through its buckets
# unbroken by the rows of others.
key(as, bucket) = as * 100000.0 + bucket
set format x '%.0f'
set table $lines
plot $rows using (key(column(2), column(1))):3 smooth unique
unset table
set format x
set title sprintf('%s: the top %d of %s, over %d buckets', title, shown, time[buckets], buckets)
set xlabel 'time'
set ylabel 'degree (distinct neighbours)'
set grid
set key outside right top
set xrange [0.5:buckets + 0.5]
set xtics rotate by -45 nomirror ()
set for [i = 1:buckets] xtics add (time[i] i)
set datafile separator whitespace
asOf(k) = floor(k / 100000.0)
bucketOf(k) = k - asOf(k) * 100000.0
plot for [i = 1:shown] $lines using (bucketOf(column(1))):(asOf(column(1)) == asn[i] ? column(2) : NaN) \
    with linespoints lw 2 pt 7 ps 0.8 dt 1 + (i - 1) / 8 title label[i]
