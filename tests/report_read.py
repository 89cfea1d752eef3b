#!/usr/bin/env python3
"""Reads a report of asdegree in CSV or JSON (argv[1]) on standard input
with Python's own csv or json module, checks its ranks, and writes it as
the text report says the same: 'ASN: degree', then two blanks, the name
and the country in parentheses where they are known, under '# IPv4' and
'# IPv6' where the rows have a family."""
import csv
import io
import json
import sys

form = sys.argv[1]
if form == "csv":
    rows = list(csv.DictReader(io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8", newline="")))
else:
    rows = json.load(io.TextIOWrapper(sys.stdin.buffer, encoding="utf-8"))
out = []
family = None
rank = 0
for row in rows:
    if "family" in row and str(row["family"]) != family:
        family = str(row["family"])
        out.append("# IPv" + family)
        rank = 0
    rank += 1
    assert int(row["rank"]) == rank, (row, rank)
    degree = row["transit_degree"] if "transit_degree" in row else row["degree"]
    line = "%s: %s" % (row["asn"], degree)
    name, country = row.get("name") or "", row.get("country") or ""
    if name or country:
        line += "  " + name
        if country:
            line += (" (" if name else "(") + country + ")"
    out.append(line)
sys.stdout.buffer.write("".join(l + "\n" for l in out).encode("utf-8"))
