#!/usr/bin/env python3
"""The AS topology of bgpdump -m text, computed plainly, apart from the
programs, for their tests. Each FILE is one input.

  topology_reference.py peers FILE...
      each session that gave routes: "peer_as<TAB>address<TAB>families" it
      is a full feed in at 0.85, sorted
  topology_reference.py rank [--full-feed[=F]] [--min-peers=K] [-4|-6]
                             [--sanitize] [--transit] FILE...
      every AS, "ASN: degree", best first, ties to the smaller ASN; with
      --transit, the degree is the distinct ASes an AS stands between
"""
from fractions import Fraction
import sys


def records(name):
    """The route lines of a file: (kind, peer AS, address, prefix, IPv6, path)."""
    with open(name) as f:
        for line in f:
            fields = line.rstrip("\n").split("|")
            if len(fields) < 7 or fields[2] not in ("A", "B"):
                continue
            # ADD-PATH lines hold the path identifier before the path.
            path_field = fields[7] if fields[0].endswith("_AP") else fields[6]
            path = []
            for token in path_field.split():  # the path ends at a set, or past 2147483647
                if not token.isdigit() or int(token) > 2147483647:
                    break
                if not path or path[-1] != int(token):
                    path.append(int(token))
            yield fields[2], int(fields[4]), fields[3], fields[5], ":" in fields[5], path


def full_feeds(name, share):
    """Each session of the file, and the families (4, 6) it is a full feed in."""
    prefixes = {}
    for kind, asn, address, prefix, ipv6, _ in records(name):
        if kind == "B":
            prefixes.setdefault((asn, address), {4: set(), 6: set()})[6 if ipv6 else 4].add(prefix)
    most = {f: max([len(p[f]) for p in prefixes.values()] + [0]) for f in (4, 6)}
    return {
        session: {f for f in (4, 6) if most[f] > 0 and len(p[f]) >= share * most[f]}
        for session, p in prefixes.items()
    }


def reserved(asn):
    return (asn in (0, 23456, 65535) or 64496 <= asn <= 131071 or asn >= 2147483648)


def sanitized(path):
    if len(set(path)) != len(path):
        return []
    for i, asn in enumerate(path):
        if reserved(asn):
            return path[:i]
    return path


def rank(args):
    share, min_peers, families, sanitize, transit, names = None, 1, {4, 6}, False, False, []
    for arg in args:
        if arg == "--full-feed":
            share = Fraction(85, 100)
        elif arg.startswith("--full-feed="):
            share = Fraction(arg.split("=")[1])
        elif arg.startswith("--min-peers="):
            min_peers = int(arg.split("=")[1])
        elif arg in ("-4", "-6"):
            families = {int(arg[1])}
        elif arg == "--sanitize":
            sanitize = True
        elif arg == "--transit":
            transit = True
        else:
            names.append(arg)
    peers, between = {}, {}
    for name in names:
        full = full_feeds(name, share) if share is not None else None
        for _, asn, address, _, ipv6, path in records(name):
            family = 6 if ipv6 else 4
            if family not in families or (full is not None and family not in full.get((asn, address), ())):
                continue
            if sanitize:
                path = sanitized(path)
            for a, b in zip(path, path[1:]):
                peers.setdefault((min(a, b), max(a, b)), set()).add(asn)
            for before, middle, after in zip(path, path[1:], path[2:]):
                between.setdefault(middle, set()).update((before, after))
    if transit:
        neighbours = between
    else:
        neighbours = {}
        for (a, b), seen in peers.items():
            if len(seen) >= min_peers:
                neighbours.setdefault(a, set()).add(b)
                neighbours.setdefault(b, set()).add(a)
    for asn, n in sorted(neighbours.items(), key=lambda item: (-len(item[1]), item[0])):
        print(f"{asn}: {len(n)}")


def peers(names):
    rows = set()
    for name in names:
        full = full_feeds(name, Fraction(85, 100))
        for _, asn, address, _, _, _ in records(name):
            families = full.get((asn, address), set())
            rows.add((asn, address, ",".join(str(f) for f in sorted(families)) or "-"))
    seen = {}
    for asn, address, families in rows:  # a session full in any input is full
        before = seen.get((asn, address), "-")
        merged = sorted(set(before.split(",") + families.split(",")) - {"-"})
        seen[(asn, address)] = ",".join(merged) or "-"
    for (asn, address), families in sorted(seen.items()):
        print(f"{asn}\t{address}\t{families}")


if __name__ == "__main__":
    if sys.argv[1] == "peers":
        peers(sys.argv[2:])
    else:
        rank(sys.argv[2:])
