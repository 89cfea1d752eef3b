#!/usr/bin/env python3
"""A mirror of dump archives for the tests, on 127.0.0.1 only.

Serves the folder ROOT: files with ranges (ETag, Last-Modified, If-Range),
folders as Apache-style index pages. A path that begins with
/_fault/KIND[:ARGS]/ serves the rest of the path with that fault:

  404, 500       that status, with an HTML page
  html           status 200 with an HTML error page
  cut:K          every answer ends at byte K of the file, short of its length
  drop:K[,K...]  the Nth request for the path ends at the Nth K; later ones whole
  norange:K      the first request ends at byte K; later ones answer 200, whole,
                 whatever range was asked
  changed:K      the first request ends at byte K; later ones give another ETag
                 and length, as a file replaced in between
  grown:K        the same with no ETag or Last-Modified: a range of another length
  badrange:K     the first request ends at byte K; later ones answer 206 from
                 byte 0, whatever range was asked
  ftp            a redirect to ftp://
  stall:K        K bytes, then nothing
  rate:B         the file at B bytes a second
  drip:S         the headers, then a byte every S seconds
  dripnorange:S  the first request drips as drip:S; later ones answer 200,
                 whole, whatever range was asked
  fastdrip:K     K bytes at once, then a byte every 0.2 seconds; later
                 requests drip from the start
  silent         the request read, then no answer at all
  replaced:K     no ETag, only Last-Modified; the first request ends at byte K,
                 and later ones find the file replaced by another of the same
                 length, of another Last-Modified
  delay:S        every answer S seconds late
  repeat:N       a folder's listing shows each entry N times
  big:N          a folder's listing padded to N bytes
  quotes         a folder's listing with single-quoted links, each after "./"

Requests are counted by path and query: a query of its own gives a client
the faults anew. /_requests answers how many requests have come so far;
/_most?KIND, the most requests one path of the fault KIND has had.

Usage: http_mirror.py ROOT PORT_FILE [CERT KEY]. Writes the port it listens
on to PORT_FILE once it listens; runs until killed. With CERT and KEY (PEM
files), it speaks https with that certificate.
"""
import email.utils
import html
import os
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

ROOT = os.path.realpath(sys.argv[1])
seen = {}  # requests so far, by path with its fault
seen_lock = threading.Lock()


def count(key):
    with seen_lock:
        seen[key] = seen.get(key, 0) + 1
        return seen[key]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def page(self, status, title):
        body = ("<html><head><title>%s</title></head><body><h1>%s</h1></body></html>\n"
                % (title, title)).encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def listing(self, path, folder, fault=None, arg=""):
        rows = []
        for name in sorted(os.listdir(folder)):
            full = os.path.join(folder, name)
            shown = name + "/" if os.path.isdir(full) else name
            stamp = time.strftime("%Y-%m-%d %H:%M", time.gmtime(os.path.getmtime(full)))
            size = "-" if os.path.isdir(full) else str(os.path.getsize(full))
            link = '<a href="%s">' % urllib.parse.quote(shown)
            if fault == "quotes":
                link = "<a href='./%s'>" % urllib.parse.quote(shown)
            row = ('<tr><td valign="top"><img src="/icons/unknown.gif" alt="[   ]"></td>'
                   '<td>%s%s</a></td><td align="right">%s  </td>'
                   '<td align="right">%s</td><td>&nbsp;</td></tr>'
                   % (link, html.escape(shown), stamp, size))
            rows.extend([row] * (int(arg) if fault == "repeat" else 1))
        if fault == "big":
            rows.append("<!-- %s -->" % ("x" * int(arg)))
        body = ("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">\n<html>\n<head>\n"
                "<title>Index of %s</title>\n</head>\n<body>\n<h1>Index of %s</h1>\n<table>\n"
                "<tr><th valign=\"top\"><img src=\"/icons/blank.gif\" alt=\"[ICO]\"></th>"
                "<th><a href=\"?C=N;O=D\">Name</a></th><th><a href=\"?C=M;O=A\">Last modified</a></th>"
                "<th><a href=\"?C=S;O=A\">Size</a></th><th><a href=\"?C=D;O=A\">Description</a></th></tr>\n"
                "<tr><td valign=\"top\"><img src=\"/icons/back.gif\" alt=\"[PARENTDIR]\"></td>"
                "<td><a href=\"/\">Parent Directory</a></td><td>&nbsp;</td><td align=\"right\">  - </td>"
                "<td>&nbsp;</td></tr>\n%s\n</table>\n</body></html>\n"
                % (html.escape(path), html.escape(path), "\n".join(rows))).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html;charset=UTF-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if fault == "drip":
            try:
                for at in range(len(body)):
                    self.wfile.write(body[at:at + 1])
                    self.wfile.flush()
                    time.sleep(float(arg))
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        self.wfile.write(body)

    def do_GET(self):
        split = urllib.parse.urlsplit(self.path)
        path = urllib.parse.unquote(split.path)
        fault, arg = None, ""
        if path.startswith("/_fault/"):
            parts = path.split("/", 3)
            fault, _, arg = parts[2].partition(":")
            path = "/" + (parts[3] if len(parts) > 3 else "")
        if path == "/_most":  # the most requests one path has had, among those of the fault in the query
            with seen_lock:
                body = str(max([n for key, n in seen.items()
                                if "%s%s" % (key[0], ":" + key[1] if key[1] else "") == split.query] or [0])).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        if path == "/_requests":  # how many have come so far, this one not counted
            with seen_lock:
                body = str(sum(seen.values())).encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        nth = count((fault, arg, path, split.query))  # a query makes another client
        if fault == "delay":
            time.sleep(float(arg))
        if fault == "silent":
            time.sleep(600)
            return
        if fault in ("404", "500"):
            return self.page(int(fault), "%s Error" % fault)
        if fault == "html":
            return self.page(200, "AccessDenied: Access Denied")
        if fault == "ftp":
            self.send_response(302)
            self.send_header("Location", "ftp://127.0.0.1" + path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        full = os.path.realpath(os.path.join(ROOT, path.lstrip("/")))
        if not (full == ROOT or full.startswith(ROOT + os.sep)) or not os.path.exists(full):
            return self.page(404, "Not Found")
        if os.path.isdir(full):
            if not path.endswith("/"):
                self.send_response(301)
                self.send_header("Location", path + "/")
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            return self.listing(path, full, fault, arg)
        with open(full, "rb") as f:
            data = f.read()
        stat = os.stat(full)
        etag = '"%x-%x"' % (stat.st_size, int(stat.st_mtime))
        modified = email.utils.formatdate(stat.st_mtime, usegmt=True)
        if fault in ("changed", "grown") and nth > 1:
            data = data + b"more"
            etag = '"changed"'
        if fault == "replaced" and nth > 1:
            data = bytes(b ^ 0xff for b in data)
            modified = email.utils.formatdate(stat.st_mtime + 3600, usegmt=True)
        validator = modified if fault == "replaced" else etag
        ranged = self.headers.get("Range", "")
        answered = status_ranged(ranged, fault, nth, self.headers.get("If-Range"), validator)
        start = 0
        if answered:
            first = ranged[len("bytes="):].split("-")[0]
            start = min(int(first), len(data)) if first.isdigit() else 0
            if fault == "badrange":
                start = 0
        self.send_response(206 if answered else 200)
        if answered:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (start, len(data) - 1, len(data)))
        self.send_header("Content-Length", str(len(data) - start))
        if fault not in ("grown", "replaced"):
            self.send_header("ETag", etag)
        if fault != "grown":
            self.send_header("Last-Modified", modified)
        self.send_header("Accept-Ranges", "bytes")
        self.end_headers()
        end = len(data)
        if fault == "cut":
            end = min(end, int(arg))
        elif fault == "drop":
            cuts = [int(k) for k in arg.split(",")]
            if nth <= len(cuts):
                end = min(end, cuts[nth - 1])
        elif fault in ("norange", "changed", "grown", "badrange", "replaced") and nth == 1:
            end = min(end, int(arg))
        elif fault == "stall":
            end = min(end, int(arg))
        rate = int(arg) if fault == "rate" else 0
        at = start
        try:
            if fault == "fastdrip" and nth == 1:
                fast = min(end, start + int(arg))
                self.wfile.write(data[at:fast])
                self.wfile.flush()
                at = fast
            while (fault in ("drip", "fastdrip") or (fault == "dripnorange" and nth == 1)) and at < end:
                self.wfile.write(data[at:at + 1])
                self.wfile.flush()
                at += 1
                time.sleep(0.2 if fault == "fastdrip" else float(arg))
            while at < end:
                step = min(end - at, 65536 if rate == 0 else max(1, rate // 20))
                self.wfile.write(data[at:at + step])
                at += step
                if rate:
                    time.sleep(step / rate)
            self.wfile.flush()
            if fault == "stall":
                time.sleep(600)
        except (BrokenPipeError, ConnectionResetError):
            pass
        if end < len(data):
            self.close_connection = True


def status_ranged(ranged, fault, nth, if_range, etag):
    """True if the answer to a range request is the range asked."""
    return ranged.startswith("bytes=") and not (fault in ("norange", "dripnorange") and nth > 1) and \
        (if_range is None or if_range == etag)


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass  # a client that hangs up is part of the tests


server = Server(("127.0.0.1", 0), Handler)
if len(sys.argv) > 4:
    import ssl
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
with open(sys.argv[2] + ".tmp", "w") as f:
    f.write(str(server.server_address[1]))
os.rename(sys.argv[2] + ".tmp", sys.argv[2])
server.serve_forever()
